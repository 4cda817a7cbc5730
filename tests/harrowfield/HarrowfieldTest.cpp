// The disc-copy engine, loaded by path as its callers load it and driven
// through its C functions, on DVDs authored for the tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Harrowfield.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

using namespace std::chrono_literals;
using testsupport::fixtureDvdFolder;
using testsupport::fixtureDvdIso;
using testsupport::fixtureDvdMenuFolder;

namespace {

// The library's functions, resolved from the file beside this program.
struct Library {
  void* handle = nullptr;
  DVDCopyCreateFn create = nullptr;
  DVDCopySetCallBackFn setCallBack = nullptr;
  DVDCopySetAppPathFn setAppPath = nullptr;
  DVDCopySetTaskFn setTask = nullptr;
  DVDCopySetModeFn setMode = nullptr;
  DVDCopyHandleFn start = nullptr;
  DVDCopyHandleFn stop = nullptr;
  DVDCopyHandleFn pause = nullptr;
  DVDCopyHandleFn resume = nullptr;
  DVDCopyHandleFn destroy = nullptr;

  bool complete() const {
    return create && setCallBack && setAppPath && setTask && setMode && start && stop && pause && resume && destroy;
  }

  static const Library& get() {
    static const Library library = [] {
      Library l;
      const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
      const QByteArray file = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/Harrowfield.so"));
      l.handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
      if (!l.handle) return l;
      l.create = reinterpret_cast<DVDCopyCreateFn>(dlsym(l.handle, "DVDCopyCreate"));
      l.setCallBack = reinterpret_cast<DVDCopySetCallBackFn>(dlsym(l.handle, "DVDCopySetCallBack"));
      l.setAppPath = reinterpret_cast<DVDCopySetAppPathFn>(dlsym(l.handle, "DVDCopySetAppPath"));
      l.setTask = reinterpret_cast<DVDCopySetTaskFn>(dlsym(l.handle, "DVDCopySetTask"));
      l.setMode = reinterpret_cast<DVDCopySetModeFn>(dlsym(l.handle, "DVDCopySetMode"));
      l.start = reinterpret_cast<DVDCopyHandleFn>(dlsym(l.handle, "DVDCopyStart"));
      l.stop = reinterpret_cast<DVDCopyHandleFn>(dlsym(l.handle, "DVDCopyStop"));
      l.pause = reinterpret_cast<DVDCopyHandleFn>(dlsym(l.handle, "DVDCopyPause"));
      l.resume = reinterpret_cast<DVDCopyHandleFn>(dlsym(l.handle, "DVDCopyResume"));
      l.destroy = reinterpret_cast<DVDCopyHandleFn>(dlsym(l.handle, "DVDCopyDestroy"));
      return l;
    }();
    return library;
  }
};

struct Message {
  uint32_t message, first, second;
  bool operator==(const Message&) const = default;
};

std::string describe(const std::vector<Message>& messages) {
  std::string text;
  for (const Message& m : messages)
    text += "(" + std::to_string(m.message) + "," + std::to_string(m.first) + "," + std::to_string(m.second) + ") ";
  return text;
}

std::u32string utf32(const QString& text) {
  std::u32string out;
  for (char32_t c : text.toStdU32String()) out += c;
  return out;
}

// One engine with a callback that records every message and the thread it
// came on; a hook may act on a message from inside the callback.
class Engine {
 public:
  Engine() : lib_(Library::get()) {
    handle_ = lib_.create();
    lib_.setCallBack(handle_, &Engine::callback, this);
  }
  ~Engine() {
    if (handle_) lib_.destroy(handle_);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void* handle() const { return handle_; }
  void forget() { handle_ = nullptr; }
  const Library& lib() const { return lib_; }

  bool setTask(const QString& source, const QString& destination) {
    const std::u32string from = utf32(source);
    const std::u32string to = utf32(destination);
    return (lib_.setTask(handle_, from.c_str(), to.c_str()) & 0xFF) != 0;
  }
  bool start() { return (lib_.start(handle_) & 0xFF) != 0; }
  bool stop() { return (lib_.stop(handle_) & 0xFF) != 0; }

  // Waits for the end of a run (message 8 or 6).
  bool waitForEnd(std::chrono::milliseconds timeout = 60s) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, timeout, [this] { return ended_; });
  }
  std::vector<Message> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  void setHook(std::function<void(const Message&)> hook) { hook_ = std::move(hook); }

  // A whole run from the task to its end; false when the task was refused.
  bool copy(const QString& source, const QString& destination) {
    if (!setTask(source, destination) || !start()) return false;
    EXPECT_TRUE(waitForEnd());
    return true;
  }

 private:
  static int callback(void* user, uint32_t message, uint32_t first, uint32_t second) {
    auto* self = static_cast<Engine*>(user);
    const Message m{message, first, second};
    {
      std::lock_guard lock(self->mutex_);
      self->messages_.push_back(m);
      self->threads_.push_back(std::this_thread::get_id());
    }
    if (self->hook_) self->hook_(m);
    if (message == 6 || message == 8) {
      std::lock_guard lock(self->mutex_);
      self->ended_ = true;
      self->wake_.notify_all();
    }
    return 1;
  }

  const Library& lib_;
  void* handle_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Message> messages_;
  std::vector<std::thread::id> threads_;
  bool ended_ = false;
  std::function<void(const Message&)> hook_;
};

// Relative path → contents of every file under a folder.
std::map<QString, QByteArray> filesUnder(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QDir(folder).relativeFilePath(path)] = testsupport::readFile(path);
  }
  return files;
}

void expectSameFiles(const QString& expected, const QString& actual) {
  const auto want = filesUnder(expected);
  const auto got = filesUnder(actual);
  QStringList wantNames, gotNames;
  for (const auto& [name, bytes] : want) wantNames << name;
  for (const auto& [name, bytes] : got) gotNames << name;
  ASSERT_FALSE(wantNames.isEmpty());
  ASSERT_EQ(gotNames.join(' ').toStdString(), wantNames.join(' ').toStdString());
  for (const auto& [name, bytes] : want) EXPECT_TRUE(got.at(name) == bytes) << name.toStdString() << " differs";
}

// dvdbackup's mirror of a DVD: the VIDEO_TS folder it writes.
QString dvdbackupMirror(const QString& source, const QString& work) {
  const QString out = work + QStringLiteral("/dvdbackup");
  QDir().mkpath(out);
  QByteArray err;
  const int code = testsupport::runProgram(QStringLiteral("dvdbackup"),
                                           {"-M", "-i", source, "-o", out, "-n", "REF"}, nullptr, &err, 120000);
  EXPECT_EQ(code, 0) << err.constData();
  return out + QStringLiteral("/REF/VIDEO_TS");
}

