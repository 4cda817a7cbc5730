#pragma once
// Tells when the mount table changes: the kernel marks /proc/self/mountinfo
// with an exceptional condition (POLLPRI) on every mount and unmount, so
// the watcher sleeps in the event loop until then, without polling.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

class MountInfoWatcher : public QObject {
  Q_OBJECT

 public:
  explicit MountInfoWatcher(const QString& path = QStringLiteral("/proc/self/mountinfo"),
                            QObject* parent = nullptr);
  ~MountInfoWatcher() override;

  // False when the file cannot be opened (no signal then).
  bool isWatching() const { return fd_ >= 0; }
  // The table as read after the last change (or at start).
  QByteArray contents() const { return contents_; }

 signals:
  void mountTableChanged();

 private:
  void readTable();
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QByteArray contents_;
};

}  // namespace platform
