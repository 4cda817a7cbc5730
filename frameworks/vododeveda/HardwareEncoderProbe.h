#pragma once
// Finds out once, on a worker thread, which VA-API encoders of the ffmpeg
// program the conversions run really work on this machine: a few frames of
// a test picture are encoded on each render node. The answer is remembered
// in the user's cache folder, keyed by the program (path, size, time and
// inode of its file, so a changed program counts as a new version) and by
// the render nodes (names, device numbers, kernel drivers), so later starts
// take it without running anything. A damaged cache file is probed again.
//
// Lookups never wait: until the answer is there they say "no hardware",
// and conversions encode in software. A test encode ends with the
// application, also when the application is killed. A lookup for a program other than the
// one the answer was made for starts a new probe. Thread-safe.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <thread>

class HardwareEncoderProbe {
 public:
  struct Answer {
    bool known = false;    // false: not found out yet (nothing works so far)
    QString device;        // the render node to encode on; "" none
    QStringList encoders;  // the hardware encoders that work on it
  };

  // The process's probe: nodes in /dev/dri, the answer remembered in the
  // user's cache folder.
  static HardwareEncoderProbe& share();

  // A probe of the render nodes in renderNodeFolder remembering its answer
  // in cacheFile ("" to remember nothing).
  HardwareEncoderProbe(const QString& renderNodeFolder, const QString& cacheFile);
  // Stops a running probe; its test encode is killed.
  ~HardwareEncoderProbe();
  HardwareEncoderProbe(const HardwareEncoderProbe&) = delete;
  HardwareEncoderProbe& operator=(const HardwareEncoderProbe&) = delete;

  // Starts finding out on a worker thread and returns at once. Nothing
  // happens while a probe runs or when the answer for the configured
  // program is there already.
  void start();
  // The answer for the configured program as known now (never waits). When
  // there is none and no probe runs, one is started.
  Answer lookup();
  // True while the worker is busy.
  bool isRunning() const;
  // Waits (at most timeoutMs) until no probe runs; true when none does.
  // For tools and tests; the application never waits.
  bool waitUntilIdle(int timeoutMs);
  // Forgets the answer in memory (not the cache file) and stops a running
  // probe; the next start reads the cache again.
  void forget();
  // Stops a running probe now (its test encode is killed) and starts none
  // any more; used when the application ends.
  void stop();

  void setRenderNodeFolder(const QString& folder);
  QString renderNodeFolder() const;
  QString cacheFile() const;

  // The default cache file in the user's cache folder.
  static QString defaultCacheFile();

 private:
  struct Result {
    QString program;  // as configured when the probe started
    Answer answer;
  };
  void run(QString program, QString nodeFolder, QString cacheFile);
  bool encodeWorks(const QString& program, const QString& device, const QString& encoder);
  void cancelWorker();

  mutable QMutex lock_;
  QWaitCondition idle_;
  QString nodeFolder_;
  QString cacheFile_;
  Result result_;
  bool running_ = false;
  bool stopped_ = false;
  std::thread worker_;
  std::atomic_bool cancel_{false};
};