// lsdvd's lines on the titles (number, length, chapters, cells, streams).
QStringList lsdvdTitles(const QString& dvd) {
  QByteArray out;
  testsupport::runProgram(QStringLiteral("lsdvd"), {dvd}, &out);
  QStringList titles;
  for (const QString& line : QString::fromUtf8(out).split('\n'))
    if (line.startsWith(QStringLiteral("Title:"))) titles << line.trimmed();
  return titles;
}

QString makeIso(const QString& folder, const QString& iso) {
  const int code =
      testsupport::runProgram(QStringLiteral("genisoimage"), {"-quiet", "-dvd-video", "-V", "COPYTEST", "-o", iso, folder});
  return code == 0 ? iso : QString();
}

bool copyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(path, target)) return false;
  }
  return true;
}

// Zeroes one 2048-byte sector of a file.
bool zeroSector(const QString& path, int sector) {
  QFile file(path);
  return file.open(QIODevice::ReadWrite) && file.seek(qint64(sector) * 2048) &&
         file.write(QByteArray(2048, '\0')) == 2048;
}

int threadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

// Waits until the process runs no more threads than `count`: the engine's
// copy threads have ended.
bool threadsBackTo(int count) {
  return testsupport::waitFor([count] { return threadCount() <= count; }, 20000);
}

bool makeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }

