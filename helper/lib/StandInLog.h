#pragma once
// The services the helper talks to that are not in this build yet (the web
// front and its response handler, advertisements, reminders, the collected
// data upload, the user-assistant service, ...) are small objects whose
// operations only write a log line saying what was asked of them. Every such
// line goes through note(), so that a test can see what reached them.

#include <QString>
#include <QStringList>
#include <functional>

class StandInLog {
 public:
  StandInLog() = delete;

  // Logs "<service> <operation> <arguments...>: not available in this build".
  static void note(const char* service, const char* operation,
                   const QStringList& arguments = QStringList());

  // A test's view of the lines (service, operation, arguments); an empty
  // function removes it. The observer runs on the caller's thread.
  using Observer = std::function<void(const QString& service, const QString& operation,
                                      const QStringList& args)>;
  static void setObserverForTesting(Observer observer);
};
