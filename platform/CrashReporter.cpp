/*
 * Writes a report file when a fatal signal arrives or an exception goes uncaught, and lists and
 * files away the reports of earlier runs. Ordinary code prepares what the handler needs in a
 * CrashState of fixed buffers and publishes it through an atomic pointer; the handler just reads
 * it. install() publishes that state before it sets the signal and terminate handlers, and
 * uninstall() undoes this in the opposite sense, handlers first. An uncaught exception leaves its
 * text in a global buffer and aborts, so both kinds of crash meet in onFatalSignal(). That calls
 * writeReport() and then lets the signal's default action end the process.
 */
#include "CrashReporter.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// State prepared in advance for the signal handler. Plain fixed-size buffers:
// the handler may not allocate, lock or call anything that does.

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int kSignalCount = int(sizeof(kFatalSignals) / sizeof(kFatalSignals[0]));
constexpr int kMaxAttachments = 16;
constexpr size_t kPathMax = 4096;
constexpr int kMaxFrames = 128;

// A snapshot that is not changed once published: a new setting makes a new one. The attachment
// paths alone take 16 x 4096 = 65536 bytes, so it belongs on the heap.
struct CrashState {
  char folder[kPathMax];  // ends with '/'
  char prefix[256];       // file name prefix, "<app>-"
  char appName[256];
  char header[4096];      // application, version and database lines
  size_t headerLen = 0;
  int attachmentCount = 0;
  char attachments[kMaxAttachments][kPathMax];
  bool quiet = false;
};

// Null while no reporter is installed; the handler then writes nothing and just lets the process
// end.
std::atomic<CrashState*> g_state{nullptr};
std::atomic<CrashReporter*> g_reporter{nullptr};
// States replaced while installed; freed on uninstall, never while a handler
// could still be reading one.
std::vector<CrashState*>* g_retired = nullptr;
// Serialises install() and uninstall(). It is not recursive, so neither may call the other while
// holding it.
std::mutex g_installMutex;

// Entry i belongs to kFatalSignals[i]; install() fills the array and uninstall() puts it back by
// the same index.
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
void* g_altStack = nullptr;
size_t g_altStackSize = 0;

// Text of the uncaught exception, written by the terminate handler before it aborts.
char g_exceptionText[4096];
// Set after the text is complete, so the handler does not print a half-written message.
std::atomic<bool> g_hasException{false};
std::atomic<bool> g_inTerminate{false};
// 0 when no crash is being handled, else the id of the thread that came first and writes the
// report.
std::atomic<long> g_handlingThread{0};

// Scratch space of the handler (only one thread writes a report).
char g_ioBuffer[8192];
// Aligned because the directory records, which hold 64-bit fields, are read in place.
alignas(8) char g_dirBuffer[8192];
char g_pathBuffer[kPathMax];
char g_reportPath[kPathMax];
char g_partialPath[kPathMax];

// --- async-signal-safe helpers ----------------------------------------------

size_t cstrlen(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

void writeAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, len);
    if (n < 0) {
      // write() may take part of the data or be interrupted, and the loop goes on from there. Any
      // other error drops the rest without a word, so a full disk leaves a shortened report.
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    len -= size_t(n);
  }
}

void writeStr(int fd, const char* s) { writeAll(fd, s, cstrlen(s)); }

// Fixed-capacity text builder; silently truncates.
struct Text {
  char* data;
  size_t cap;
  size_t len = 0;
  // Writes the ending zero at once, so the capacity must be at least 1. The add functions keep one
  // byte free for it.
  Text(char* buffer, size_t capacity) : data(buffer), cap(capacity) { data[0] = 0; }
  Text& add(const char* s) {
    while (*s && len + 1 < cap) data[len++] = *s++;
    data[len] = 0;
    return *this;
  }
  Text& num(unsigned long long v, int minDigits = 1) {
    char tmp[24];
    int n = 0;
    // Digits come out last first and are then copied backwards. With minDigits 2, the value 7 is
    // stored as '7', '0' and reads "07". 24 places hold the 20 digits of the largest 64-bit
    // number.
    do {
      tmp[n++] = char('0' + v % 10);
      v /= 10;
    } while (v && n < 24);
    while (n < minDigits && n < 24) tmp[n++] = '0';
    while (n > 0 && len + 1 < cap) data[len++] = tmp[--n];
    data[len] = 0;
    return *this;
  }
  Text& snum(long long v) {
    if (v < 0) {
      add("-");
      // Negating the smallest long long would overflow, so 1 is added first and given back in
      // unsigned arithmetic: -5 becomes -(-4) = 4, then 5.
      return num((unsigned long long)(-(v + 1)) + 1);
    }
    return num((unsigned long long)v);
  }
  Text& hex(uintptr_t v) {
    add("0x");
    char tmp[24];
    int n = 0;
    do {
      tmp[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v && n < 24);
    while (n > 0 && len + 1 < cap) data[len++] = tmp[--n];
    data[len] = 0;
    return *this;
  }
};

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
  }
}