// Lets a reader waiting in the open of a FIFO go on: an open for reading
// and writing is the writer it waits for; closed at once, the reader reads
// the end of the data.
void unblockFifo(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

// A Unix socket bound to the path (the socket file stays when it is closed).
bool makeSocket(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (size_t(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A mounted tmpfs for the length of a test, or none where mounting is not allowed.
class Tmpfs {
 public:
  Tmpfs(const QString& path, const char* options, unsigned long flags = 0) : path_(QFile::encodeName(path)) {
    QDir().mkpath(path);
    mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", flags, options) == 0;
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  QByteArray path_;
  bool mounted_ = false;
};

class HarrowfieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Library::get().handle) << dlerror();
    ASSERT_TRUE(Library::get().complete());
    ASSERT_TRUE(work_.isValid());
  }
  QString work(const QString& name) const { return work_.path() + QLatin1Char('/') + name; }

  QTemporaryDir work_;
};

// The messages of a run that ended well: every IFO read (0 n), the start,
// each IFO copied in turn (2 n), progress rising to 100, the end.
void expectFinishedRun(const std::vector<Message>& messages, uint32_t titleSets) {
  SCOPED_TRACE(describe(messages));
  ASSERT_GE(messages.size(), size_t(titleSets + 5));
  for (uint32_t n = 0; n <= titleSets; ++n) EXPECT_EQ(messages[n], (Message{0, n, 0}));
  EXPECT_EQ(messages[titleSets + 1].message, 1u);
  EXPECT_EQ(messages.back(), (Message{8, 0, 0}));
  EXPECT_EQ(messages[messages.size() - 2], (Message{5, 100, 0}));
  std::vector<uint32_t> infos, percents;
  for (size_t i = titleSets + 2; i < messages.size(); ++i) {
    const Message& m = messages[i];
    EXPECT_TRUE(m.message == 2 || m.message == 4 || m.message == 5 || m.message == 7 || i + 1 == messages.size())
        << "message " << m.message;
    if (m.message == 2) infos.push_back(m.first);
    if (m.message == 5) percents.push_back(m.first);
  }
  std::vector<uint32_t> wantInfos;
  for (uint32_t n = 0; n <= titleSets; ++n) wantInfos.push_back(n);
  EXPECT_EQ(infos, wantInfos);
  ASSERT_GE(percents.size(), 2u);
  EXPECT_EQ(percents.front(), 0u);
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
}

struct SourceCase {
  const char* name;
  std::function<QString(const QString& work)> source;
  uint32_t titleSets;
  std::vector<Message> menusAndTitles;  // messages 4 and 7, in order
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class HarrowfieldCopyTest : public HarrowfieldTest, public ::testing::WithParamInterface<SourceCase> {};

// The copy holds what dvdbackup's mirror holds, byte for byte and under the
// same names (title VOBs in the source's parts), and reads with the
// source's titles and lengths.
TEST_P(HarrowfieldCopyTest, CopiesWhatDvdbackupMirrors) {
  const SourceCase& c = GetParam();
  const QString source = c.source(work_.path());
  ASSERT_FALSE(source.isEmpty());
  const QString destination = work(QStringLiteral("a \"$(x)\" & ü/copy"));

  Engine engine;
  ASSERT_TRUE(engine.copy(source, destination));
  const std::vector<Message> messages = engine.messages();
  expectFinishedRun(messages, c.titleSets);
  std::vector<Message> menusAndTitles;
  for (const Message& m : messages)
    if (m.message == 4 || m.message == 7) menusAndTitles.push_back(m);
  EXPECT_EQ(describe(menusAndTitles), describe(c.menusAndTitles));
  for (std::thread::id id : engine.threads()) EXPECT_NE(id, std::this_thread::get_id());

  expectSameFiles(dvdbackupMirror(source, work_.path()), destination + QStringLiteral("/VIDEO_TS"));
  const QStringList titles = lsdvdTitles(source);
  EXPECT_FALSE(titles.isEmpty());
  EXPECT_EQ(lsdvdTitles(destination).join('\n').toStdString(), titles.join('\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, HarrowfieldCopyTest,
    ::testing::Values(
        SourceCase{"Folder", [](const QString&) { return fixtureDvdFolder(); }, 1, {{7, 1, 1}}},
        SourceCase{"VideoTsFolder",
                   [](const QString&) { return fixtureDvdFolder() + QStringLiteral("/VIDEO_TS"); }, 1, {{7, 1, 1}}},
        SourceCase{"Iso", [](const QString&) { return fixtureDvdIso(); }, 1, {{7, 1, 1}}},
        SourceCase{"MenusAndParts", [](const QString&) { return fixtureDvdMenuFolder(); }, 2,
                   {{4, 0, 0}, {4, 1, 0}, {7, 1, 1}, {7, 2, 3}}},
        SourceCase{"MenusAndPartsIso",
                   [](const QString& work) { return makeIso(fixtureDvdMenuFolder(), work + QStringLiteral("/m.iso")); },
                   2, {{4, 0, 0}, {4, 1, 0}, {7, 1, 1}, {7, 2, 3}}}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

// A disc in a drive: the fixture ISO behind a read-only loop device.
TEST_F(HarrowfieldTest, CopiesFromADeviceNode) {
  const QString iso = fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  QByteArray out;
  if (geteuid() != 0 || testsupport::runProgram(QStringLiteral("losetup"), {"-f", "--show", "-r", iso}, &out) != 0)
    GTEST_SKIP() << "no loop device can be set up here";
  const QString device = QString::fromUtf8(out).trimmed();
  struct Detach {
    QString device;
    ~Detach() { testsupport::runProgram(QStringLiteral("losetup"), {"-d", device}); }
  } detach{device};

  const QString destination = work(QStringLiteral("fromDevice"));
  Engine engine;
  ASSERT_TRUE(engine.copy(device, destination));
  expectFinishedRun(engine.messages(), 1);
  expectSameFiles(dvdbackupMirror(iso, work_.path()), destination + QStringLiteral("/VIDEO_TS"));
}

// A damaged IFO or BUP is written from its sound twin, so the copy is what
// the undamaged DVD gives; both damaged is an IFO read failure naming the
// IFO (or, for the video manager, a refused task).
TEST_F(HarrowfieldTest, DamagedInformationFiles) {
  const QString intact = dvdbackupMirror(fixtureDvdFolder(), work_.path());
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> damage;  // file, sector zeroed
    std::optional<Message> error;                       // none: copied whole
    bool refused = false;
  };
  const std::vector<Case> cases = {
      {"title set IFO header", {{"VTS_01_0.IFO", 0}}, std::nullopt},
      {"title set IFO tables", {{"VTS_01_0.IFO", 1}}, std::nullopt},
      {"title set BUP", {{"VTS_01_0.BUP", 0}}, std::nullopt},
      {"video manager IFO", {{"VIDEO_TS.IFO", 0}}, std::nullopt},
      {"title set IFO and BUP", {{"VTS_01_0.IFO", 0}, {"VTS_01_0.BUP", 1}}, Message{6, 2, 1}},
      {"video manager IFO and BUP", {{"VIDEO_TS.IFO", 0}, {"VIDEO_TS.BUP", 0}}, std::nullopt, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = work(QStringLiteral("damaged%1").arg(i));
    const QString destination = work(QStringLiteral("copy%1").arg(i++));
    ASSERT_TRUE(copyFolder(fixtureDvdFolder(), source));
    for (const auto& [file, sector] : c.damage)
      ASSERT_TRUE(zeroSector(source + QStringLiteral("/VIDEO_TS/") + QLatin1String(file), sector));
    const auto before = filesUnder(source);

    Engine engine;
    if (c.refused) {
      EXPECT_FALSE(engine.setTask(source, destination));
      EXPECT_FALSE(engine.start());
      std::this_thread::sleep_for(100ms);
      EXPECT_TRUE(engine.messages().empty());
      continue;
    }
    ASSERT_TRUE(engine.copy(source, destination));
    const std::vector<Message> messages = engine.messages();
    if (c.error) {
      EXPECT_EQ(messages.back(), *c.error) << describe(messages);
      EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const Message& m) { return m.message == 6; }), 1);
    } else {
      expectFinishedRun(messages, 1);
      expectSameFiles(intact, destination + QStringLiteral("/VIDEO_TS"));
    }
    EXPECT_TRUE(filesUnder(source) == before) << "the source was changed";
  }
}

// A field of /proc/self/status in KiB ("VmHWM:"), or -1.
long statusKiB(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long value = -1;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, field, length) == 0) value = std::strtol(line + length, nullptr, 10);
  std::fclose(status);
  return value;
}

// Bytes this process has read with read() and its kin so far ("rchar" of
// /proc/self/io), or -1.
long bytesReadSoFar() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (!io) return -1;
  char line[256];
  long value = -1;
  while (std::fgets(line, sizeof line, io))
    if (std::strncmp(line, "rchar:", 6) == 0) value = std::strtol(line + 6, nullptr, 10);
  std::fclose(io);
  return value;
}

// One whole run in a child process: whether the task was taken, its
// messages, and how far the child's peak resident memory and the bytes it
// read rose during it.
struct MeasuredRun {
  bool ran = false;
  bool taken = false;
  long peakGrowthKiB = -1;
  long bytesRead = -1;
  std::vector<Message> messages;
};

MeasuredRun copyInChild(const QString& source, const QString& destination) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(channel[0]);
    // The peak counts from here where the kernel lets it be reset; else the
    // peak so far is the base.
    const int clear = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (clear >= 0) {
      (void)!::write(clear, "5", 1);
      ::close(clear);
    }
    const long before = statusKiB("VmHWM:");
    const long readBefore = bytesReadSoFar();
    std::vector<Message> messages;
    bool taken = false;
    {
      Engine engine;
      taken = engine.setTask(source, destination) && engine.start();
      if (taken) engine.waitForEnd(240s);
      messages = engine.messages();
    }
    const long after = statusKiB("VmHWM:");
    const long readAfter = bytesReadSoFar();
    std::vector<long> words{before < 0 || after < 0 ? -1 : after - before,
                            readBefore < 0 || readAfter < 0 ? -1 : readAfter - readBefore,
                            long(taken), long(messages.size())};
    for (const Message& m : messages) words.insert(words.end(), {long(m.message), long(m.first), long(m.second)});
    const char* bytes = reinterpret_cast<const char*>(words.data());
    size_t left = words.size() * sizeof(long);
    while (left > 0) {
      const ssize_t put = ::write(channel[1], bytes, left);
      if (put <= 0) break;
      bytes += put;
      left -= size_t(put);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    bytes.append(chunk, size_t(got));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  MeasuredRun run;
  std::vector<long> words(bytes.size() / sizeof(long));
  std::memcpy(words.data(), bytes.data(), words.size() * sizeof(long));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || words.size() < 4 ||
      words.size() != 4 + size_t(words[3]) * 3)
    return run;
  run.ran = true;
  run.peakGrowthKiB = words[0];
  run.bytesRead = words[1];
  run.taken = words[2] != 0;
  for (size_t i = 4; i + 2 < words.size(); i += 3)
    run.messages.push_back({uint32_t(words[i]), uint32_t(words[i + 1]), uint32_t(words[i + 2])});
  return run;
}

