// The one rule every reader of a DVD source goes by: where the DVD's files
// are, which of them may be read, and that what is read is what was checked.

#include "DVDReadSupport.h"
#include "DVDSourceFiles.h"
#include "DVDTitleStream.h"
#include "MediaFixtures.h"
#include "OVIFOFileInfo.h"
#include "Paths.h"
#include "TestSupport.h"
#include "ThumbnailCenter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

using namespace testsupport;

static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
static std::ostream& operator<<(std::ostream& os, const QString& text) { return os << text.toStdString(); }

namespace {

// A copy of the files under src (folders included) at dst, names lowered
// when asked.
bool copyTree(const QString& src, const QString& dst, bool lowerCase = false) {
  if (!QDir().mkpath(dst)) return false;
  for (const QFileInfo& e : QDir(src).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const QString name = lowerCase ? e.fileName().toLower() : e.fileName();
    if (e.isDir() ? !copyTree(e.filePath(), dst + '/' + name, lowerCase)
                  : !QFile::copy(e.filePath(), dst + '/' + name))
      return false;
  }
  return true;
}

bool link(const QString& text, const QString& at) {
  QFile::remove(at);
  return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
}

bool makeFifo(const QString& at) {
  QFile::remove(at);
  return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
}

// A Unix socket bound at a path (it stays as a socket file once closed).
bool makeSocket(const QString& at) {
  QFile::remove(at);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(at);
  if (size_t(path.size()) >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Every regular file under folder, by path relative to it.
QMap<QString, QByteArray> filesUnder(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(path.mid(folder.size() + 1), readFile(path));
  }
  return files;
}

QString q(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The named pipes under folder (not followed through links).
QStringList pipesUnder(const QString& folder) {
  QStringList pipes;
  QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
      pipes << path;
  }
  return pipes;
}

// Gives the pipes a writer heldMs after it is made, unless it goes first:
// until then a reader that opened one waits in open(). A check that did
// returns only then, and came() tells it.
class LateWriter {
 public:
  LateWriter(const QStringList& pipes, int heldMs)
      : thread_([this, pipes, heldMs] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (gone_.wait_for(lock, std::chrono::milliseconds(heldMs), [this] { return going_; }))
            return;
          came_ = true;
          lock.unlock();
          for (const QString& pipe : pipes) {
            const int fd =
                ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
          }
        }) {}
  ~LateWriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      going_ = true;
    }
    gone_.notify_all();
    thread_.join();
  }
  bool came() {
    std::lock_guard<std::mutex> lock(mutex_);
    return came_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable gone_;
  bool going_ = false;
  bool came_ = false;
  std::thread thread_;
};

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

class DVDSourceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dvd_ = fixtureDvdFolder();
    ASSERT_FALSE(dvd_.isEmpty());
    vob_ = readFile(dvd_ + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
    ASSERT_FALSE(vob_.isEmpty());
    // Outside every source: larger than the VOB any IFO here declares.
    QByteArray secret;
    while (secret.size() < 2 * vob_.size()) secret += marker_;
    secret_ = homeDir() + QStringLiteral("/private/secret.vob");
    ASSERT_TRUE(writeFile(secret_, secret));
  }

  // A fresh copy of the fixture DVD.
  QString freshDvd() {
    const QString dvd = homeDir() + QStringLiteral("/dvd-%1").arg(++n_);
    EXPECT_TRUE(copyTree(dvd_, dvd));
    return dvd;
  }

  QString dvd_, secret_;
  QByteArray vob_;
  const QByteArray marker_ = "PRIVATE-KEY-OUTSIDE-THE-DVD-a41c07";
  int n_ = 0;
};

}  // namespace

