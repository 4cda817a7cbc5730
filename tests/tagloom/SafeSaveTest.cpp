// Saving never damages the file: a kill at any step leaves the old or the
// new file whole, failures leave the original as it was, and the file keeps
// its permissions and owner. The delegate hears nothing once detached.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QThreadPool>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include "SafeSave.h"
#include "TagloomTestSupport.h"

using namespace tagloomtest;

namespace {

// Files in the folder other than the given one (hidden ones included).
QStringList othersIn(const QString& folder, const QString& keep) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  names.removeAll(QFileInfo(keep).fileName());
  return names;
}

// The step the forked saver stops at, and the pipe it tells it on.
const char* g_stopAt = nullptr;
int g_tell = -1;

void stopHere(const char* step) {
  if (std::strcmp(step, g_stopAt) != 0) return;
  const char c = 's';
  if (::write(g_tell, &c, 1) != 1) _exit(3);
  for (;;) ::pause();
}

// A file of a few megabytes, so that the copy is still running at "mid-copy".
QString bigMp4() {
  return testsupport::ffmpegFixture(
      "tagloom-crash.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=3", "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v", "libx264",
                            "-preset", "ultrafast", "-qp", "0", "-c:a", "aac"});
}

// The same with its movie header before the media data.
QString bigFaststartMp4() {
  return testsupport::ffmpegFixture("tagloom-crash-faststart.mp4",
                                    {"-i", bigMp4(), "-c", "copy", "-movflags", "+faststart"});
}

// A save that stops at a step until told to go on, run on a thread of this
// process or in a child process: either way its own save, journal entry
// and lock included.
const char* g_pauseAt = nullptr;
int g_paused = -1;  // told when the save reached the step
int g_resume = -1;  // read before it goes on

void pauseHere(const char* step) {
  if (std::strcmp(step, g_pauseAt) != 0) return;
  char c = 's';
  if (::write(g_paused, &c, 1) != 1 || ::read(g_resume, &c, 1) != 1) _exit(3);
}

// A number that names no process here.
QByteArray nobody() {
  QFile pidMax("/proc/sys/kernel/pid_max");
  return pidMax.open(QIODevice::ReadOnly) ? pidMax.readAll().trimmed() : QByteArray();
}

QStringList journalEntries() {
  return QDir(tagloom::saveJournalFolder()).entryList(QDir::Files | QDir::Hidden);
}

// Gives a journal entry another process number, the rest kept as written.
bool renumberEntry(const QString& entry, const QByteArray& number) {
  QByteArray text = testsupport::readFile(entry);
  const qsizetype end = text.indexOf('\n');
  if (end < 0) return false;
  text.replace(0, end, number);
  QFile file(entry);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool setImmutable(const QString& folder, bool on) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

TEST(SafeSave, KilledAtAnyStepLeavesTheOldOrTheNewFileWhole) {
  // MP4 with its header after and before the media data, MP3.
  const QList<QString> sources = {bigMp4(), bigFaststartMp4(), fixtureOf(formats()[0])};
  const char* steps[] = {"journal",    "before-copy",   "mid-copy",    "after-copy",
                         "after-tags", "before-rename", "after-rename"};
  for (const QString& source : sources) {
    ASSERT_FALSE(source.isEmpty());
    const QByteArray hashes = streamHashes(source);
    ASSERT_FALSE(hashes.isEmpty());
    for (const char* step : steps) {
      SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QFileInfo(source).suffix(), step).toStdString());
      QTemporaryDir dir;
      const QString path = copyInto(dir, source, "clip." + QFileInfo(source).suffix());
      const QByteArray before = testsupport::readFile(path);
      auto record = MediaMetaManager::readFileMetaData(path);
      ASSERT_TRUE(record);
      const QString oldTitle = record->title;
      record->title = QStringLiteral("A new title");

      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(fds[0]);
        g_stopAt = step;
        g_tell = fds[1];
        tagloom::setSaveStepHook(stopHere);
        MediaMetaManager::saveFileMetaData(path, *record);
        _exit(0);  // the save ended without reaching the step
      }
      ::close(fds[1]);
      pollfd p{fds[0], POLLIN, 0};
      char c = 0;
      const bool stopped = ::poll(&p, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1;
      ::close(fds[0]);
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(stopped) << "the save never reached " << step;

      // Whole: ffprobe reads it, the streams are bit-identical, and the
      // title is the old or (after the rename) the new one.
      EXPECT_TRUE(ffprobeReads(path));
      EXPECT_EQ(streamHashes(path), hashes);
      const auto now = MediaMetaManager::readFileMetaData(path);
      ASSERT_TRUE(now);
      const bool renamed = std::strcmp(step, "after-rename") == 0;
      EXPECT_EQ(now->title, renamed ? QStringLiteral("A new title") : oldTitle);
      if (!renamed) {
        EXPECT_EQ(testsupport::readFile(path), before);
      }
      // A copy is left beside it until the next start removes it.
      const bool copyMade =
          std::strcmp(step, "journal") != 0 && std::strcmp(step, "before-copy") != 0 && !renamed;
      EXPECT_EQ(othersIn(dir.path(), path).size(), copyMade ? 1 : 0);
      MediaMetaManager::share().startService();
      EXPECT_EQ(othersIn(dir.path(), path), QStringList());
      EXPECT_EQ(QDir(tagloom::saveJournalFolder()).entryList(QDir::Files), QStringList());
    }
  }
}

