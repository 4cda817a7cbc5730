#pragma once
// One libmpv player core (one mpv_handle) driven from the main thread: the
// players of this library are built on it.
//
// - The core is made with our own settings only: no configuration files, no
//   terminal, no on-screen controls or messages, no key bindings, pictures go
//   to a render context (SpoolSwRenderer) that the session owns.
// - libmpv wakes the session from its own threads; the session then drains
//   the core's events on the main thread and turns them into the signals
//   below. Every signal is emitted on the main thread, never after the
//   session is destroyed.
// - Asynchronous commands and property requests answer through
//   commandReplied() / propertyReplied() with the id the call returned.
// - Streams of our own readers (e.g. a DVD title) are served to the core
//   under a private protocol (addStreamProtocol()).
//
// Main thread only, except where a function says otherwise.

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct mpv_handle;
class SpoolSwRenderer;

// Settings of a core, fixed when it is initialised.
struct SpoolMpvOptions {
  // Sound output; "" takes the environment variable SPOOLVIEW_AO, else the
  // system's default output.
  QString audioOutput;
  // At the end of a file the core rests on its last picture (property
  // "eof-reached" turns true, the file stays loaded) instead of unloading it.
  bool keepOpen = true;
  // A newly loaded file waits paused on its first picture until unpaused.
  bool startPaused = true;
  // Pictures are decoded and rendered; false plays sound only.
  bool video = true;
  bool audio = true;
  int volume = 100;  // 0..100
  // Further core options set before initialisation (name, value).
  QList<QPair<QString, QString>> extraOptions;
};

// A readable, seekable byte source served to the core (see
// SpoolMpvSession::addStreamProtocol). Its functions are called on one of
// the core's reading threads, one call at a time.
class SpoolStreamSource {
 public:
  virtual ~SpoolStreamSource() = default;
  // Bytes read into data (0 at the end, -1 on a read error).
  virtual qint64 read(char* data, qint64 maxSize) = 0;
  // New position, or -1 when the source cannot go there.
  virtual qint64 seek(qint64 offset) = 0;
  // Total size in bytes, -1 when unknown.
  virtual qint64 size() = 0;
};

class SpoolMpvSession : public QObject {
  Q_OBJECT

 public:
  // Reasons of fileEnded() (the core's end-file reasons).
  enum EndReason { kEndEof = 0, kEndStop = 2, kEndQuit = 3, kEndError = 4, kEndRedirect = 5 };

  explicit SpoolMpvSession(QObject* parent = nullptr);
  // Frees the render context first, then the core; no signal afterwards.
  ~SpoolMpvSession() override;

  // Makes and starts the core. False (with a reason) when libmpv refuses.
  bool initialize(const SpoolMpvOptions& options, QString* error = nullptr);
  bool isValid() const;
  mpv_handle* handle() const;
  const SpoolMpvOptions& options() const;

  // The software picture renderer of this core; made on first call when the
  // core renders pictures (nullptr for a sound-only core or on failure). It
  // must exist before a file with pictures is loaded.
  SpoolSwRenderer* renderer();

  // Serves "<protocol>://..." addresses from our own readers: opener is
  // called (on a reading thread of the core) with the whole address and
  // answers a source, or nullptr when there is none. Before loading.
  using StreamOpener = std::function<std::unique_ptr<SpoolStreamSource>(const QString& uri)>;
  bool addStreamProtocol(const QString& protocol, StreamOpener opener);

  // Loads a file or address, replacing the current one; per-file options as
  // "name=value,name=value". Asynchronous: the answer is fileLoaded() or
  // fileEnded() with an error. Returns the command's reply id; 0 when the
  // core refused the command, with its error code in *error.
  quint64 loadFile(const QString& url, const QString& perFileOptions = QString(),
                   int* error = nullptr);

  // Runs a command and waits for it; 0 or the core's error code (< 0).
  int command(const QStringList& args);
  // Queues a command; commandReplied(id, error) follows. 0 when refused,
  // with the core's error code in *error.
  quint64 commandAsync(const QStringList& args, int* error = nullptr);

  // Properties. Values are plain Qt values: bool, qint64, double, QString,
  // QVariantList, QVariantMap (from the core's nodes).
  bool setProperty(const QString& name, const QVariant& value);
  quint64 setPropertyAsync(const QString& name, const QVariant& value);
  QVariant property(const QString& name) const;  // waits; invalid on error
  double propertyDouble(const QString& name, double fallback = 0) const;
  quint64 propertyAsync(const QString& name);  // propertyReplied(id, error, value)
  // Reports changes of a property through propertyChanged() (the first
  // report comes at once with the current value). The core compares with
  // the value it reported last: a change undone before the core got to
  // report it (e.g. a pause that ends and comes back) is not reported.
  void observe(const QString& name);
  // Reports every change of a property, also one undone before the report
  // goes out, through propertyChanged() with no value (read it with
  // property() when the report comes).
  void observeChanges(const QString& name);

  // The core's words for an error code.
  static QString errorText(int error);
  // The client API version of the libmpv in the process
  // (MPV_MAKE_VERSION(major, minor)), which may be newer or older than that
  // of the headers the players were built with; 0 before it is loaded.
  static unsigned long clientApiVersion();

 signals:
  void fileStarted();
  void fileLoaded();
  // reason: EndReason; error: the core's error code when reason is kEndError.
  void fileEnded(int reason, int error);
  void seekStarted();
  // Playback (re)started after loading or seeking: the first picture or
  // sound of the new position is ready.
  void playbackRestarted();
  void propertyChanged(const QString& name, const QVariant& value);
  void commandReplied(quint64 id, int error);
  void propertyReplied(quint64 id, int error, const QVariant& value);
  void coreShutdown();

 private slots:
  void drainEvents();

 private:
  static void wakeup(void* context);
  struct Private;
  std::unique_ptr<Private> d;
};