struct CivilTime {
  long long year;
  unsigned month, day, hour, minute, second;
};

// UTC calendar fields from seconds since the epoch (days-from-civil inverse).
CivilTime civilFromEpoch(long long t) {
  // Calendar arithmetic is done by hand because gmtime() is not async-signal-safe.
  long long days = t / 86400;
  long long secs = t % 86400;
  // Division rounds towards zero, so times before 1970 need this step: for t = -1, day 0 and
  // second -1 become day -1 and second 86399, the last second of 1969.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Years are counted from 1 March here, which puts the leap day at the end. Traced for day 0: z =
  // 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp = 10, which gives day 1, month 1 and
  // year 369 + 1600 + 1 = 1970.
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  CivilTime c{};
  c.day = unsigned(doy - (153 * mp + 2) / 5 + 1);
  // mp runs from 0 for March to 11 for February. January and February belong to the next calendar
  // year, hence the 1 added to the year below.
  c.month = unsigned(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  c.hour = unsigned(secs / 3600);
  c.minute = unsigned(secs / 60 % 60);
  c.second = unsigned(secs % 60);
  return c;
}

// Copies the last kAttachmentTail bytes of the regular file at path.
void attachFile(int out, const char* path) {
  // O_NONBLOCK keeps the handler from hanging when the path is a named pipe without a writer; the
  // check for a regular file can then be made on the open descriptor.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    writeStr(out, "\nAttached file: ");
    writeStr(out, path);
    writeStr(out, " (cannot be opened)\n");
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  const long long size = st.st_size;
  // Keeps the end of a long file; the heading then says "last ... of ..." so that a reader knows
  // the beginning is missing.
  const long long start = size > CrashReporter::kAttachmentTail ? size - CrashReporter::kAttachmentTail : 0;
  char line[kPathMax + 128];
  Text t(line, sizeof(line));
  t.add("\nAttached file: ").add(path).add(" (");
  if (start > 0) t.add("last ").num((unsigned long long)(size - start)).add(" of ");
  t.num((unsigned long long)size).add(" bytes)\n-----\n");
  writeAll(out, t.data, t.len);
  if (start > 0) ::lseek(fd, off_t(start), SEEK_SET);
  long long left = size - start;  // the file may grow meanwhile; copy what was there
  while (left > 0) {
    const size_t want = size_t(left < (long long)sizeof(g_ioBuffer) ? left : (long long)sizeof(g_ioBuffer));
    const ssize_t n = ::read(fd, g_ioBuffer, want);
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank in the meantime ends the copy here, before `left` reaches 0.
    if (n <= 0) break;
    writeAll(out, g_ioBuffer, size_t(n));
    left -= n;
  }
  ::close(fd);
  writeStr(out, "\n-----\n");
}

// Lays out one record as getdents64 returns it. The name starts at d_name and runs past the
// declared array up to its zero byte; d_reclen leads to the next record. The raw call is used
// since opendir() allocates memory.
struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Attaches the regular files of a folder (not its subfolders).
void attachFolder(int out, int dirFd, const char* folder) {
  int attached = 0;
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dirFd, g_dirBuffer, sizeof(g_dirBuffer));
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      const auto* e = reinterpret_cast<const LinuxDirent64*>(g_dirBuffer + off);
      // Advanced before any `continue`, or a skipped entry would be read again without end.
      off += e->d_reclen;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      struct stat st {};
      // Flag 0 follows symbolic links, so a link to a regular file is attached as well. Entries
      // that vanished since the listing fail here and are skipped.
      if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      // Tested after the filter above, so the note appears when a further regular file really
      // exists, not when just subfolders are left.
      if (attached >= CrashReporter::kMaxFilesPerFolder) {
        writeStr(out, "\n(more files in ");
        writeStr(out, folder);
        writeStr(out, " were not attached)\n");
        return;
      }
      // The path has a buffer of its own: `name` still points into g_dirBuffer, and attachFile()
      // overwrites g_ioBuffer.
      Text p(g_pathBuffer, sizeof(g_pathBuffer));
      p.add(folder).add("/").add(name);
      attachFile(out, g_pathBuffer);
      ++attached;
    }
  }
}