// A save in progress keeps its copy through a sweep whatever number its
// journal entry names: a save in another PID namespace records one that
// names nothing here (or another process). It holds its entry's lock, which
// the sweep sees from anywhere, this very process included.
TEST(SafeSave, ASaveInProgressKeepsItsCopyWhateverNumberItsEntryNames) {
  const QByteArray stranger = nobody();
  ASSERT_FALSE(stranger.isEmpty());
  const QString source = fixtureOf(formats()[0]);
  for (const bool inChild : {false, true}) {
    SCOPED_TRACE(inChild ? "a save in a child process" : "a save on a thread of this process");
    ASSERT_EQ(journalEntries(), QStringList());
    QTemporaryDir dir;
    const QString path = copyInto(dir, source, "song.mp3");
    auto record = MediaMetaManager::readFileMetaData(path);
    ASSERT_TRUE(record);
    record->title = QStringLiteral("Saved across a sweep");

    int paused[2], resume[2];
    ASSERT_EQ(::pipe2(paused, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(resume, O_CLOEXEC), 0);
    g_pauseAt = "after-copy";
    g_paused = paused[1];
    g_resume = resume[0];
    std::atomic<bool> savedOnThread{false};
    std::thread thread;
    pid_t child = -1;
    if (inChild) {
      child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        tagloom::setSaveStepHook(pauseHere);
        _exit(MediaMetaManager::saveFileMetaData(path, *record) ? 0 : 1);
      }
    } else {
      tagloom::setSaveStepHook(pauseHere);
      thread =
          std::thread([&] { savedOnThread = MediaMetaManager::saveFileMetaData(path, *record); });
    }
    pollfd p{paused[0], POLLIN, 0};
    char c = 0;
    const bool reached = ::poll(&p, 1, 30000) == 1 && ::read(paused[0], &c, 1) == 1;

    const QStringList entries = journalEntries();
    bool renumbered = false;
    if (reached && entries.size() == 1)
      renumbered = renumberEntry(tagloom::saveJournalFolder() + '/' + entries[0], stranger);
    tagloom::sweepLeftoverCopies();
    const QStringList copies = othersIn(dir.path(), path);
    const QStringList entriesAfter = journalEntries();

    // Let the save go on, whatever was seen, and wait for its end.
    c = 'g';
    EXPECT_EQ(::write(resume[1], &c, 1), 1);
    bool saved = false;
    if (inChild) {
      int status = 0;
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
      thread.join();
      saved = savedOnThread;
    }
    tagloom::setSaveStepHook(nullptr);
    for (const int fd : {paused[0], paused[1], resume[0], resume[1]}) ::close(fd);

    ASSERT_TRUE(reached) << "the save never reached after-copy";
    ASSERT_EQ(entries.size(), 1) << entries.join(' ').toStdString();
    ASSERT_TRUE(renumbered);
    EXPECT_EQ(copies.size(), 1) << "the sweep took the copy of a save in progress";
    EXPECT_EQ(entriesAfter, entries);
    EXPECT_TRUE(saved) << "the save failed";
    EXPECT_EQ(MediaMetaManager::readFileMetaData(path)->title, record->title);
    EXPECT_EQ(othersIn(dir.path(), path), QStringList());
    EXPECT_EQ(journalEntries(), QStringList());
  }
}