// An information file that claims a size no DVD has (a damaged source, here
// a sparse file) is not read into memory: it counts as unreadable, so it is
// written from its twin, and both so is an IFO read failure. The copy's
// peak memory stays far below the size claimed, from a folder or an image.
TEST_F(HarrowfieldTest, HugeInformationFilesAreNotReadIntoMemory) {
  const QString intact = dvdbackupMirror(fixtureDvdFolder(), work_.path());
  constexpr qint64 kHuge = 96ll << 20;
  struct Case {
    const char* name;
    QStringList huge;
    std::optional<Message> error;  // none: copied whole
    bool image = false;            // the source as an ISO image
  };
  const std::vector<Case> cases = {
      {"title set IFO", {"VTS_01_0.IFO"}, std::nullopt},
      {"title set BUP", {"VTS_01_0.BUP"}, std::nullopt},
      {"video manager IFO", {"VIDEO_TS.IFO"}, std::nullopt},
      {"title set IFO and BUP", {"VTS_01_0.IFO", "VTS_01_0.BUP"}, Message{6, 2, 1}},
      {"title set IFO in an image", {"VTS_01_0.IFO"}, std::nullopt, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = work(QStringLiteral("huge%1").arg(i));
    const QString destination = work(QStringLiteral("hugeCopy%1").arg(i++));
    ASSERT_TRUE(copyFolder(fixtureDvdFolder(), source));
    std::map<QString, QByteArray> before;
    for (const QString& name : QDir(source + QStringLiteral("/VIDEO_TS")).entryList(QDir::Files))
      if (!c.huge.contains(name)) before[name] = testsupport::readFile(source + QStringLiteral("/VIDEO_TS/") + name);
    for (const QString& name : c.huge) ASSERT_TRUE(QFile::resize(source + QStringLiteral("/VIDEO_TS/") + name, kHuge));

    // genisoimage's DVD-Video mode refuses such an IFO; a plain UDF image
    // reads the same for libdvdread.
    const QString image = source + QStringLiteral(".iso");
    if (c.image) {
      ASSERT_EQ(testsupport::runProgram(QStringLiteral("genisoimage"), {"-quiet", "-udf", "-V", "COPYTEST", "-o", image, source}), 0);
    }
    const MeasuredRun run = copyInChild(c.image ? image : source, destination);
    ASSERT_TRUE(run.ran);
    SCOPED_TRACE(describe(run.messages));
    ASSERT_FALSE(run.messages.empty());
    if (c.error) {
      EXPECT_EQ(run.messages.back(), *c.error);
      EXPECT_EQ(std::count_if(run.messages.begin(), run.messages.end(), [](const Message& m) { return m.message == 6; }),
                1);
    } else {
      expectFinishedRun(run.messages, 1);
      expectSameFiles(intact, destination + QStringLiteral("/VIDEO_TS"));
    }
    ASSERT_GE(run.peakGrowthKiB, 0);
    EXPECT_LT(run.peakGrowthKiB, kHuge / 1024 / 4) << "KiB";
    // Nothing of the source changed.
    for (const auto& [name, bytes] : before)
      EXPECT_TRUE(testsupport::readFile(source + QStringLiteral("/VIDEO_TS/") + name) == bytes) << name.toStdString();
    for (const QString& name : c.huge) EXPECT_EQ(QFileInfo(source + QStringLiteral("/VIDEO_TS/") + name).size(), kHuge);
  }
}

// A big-endian 32-bit field of a file.
std::optional<uint32_t> fieldAt(const QString& path, qint64 offset) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return std::nullopt;
  const QByteArray b = file.read(4);
  if (b.size() != 4) return std::nullopt;
  return uint32_t(uint8_t(b[0])) << 24 | uint32_t(uint8_t(b[1])) << 16 |
         uint32_t(uint8_t(b[2])) << 8 | uint32_t(uint8_t(b[3]));
}