void attachPath(int out, const char* path) {
  // O_DIRECTORY makes the open fail for anything but a folder, and so tells the two cases apart
  // without a separate check.
  const int dfd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    attachFolder(out, dfd, path);
    ::close(dfd);
    return;
  }
  struct stat st {};
  if (::stat(path, &st) == 0) attachFile(out, path);
  // A missing file is simply not there yet; nothing to attach.
}

// Runs inside the signal handler: text is built in static or stack buffers, and output goes
// straight to file descriptors.
void writeReport(const CrashState& s, int sig, const siginfo_t* info) {
  const long long now = (long long)::time(nullptr);
  const CivilTime c = civilFromEpoch(now);
  const pid_t pid = ::getpid();

  // <folder><app>-YYYYMMDD-HHMMSS-<pid>[-n].crash, written under a hidden
  // temporary name and renamed when complete.
  int fd = -1;
  // Tries up to ten names. Process 1234 crashing on 1 March 2024 at 09:05:07 UTC gets
  // "<app>-20240301-090507-1234.crash"; if that exists, the next tries end in "-2" and so on up to
  // "-10".
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    Text name(g_reportPath, sizeof(g_reportPath));
    name.add(s.folder).add(s.prefix);
    name.snum(c.year).num(c.month, 2).num(c.day, 2).add("-");
    name.num(c.hour, 2).num(c.minute, 2).num(c.second, 2).add("-").num((unsigned long long)pid);
    if (attempt > 0) name.add("-").num((unsigned long long)attempt + 1);
    name.add(".crash");
    Text partial(g_partialPath, sizeof(g_partialPath));
    // Skips the folder part of the report's path to put a dot before the bare file name. The
    // ".partial" ending also keeps an unfinished report out of pendingReports(), which looks for
    // "*.crash".
    partial.add(s.folder).add(".").add(g_reportPath + cstrlen(s.folder)).add(".partial");
    struct stat st {};
    if (::stat(g_reportPath, &st) == 0) continue;
    fd = ::open(g_partialPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // An existing temporary file is worth another name. Other errors, such as a missing folder,
    // would meet the next name too, so the loop stops.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (!s.quiet) writeStr(2, "The crash report could not be written.\n");
    return;
  }

  char line[1024];
  {
    Text t(line, sizeof(line));
    t.add("Crash report\n");
    writeAll(fd, t.data, t.len);
  }
  writeAll(fd, s.header, s.headerLen);
  {
    Text t(line, sizeof(line));
    t.add("Time: ").snum(c.year).add("-").num(c.month, 2).add("-").num(c.day, 2).add(" ");
    t.num(c.hour, 2).add(":").num(c.minute, 2).add(":").num(c.second, 2).add(" UTC\n");
    t.add("Process: ").num((unsigned long long)pid);
    t.add(" (thread ").num((unsigned long long)::syscall(SYS_gettid)).add(")\n");
    t.add("Signal: ").num((unsigned long long)sig).add(" (").add(signalName(sig)).add(")");
    if (info && info->si_code <= 0) {
      // Sent by a process (kill, raise, abort), not raised by a fault.
      t.add(", sent by process ").num((unsigned long long)info->si_pid);
    } else if (info) {
      t.add(", code ").snum(info->si_code);
      // The address is printed for these four signals, for which the kernel fills si_addr when a
      // fault raises them.
      if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL)
        t.add(", address ").hex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    t.add("\n");
    writeAll(fd, t.data, t.len);
  }
  if (g_hasException.load()) {
    writeStr(fd, "Exception: ");
    writeStr(fd, g_exceptionText);
    writeStr(fd, "\n");
  }

  writeStr(fd, "\nBacktrace:\n");
  void* frames[kMaxFrames];
  // Raw addresses go into a local array, and the names are written directly to the descriptor.
  // backtrace_symbols() would allocate the names instead, which the handler must not do.
  const int count = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, count, fd);

  // Attachments follow the backtrace, so the essential part is already written if reading them
  // goes wrong. The data is flushed before the rename, and the final name therefore appears on a
  // finished report.
  for (int i = 0; i < s.attachmentCount; ++i) attachPath(fd, s.attachments[i]);

  ::fsync(fd);
  ::close(fd);
  ::rename(g_partialPath, g_reportPath);

  if (!s.quiet) {
    Text t(line, sizeof(line));
    t.add(s.appName).add(" crashed (").add(signalName(sig)).add("). A crash report was written to ");
    // Written in parts because the report's path may be longer than the `line` buffer.
    writeAll(2, t.data, t.len);
    writeStr(2, g_reportPath);
    writeStr(2, "\n");
  }
}