// Each place a DVD player looks for a DVD file is checked: a link out, or
// an entry that is no plain file, wherever it stands, refuses the source
// with a message naming it; DVD files in two places, or two names a player
// takes for one, refuse it too. Nothing blocks on a pipe. Shapes that are
// sound open, in any case of VIDEO_TS.
TEST_F(DVDSourceFilesTest, EveryPlaceAPlayerLooksIsChecked) {
  using Failure = DVDSourceFiles::Failure;
  struct Shape {
    const char* what;
    std::function<bool(const QString& dvd)> make;
    Failure failure;
    QStringList named;  // each quoted in the message
  };
  const QString vts = QStringLiteral("VIDEO_TS/");
  const std::vector<Shape> shapes = {
      {"a link out in VIDEO_TS",
       [&](const QString& d) { return link(secret_, d + "/VIDEO_TS/VTS_01_1.VOB"); },
       Failure::Refused, {q(vts + "VTS_01_1.VOB"), q(secret_)}},
      {"a link out at the top beside a sound VIDEO_TS",
       [&](const QString& d) { return link(secret_, d + "/VTS_01_1.VOB"); },
       Failure::Refused, {q("VTS_01_1.VOB"), "two places"}},
      {"a VOB missing from VIDEO_TS, a link out at the top",
       [&](const QString& d) {
         return QFile::remove(d + "/VIDEO_TS/VTS_01_1.VOB") && link(secret_, d + "/VTS_01_1.VOB");
       },
       Failure::Refused, {q("VTS_01_1.VOB"), "two places"}},
      {"the DVD at the top, a link out in VIDEO_TS",
       [&](const QString& d) {
         for (const QFileInfo& f : QDir(d + "/VIDEO_TS").entryInfoList(QDir::Files))
           if (!QFile::rename(f.filePath(), d + '/' + f.fileName())) return false;
         return link(secret_, d + "/VIDEO_TS/VTS_01_1.VOB");
       },
       Failure::Refused, {q(vts + "VTS_01_1.VOB"), "two places"}},
      {"a link out in lower-case video_ts",
       [&](const QString& d) {
         return QFile::rename(d + "/VIDEO_TS", d + "/video_ts") &&
                link(secret_, d + "/video_ts/VTS_01_1.VOB");
       },
       Failure::Refused, {q("video_ts/VTS_01_1.VOB"), q(secret_)}},
      {"VIDEO_TS beside video_ts",
       [&](const QString& d) { return copyTree(d + "/VIDEO_TS", d + "/video_ts", true); },
       Failure::Refused, {"VIDEO_TS/", "video_ts/"}},
      {"VIDEO_TS a link out",
       [&](const QString& d) {
         return QDir(d + "/VIDEO_TS").removeRecursively() &&
                link(dvd_ + "/VIDEO_TS", d + "/VIDEO_TS");
       },
       Failure::Refused, {q("VIDEO_TS"), "outside the folder"}},
      {"a link to nothing",
       [&](const QString& d) { return link("gone.vob", d + "/VIDEO_TS/VTS_01_1.VOB"); },
       Failure::Refused, {q(vts + "VTS_01_1.VOB"), "leads to no file"}},
      {"a named pipe as a VOB part",
       [&](const QString& d) { return makeFifo(d + "/VIDEO_TS/VTS_01_2.VOB"); },
       Failure::Refused, {q(vts + "VTS_01_2.VOB"), "named pipe"}},
      {"a link to a named pipe inside",
       [&](const QString& d) {
         return makeFifo(d + "/pipe") && link("../pipe", d + "/VIDEO_TS/VTS_01_2.VOB");
       },
       Failure::Refused, {q(vts + "VTS_01_2.VOB"), "named pipe"}},
      {"a socket as a VOB part",
       [&](const QString& d) { return makeSocket(d + "/VIDEO_TS/VTS_01_2.VOB"); },
       Failure::Refused, {q(vts + "VTS_01_2.VOB"), "a socket"}},
      {"a folder as a VOB part",
       [&](const QString& d) { return QDir().mkpath(d + "/VIDEO_TS/VTS_01_2.VOB"); },
       Failure::Refused, {q(vts + "VTS_01_2.VOB"), "a folder"}},
      {"two names a player takes for one",
       [&](const QString& d) {
         return QFile::copy(d + "/VIDEO_TS/VTS_01_1.VOB", d + "/VIDEO_TS/vts_01_1.vob");
       },
       Failure::Refused, {q(vts + "VTS_01_1.VOB"), q(vts + "vts_01_1.vob")}},
      {"no DVD file at all",
       [&](const QString& d) { return QDir(d + "/VIDEO_TS").removeRecursively(); },
       Failure::NotDVD, {}},
      {"sound, VIDEO_TS", [](const QString&) { return true; }, Failure::None, {}},
      {"sound, video_ts in lower case with lower-case names",
       [&](const QString& d) {
         return QDir(d + "/VIDEO_TS").removeRecursively() &&
                copyTree(dvd_ + "/VIDEO_TS", d + "/video_ts", true);
       },
       Failure::None, {}},
      {"sound, the DVD's files at the top, other files beside them",
       [&](const QString& d) {
         for (const QFileInfo& f : QDir(d + "/VIDEO_TS").entryInfoList(QDir::Files))
           if (!QFile::rename(f.filePath(), d + '/' + f.fileName())) return false;
         return QDir(d + "/VIDEO_TS").removeRecursively() && writeFile(d + "/notes.txt", "x");
       },
       Failure::None, {}},
      {"sound, links that stay inside",
       [&](const QString& d) {
         return QDir().mkpath(d + "/store") &&
                QFile::rename(d + "/VIDEO_TS/VTS_01_1.VOB", d + "/store/title.vob") &&
                link("../store/title.vob", d + "/VIDEO_TS/VTS_01_1.VOB") &&
                link("VIDEO_TS.IFO", d + "/VIDEO_TS/VIDEO_TS.BUP");
       },
       Failure::None, {}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const QString dvd = freshDvd();
    ASSERT_TRUE(shape.make(dvd));
    const int before = openDescriptors();
    QString error;
    Failure failure = Failure::None;
    std::shared_ptr<DVDSourceFiles> files;
    {
      LateWriter writer(pipesUnder(dvd), 10000);
      files = DVDSourceFiles::open(dvd, &error, &failure);
      EXPECT_FALSE(writer.came()) << "the check waited for a pipe";
    }
    EXPECT_EQ(failure, shape.failure) << error;
    EXPECT_EQ(bool(files), shape.failure == Failure::None) << error;
    for (const QString& name : shape.named)
      EXPECT_TRUE(error.contains(name)) << error << " does not name " << name;
    if (shape.failure != Failure::None) {
      EXPECT_EQ(openDescriptors(), before) << "a refused source keeps files open";
      continue;
    }
    // The DVD's own files, read through what a reader is handed, are the
    // source's bytes, and nothing else is there.
    const QString reader = files->readerPath(&error);
    ASSERT_FALSE(reader.isEmpty()) << error;
    const QMap<QString, QByteArray> read = filesUnder(reader);
    QMap<QString, QByteArray> expected;
    const QMap<QString, QByteArray> fixture = filesUnder(dvd_ + "/VIDEO_TS");
    for (auto it = fixture.cbegin(); it != fixture.cend(); ++it)
      expected.insert(QStringLiteral("VIDEO_TS/") + it.key(), it.value());
    EXPECT_EQ(read.keys(), expected.keys());
    EXPECT_TRUE(read == expected);
    qint64 bytes = 0;
    for (const QByteArray& b : expected) bytes += b.size();
    EXPECT_EQ(files->totalBytes(), bytes);
    // libdvdread reads the titles through it.
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(dvd);
    EXPECT_TRUE(info->isValid()) << info->errorString();
    EXPECT_EQ(info->fileSize(), bytes);
  }
}

// What a reader reads is what was checked: a file swapped for a link out
// after the check is still read as it was, and the private folder holds
// nothing but links to the held files; once the set goes, so do the
// folder and the files it held.
TEST_F(DVDSourceFilesTest, AFileSwappedAfterTheCheckIsReadAsChecked) {
  const QString dvd = freshDvd();
  const int before = openDescriptors();
  QString error;
  std::shared_ptr<DVDSourceFiles> files = DVDSourceFiles::open(dvd, &error);
  ASSERT_TRUE(files) << error;
  const QString reader = files->readerPath(&error);
  ASSERT_FALSE(reader.isEmpty()) << error;
  EXPECT_TRUE(QFileInfo(reader).isDir());
  EXPECT_EQ(QFileInfo(reader).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  // The swap: the checked VOB moves away, a link out takes its name.
  const QString vob = dvd + "/VIDEO_TS/VTS_01_1.VOB";
  ASSERT_TRUE(QFile::rename(vob, dvd + "/moved.vob"));
  ASSERT_TRUE(link(secret_, vob));
  for (const QString& name : QDir(reader + "/VIDEO_TS").entryList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const QFileInfo link(reader + "/VIDEO_TS/" + name);
    EXPECT_TRUE(link.isSymLink()) << name;
    EXPECT_TRUE(link.symLinkTarget().startsWith(QStringLiteral("/proc/%1/fd/").arg(::getpid())))
        << link.symLinkTarget();
  }
  EXPECT_TRUE(readFile(reader + "/VIDEO_TS/VTS_01_1.VOB") == vob_);
  files.reset();
  EXPECT_FALSE(QFileInfo::exists(reader));
  EXPECT_EQ(openDescriptors(), before);
  ASSERT_TRUE(QFile::remove(vob));
  ASSERT_TRUE(QFile::rename(dvd + "/moved.vob", vob));

  // libdvdread opens a title's VOBs only when asked: after a swap that
  // follows the opening of the disc, it still reads the checked file.
  DVDReadSource source;
  ASSERT_TRUE(DVDReadResolveSource(dvd, &source, &error)) << error;
  std::unique_ptr<DVDReadDisc> disc = DVDReadDisc::open(source, &error);
  ASSERT_TRUE(disc) << error;
  ASSERT_TRUE(QFile::rename(vob, dvd + "/moved.vob"));
  ASSERT_TRUE(link(secret_, vob));
  dvd_file_t* title = DVDOpenFile(disc->reader(), 1, DVD_READ_TITLE_VOBS);
  ASSERT_TRUE(title);
  const ssize_t blocks = DVDFileSize(title);
  ASSERT_EQ(qint64(blocks) * DVD_VIDEO_LB_LEN, vob_.size());
  QByteArray bytes(vob_.size(), Qt::Uninitialized);
  EXPECT_EQ(DVDReadBlocks(title, 0, size_t(blocks), reinterpret_cast<unsigned char*>(bytes.data())),
            blocks);
  DVDCloseFile(title);
  EXPECT_TRUE(bytes == vob_);
  disc.reset();
  EXPECT_EQ(openDescriptors(), before);
  // Opened again now, the source is refused.
  DVDSourceFiles::Failure failure = DVDSourceFiles::Failure::None;
  EXPECT_FALSE(DVDSourceFiles::open(dvd, &error, &failure));
  EXPECT_EQ(failure, DVDSourceFiles::Failure::Refused);
  EXPECT_TRUE(error.contains(secret_)) << error;
}

// A title of a DVD folder read for conversion or play goes through the same
// check: a link out refuses it with the message, a lower-case video_ts
// reads like VIDEO_TS.
TEST_F(DVDSourceFilesTest, TitlesAreReadOnlyFromCheckedFiles) {
  const QString out = freshDvd();
  ASSERT_TRUE(link(secret_, out + "/VTS_01_1.VOB"));
  QString error;
  EXPECT_FALSE(DVDTitleStream::open(out + ":1", &error));
  EXPECT_TRUE(error.contains("\"VTS_01_1.VOB\"")) << error;
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(out);
  EXPECT_FALSE(info->isValid());
  EXPECT_TRUE(info->errorString().contains("\"VTS_01_1.VOB\"")) << info->errorString();

  const QString lower = homeDir() + "/lower";
  ASSERT_TRUE(copyTree(dvd_, lower, true));
  std::unique_ptr<DVDTitleStream> stream = DVDTitleStream::open(lower + ":1", &error);
  ASSERT_TRUE(stream) << error;
  QByteArray all;
  QByteArray chunk(65536, Qt::Uninitialized);
  for (qint64 n; (n = stream->read(chunk.data(), chunk.size())) > 0;) all.append(chunk.constData(), n);
  EXPECT_TRUE(all == vob_);
}

// The folder the user chose bounds what is read, on every road: a link in
// a chosen VIDEO_TS folder (or in the folder of a chosen IFO or VOB) that
// leads into its parent leads out of the choice. A title loaded while the
// folder was sound names what the user chose, so the player, the thumbnails
// and a later read keep to the same bound once such a link is planted.
TEST_F(DVDSourceFilesTest, TheChosenFolderIsTheBoundOfEveryRoad) {
  struct Answered : ThumbnailTarget {
    void onThumbnailEnd(const QString&, double, int) override { ++answers; }
    int answers = 0;
  };
  const struct {
    const char* chosen;  // inside the DVD folder
  } rows[] = {{"VIDEO_TS"}, {"VIDEO_TS/"}, {"VIDEO_TS/VIDEO_TS.IFO"}, {"VIDEO_TS/VTS_01_0.IFO"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.chosen);
    const QString dvd = freshDvd();
    const QString chosen = dvd + "/" + row.chosen;
    // Beside VIDEO_TS, in the folder the user did not choose: a file the
    // title could be read from.
    const QString outside = dvd + "/private-notes.bin";
    ASSERT_TRUE(writeFile(outside, vob_));
    const OVIFOFileInfoPtr sound = OVIFOFileInfo::initWithDVDPath(chosen);
    ASSERT_TRUE(sound->isValid()) << sound->errorString();
    const QString title = sound->titlePath(1);
    EXPECT_EQ(title, dvd + "/VIDEO_TS:1");

    ASSERT_TRUE(link("../private-notes.bin", dvd + "/VIDEO_TS/VTS_01_1.VOB"));
    const auto refused = [&](const QString& why) {
      EXPECT_TRUE(why.contains("\"VTS_01_1.VOB\"") && why.contains("outside the folder")) << why;
    };
    // The loader (and the disc tool, which prints what it finds).
    const OVIFOFileInfoPtr loaded = OVIFOFileInfo::initWithDVDPath(chosen);
    EXPECT_FALSE(loaded->isValid());
    refused(loaded->errorString());
    // The player's stream and its FFmpeg input (the decoder's too).
    QString error;
    EXPECT_FALSE(DVDTitleStream::open(title, &error));
    refused(error);
    error.clear();
    EXPECT_FALSE(DVDTitleStream::openFormatContext(title, &error));
    refused(error);
    // Thumbnails: an answer without a picture.
    Answered target;
    ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
    center.thumbnailWithDVDPath(title, &target, 1.0, 1, -1);
    ASSERT_TRUE(waitFor([&] { return target.answers == 1; }, 30000));
    EXPECT_TRUE(center.pickThumbnailWithMediaPath(title, -1, -1).isEmpty());
  }
}

// The private folders readers are handed are the user's: a missing
// temporary folder is no damaged DVD. The DVD loads from the runtime folder,
// or else from /tmp, which stands for a TMPDIR that names no folder; where
// no place can take the folder, the message says so and what to do.
TEST_F(DVDSourceFilesTest, AMissingTemporaryFolderIsNoDamagedDVD) {
  EnvGuard tmpdir("TMPDIR");
  EnvGuard runtime("XDG_RUNTIME_DIR");
  const QString missing = homeDir() + "/no-such-tmp";
  const QString notAFolder = homeDir() + "/runtime-file";
  ASSERT_TRUE(writeFile(notAFolder, "x"));
  // A folder so deep that no name fits below it (even root cannot make one).
  QString tooDeep = homeDir() + "/deep";
  while (tooDeep.size() < 4080)
    tooDeep += "/" + QString(qMin<qsizetype>(200, 4080 - tooDeep.size() - 1), QLatin1Char('d'));
  ASSERT_TRUE(QDir().mkpath(tooDeep));
  const struct {
    const char* what;
    QString tmpdir;
    QString runtime;  // "" as set for the tests
    bool loads;
  } rows[] = {
      {"TMPDIR names a missing folder", missing, QString(), true},
      {"the runtime folder cannot take it, TMPDIR names a missing folder", missing, notAFolder, true},
      {"neither the runtime folder nor the temporary folder can take it", tooDeep, notAFolder, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ::setenv("TMPDIR", QFile::encodeName(row.tmpdir).constData(), 1);
    if (!row.runtime.isEmpty()) ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(row.runtime).constData(), 1);
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(dvd_);
    EXPECT_EQ(info->isValid(), row.loads) << info->errorString();
    if (!row.loads) {
      EXPECT_FALSE(info->errorString().contains("damaged")) << info->errorString();
      EXPECT_TRUE(info->errorString().contains(q(row.tmpdir)) && info->errorString().contains("TMPDIR"))
          << info->errorString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
  }
}

// A reader folder whose owner still reads is never swept, wherever the owner
// runs: one in another PID namespace records a process number that names
// nothing here, but holds the folder's lock. A folder nobody holds, of a
// process that is gone, goes when the next one is made beside it.
TEST_F(DVDSourceFilesTest, AReaderFolderOfALiveOwnerIsNeverSwept) {
  QFile pidMax("/proc/sys/kernel/pid_max");
  ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
  const QByteArray nobody = pidMax.readAll().trimmed();  // no process has this number
  ASSERT_FALSE(nobody.isEmpty());
  const auto makeFolder = [&](const QString& place, const char* suffix) {
    const QString folder = place + "/razodev-dvd-" + QString::fromLatin1(nobody) + "-" + suffix;
    EXPECT_TRUE(QDir().mkpath(folder + "/VIDEO_TS"));
    EXPECT_TRUE(link("/proc/" + QString::fromLatin1(nobody) + "/fd/3", folder + "/VIDEO_TS/VIDEO_TS.IFO"));
    return folder;
  };
  const QString runtime = platform::Paths::runtime();
  const QString tmp = platform::Paths::temporary();
  struct Held {
    QString folder;
    int fd = -1;
  };
  std::vector<Held> held;
  for (const QString& place : {runtime, tmp}) {
    Held h{makeFolder(place, "held01")};
    h.fd = ::open(QFile::encodeName(h.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(h.fd, 0);
    ASSERT_EQ(::flock(h.fd, LOCK_EX | LOCK_NB), 0);
    held.push_back(h);
  }
  const QString free = makeFolder(runtime, "free01");

  QString error;
  std::shared_ptr<DVDSourceFiles> files = DVDSourceFiles::open(freshDvd(), &error);
  ASSERT_TRUE(files) << error;
  const QString reader = files->readerPath(&error);
  ASSERT_FALSE(reader.isEmpty()) << error;
  EXPECT_TRUE(reader.startsWith(runtime + "/")) << reader;
  for (const Held& h : held) {
    EXPECT_TRUE(QFileInfo(h.folder + "/VIDEO_TS/VIDEO_TS.IFO").isSymLink()) << h.folder;
    ::close(h.fd);
    QDir(h.folder).removeRecursively();
  }
  EXPECT_FALSE(QFileInfo::exists(free));
  files.reset();
  EXPECT_FALSE(QFileInfo::exists(reader));
}

// An image is read as the image file it was when checked; anything at the
// path that is no file or folder is refused without waiting on it.
TEST_F(DVDSourceFilesTest, ImagesAndOtherPaths) {
  const QString iso = fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  QString error;
  std::shared_ptr<DVDSourceFiles> image = DVDSourceFiles::open(iso, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->kind(), DVDSourceFiles::Kind::Image);
  EXPECT_EQ(image->totalBytes(), QFileInfo(iso).size());
  EXPECT_TRUE(readFile(image->readerPath()) == readFile(iso));

  const QString pipe = homeDir() + "/movie.iso";
  ASSERT_TRUE(makeFifo(pipe));
  DVDSourceFiles::Failure failure = DVDSourceFiles::Failure::None;
  EXPECT_FALSE(DVDSourceFiles::open(pipe, &error, &failure));
  EXPECT_EQ(failure, DVDSourceFiles::Failure::Refused);
  EXPECT_TRUE(error.contains("named pipe")) << error;
  EXPECT_FALSE(DVDSourceFiles::open(homeDir() + "/missing", &error, &failure));
  EXPECT_EQ(failure, DVDSourceFiles::Failure::Missing);
}

// The question "where are this DVD's files" answered by names alone agrees
// with what open() reads.
TEST_F(DVDSourceFilesTest, DvdFilesFolderByNames) {
  const QString upper = freshDvd();
  const QString lower = homeDir() + "/lower-names";
  ASSERT_TRUE(copyTree(dvd_, lower, true));
  const QString flat = homeDir() + "/flat";
  ASSERT_TRUE(copyTree(dvd_ + "/VIDEO_TS", flat));
  EXPECT_EQ(DVDSourceFiles::dvdFilesFolder(upper), upper + "/VIDEO_TS");
  EXPECT_EQ(DVDSourceFiles::dvdFilesFolder(upper + "/VIDEO_TS"), upper + "/VIDEO_TS");
  EXPECT_EQ(DVDSourceFiles::dvdFilesFolder(lower), lower + "/video_ts");
  EXPECT_EQ(DVDSourceFiles::dvdFilesFolder(flat), flat);
  EXPECT_EQ(DVDSourceFiles::dvdFilesFolder(homeDir() + "/private"), QString());
  for (const char* name : {"VIDEO_TS.IFO", "video_ts.bup", "VTS_01_0.IFO", "vts_99_9.vob", "VTS_12_0.VOB"})
    EXPECT_TRUE(DVDSourceFiles::isDVDFileName(QLatin1String(name))) << name;
  for (const char* name : {"VTS_00_1.VOB", "VTS_01_1.IFO", "VTS_01_10.VOB", "VIDEO_TS.VOB.part", "notes.txt"})
    EXPECT_FALSE(DVDSourceFiles::isDVDFileName(QLatin1String(name))) << name;
}