bool setFieldAt(const QString& path, qint64 offset, uint32_t value) {
  QFile file(path);
  const char b[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(b, 4) == 4;
}

// A title set's IFO or BUP made to claim `size` bytes: a sparse tail, and
// the table of VOBU addresses (whose start sector the header holds at
// 0xE4) claiming to run to the end, as a damaged file might. libdvdread
// reads such a table whole.
bool claimWholeSize(const QString& path, qint64 size) {
  const std::optional<uint32_t> sector = fieldAt(path, 0xE4);
  if (!sector || *sector == 0 || !QFile::resize(path, size)) return false;
  const qint64 table = qint64(*sector) * 2048;
  // The table's first field is its last byte: the entries after it fill
  // the file up to its end in whole 4-byte entries.
  const qint64 last = (size - table - 1) / 4 * 4 - 1;
  return last > 0 && setFieldAt(path, table, uint32_t(last));
}

// An information file over the bound is never handed to libdvdread: the
// tables come from its twin, read within the bound, so a damaged file
// claiming 160 MiB costs no such read. A sound twin gives the undamaged
// copy; a damaged twin fails the copy (the title set's IFO read failure, or
// a refused task for the video manager) rather than writing it as the IFO
// and reporting the copy finished.
TEST_F(HarrowfieldTest, OversizedInformationFilesAreReadFromTheirTwin) {
  const QString intact = dvdbackupMirror(fixtureDvdFolder(), work_.path());
  constexpr qint64 kHuge = 160ll << 20;
  enum class Oversized { Sparse, Claimed };  // a sparse tail; its tables claim it all
  struct Case {
    const char* name;
    const char* oversizedFile;
    Oversized how;
    const char* damagedFile;       // sector 0 zeroed; null: none
    std::optional<Message> error;  // none: copied whole
    bool refused = false;
  };
  const std::vector<Case> cases = {
      {"IFO claiming its whole size, sound BUP", "VTS_01_0.IFO", Oversized::Claimed, nullptr,
       std::nullopt},
      {"BUP claiming its whole size, sound IFO", "VTS_01_0.BUP", Oversized::Claimed, nullptr,
       std::nullopt},
      {"oversized IFO, damaged BUP", "VTS_01_0.IFO", Oversized::Sparse, "VTS_01_0.BUP",
       Message{6, 2, 1}},
      {"oversized BUP, damaged IFO", "VTS_01_0.BUP", Oversized::Sparse, "VTS_01_0.IFO",
       Message{6, 2, 1}},
      {"IFO claiming its whole size, damaged BUP", "VTS_01_0.IFO", Oversized::Claimed,
       "VTS_01_0.BUP", Message{6, 2, 1}},
      {"oversized video manager IFO, damaged BUP", "VIDEO_TS.IFO", Oversized::Sparse,
       "VIDEO_TS.BUP", std::nullopt, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = work(QStringLiteral("oversized%1").arg(i));
    const QString destination = work(QStringLiteral("oversizedCopy%1").arg(i++));
    const QString folder = source + QStringLiteral("/VIDEO_TS/");
    ASSERT_TRUE(copyFolder(fixtureDvdFolder(), source));
    const QString oversized = folder + QLatin1String(c.oversizedFile);
    if (c.how == Oversized::Claimed) {
      ASSERT_TRUE(claimWholeSize(oversized, kHuge));
    } else {
      ASSERT_TRUE(QFile::resize(oversized, kHuge));
    }
    if (c.damagedFile) {
      ASSERT_TRUE(zeroSector(folder + QLatin1String(c.damagedFile), 0));
    }
    std::map<QString, QByteArray> sourceBefore;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
      if (name != QLatin1String(c.oversizedFile))
        sourceBefore[name] = testsupport::readFile(folder + name);

    const MeasuredRun run = copyInChild(source, destination);
    ASSERT_TRUE(run.ran);
    SCOPED_TRACE(describe(run.messages));
    // Neither the task's check nor the run read the oversized file.
    ASSERT_GE(run.bytesRead, 0);
    EXPECT_LT(run.bytesRead, kHuge / 8) << "bytes read";
    ASSERT_GE(run.peakGrowthKiB, 0);
    EXPECT_LT(run.peakGrowthKiB, kHuge / 1024 / 8) << "KiB";
    if (c.refused) {
      EXPECT_FALSE(run.taken);
      EXPECT_TRUE(run.messages.empty());
      EXPECT_FALSE(QFileInfo::exists(destination));
    } else if (c.error) {
      EXPECT_TRUE(run.taken);
      ASSERT_FALSE(run.messages.empty());
      EXPECT_EQ(run.messages.back(), *c.error);
      EXPECT_EQ(std::count_if(run.messages.begin(), run.messages.end(),
                              [](const Message& m) { return m.message == 8; }),
                0);
    } else {
      EXPECT_TRUE(run.taken);
      expectFinishedRun(run.messages, 1);
      expectSameFiles(intact, destination + QStringLiteral("/VIDEO_TS"));
    }
    // Nothing of the source changed.
    for (const auto& [name, bytes] : sourceBefore)
      EXPECT_TRUE(testsupport::readFile(folder + name) == bytes) << name.toStdString();
    EXPECT_EQ(QFileInfo(oversized).size(), kHuge);
  }
}

// An IFO that claims a size no DVD has is written from its sound BUP, whose
// tables are read through a scratch copy in the temporary folder. Where
// TMPDIR names no folder that is /tmp: the copy is whole, and nothing is
// made where TMPDIR points.
TEST_F(HarrowfieldTest, AnOversizedIFOIsReadFromItsTwinWhereTmpdirNamesNoFolder) {
  const QString intact = dvdbackupMirror(fixtureDvdFolder(), work_.path());
  const QString source = work(QStringLiteral("oversized"));
  ASSERT_TRUE(copyFolder(fixtureDvdFolder(), source));
  ASSERT_TRUE(claimWholeSize(source + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"), 160ll << 20));
  const QString file = work(QStringLiteral("a-file"));
  ASSERT_TRUE(testsupport::writeFile(file, "not a folder"));
  struct Case {
    const char* what;
    QString tmpdir;
  };
  const Case cases[] = {
      {"missing", work(QStringLiteral("missing/tmp"))},
      {"a file", file},
  };
  testsupport::EnvGuard tmpdir("TMPDIR");
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::setenv("TMPDIR", QFile::encodeName(c.tmpdir).constData(), 1);
    const QString destination = work(QStringLiteral("copy%1").arg(i++));
    Engine engine;
    ASSERT_TRUE(engine.copy(source, destination));
    expectFinishedRun(engine.messages(), 1);
    expectSameFiles(intact, destination + QStringLiteral("/VIDEO_TS"));
    EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("missing"))));
    EXPECT_TRUE(QFileInfo(file).isFile());
  }
}

