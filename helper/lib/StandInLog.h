#pragma once
// The response handler's hooks that have no effect in this program (the page
// hooks navigateURL, showNetworkConnectErrorPage and showMainWindow, and a
// "ready to upgrade" answer while no main controller takes it) only write a
// log line saying what was asked of them. Every such line goes through
// note(), so that a test can see what reached them.

#include <QString>
#include <QStringList>
#include <functional>

class StandInLog {
 public:
  StandInLog() = delete;

  // Logs "<service> <operation> <arguments...>: no effect here".
  static void note(const char* service, const char* operation,
                   const QStringList& arguments = QStringList());

  // A test's view of the lines (service, operation, arguments); an empty
  // function removes it. The observer runs on the caller's thread.
  using Observer = std::function<void(const QString& service, const QString& operation,
                                      const QStringList& args)>;
  static void setObserverForTesting(Observer observer);
};