void dieWith(int sig) {
  // Restoring the default action first lets the process end by the original signal, so its parent
  // sees the true cause and a core dump remains possible.
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
  // The signal is blocked while its handler runs: it is delivered, with the
  // default action, as soon as the handler returns. A fault re-executes the
  // faulting instruction and ends the same way.
  ::raise(sig);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  const long self = ::syscall(SYS_gettid);
  long expected = 0;
  // The first thread swaps 0 for its own id and goes on to the report. When the swap fails,
  // `expected` holds the owner's id: if that is this very thread, the report itself has crashed,
  // and the process ends without a second attempt.
  if (!g_handlingThread.compare_exchange_strong(expected, self)) {
    if (expected != self) {
      // Another thread is writing the report and will end the process; wait
      // for that, but not forever.
      for (int i = 0; i < 100; ++i) {
        // 100 waits of 100 ms make about 10 seconds, after which this thread ends the process even
        // if the report is not finished.
        struct timespec ts {0, 100 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
      }
    }
    dieWith(sig);
    return;
  }
  if (const CrashState* s = g_state.load()) writeReport(*s, sig, info);
  dieWith(sig);
  errno = savedErrno;
}

void copyText(char* dst, size_t cap, const std::string& src) {
  const size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// Falls back to the raw name when it cannot be decoded. __cxa_demangle() returns memory from
// malloc(), so it is released with free(), which accepts null.
std::string demangled(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : name;
  std::free(d);
  return out;
}

[[noreturn]] void onTerminate() {
  // A second entry, for instance by way of the delegate called below, goes straight to abort() and
  // does not start over.
  if (g_inTerminate.exchange(true)) std::abort();
  std::string what;
  std::string described;
  // This is ordinary code, not a signal handler, so strings may be allocated. The pointer is null
  // when terminate was called with no exception in flight.
  if (std::exception_ptr ep = std::current_exception()) {
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
      // typeid gives the thrown object's real type, so a std::runtime_error("bad") reads
      // "std::runtime_error: bad". The delegate gets the message without the type.
      described = demangled(typeid(e).name()) + ": " + what;
    } catch (...) {
      what = "unknown exception";
      described = what;
    }
  } else {
    what = "terminate called without an active exception";
    described = what;
  }
  copyText(g_exceptionText, sizeof(g_exceptionText), described);
  g_hasException.store(true);

  if (CrashReporter* reporter = g_reporter.load()) {
    if (CrashReporterDelegate* delegate = reporter->delegate()) {
      // Whatever the delegate throws is swallowed, so that abort(), and with it the report, is
      // still reached.
      try {
        delegate->willHandleSystemException(reporter, QString::fromStdString(what));
      } catch (...) {
      }
    }
  }
  // Through the SIGABRT handler, which writes the report.
  std::abort();
}

void fillState(CrashState& s, const QString& folder, const QString& appName, const QString& version,
               const QString& database, const QStringList& files, bool quiet) {
  auto copy = [](char* dst, size_t cap, const QByteArray& src) {
    const size_t n = size_t(src.size()) < cap - 1 ? size_t(src.size()) : cap - 1;
    std::memcpy(dst, src.constData(), n);
    dst[n] = 0;
  };
  // writeReport() appends the file name directly and also uses this text's length to find where
  // the name begins, so the closing slash is required.
  copy(s.folder, sizeof(s.folder), QFile::encodeName(folder + QLatin1Char('/')));
  QString safeName = appName;
  // The name becomes part of a file name, where a slash would start a new folder: "a/b" gives the
  // prefix "a_b-".
  safeName.replace(QLatin1Char('/'), QLatin1Char('_'));
  if (safeName.isEmpty()) safeName = QStringLiteral("app");
  copy(s.prefix, sizeof(s.prefix), QFile::encodeName(safeName + QLatin1Char('-')));
  copy(s.appName, sizeof(s.appName), appName.toUtf8());
  // All three values go in with one arg() call, so a "%2" inside the application's name is not
  // taken for a placeholder.
  const QByteArray header = QStringLiteral("Application: %1\nVersion: %2\nDatabase: %3\n")
                                .arg(appName, version, database)
                                .toUtf8();
  copy(s.header, sizeof(s.header), header);
  // Counted after the copy, which may have cut the text to fit the buffer.
  s.headerLen = cstrlen(s.header);
  s.attachmentCount = 0;
  for (const QString& f : files) {
    if (s.attachmentCount >= kMaxAttachments) break;
    copy(s.attachments[s.attachmentCount++], kPathMax, QFile::encodeName(f));
  }
  s.quiet = quiet;
}

QString sanitizedFolderName(const QString& appName) {
  QString name = appName;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  // "." and ".." would lead to the logs folder itself or its parent, so they get the fallback
  // name, as does an empty one.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    name = QStringLiteral("app");
  return name;
}

}  // namespace