// The copy of a save that ended (killed here) goes at the next sweep, even
// when the number its entry names has passed to a live process since:
// whether a save lives is told by its lock, not by that number. So does an
// entry whole but still under the name it is made under (its save ended
// before showing it).
TEST(SafeSave, TheCopyOfAnEndedSaveGoesWhateverNumberItsEntryNames) {
  const QString source = fixtureOf(formats()[0]);
  const struct {
    const char* name;
    QByteArray number;
    bool unshown;
  } cases[] = {
      {"this process", QByteArray::number(qint64(::getpid())), false},
      {"this process's parent", QByteArray::number(qint64(::getppid())), false},
      {"this process's parent, not shown", QByteArray::number(qint64(::getppid())), true},
  };
  for (const auto& live : cases) {
    SCOPED_TRACE(live.name);
    ASSERT_EQ(journalEntries(), QStringList());
    QTemporaryDir dir;
    const QString path = copyInto(dir, source, "song.mp3");
    const QByteArray before = testsupport::readFile(path);
    auto record = MediaMetaManager::readFileMetaData(path);
    ASSERT_TRUE(record);
    record->title = QStringLiteral("Never finished");

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      g_stopAt = "after-copy";
      g_tell = fds[1];
      tagloom::setSaveStepHook(stopHere);
      MediaMetaManager::saveFileMetaData(path, *record);
      _exit(0);
    }
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    const bool stopped = ::poll(&p, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1;
    ::close(fds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(stopped) << "the save never reached after-copy";

    const QStringList entries = journalEntries();
    ASSERT_EQ(entries.size(), 1) << entries.join(' ').toStdString();
    const QString entry = tagloom::saveJournalFolder() + '/' + entries[0];
    ASSERT_TRUE(renumberEntry(entry, live.number));
    if (live.unshown) {
      ASSERT_TRUE(entry.endsWith(".save"));
      ASSERT_TRUE(QFile::rename(entry, entry.chopped(5) + ".new"));
    }
    ASSERT_EQ(othersIn(dir.path(), path).size(), 1);
    EXPECT_EQ(tagloom::sweepLeftoverCopies(), 1);
    EXPECT_EQ(othersIn(dir.path(), path), QStringList());
    EXPECT_EQ(journalEntries(), QStringList());
    EXPECT_EQ(testsupport::readFile(path), before);
    for (const QString& left : journalEntries())
      QFile::remove(tagloom::saveJournalFolder() + '/' + left);
  }
}

// Entries written by earlier versions hold no lock: theirs is judged by the
// number alone. A live number keeps the copy, one that names no process
// lets it go. An entry without its lock under the name entries are made
// under may be one whose save is about to lock it: it stays.
TEST(SafeSave, EntriesOfEarlierVersionsAreJudgedByTheirNumber) {
  const struct {
    const char* name;
    QByteArray number;
    const char* suffix;
    bool swept;
  } cases[] = {
      {"a live process", QByteArray::number(qint64(::getppid())), ".save", false},
      {"no process", nobody(), ".save", true},
      {"being made", nobody(), ".new", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.number.isEmpty());
    ASSERT_EQ(journalEntries(), QStringList());
    QTemporaryDir dir;
    const QString path = copyInto(dir, fixtureOf(formats()[0]), "song.mp3");
    const QString copy = dir.filePath(".song.mp3.razodev-tags-0ld5ave");
    ASSERT_TRUE(testsupport::writeFile(copy, testsupport::readFile(path)));
    const QString entry = tagloom::saveJournalFolder() + "/0ld5ave" + c.suffix;
    ASSERT_TRUE(testsupport::writeFile(entry, c.number + '\n' + QFile::encodeName(copy) + '\n'));

    EXPECT_EQ(tagloom::sweepLeftoverCopies(), c.swept ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(copy), !c.swept);
    EXPECT_EQ(QFileInfo::exists(entry), !c.swept);
    EXPECT_TRUE(QFileInfo::exists(path));
    QFile::remove(copy);
    QFile::remove(entry);
  }
}

TEST(SafeSave, KeepsPermissionsOwnerAndLinks) {
  QTemporaryDir dir;
  const QString path = copyInto(dir, fixtureOf(formats()[0]), "song.mp3");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  // Another owner where we may give one (the tests may run as root).
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  const QString link = dir.filePath("link.mp3");
  ASSERT_TRUE(QFile::link(path, link));

  auto record = MediaMetaManager::readFileMetaData(link);
  ASSERT_TRUE(record);
  record->title = QStringLiteral("Kept");
  MediaFileError error;
  ASSERT_TRUE(MediaMetaManager::saveFileMetaData(link, *record, &error))
      << qPrintable(error.message);

  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced by the synced copy
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(MediaMetaManager::readFileMetaData(path)->title, QStringLiteral("Kept"));
  EXPECT_EQ(othersIn(dir.path(), path), QStringList{"link.mp3"});
}

TEST(SafeSave, FailuresLeaveTheOriginalIntact) {
  QTemporaryDir dir;
  const QString path = copyInto(dir, fixtureOf(formats()[1]), "song.m4a");
  const QByteArray before = testsupport::readFile(path);
  auto record = MediaMetaManager::readFileMetaData(path);
  ASSERT_TRUE(record);
  record->title = QStringLiteral("Never written");

  // A read-only folder: no copy can be made there.
  {
    const bool root = ::geteuid() == 0;
    if (root ? !setImmutable(dir.path(), true)
             : ::chmod(QFile::encodeName(dir.path()).constData(), 0555) != 0)
      GTEST_SKIP() << "cannot make a read-only folder here";
    auto item = MediaMetaManager::share().loadMediaItem(path);
    RecordingDelegate delegate;
    ASSERT_EQ(runToEnd(item, delegate, false), QStringLiteral("loaded"));
    item->metaData()->title = QStringLiteral("Never written");
    EXPECT_EQ(runToEnd(item, delegate, true), QStringLiteral("failed 4"));
    if (root)
      setImmutable(dir.path(), false);
    else
      ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(testsupport::readFile(path), before);
    MediaMetaManager::share().removeMediaItem(item);
  }

  // The tag writer failing after the copy was made (as on a full disk).
  MediaFileError error;
  EXPECT_FALSE(tagloom::replaceWithEditedCopy(
      path,
      [](const QString& copy, MediaFileError* e) {
        QFile(copy).resize(10);
        *e = MediaFileError{4, "disk full"};
        return false;
      },
      &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(testsupport::readFile(path), before);

  // A file with a second name: replacing it would split the names.
  const QString second = dir.filePath("second.m4a");
  ASSERT_TRUE(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) ==
              0);
  EXPECT_FALSE(MediaMetaManager::saveFileMetaData(path, *record, &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(testsupport::readFile(path), before);
  QFile::remove(second);

  // A picture that is not one.
  const QString notPicture = dir.filePath("cover.jpg");
  ASSERT_TRUE(testsupport::writeFile(notPicture, "plain text"));
  record->artworkPath = notPicture;
  EXPECT_FALSE(MediaMetaManager::saveFileMetaData(path, *record, &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(testsupport::readFile(path), before);
  EXPECT_EQ(othersIn(dir.path(), path), QStringList{"cover.jpg"});
  EXPECT_EQ(QDir(tagloom::saveJournalFolder()).entryList(QDir::Files), QStringList());
}

TEST(MediaFileItem, ErrorCodes) {
  QTemporaryDir dir;
  RecordingDelegate delegate;
  // 1: no such file.
  auto missing = MediaMetaManager::share().loadMediaItem(dir.filePath("gone.mp3"));
  EXPECT_EQ(runToEnd(missing, delegate, false), QStringLiteral("failed 1"));
  EXPECT_FALSE(delegate.offMainThread);
  // 3: nothing loaded to save.
  EXPECT_EQ(runToEnd(missing, delegate, true), QStringLiteral("failed 3"));
  MediaMetaManager::share().removeMediaItem(missing);
  EXPECT_FALSE(MediaMetaManager::share().loadMediaItem(QString()));

  // 2: a format whose tags cannot be written: nothing is written.
  const QString mkv = copyInto(dir, testsupport::fixtureMkv(), "film.mkv");
  const QByteArray before = testsupport::readFile(mkv);
  auto item = MediaMetaManager::share().loadMediaItem(mkv);
  EXPECT_EQ(runToEnd(item, delegate, false), QStringLiteral("failed 2"));
  VideoMediaMetaData record;
  record.title = QStringLiteral("Title");
  MediaFileError error;
  EXPECT_FALSE(MediaMetaManager::saveFileMetaData(mkv, record, &error));
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(testsupport::readFile(mkv), before);
  EXPECT_EQ(othersIn(dir.path(), mkv), QStringList());
  MediaMetaManager::share().removeMediaItem(item);
}

TEST(MediaFileItem, NoReportAfterRemovalDetachOrDestruction) {
  QTemporaryDir dir;
  const QString path = copyInto(dir, fixtureOf(formats()[0]), "song.mp3");
  RecordingDelegate delegate;

  auto removed = MediaMetaManager::share().loadMediaItem(path);
  removed->setDelegate(&delegate);
  ASSERT_TRUE(removed->readMetaInfo());
  EXPECT_FALSE(removed->readMetaInfo());  // one operation at a time
  MediaMetaManager::share().removeMediaItem(removed);
  ASSERT_TRUE(testsupport::waitFor([&] { return !removed->isBusy(); }));

  auto detached = MediaMetaManager::share().loadMediaItem(path);
  RecordingDelegate loaded;
  ASSERT_EQ(runToEnd(detached, loaded, false), QStringLiteral("loaded"));
  detached->setDelegate(&delegate);
  ASSERT_TRUE(detached->saveMetaInfo());
  detached->setDelegate(nullptr);
  ASSERT_TRUE(testsupport::waitFor([&] { return !detached->isBusy(); }));
  MediaMetaManager::share().removeMediaItem(detached);

  {
    auto destroyed = MediaMetaManager::share().loadMediaItem(path);
    destroyed->setDelegate(&delegate);
    ASSERT_TRUE(destroyed->readMetaInfo());
    MediaMetaManager::share().removeMediaItem(destroyed);
  }  // the last owner goes while the work runs
  QThreadPool::globalInstance()->waitForDone();
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(delegate.events, QStringList());
}

TEST(SafeSave, GrowingTheHeaderBeforeTheMediaKeepsTheStreams) {
  QTemporaryDir dir;
  const QString path = copyInto(dir, bigFaststartMp4(), "film.mp4");
  const QByteArray hashes = streamHashes(path);
  ASSERT_FALSE(hashes.isEmpty());
  const QByteArray all = testsupport::readFile(path);
  ASSERT_LT(all.indexOf("moov"), all.indexOf("mdat"));

  auto record =
      std::dynamic_pointer_cast<VideoMediaMetaData>(MediaMetaManager::readFileMetaData(path));
  ASSERT_TRUE(record);
  record->title = QStringLiteral("A title");
  record->overview = QString(240, QLatin1Char('o'));
  record->actors = QStringList(40, QStringLiteral("Someone Long-Named"));
  record->artworkPath = coverFixture("png");
  MediaFileError error;
  ASSERT_TRUE(MediaMetaManager::saveFileMetaData(path, *record, &error))
      << qPrintable(error.message);

  EXPECT_GT(QFileInfo(path).size(), all.size());
  EXPECT_TRUE(ffprobeReads(path));
  EXPECT_EQ(streamHashes(path), hashes);
  const QByteArray after = testsupport::readFile(path);
  EXPECT_LT(after.indexOf("moov"), after.indexOf("mdat"));
  auto back =
      std::dynamic_pointer_cast<VideoMediaMetaData>(MediaMetaManager::readFileMetaData(path));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, record->title);
  EXPECT_EQ(back->actors, record->actors);
  EXPECT_EQ(ffprobeTags(path).value("title"), record->title);
}
