#pragma once
// Helpers shared by every test program.
//
// Each test program links TestMain.cpp, which gives the process a fresh
// temporary HOME with its own XDG folders before anything reads them, and
// creates the QApplication (offscreen) that the code under test expects.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace testsupport {

// The temporary home folder of this test process.
QString homeDir();

// Folder where expensive fixtures (generated media) are cached across runs.
QString testDataDir();

// Folder that holds the programs of the build (razodev, helpers, test tools).
QString binDir();

// The source tree's root.
QString sourceDir();

// Writes text to a file (creating parent folders); returns false on failure.
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
// The hex SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileSha256Hex(const QString& path);
// The body of a GET (redirects not followed), on the event loop; empty on failure.
QByteArray fetchWithoutRedirect(const QUrl& url, int timeoutMs = 60000);

// Whether the name "localhost" resolves to a loopback address here. Every
// installed system lists it in /etc/hosts; a bare root made by debootstrap
// has no such file, and tests that need a second host name skip there.
bool localhostResolves();

// A process's numbers in its PID namespaces, from this one inwards (the
// "NSpid" line of its status); empty when it cannot be read.
QList<qint64> namespacePids(qint64 pid);

// Runs the Qt event loop until pred() holds or timeoutMs passes.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 15000);

// How long a call may take that must not wait for something (a stalled
// server, a hung tool, a held read) held heldMs from about the moment of the
// call: half of it. A call that waits for what is held takes nearly all of
// heldMs; the machine's own stalls (a loaded machine, a sanitizer) stay well
// under half of a held time of seconds, whatever else runs.
qint64 stallBound(qint64 heldMs);

// Runs a program (argument list, no shell) and returns its exit code, or -1
// when it could not be started or timed out. Output is captured when asked.
int runProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               QByteArray* err = nullptr, int timeoutMs = 30000);

// Restores one environment variable when the scope ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  QByteArray saved_;
  bool had_ = false;
};

}  // namespace testsupport