struct CrashReporter::Impl {
  QString database;
  QString appName;
  QString version;
  CrashReporterDelegate* delegate = nullptr;
  bool quiet = false;
  bool suppressReply = false;
  QStringList files;
  // True from install() to uninstall(). Until then the setters just store their values, and
  // install() publishes them all together.
  bool installed = false;
};

CrashReporter::CrashReporter(const QString& database, const QString& appName, const QString& version)
    : d(new Impl) {
  d->database = database;
  d->appName = appName;
  d->version = version;
}

// The global handlers keep a pointer to this object, so they must be taken down before it goes.
CrashReporter::~CrashReporter() { uninstall(); }

QString CrashReporter::database() const { return d->database; }
QString CrashReporter::appName() const { return d->appName; }
QString CrashReporter::version() const { return d->version; }

void CrashReporter::setDelegate(CrashReporterDelegate* delegate) { d->delegate = delegate; }
CrashReporterDelegate* CrashReporter::delegate() const { return d->delegate; }

void CrashReporter::setQuietMode(bool quiet) {
  d->quiet = quiet;
  publishState();
}
bool CrashReporter::quietMode() const { return d->quiet; }

void CrashReporter::setSuppressReply(bool suppress) { d->suppressReply = suppress; }
bool CrashReporter::suppressReply() const { return d->suppressReply; }

void CrashReporter::addAdditionalFile(const QString& path) {
  if (path.isEmpty()) return;
  // Made absolute now, so that a later change of working directory does not matter at the crash;
  // it also lets two spellings relative to different folders count as one file.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (d->files.contains(absolute)) return;
  if (d->files.size() >= kMaxAttachments) {
    qWarning("CrashReporter: too many attachments, %s is not attached", qPrintable(absolute));
    return;
  }
  d->files.append(absolute);
  publishState();
}
QStringList CrashReporter::additionalFiles() const { return d->files; }

QString CrashReporter::reportsFolder() const {
  return Paths::logs() + QLatin1Char('/') + sanitizedFolderName(d->appName) +
         QStringLiteral("/CrashReports");
}

void CrashReporter::publishState() {
  if (!d->installed) return;
  auto* state = new CrashState;
  fillState(*state, reportsFolder(), d->appName, d->version, d->database, d->files, d->quiet);
  // The old state is set aside, not deleted, as a handler in another thread may be reading it.
  // Each change while installed thus holds on to some 74 KB until uninstall().
  if (CrashState* old = g_state.exchange(state)) g_retired->push_back(old);
}

