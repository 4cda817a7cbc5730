#pragma once
// The desktop's screen-cast portal (org.freedesktop.portal.ScreenCast) on a
// Wayland session: asks the user, through the desktop's own dialog, for a
// screen to share and answers with the PipeWire remote and the node of its
// stream. Every call is asynchronous; the answers come on the main thread.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class ScreenCastPortal : public QObject {
  Q_OBJECT

 public:
  // fd: an open PipeWire remote (owned by the receiver); node: the stream.
  using Ready = std::function<void(int fd, quint32 node)>;
  using Failed = std::function<void(const QString& why)>;

  explicit ScreenCastPortal(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);
  ~ScreenCastPortal() override;

  // Whether a screen-cast portal answers on the bus.
  bool isAvailable() const;
  // Starts the handshake; exactly one of the two is called.
  void start(Ready ready, Failed failed);
  // Ends the portal session (the desktop stops sharing).
  void close();

 private slots:
  void onResponse(uint response, const QVariantMap& results);

 private:
  enum class Step { Idle, CreateSession, SelectSources, Start, Done };
  void call(const QString& method, const QVariantList& args);
  void awaitResponse(const QString& token);
  void failWith(const QString& why);
  void openRemote();
  QString newToken();

  QDBusConnection bus_;
  Step step_ = Step::Idle;
  QString session_;
  QString requestPath_;
  quint32 node_ = 0;
  Ready ready_;
  Failed failed_;
  int tokenSerial_ = 0;
};