// Each failure ends the run with its code and nothing after it; the
// source is never touched and nothing already there is replaced.
TEST_F(HarrowfieldTest, FailuresEndWithTheirCode) {
  const QString folder = fixtureDvdFolder();
  const QString iso = fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());

  // An ISO cut off in the title VOB: a read failure of the source.
  const QString cut = work(QStringLiteral("cut.iso"));
  ASSERT_TRUE(QFile::copy(iso, cut));
  ASSERT_TRUE(QFile::resize(cut, QFileInfo(iso).size() / 2 / 2048 * 2048));
  {
    Engine engine;
    ASSERT_TRUE(engine.copy(cut, work(QStringLiteral("fromCut"))));
    EXPECT_EQ(engine.messages().back(), (Message{6, 5, 0})) << describe(engine.messages());
  }
  // A DVD folder whose last title VOB part is missing: the copy would lack
  // what the IFO points at.
  {
    const QString source = work(QStringLiteral("partMissing"));
    ASSERT_TRUE(copyFolder(fixtureDvdMenuFolder(), source));
    ASSERT_TRUE(QFile::remove(source + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")));
    Engine engine;
    ASSERT_TRUE(engine.copy(source, work(QStringLiteral("fromPartMissing"))));
    EXPECT_EQ(engine.messages().back(), (Message{6, 5, 0})) << describe(engine.messages());
  }
  // An ISO cut off before its information files, and a folder that is no
  // DVD: refused tasks, and a start without a task does nothing.
  const QString stub = work(QStringLiteral("stub.iso"));
  ASSERT_TRUE(QFile::copy(iso, stub));
  ASSERT_TRUE(QFile::resize(stub, 32 * 2048));
  ASSERT_TRUE(testsupport::writeFile(work(QStringLiteral("plain/notes.txt")), "not a DVD"));
  for (const QString& source : {stub, work(QStringLiteral("plain")), work(QStringLiteral("missing"))}) {
    Engine engine;
    EXPECT_FALSE(engine.setTask(source, work(QStringLiteral("out")))) << source.toStdString();
    EXPECT_FALSE(engine.start());
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(engine.messages().empty());
  }
  // The destination already holds a file of the copy: it is kept as it is.
  {
    const QString destination = work(QStringLiteral("taken"));
    ASSERT_TRUE(testsupport::writeFile(destination + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"), "mine"));
    Engine engine;
    ASSERT_TRUE(engine.copy(folder, destination));
    EXPECT_EQ(engine.messages().back(), (Message{6, 4, 0})) << describe(engine.messages());
    EXPECT_EQ(testsupport::readFile(destination + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO")), QByteArray("mine"));
  }
  // The source's own folder as the destination: refused, the source unchanged.
  {
    const QString source = work(QStringLiteral("own"));
    ASSERT_TRUE(copyFolder(folder, source));
    const auto before = filesUnder(source);
    Engine engine;
    EXPECT_FALSE(engine.setTask(source, source));
    EXPECT_FALSE(engine.setTask(source + QStringLiteral("/VIDEO_TS"), source));
    EXPECT_TRUE(filesUnder(source) == before);
  }
}

// A destination on a full disk fails with code 3, a read-only one with 4.
TEST_F(HarrowfieldTest, FullAndReadOnlyDestinations) {
  const QString folder = fixtureDvdFolder();
  Tmpfs full(work(QStringLiteral("full")), "size=256k");
  Tmpfs readOnly(work(QStringLiteral("readonly")), "size=1m", MS_RDONLY);
  if (!full.mounted() || !readOnly.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  {
    Engine engine;
    ASSERT_TRUE(engine.copy(folder, work(QStringLiteral("full/dvd"))));
    EXPECT_EQ(engine.messages().back(), (Message{6, 3, 0})) << describe(engine.messages());
  }
  {
    Engine engine;
    ASSERT_TRUE(engine.copy(folder, work(QStringLiteral("readonly"))));
    EXPECT_EQ(engine.messages().back(), (Message{6, 4, 0})) << describe(engine.messages());
  }
}

// Stop while copying: one 6/6, sent before Stop returns, and the copy
// thread is gone when it returns. Stop when idle sends nothing.
TEST_F(HarrowfieldTest, StopWhileCopyingAndWhenIdle) {
  const QString source = fixtureDvdMenuFolder();
  ASSERT_FALSE(source.isEmpty());
  const int threadsBefore = threadCount();
  Engine engine;
  EXPECT_TRUE(engine.stop());  // idle: nothing to stop
  EXPECT_EQ(engine.lib().pause(engine.handle()) & 0xFF, 0);
  EXPECT_EQ(engine.lib().resume(engine.handle()) & 0xFF, 0);

  // The run holds at its first progress report until Stop comes.
  std::atomic<bool> paused{false};
  engine.setHook([&](const Message& m) {
    if (m.message == 5 && !paused.exchange(true)) {
      EXPECT_EQ(engine.lib().pause(engine.handle()) & 0xFF, 1);
    }
  });
  ASSERT_TRUE(engine.setTask(source, work(QStringLiteral("stopped"))));
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(testsupport::waitFor([&] { return paused.load(); }));
  std::this_thread::sleep_for(200ms);
  const size_t whilePaused = engine.messages().size();
  EXPECT_TRUE(engine.stop());
  const std::vector<Message> messages = engine.messages();
  EXPECT_EQ(messages.size(), whilePaused + 1) << describe(messages);
  EXPECT_EQ(messages.back(), (Message{6, 6, 0}));
  // No engine thread is left; a thread of the test's own (the fixture's
  // tools) may have ended meanwhile, so the count may also be lower.
  EXPECT_LE(threadCount(), threadsBefore);

  EXPECT_TRUE(engine.stop());
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(engine.messages().size(), messages.size());
  // No thread of the engine runs any more.
  EXPECT_EQ(engine.lib().destroy(engine.handle()) & 0xFF, 1);
  engine.forget();
}

// Pause holds the run; Resume lets it finish. Stop asked for from inside a
// message ends the run at once with 6/6.
TEST_F(HarrowfieldTest, PauseResumeAndStopFromTheCallback) {
  {
    Engine engine;
    std::atomic<bool> paused{false};
    engine.setHook([&](const Message& m) {
      if (m.message == 2 && m.first == 1 && !paused.exchange(true)) engine.lib().pause(engine.handle());
    });
    ASSERT_TRUE(engine.setTask(fixtureDvdMenuFolder(), work(QStringLiteral("paused"))));
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(testsupport::waitFor([&] { return paused.load(); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(engine.waitForEnd(0ms));
    const size_t whilePaused = engine.messages().size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(engine.messages().size(), whilePaused);
    EXPECT_EQ(engine.lib().resume(engine.handle()) & 0xFF, 1);
    ASSERT_TRUE(engine.waitForEnd());
    expectFinishedRun(engine.messages(), 2);
  }
  {
    Engine engine;
    engine.setHook([&](const Message& m) {
      if (m.message == 7) {
        EXPECT_EQ(engine.lib().stop(engine.handle()) & 0xFF, 1);
      }
    });
    ASSERT_TRUE(engine.copy(fixtureDvdMenuFolder(), work(QStringLiteral("stopFromCallback"))));
    const std::vector<Message> messages = engine.messages();
    EXPECT_EQ(messages.back(), (Message{6, 6, 0})) << describe(messages);
    EXPECT_EQ(messages[messages.size() - 2].message, 7u) << describe(messages);
    EXPECT_TRUE(engine.stop());
  }
  {
    // Destroyed from inside a message: Destroy answers 0 (the run goes on
    // to its next read), nothing more arrives, and the engine is freed when
    // its thread ends.
    Engine engine;
    std::atomic<bool> destroyed{false};
    std::atomic<int> answer{-1};
    engine.setHook([&](const Message& m) {
      if (m.message == 1) {
        answer = engine.lib().destroy(engine.handle()) & 0xFF;
        destroyed = true;
      }
    });
    const std::u32string from = utf32(fixtureDvdMenuFolder());
    const std::u32string to = utf32(work(QStringLiteral("destroyed")));
    ASSERT_TRUE(engine.lib().setTask(engine.handle(), from.c_str(), to.c_str()) & 0xFF);
    ASSERT_TRUE(engine.lib().start(engine.handle()) & 0xFF);
    ASSERT_TRUE(testsupport::waitFor([&] { return destroyed.load(); }));
    engine.forget();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(engine.messages().back().message, 1u) << describe(engine.messages());
    EXPECT_EQ(answer.load(), 0);
  }
}

// Starts a run that is to wait for ever in libdvdread's open of a title VOB:
// the source, a copy of the fixture DVD, is sound when the task is taken;
// once the run has read the title set's tables (message 2 1) its
// VTS_01_1.VOB becomes a FIFO nobody writes to, and the run opens it right
// after message 7, before it next looks for a stop. Answers the FIFO, or
// nothing when the run did not get there.
QString startStuckRun(Engine& engine, const QString& source, const QString& destination) {
  if (!copyFolder(fixtureDvdFolder(), source)) return {};
  const QString vob = source + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
  auto made = std::make_shared<std::atomic<bool>>(false);
  auto once = std::make_shared<std::atomic<bool>>(false);
  engine.setHook([vob, made, once](const Message& m) {
    if (m.message == 2 && m.first == 1 && !once->exchange(true))
      *made = QFile::remove(vob) && makeFifo(vob);
  });
  if (!engine.setTask(source, destination) || !engine.start()) return {};
  const bool atTitle = testsupport::waitFor([&] {
    const std::vector<Message> messages = engine.messages();
    return !messages.empty() && (messages.back().message == 7 || messages.back().message == 6);
  });
  if (!atTitle || !*made || engine.messages().back() != (Message{7, 1, 1})) return {};
  return vob;
}

// Gives a FIFO a writer when a test ends early, so that no run is left
// waiting in its open.
struct FifoRelease {
  QString fifo;
  ~FifoRelease() {
    if (!fifo.isEmpty()) unblockFifo(fifo);
  }
};

// An engine call made on a thread of its own: its result's low byte, how
// long it took and the thread it ran on. A call still waiting after 5 s
// fails the test, and the FIFO gets a writer so that it can return.
struct TimedCall {
  int result = -1;
  double seconds = 0;
  std::thread::id thread;
};

// How long a stop or a destroy waits for the copy thread (DVDCopyEngine's
// kStopWait).
constexpr double kStopWaitSeconds = 2.0;

TimedCall timedCall(const std::function<int()>& call, const QString& fifo) {
  TimedCall timed;
  const auto start = std::chrono::steady_clock::now();
  std::future<int> done = std::async(std::launch::async, [&] {
    timed.thread = std::this_thread::get_id();
    return call();
  });
  if (done.wait_for(5s) != std::future_status::ready) {
    ADD_FAILURE() << "the call waits for the copy thread's open";
    while (done.wait_for(100ms) != std::future_status::ready) unblockFifo(fifo);
  }
  timed.result = done.get() & 0xFF;
  timed.seconds = secondsSince(start);
  return timed;
}

// A stop of a run whose thread waits in an open that does not return ends
// the run for the caller after the bound: Stop itself sends the one 6/6 and
// returns. The run, left to end on its own, sends nothing more when the open
// returns; while it waits the engine takes no other run, and once it has
// ended the engine runs the next one as ever.
TEST_F(HarrowfieldTest, AStopDoesNotWaitForAnOpenThatNeverReturns) {
  const int threadsBefore = threadCount();
  Engine engine;
  const QString fifo = startStuckRun(engine, work(QStringLiteral("stuck")), work(QStringLiteral("stuckCopy")));
  ASSERT_FALSE(fifo.isEmpty()) << describe(engine.messages());
  const FifoRelease release{fifo};
  const size_t beforeStop = engine.messages().size();

  const TimedCall stop = timedCall([&] { return engine.lib().stop(engine.handle()); }, fifo);
  std::printf("a stop of the run waiting in an open took %.2f s\n", stop.seconds);
  EXPECT_EQ(stop.result, 1);
  EXPECT_GT(stop.seconds, 1.5);  // it did wait for the thread first
  EXPECT_LT(stop.seconds, kStopWaitSeconds + 1.0);
  std::vector<Message> messages = engine.messages();
  ASSERT_EQ(messages.size(), beforeStop + 1) << describe(messages);
  EXPECT_EQ(messages.back(), (Message{6, 6, 0}));
  EXPECT_EQ(engine.threads().back(), stop.thread);  // sent by Stop

  // While the run waits: no other run, no task, no pause; a second stop
  // returns at once.
  EXPECT_FALSE(engine.start());
  EXPECT_FALSE(engine.setTask(fixtureDvdFolder(), work(QStringLiteral("next"))));
  EXPECT_EQ(engine.lib().pause(engine.handle()) & 0xFF, 0);
  // (One that waited for the thread again would take the whole kStopWait.)
  EXPECT_LT(timedCall([&] { return engine.lib().stop(engine.handle()); }, fifo).seconds,
            kStopWaitSeconds / 2);
  EXPECT_GT(threadCount(), threadsBefore);  // the run's thread is still there

  unblockFifo(fifo);
  ASSERT_TRUE(threadsBackTo(threadsBefore));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(engine.messages().size(), beforeStop + 1) << describe(engine.messages());

  ASSERT_TRUE(engine.setTask(fixtureDvdFolder(), work(QStringLiteral("next"))));
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(testsupport::waitFor([&] {
    const std::vector<Message> m = engine.messages();
    return m.back().message == 8 || (m.size() > beforeStop + 1 && m.back().message == 6);
  }, 60000));
  messages = engine.messages();
  expectFinishedRun(std::vector<Message>(messages.begin() + long(beforeStop + 1), messages.end()), 1);
  EXPECT_EQ(engine.lib().destroy(engine.handle()) & 0xFF, 1);
  engine.forget();
}

// Destroy waits for the copy thread no longer than Stop does and sends
// nothing. It answers 1 when no thread of the engine runs any more, 0 when
// a run is left to end on its own; that run frees the engine when its open
// returns and sends nothing then either.
TEST_F(HarrowfieldTest, DestroyDoesNotWaitForAnOpenThatNeverReturns) {
  enum class Run { StuckAndStopped, Stuck, Paused };
  struct Case {
    const char* name;
    Run run;
    int answer;
  };
  const std::vector<Case> cases = {
      {"stopped, then destroyed", Run::StuckAndStopped, 0},
      {"destroyed while waiting", Run::Stuck, 0},
      {"destroyed while paused", Run::Paused, 1},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int threadsBefore = threadCount();
    std::atomic<bool> paused{false};
    Engine engine;
    QString fifo;
    const QString source = work(QStringLiteral("destroy%1").arg(i));
    const QString destination = work(QStringLiteral("destroyCopy%1").arg(i++));
    if (c.run == Run::Paused) {
      engine.setHook([&](const Message& m) {
        if (m.message == 5 && !paused.exchange(true)) engine.lib().pause(engine.handle());
      });
      ASSERT_TRUE(engine.setTask(fixtureDvdMenuFolder(), destination));
      ASSERT_TRUE(engine.start());
      ASSERT_TRUE(testsupport::waitFor([&] { return paused.load(); }));
    } else {
      fifo = startStuckRun(engine, source, destination);
      ASSERT_FALSE(fifo.isEmpty()) << describe(engine.messages());
    }
    const FifoRelease release{fifo};
    if (c.run == Run::StuckAndStopped) {
      EXPECT_EQ(timedCall([&] { return engine.lib().stop(engine.handle()); }, fifo).result, 1);
    }
    const size_t beforeDestroy = engine.messages().size();

    const TimedCall destroy = timedCall([&] { return engine.lib().destroy(engine.handle()); }, fifo);
    engine.forget();
    std::printf("%s: destroy took %.2f s\n", c.name, destroy.seconds);
    EXPECT_EQ(destroy.result, c.answer);
    EXPECT_LT(destroy.seconds, c.run == Run::Stuck ? kStopWaitSeconds + 1.0 : kStopWaitSeconds / 2);
    if (c.run == Run::StuckAndStopped) {
      EXPECT_EQ(engine.messages().back(), (Message{6, 6, 0}));
    }
    if (c.answer == 1) {
      // The run's thread has ended; other threads of the process (a timer,
      // a pool's worker) may come and go meanwhile, so give them a moment.
      EXPECT_TRUE(testsupport::waitFor([&] { return threadCount() <= threadsBefore; }, 500));
    }
    if (!fifo.isEmpty()) unblockFifo(fifo);
    ASSERT_TRUE(threadsBackTo(threadsBefore));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(engine.messages().size(), beforeDestroy) << describe(engine.messages());
  }
}

// A task whose folder holds, under a name libdvdread opens a file of the
// DVD by, something that is no regular file is refused at once: its open
// could wait for ever (a FIFO) or read what is no DVD. libdvdread looks in
// the folder, its VIDEO_TS and its video_ts, in any case, so all three are
// checked. Regular files, also through links, other names, and images are
// taken, and copy as ever.
TEST_F(HarrowfieldTest, FoldersWhoseDVDFilesAreNoRegularFilesAreRefused) {
  const QString fixture = fixtureDvdFolder() + QStringLiteral("/VIDEO_TS/");
  struct Case {
    const char* name;
    // Shapes the source, a copy of the fixture DVD folder; answers the path
    // to hand over, or nothing on failure. FIFOs made go into *fifos.
    std::function<QString(const QString& source, QStringList* fifos)> shape;
    bool refused;
  };
  auto fifoAt = [](const QString& relative) {
    return [relative](const QString& source, QStringList* fifos) {
      const QString path = source + QLatin1Char('/') + relative;
      QFile::remove(path);
      QDir().mkpath(QFileInfo(path).absolutePath());
      fifos->append(path);
      return makeFifo(path) ? source : QString();
    };
  };
  const std::vector<Case> cases = {
      {"a FIFO as VIDEO_TS.IFO", fifoAt(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")), true},
      {"a FIFO as a title VOB", fifoAt(QStringLiteral("VIDEO_TS/VTS_01_1.VOB")), true},
      {"a FIFO beside VIDEO_TS", fifoAt(QStringLiteral("VTS_01_1.VOB")), true},
      {"a FIFO in a lower-case video_ts", fifoAt(QStringLiteral("video_ts/vts_01_0.ifo")), true},
      {"a socket",
       [](const QString& source, QStringList*) {
         const QString path = source + QStringLiteral("/VIDEO_TS/VTS_01_0.BUP");
         return QFile::remove(path) && makeSocket(path) ? source : QString();
       },
       true},
      {"a folder",
       [](const QString& source, QStringList*) {
         return QDir().mkdir(source + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")) ? source : QString();
       },
       true},
      {"a link to a FIFO",
       [](const QString& source, QStringList* fifos) {
         const QString fifo = source + QStringLiteral("/pipe");
         const QString path = source + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO");
         fifos->append(fifo);
         return makeFifo(fifo) && QFile::remove(path) && QFile::link(fifo, path) ? source : QString();
       },
       true},
      {"a link to a device",
       [](const QString& source, QStringList*) {
         const QString path = source + QStringLiteral("/VIDEO_TS/VIDEO_TS.BUP");
         return QFile::remove(path) && QFile::link(QStringLiteral("/dev/null"), path) ? source : QString();
       },
       true},
      {"the VIDEO_TS folder holding a FIFO",
       [](const QString& source, QStringList* fifos) {
         const QString path = source + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
         fifos->append(path);
         return QFile::remove(path) && makeFifo(path) ? source + QStringLiteral("/VIDEO_TS") : QString();
       },
       true},
      {"a sound folder", [](const QString& source, QStringList*) { return source; }, false},
      {"links to regular files",
       [fixture](const QString& source, QStringList*) {
         for (const QString& name : QDir(fixture).entryList(QDir::Files)) {
           const QString path = source + QStringLiteral("/VIDEO_TS/") + name;
           if (!QFile::remove(path) || !QFile::link(fixture + name, path)) return QString();
         }
         return source;
       },
       false},
      {"FIFOs of other names",
       [](const QString& source, QStringList* fifos) {
         for (const char* name : {"VIDEO_TS/VTS_01_1.VOB.part", "VIDEO_TS/VTS_1_1.VOB", "VTS_01_1.VOBX",
                                  "VIDEO_TS/VTS_01_10.VOB"}) {
           const QString path = source + QLatin1Char('/') + QLatin1String(name);
           fifos->append(path);
           if (!makeFifo(path)) return QString();
         }
         return source;
       },
       false},
      {"an image", [](const QString&, QStringList*) { return fixtureDvdIso(); }, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = work(QStringLiteral("irregular%1").arg(i));
    const QString destination = work(QStringLiteral("irregularCopy%1").arg(i++));
    ASSERT_TRUE(copyFolder(fixtureDvdFolder(), folder));
    QStringList fifos;
    const QString source = c.shape(folder, &fifos);
    ASSERT_FALSE(source.isEmpty());

    Engine engine;
    // The FIFOs get no writer for this long: a task that opened one would
    // wait all of it.
    constexpr auto kHeld = 10s;
    const auto start = std::chrono::steady_clock::now();
    std::future<bool> taken = std::async(std::launch::async, [&] { return engine.setTask(source, destination); });
    if (taken.wait_for(kHeld) != std::future_status::ready) {
      ADD_FAILURE() << "the task waits in the open of a FIFO";
      // Writers for every open it may still make.
      while (taken.wait_for(100ms) != std::future_status::ready)
        for (const QString& fifo : fifos) unblockFifo(fifo);
    }
    const bool accepted = taken.get();
    EXPECT_LT(secondsSince(start), testsupport::stallBound(kHeld / 1ms) / 1000.0);
    if (c.refused) {
      EXPECT_FALSE(accepted);
      EXPECT_FALSE(engine.start());
      std::this_thread::sleep_for(50ms);
      EXPECT_TRUE(engine.messages().empty());
      continue;
    }
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.waitForEnd());
    expectFinishedRun(engine.messages(), 1);
  }
}

}  // namespace
