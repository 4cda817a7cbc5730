#pragma once
// Shutting the machine down, putting it to sleep and keeping the display
// awake. The work is done by a back end: logind on the system bus in the
// application, a recording one in tests (which must never power anything off).

#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace platform {

class PowerBackend {
 public:
  virtual ~PowerBackend() = default;

  // Each answers whether the request was accepted; on failure error (when
  // given) receives a text saying why.
  virtual bool powerOff(QString* error) = 0;
  virtual bool suspend(QString* error) = 0;

  // The same requests for callers that must not wait (the main thread: the
  // system may take long, or ask the user to authorise the action): done
  // receives the answer and the reason of a refusal once it is known (from
  // the event loop of the thread that asked). The default asks the blocking
  // request and answers at once.
  using Done = std::function<void(bool ok, const QString& error)>;
  virtual void powerOffAsync(Done done);
  virtual void suspendAsync(Done done);

  // Takes an inhibitor lock: what is a colon-separated list of what to hold
  // off ("idle", "sleep", "idle:sleep", "shutdown"), who and why are shown to
  // the user. Returns a handle above 0 that keeps the lock until release();
  // 0 on failure.
  virtual quint64 inhibit(const QString& what, const QString& who, const QString& why,
                          QString* error) = 0;
  virtual void release(quint64 handle) = 0;
};

// org.freedesktop.login1: PowerOff and Suspend as a user's session asks for
// them (interactive: logind may have the user authorise the action), never
// forced past an inhibitor. While another program holds a "block" inhibitor
// on shutdown (for PowerOff) or sleep (for Suspend) the request is refused
// with a text naming it, as `systemctl poweroff` does; logind checks the
// inhibitors again itself. Also "block" inhibitor locks held as the file
// descriptors logind hands out.
class LogindPowerBackend : public PowerBackend {
 public:
  // Talks to logind on the system bus, or on the bus at busAddress.
  explicit LogindPowerBackend(const QString& busAddress = QString());
  ~LogindPowerBackend() override;  // drops every lock still held

  bool powerOff(QString* error) override;
  bool suspend(QString* error) override;
  // Without blocking: the inhibitors are listed and the action asked as
  // pending D-Bus calls whose answers arrive through the event loop.
  void powerOffAsync(Done done) override;
  void suspendAsync(Done done) override;
  quint64 inhibit(const QString& what, const QString& who, const QString& why,
                  QString* error) override;
  void release(quint64 handle) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Records what it is asked, for tests: "powerOff", "suspend",
// "inhibit(what|who|why)", "release(handle)". With a failure text set, every
// request fails with that text (and is still recorded).
class RecordingPowerBackend : public PowerBackend {
 public:
  bool powerOff(QString* error) override;
  bool suspend(QString* error) override;
  quint64 inhibit(const QString& what, const QString& who, const QString& why,
                  QString* error) override;
  void release(quint64 handle) override;

  QStringList calls() const;
  void clearCalls();
  // Locks taken and not yet released.
  int heldCount() const;
  void setFailure(const QString& error);

 private:
  bool record(const QString& call, QString* error);
  mutable QMutex mutex_;
  QStringList calls_;
  QString failure_;
  std::map<quint64, QString> held_;
  quint64 nextHandle_ = 1;
};

class SystemPower {
 public:
  // Events the application sends to the system: shut down and sleep.
  static constexpr quint32 ShutDownEvent = 0x73687574;  // 'shut'
  static constexpr quint32 SleepEvent = 0x736C6570;     // 'slep'

  static SystemPower& share();

  // Replaces the back end (tests); nullptr goes back to logind on the system
  // bus. A display-sleep lock held through the old back end is released.
  void setBackend(std::shared_ptr<PowerBackend> backend);
  std::shared_ptr<PowerBackend> backend();

  bool powerOff(QString* error = nullptr);
  bool suspend(QString* error = nullptr);
  // ShutDownEvent powers off, SleepEvent suspends; any other event fails.
  bool sendSystemEvent(quint32 eventId, QString* error = nullptr);
  // The same without waiting, for the main thread: done (when given) gets
  // the answer later, on the main thread through its event loop.
  void sendSystemEventAsync(quint32 eventId, PowerBackend::Done done);

  // Keeps the display from going to sleep until allowDisplaySleep(); while
  // one lock is held, further calls keep that one.
  bool preventDisplaySleep(const QString& reason, QString* error = nullptr);
  void allowDisplaySleep();
  bool isPreventingDisplaySleep() const;

  SystemPower();
  ~SystemPower();  // releases a held display-sleep lock
  SystemPower(const SystemPower&) = delete;
  SystemPower& operator=(const SystemPower&) = delete;

 private:
  mutable QMutex mutex_;
  std::shared_ptr<PowerBackend> backend_;
  quint64 displayLock_ = 0;
  std::shared_ptr<PowerBackend> displayLockBackend_;
};

}  // namespace platform
