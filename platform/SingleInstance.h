#pragma once
// One running copy of the application per user.
//
// The first process to take the lock for a key becomes the primary instance:
// it holds an exclusive lock file in the runtime folder for as long as it
// lives and listens on a user-only local socket. Any later process fails to
// take the lock, connects to that socket, hands over its arguments (files,
// addresses: a plain list of strings) and, once the primary has acknowledged
// them, exits. Taking the lock is atomic, so of several processes started at
// the same moment exactly one becomes the primary. A lock left behind by a
// primary that died is recognised (nobody holds its native lock, whatever
// process number its file names) and taken over. Liveness is never judged by
// that number: a primary in another PID namespace (a sandboxed copy sharing
// the runtime folder) wrote the one it has there, and a dead primary's
// number may have passed to another process.
//
// Wire format, both directions: a 4-byte big-endian length, then that many
// bytes of UTF-8 JSON. The request is an array of strings; the reply is
// {"ack": true} or {"ack": false, "error": "..."}.
//
// Typical use, before the main window exists:
//
//   SingleInstance instance(SingleInstance::keyForIdentifier(bundleId));
//   if (!instance.tryBecomePrimary()) {
//     if (!instance.anotherInstanceRuns())
//       ...;                          // no lock to be had: run without one
//     else if (instance.sendToPrimary(arguments, 5000, &error))
//       return 0;                     // the running copy has them
//   }
//   connect(&instance, &SingleInstance::messageReceived, ...);
//
// The object must live on the main thread; messageReceived is emitted there.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // "<identifier>-<uid>": the key of one application for the current user.
  static QString keyForIdentifier(const QString& bundleIdentifier);

  // Whether a live process holds the lock for key right now, found without
  // taking the lock, creating a file or connecting to anyone (a program
  // waiting for the application to quit asks this once a second). A lock
  // file left by a process that died does not count; one that a starting
  // process is taking at this very moment (a fresh file nobody locks yet,
  // whatever number it names) does.
  static bool isHeldByLiveProcess(const QString& key);
  // The process number of the live process that holds the lock for key, as
  // the kernel's table of locks gives it: its number here (in the PID
  // namespace of /proc), wherever it runs. 0 when nobody does, or when the
  // holder cannot be told: a lock being taken at this very moment, a holder
  // that cannot be seen from here. Found without taking anything. A peer
  // that claims to be the holder of a key can be checked against it.
  static qint64 holderPid(const QString& key);

  QString key() const;
  // The lock file and the socket path derived from the key.
  QString lockFilePath() const;
  QString serverPath() const;

  // Takes the lock and starts listening. True when this process is (or
  // already was) the primary instance. False when another live process
  // holds the lock, or on an error (see lastError()). May be called again,
  // e.g. after sendToPrimary() found that the primary has gone away.
  bool tryBecomePrimary();
  bool isPrimary() const;
  // After tryBecomePrimary() returned false: true when another live process
  // holds the lock, false when the lock could not be taken at all (the
  // runtime folder cannot be created or written, ...; see lastError()), in
  // which case no other copy is known to run.
  bool anotherInstanceRuns() const;

  // Sends args to the primary instance and waits for its acknowledgement.
  // Connecting is retried until timeoutMs has passed, which covers a primary
  // that holds the lock but is not listening yet. Fails early when the lock
  // is no longer held by a live process (the caller may then try to become
  // the primary itself). Blocking; needs no event loop.
  bool sendToPrimary(const QStringList& args, int timeoutMs, QString* error = nullptr);

  QString lastError() const;

  // Largest request accepted, in bytes of JSON.
  static constexpr qint64 kMaxMessageSize = 4 * 1024 * 1024;

 signals:
  // Arguments handed over by another process, in the order they arrived.
  void messageReceived(const QStringList& args);

 private:
  void onNewConnection();
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform
