#pragma once
// Running a helper program to completion: an argument list (never a shell),
// a time limit, and the captured output.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

class Process {
 public:
  struct Result {
    bool started = false;   // the program could be started
    bool timedOut = false;  // it ran past the time limit and was killed
    bool crashed = false;   // it ended by a signal
    int exitCode = -1;      // its exit status when it ended normally
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;  // why it did not run to an exit status; empty otherwise

    // Ran to the end by itself and exited with status 0.
    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
  };

  // Runs program with arguments and waits at most timeoutMs milliseconds
  // (a negative limit waits for ever). A program past its limit is killed.
  // A program name without a slash is looked up in PATH. standardInput, when
  // not empty, is written to the program's input, which is then closed.
  static Result run(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
                    const QByteArray& standardInput = QByteArray());

  // The absolute path of an executable file named name in PATH, or empty.
  // A name with a slash is answered when that file is executable.
  static QString findExecutable(const QString& name);
};

}  // namespace platform