bool CrashReporter::install() {
  if (d->installed) return true;
  // One reporter at a time: the newest one wins.
  if (CrashReporter* previous = g_reporter.load(); previous && previous != this) previous->uninstall();
  // Taken after the previous reporter has gone, because its uninstall() locks the same mutex.
  std::lock_guard<std::mutex> guard(g_installMutex);
  const QString folder = reportsFolder();
  if (!QDir().mkpath(folder)) {
    qWarning("CrashReporter: cannot create %s", qPrintable(folder));
    return false;
  }
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // The first backtrace() loads the unwinder; do it now, not in the handler.
  void* frames[4];
  ::backtrace(frames, 4);

  // Order matters: publishState() does nothing until `installed` is set, and it needs the list for
  // a replaced state. The state is in place before the first handler is set below.
  if (!g_retired) g_retired = new std::vector<CrashState*>;
  d->installed = true;
  publishState();
  g_hasException.store(false);
  g_inTerminate.store(false);
  g_handlingThread.store(0);

  // An alternate stack, so that a stack overflow can still be reported.
  stack_t current {};
  ::sigaltstack(nullptr, &current);
  const size_t wanted = 256 * 1024;
  // A stack that is already large enough is kept; g_altStack then stays null and uninstall()
  // leaves that stack alone. The setting is per thread, so it covers the thread that calls
  // install().
  if ((current.ss_flags & SS_DISABLE) || current.ss_size < wanted) {
    g_altStack = std::malloc(wanted);
    if (g_altStack) {
      stack_t ss {};
      ss.ss_sp = g_altStack;
      ss.ss_size = wanted;
      ss.ss_flags = 0;
      if (::sigaltstack(&ss, nullptr) == 0) {
        g_altStackSize = wanted;
      } else {
        std::free(g_altStack);
        g_altStack = nullptr;
      }
    }
  }

  struct sigaction sa {};
  sa.sa_sigaction = onFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  // Blocks all the fatal signals while the handler runs, so another of them sent to the same
  // thread does not interrupt the report.
  for (int sig : kFatalSignals) sigaddset(&sa.sa_mask, sig);
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kFatalSignals[i], &sa, &g_previous[i]);
  g_previousTerminate = std::set_terminate(onTerminate);
  g_reporter.store(this);
  return true;
}

void CrashReporter::uninstall() {
  std::lock_guard<std::mutex> guard(g_installMutex);
  if (!d->installed) return;
  // The handlers go first, because the alternate stack and the states freed further down are what
  // they use.
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  std::set_terminate(g_previousTerminate);
  g_previousTerminate = nullptr;
  if (g_altStack) {
    // The kernel must be told to stop using this stack before its memory is freed.
    stack_t ss {};
    ss.ss_flags = SS_DISABLE;
    ::sigaltstack(&ss, nullptr);
    std::free(g_altStack);
    g_altStack = nullptr;
    g_altStackSize = 0;
  }
  g_reporter.store(nullptr);
  delete g_state.exchange(nullptr);
  if (g_retired) {
    for (CrashState* s : *g_retired) delete s;
    delete g_retired;
    g_retired = nullptr;
  }
  d->installed = false;
}

bool CrashReporter::isInstalled() const { return d->installed; }

// Subfolders are not searched, so reports already moved to Seen are left out. The names carry the
// UTC time right after the fixed prefix, so sorting by name puts older reports first.
QStringList CrashReporter::pendingReports() const {
  const QDir dir(reportsFolder());
  QStringList out;
  for (const QString& name :
       dir.entryList({QStringLiteral("*.crash")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
    out.append(dir.absoluteFilePath(name));
  return out;
}

bool CrashReporter::markReportsSeen() {
  const QString seenFolder = reportsFolder() + QStringLiteral("/Seen");
  const QStringList pending = pendingReports();
  if (pending.isEmpty()) return true;
  if (!QDir().mkpath(seenFolder)) {
    qWarning("CrashReporter: cannot create %s", qPrintable(seenFolder));
    return false;
  }
  bool ok = true;
  for (const QString& path : pending) {
    const QFileInfo fi(path);
    QString target = seenFolder + QLatin1Char('/') + fi.fileName();
    // Keeps a report of the same name already in Seen: "x.crash" becomes "x-2.crash", then
    // "x-3.crash", until a free name is found.
    for (int n = 2; QFileInfo::exists(target); ++n)
      target = seenFolder + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("-%1.crash").arg(n);
    if (!QFile::rename(path, target)) {
      qWarning("CrashReporter: cannot move %s to %s", qPrintable(path), qPrintable(target));
      // One failure does not stop the rest; the report that could not be moved stays pending, and
      // the result is false.
      ok = false;
    }
  }
  return ok;
}

}  // namespace platform
