/*
 * Gives a test program its main(), its isolated environment and the shared helpers. main()
 * installs the terminate handler, makes the temporary home, runs GoogleTest inside a QApplication
 * and then deletes the home. The environment has to be set before QApplication exists, because Qt
 * picks its platform from it on construction. homeDir() reads the folder that makeTemporaryHome()
 * leaves in g_home, and the waiting helpers run the Qt event loop, so code under test keeps
 * working meanwhile.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <cstdlib>
#include <exception>

#include <arpa/inet.h>
#include <execinfo.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "TestSupport.h"

namespace {
// Set once by makeTemporaryHome(); deleting it in main() removes the folder from disk.
QTemporaryDir* g_home = nullptr;

// A test that ends in std::terminate (an exception nobody caught, a pure
// virtual call inside a library) shows where it was, not only that it
// aborted: ctest keeps this output for a test that fails.
[[noreturn]] void terminateWithStack() {
  static const char kHead[] = "terminate called from:\n";
  (void)::write(STDERR_FILENO, kHead, sizeof kHead - 1);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_print_stack_trace();
#else
  // backtrace_symbols_fd() writes straight to the descriptor without allocating, so it still works
  // when the heap is damaged.
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
#endif
  // The libstdc++ handler prints the exception's type and what(), then aborts; the abort() after
  // it keeps the [[noreturn]] promise in any case.
  __gnu_cxx::__verbose_terminate_handler();
  std::abort();
}

void setEnv(const char* name, const QString& value) {
  ::setenv(name, QFile::encodeName(value).constData(), 1);
}

void makeTemporaryHome() {
  g_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/razodev-test-XXXXXX"));
  if (!g_home->isValid()) {
    std::fprintf(stderr, "cannot create a temporary home folder\n");
    std::exit(2);
  }
  const QString home = g_home->path();
  setEnv("HOME", home);
  setEnv("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
  setEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
  setEnv("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
  setEnv("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
  setEnv("XDG_RUNTIME_DIR", home + QStringLiteral("/.run"));
  QDir().mkpath(home + QStringLiteral("/.run"));
  // The XDG specification wants the runtime folder open to its owner alone (mode 0700).
  QFile::setPermissions(home + QStringLiteral("/.run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // No user-dirs.dirs: the XDG videos/music/pictures folders default to ~/Videos etc.
  ::unsetenv("XDG_VIDEOS_DIR");
  ::unsetenv("XDG_MUSIC_DIR");
  ::unsetenv("XDG_PICTURES_DIR");
  // A platform chosen by the caller wins, so a test can also be run on a real display.
  if (!std::getenv("QT_QPA_PLATFORM")) setEnv("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
  // Players make no sound in tests (and need no sound device).
  setEnv("SPOOLVIEW_AO", QStringLiteral("null"));
  // No test looks for a newer yt-dlp online; the updater tests give their own address.
  setEnv("VEVEDORUD_UPDATE_URL", QString());
  // No test reaches the machine's system bus: logind there would really power
  // off or suspend the machine for a test that forgot the recording power
  // back end. Tests that need a bus start a private one.
  setEnv("DBUS_SYSTEM_BUS_ADDRESS",
         QStringLiteral("unix:path=") + home + QStringLiteral("/.run/no-system-bus"));
}
}  // namespace

namespace testsupport {

// Falls back to the user's home as long as makeTemporaryHome() has not run.
QString homeDir() { return g_home ? g_home->path() : QDir::homePath(); }

QString testDataDir() {
  QString dir = qEnvironmentVariable("RAZODEV_TEST_DATA");
  // Without the variable, the cache lies beside the build's program folder, outside the temporary
  // home, so it outlives the run.
  if (dir.isEmpty()) dir = QStringLiteral(RAZODEV_BIN_DIR) + QStringLiteral("/../testdata");
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

QString binDir() { return QStringLiteral(RAZODEV_BIN_DIR); }
QString sourceDir() { return QStringLiteral(RAZODEV_SOURCE_DIR); }

bool writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty result as an empty file; the /proc readers
  // rely on that for processes that are gone.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QByteArray fileSha256Hex(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Hashes from the device piece by piece, so a large media file is not loaded whole.
  hash.addData(&f);
  return hash.result().toHex();
}

QList<qint64> namespacePids(qint64 pid) {
  QList<qint64> pids;
  // A line "NSpid: 4711 1" gives {4711, 1}: mid(6) drops the label, and simplified() turns the
  // tabs between the numbers into single spaces.
  for (const QByteArray& line : readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
    if (line.startsWith("NSpid:"))
      for (const QByteArray& n : line.mid(6).simplified().split(' ')) pids.append(n.toLongLong());
  return pids;
}

bool localhostResolves() {
  addrinfo hints{};
  // With one socket type given, each address is listed once instead of once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo("localhost", nullptr, &hints, &found) != 0) return false;
  bool loopback = false;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET)
      loopback = loopback || (ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr) >> 24) == 127;
    else if (a->ai_family == AF_INET6)
      loopback = loopback || IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr);
  }
  ::freeaddrinfo(found);
  return loopback;
}

QByteArray fetchWithoutRedirect(const QUrl& url, int timeoutMs) {
  QNetworkAccessManager net;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = net.get(request);
  const bool done = waitFor([&] { return reply->isFinished(); }, timeoutMs);
  const QByteArray body = done ? reply->readAll() : QByteArray();
  // Deleted while net still lives; for a request that timed out, this also ends the transfer.
  delete reply;
  return body;
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    // Asks once more at the deadline, so a condition that has just come true still counts.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The short sleep keeps the loop from using a whole core while no events arrive.
    QThread::msleep(2);
  }
  return true;
}

qint64 stallBound(qint64 heldMs) { return heldMs / 2; }

int runProgram(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err,
               int timeoutMs) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    // Waits for the killed program to be reaped before p is destroyed.
    p.waitForFinished();
    return -1;
  }
  // Output is handed over for a crashed program too, though the result is then -1; after a timeout
  // or a failed start, *out and *err stay untouched.
  if (out) *out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Keeps the pointer, not a copy, so the name must outlive the guard, as a string literal does.
EnvGuard::EnvGuard(const char* name) : name_(name) {
  if (const char* v = std::getenv(name)) {
    // The value is copied because a later setenv() may invalidate what getenv() returned. had_
    // tells a variable set to nothing from one that was not set.
    saved_ = QByteArray(v);
    had_ = true;
  }
}

EnvGuard::~EnvGuard() {
  if (had_)
    ::setenv(name_, saved_.constData(), 1);
  else
    ::unsetenv(name_);
}

}  // namespace testsupport

int main(int argc, char** argv) {
  std::set_terminate(terminateWithStack);
  makeTemporaryHome();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = 0;
  {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("razodev-tests"));
    rc = RUN_ALL_TESTS();
  }
  // The application is gone by now, so nothing it writes on its way out misses the folder.
  delete g_home;
  return rc;
}
