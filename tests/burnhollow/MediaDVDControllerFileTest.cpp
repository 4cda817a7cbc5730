// Copy jobs between DVD folders and ISO images, on real files and tools.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "BurnhollowTestSupport.h"
#include "CopyJobRecorder.h"
#include "DVDCopyJournal.h"
#include "DVDCopyTestEnv.h"
#include "DriveList.h"
#include "MediaDVDController.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

using burnhollowtest::FakeDrives;

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// Progress stays inside the step's share of the scale, and never runs back
// inside one step.
void expectProgressWithin(const CopyJobRecorder& rec, int status, double low, double high) {
  int seen = 0;
  for (const CopyJobRecorder::Event& e : rec.events()) {
    if (e.kind != CopyJobRecorder::Event::Progress || e.status != status) continue;
    ++seen;
    EXPECT_GE(e.progress, low - 1e-9) << "state " << status;
    EXPECT_LE(e.progress, high + 1e-9) << "state " << status;
  }
  EXPECT_GT(seen, 0) << "no progress in state " << status;
}

// The files (not folders) under folder, as paths relative to it.
QStringList filesUnder(const QString& folder) {
  QStringList list;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) list << it.next().mid(folder.size() + 1);
  list.sort();
  return list;
}

// How often a job that polled for a step's end would look.
constexpr int kStepPollMs = 1000;

class ControllerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dvdFolder_ = testsupport::fixtureDvdFolder();
    dvdIso_ = testsupport::fixtureDvdIso();
    ASSERT_FALSE(dvdFolder_.isEmpty());
    ASSERT_FALSE(dvdIso_.isEmpty());
    out_ = dvdtest::freshFolder(QStringLiteral("out"));
  }
  QString dvdFolder_, dvdIso_, out_;
};

}  // namespace

// Folder and image sources copied to a folder: the same files as dvdbackup
// -M makes, the same titles and lengths for lsdvd, progress over the full
// scale, and the end reported right after the copy's own end.
TEST_F(ControllerFiles, CopiesToAFolderLikeDvdbackup) {
  const QString mirror =
      dvdtest::dvdbackupMirror(dvdFolder_, testsupport::homeDir() + QStringLiteral("/mirror"));
  ASSERT_FALSE(mirror.isEmpty());
  const QMap<QString, QByteArray> expected = dvdtest::videoTsFiles(mirror);
  ASSERT_FALSE(expected.isEmpty());
  for (const QString& source : {dvdFolder_, dvdIso_}) {
    SCOPED_TRACE(source.toStdString());
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    const QString target = out_ + QStringLiteral("/copy of ") + QFileInfo(source).fileName();
    ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
    ctrl.copyFolderToFolder(source, target);
    QElapsedTimer sinceCopyEnd;
    rec.onProgress = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return rec.count(CopyJobRecorder::Event::Finish) > 0; },
                                     120000));
    sinceCopyEnd.start();
    ASSERT_TRUE(rec.waitForEnd());
    // A job that looked for the step's end once a second from the step's
    // start would notice it nearly a second after a copy this short.
    EXPECT_LT(sinceCopyEnd.elapsed(), testsupport::stallBound(kStepPollMs))
        << "the job's end waited for a poll";
    ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
    EXPECT_TRUE(rec.errors().empty());
    expectProgressWithin(rec, 3, 0, 100);
    EXPECT_EQ(dvdtest::videoTsFiles(target), expected);
    EXPECT_EQ(dvdtest::lsdvdTitles(target), dvdtest::lsdvdTitles(dvdFolder_));
    EXPECT_TRUE(dvdtest::hiddenTargetsIn(out_).isEmpty());
    EXPECT_EQ(ctrl.curDVDStatus(), 9);
  }
}

// Folder to image and image to image: an image whose files are those of
// dvdbackup -M, read by lsdvd like the source, its volume named after the
// file; image to image copies first (0-50), then makes the image (50-100).
TEST_F(ControllerFiles, MakesImagesOfFoldersAndImages) {
  const QString mirror =
      dvdtest::dvdbackupMirror(dvdFolder_, testsupport::homeDir() + QStringLiteral("/mirror"));
  const QMap<QString, QByteArray> expected = dvdtest::videoTsFiles(mirror);
  ASSERT_FALSE(expected.isEmpty());
  struct Case {
    bool fromIso;
    const char* name;
  } const cases[] = {{false, "from folder.iso"}, {true, "from image.iso"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaDVDController ctrl;
    CopyJobRecorder rec(&ctrl);
    const QString iso = out_ + QLatin1Char('/') + QLatin1String(c.name);
    ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
    if (c.fromIso)
      ctrl.copyISOToISO(dvdIso_, iso);
    else
      ctrl.copyFolderToISO(dvdFolder_, iso);
    ASSERT_TRUE(rec.waitForEnd());
    ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
    if (c.fromIso) {
      expectProgressWithin(rec, 3, 0, 50);
    }
    EXPECT_EQ(dvdtest::lsdvdTitles(iso), dvdtest::lsdvdTitles(dvdFolder_));
    const QString unpacked =
        testsupport::homeDir() + QStringLiteral("/unpacked-") + QString::number(c.fromIso);
    ASSERT_TRUE(dvdtest::extractIso(iso, unpacked));
    EXPECT_EQ(dvdtest::videoTsFiles(unpacked), expected);
    EXPECT_EQ(platform::DriveList::isoVolumeName(iso), QFileInfo(iso).completeBaseName())
        << platform::DriveList::isoVolumeName(iso).toStdString();
    EXPECT_TRUE(dvdtest::hiddenTargetsIn(out_).isEmpty());
    EXPECT_EQ(ctrl.curDVDStatus(), 13);
  }
}

// An empty argument is only logged: no job, no delegate call.
TEST_F(ControllerFiles, EmptyArgumentsStartNothing) {
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
  ctrl.copyFolderToISO(dvdFolder_, QString());
  ctrl.copyFolderToFolder(QString(), out_ + QStringLiteral("/x"));
  ctrl.copyISOToISO(dvdIso_, QString());
  ctrl.copyDiscToFolder(0, QString());
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(rec.events().empty());
  EXPECT_EQ(QDir(out_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
}

// The image's volume name is its file name without the extension, cut to
// at most 32 bytes of UTF-8 and never inside a character.
TEST_F(ControllerFiles, VolumeNameIsCutAtWholeCharacters) {
  const QString name = QStringLiteral("a") + QString(20, QChar(0x00FC));  // 41 bytes
  const QString iso = out_ + QLatin1Char('/') + name + QStringLiteral(".iso");
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
  ctrl.copyFolderToISO(dvdFolder_, iso);
  ASSERT_TRUE(rec.waitForEnd());
  ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
  // The volume descriptor holds the name's UTF-8 bytes (read back one byte a character).
  EXPECT_EQ(platform::DriveList::isoVolumeName(iso).toLatin1(),
            (QStringLiteral("a") + QString(15, QChar(0x00FC))).toUtf8());
}

// An image made of a DVD folder, for an image target or for a burn, holds
// the DVD's own files and nothing else of the folder. A sound folder is
// read where it is (no copy step); an IFO that is damaged while its backup
// is sound is written from the backup, as the other roads do. The source
// is left as it was.
TEST_F(ControllerFiles, ImagesOfFoldersHoldOnlyTheDVD) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString home = testsupport::homeDir();
  const QString sound = home + QStringLiteral("/sound");
  const QString damaged = home + QStringLiteral("/damaged");
  for (const QString& source : {sound, damaged}) {
    ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, source));
    ASSERT_TRUE(testsupport::writeFile(source + QStringLiteral("/notes.txt"), "my notes"));
    ASSERT_TRUE(testsupport::writeFile(source + QStringLiteral("/VIDEO_TS/Thumbs.db"), "x"));
  }
  const QString damagedIfo = damaged + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO");
  const QByteArray scrambled(int(QFileInfo(damagedIfo).size()), char(0x5a));
  ASSERT_TRUE(testsupport::writeFile(damagedIfo, scrambled));
  const QByteArray soundIfo =
      testsupport::readFile(dvdFolder_ + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"));
  ASSERT_FALSE(soundIfo.isEmpty());
  QStringList dvdFiles;
  for (const QString& f : filesUnder(dvdFolder_ + QStringLiteral("/VIDEO_TS")))
    dvdFiles << QStringLiteral("VIDEO_TS/") + f;
  const QStringList soundBefore = filesUnder(sound);
  const QStringList titles = dvdtest::lsdvdTitles(dvdFolder_);
  int n = 0;
  for (const QString& source : {sound, damaged}) {
    for (const bool disc : {false, true}) {
      ++n;
      SCOPED_TRACE(
          QStringLiteral("%1 to %2").arg(source, disc ? "a disc" : "an image").toStdString());
      MediaDVDController ctrl;
      CopyJobRecorder rec(&ctrl);
      ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
      QString result;
      if (disc) {
        result = home + QStringLiteral("/disc-%1.img").arg(n);
        fake.drives->ejectDisc(QStringLiteral("fake0"));
        ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), result));
        ctrl.copyFolderToDisc(source, 0, QStringLiteral("Disc %1").arg(n));
      } else {
        result = out_ + QStringLiteral("/image %1.iso").arg(n);
        ctrl.copyFolderToISO(source, result);
      }
      ASSERT_TRUE(rec.waitForEnd());
      ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
      EXPECT_EQ(dvdtest::lsdvdTitles(result), titles);
      const QString unpacked = home + QStringLiteral("/unpacked-%1").arg(n);
      ASSERT_TRUE(dvdtest::extractIso(result, unpacked));
      EXPECT_EQ(filesUnder(unpacked), dvdFiles);
      EXPECT_EQ(testsupport::readFile(unpacked + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO")),
                soundIfo);
      bool copied = false;
      for (const CopyJobRecorder::Event& e : rec.events())
        copied = copied || (e.kind == CopyJobRecorder::Event::Progress && e.status == 3);
      EXPECT_EQ(copied, source == damaged);
    }
  }
  EXPECT_EQ(filesUnder(sound), soundBefore);
  EXPECT_EQ(testsupport::readFile(damagedIfo), scrambled);
  EXPECT_TRUE(dvdtest::hiddenTargetsIn(out_).isEmpty());
}

// A DVD folder comes from anywhere: a DVD file of it (or its VIDEO_TS
// folder) that is a link leading out of the folder, by whatever road, never
// puts a byte of what it leads to into a copy, an image or on a disc. The
// job is refused with a message that names the link, before anything is read
// (the copy engine, which mends a damaged source first, reads through links). A
// link that stays inside the folder, or comes back into it, is the file it
// leads to; a folder chosen through a link is the folder it leads to.
TEST_F(ControllerFiles, LinksOutOfTheFolderNeverEnterACopy) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString home = testsupport::homeDir();
  const QByteArray vobBytes =
      testsupport::readFile(dvdFolder_ + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
  ASSERT_FALSE(vobBytes.isEmpty());
  const QStringList titles = dvdtest::lsdvdTitles(dvdFolder_);
  // Outside every source: a file of the VOB's size (the ISO tool takes it
  // as that VOB) of bytes no DVD holds, and a whole DVD whose VOB it is.
  const QByteArray marker("PRIVATE-KEY-OUTSIDE-THE-DVD-4b1d9e");
  QByteArray secret;
  while (secret.size() < vobBytes.size()) secret += marker;
  secret.truncate(vobBytes.size());
  const QString outside = home + QStringLiteral("/private");
  ASSERT_TRUE(testsupport::writeFile(outside + QStringLiteral("/secret.vob"), secret));
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, outside + QStringLiteral("/dvd")));
  ASSERT_TRUE(
      testsupport::writeFile(outside + QStringLiteral("/dvd/VIDEO_TS/VTS_01_1.VOB"), secret));

  const auto link = [](const QString& text, const QString& at) {
    QFile::remove(at);
    return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
  };
  // Moves the source's VOB into <source>/store, where links may lead.
  const auto store = [](const QString& dvd) {
    return QDir().mkpath(dvd + QStringLiteral("/store")) &&
           QFile::rename(dvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"),
                         dvd + QStringLiteral("/store/title.vob"));
  };
  struct Shape {
    const char* name;
    std::function<bool(const QString& dvd, const QString& vob)> make;
    QString refusedLink;             // empty: the job succeeds
    QString leadsTo;                 // the real path the message names
    bool chosenThroughLink = false;  // the user picks a link to the folder
  };
  const QString secretPath = outside + QStringLiteral("/secret.vob");
  const QString vobName = QStringLiteral("VIDEO_TS/VTS_01_1.VOB");
  const std::vector<Shape> shapes = {
      {"relative link out of the folder",
       [&](const QString&, const QString& vob) {
         return link(QStringLiteral("../../private/secret.vob"), vob);
       },
       vobName, secretPath},
      {"absolute link", [&](const QString&, const QString& vob) { return link(secretPath, vob); },
       vobName, secretPath},
      {"through a link to a folder outside",
       [&](const QString& dvd, const QString& vob) {
         return link(QStringLiteral("../../private"), dvd + QStringLiteral("/VIDEO_TS/more")) &&
                link(QStringLiteral("more/secret.vob"), vob);
       },
       vobName, secretPath},
      {"chain through a second link",
       [&](const QString& dvd, const QString& vob) {
         return link(QStringLiteral("../../private/secret.vob"),
                     dvd + QStringLiteral("/VIDEO_TS/hop.vob")) &&
                link(QStringLiteral("hop.vob"), vob);
       },
       vobName, secretPath},
      {"VIDEO_TS itself a link out of the folder",
       [&](const QString& dvd, const QString&) {
         const QString videoTs = dvd + QStringLiteral("/VIDEO_TS");
         return QDir(videoTs).removeRecursively() &&
                link(QStringLiteral("../private/dvd/VIDEO_TS"), videoTs);
       },
       QStringLiteral("VIDEO_TS"), outside + QStringLiteral("/dvd/VIDEO_TS")},
      {"link that stays inside",
       [&](const QString& dvd, const QString& vob) {
         return store(dvd) && link(QStringLiteral("../store/title.vob"), vob);
       },
       QString(), QString()},
      {"link out of the folder and back in",
       [&](const QString& dvd, const QString& vob) {
         return store(dvd) &&
                link(QStringLiteral("../../%1/store/title.vob").arg(QFileInfo(dvd).fileName()),
                     vob);
       },
       QString(), QString()},
      {"backups that are links to their IFOs",
       [&](const QString& dvd, const QString&) {
         return link(QStringLiteral("VIDEO_TS.IFO"),
                     dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.BUP")) &&
                link(QStringLiteral("VTS_01_0.IFO"),
                     dvd + QStringLiteral("/VIDEO_TS/VTS_01_0.BUP"));
       },
       QString(), QString()},
      {"the folder chosen through a link", [](const QString&, const QString&) { return true; },
       QString(), QString(), true},
  };

  int n = 0;
  for (const Shape& shape : shapes) {
    {
      // Folder to folder: the copy engine reads each DVD file through its
      // links, so a folder that leads out of itself is refused as well.
      ++n;
      SCOPED_TRACE(QStringLiteral("%1 (to a folder)").arg(QLatin1String(shape.name)).toStdString());
      const QString dvd = home + QStringLiteral("/dvd-%1").arg(n);
      const QString vob = dvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
      ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, dvd));
      ASSERT_TRUE(shape.make(dvd, vob));
      QString source = dvd;
      if (shape.chosenThroughLink) {
        source = home + QStringLiteral("/chosen-%1").arg(n);
        ASSERT_TRUE(link(dvd, source));
      }
      MediaDVDController ctrl;
      CopyJobRecorder rec(&ctrl);
      ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
      const QString copy = out_ + QStringLiteral("/copy %1").arg(n);
      ctrl.copyFolderToFolder(source, copy);
      ASSERT_TRUE(rec.waitForEnd());
      for (const QString& f : filesUnder(copy))
        EXPECT_FALSE(testsupport::readFile(copy + QLatin1Char('/') + f).contains(marker))
            << f.toStdString();
      if (shape.refusedLink.isEmpty()) {
        ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
        EXPECT_EQ(filesUnder(copy + QStringLiteral("/VIDEO_TS")),
                  filesUnder(dvdFolder_ + QStringLiteral("/VIDEO_TS")));
        EXPECT_TRUE(testsupport::readFile(copy + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) ==
                    vobBytes);
      } else {
        EXPECT_FALSE(rec.allFinished());
        EXPECT_TRUE(rec.stopped());
        const QString text = rec.firstErrorText();
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(shape.refusedLink)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("outside the folder"))) << text.toStdString();
        int copyReports = 0;
        for (const CopyJobRecorder::Event& e : rec.events())
          copyReports += e.kind == CopyJobRecorder::Event::Progress && e.status == 3;
        EXPECT_EQ(copyReports, 0) << "a copy step ran";
        EXPECT_FALSE(QFileInfo::exists(copy));
      }
    }
    for (const bool disc : {false, true}) {
      ++n;
      SCOPED_TRACE(QStringLiteral("%1 (%2)")
                       .arg(QLatin1String(shape.name), disc ? "to a disc" : "to an image")
                       .toStdString());
      const QString dvd = home + QStringLiteral("/dvd-%1").arg(n);
      const QString vob = dvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
      ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, dvd));
      ASSERT_TRUE(shape.make(dvd, vob));
      QString source = dvd;
      if (shape.chosenThroughLink) {
        source = home + QStringLiteral("/chosen-%1").arg(n);
        ASSERT_TRUE(link(dvd, source));
      }
      MediaDVDController ctrl;
      CopyJobRecorder rec(&ctrl);
      ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
      QString result;
      if (disc) {
        result = home + QStringLiteral("/disc-%1.img").arg(n);
        fake.drives->ejectDisc(QStringLiteral("fake0"));
        ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), result));
        ctrl.copyFolderToDisc(source, 0, QStringLiteral("Disc %1").arg(n));
      } else {
        result = out_ + QStringLiteral("/image %1.iso").arg(n);
        ctrl.copyFolderToISO(source, result);
      }
      ASSERT_TRUE(rec.waitForEnd());
      // The whole image or disc, not only its files.
      EXPECT_FALSE(testsupport::readFile(result).contains(marker));
      if (shape.refusedLink.isEmpty()) {
        ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
        EXPECT_EQ(dvdtest::lsdvdTitles(result), titles);
        const QString unpacked = home + QStringLiteral("/unpacked-%1").arg(n);
        ASSERT_TRUE(dvdtest::extractIso(result, unpacked));
        EXPECT_TRUE(testsupport::readFile(unpacked + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) ==
                    vobBytes);
        EXPECT_TRUE(testsupport::readFile(unpacked + QStringLiteral("/VIDEO_TS/VTS_01_0.BUP")) ==
                    testsupport::readFile(dvdFolder_ + QStringLiteral("/VIDEO_TS/VTS_01_0.BUP")));
      } else {
        EXPECT_FALSE(rec.allFinished());
        EXPECT_TRUE(rec.stopped());
        const QString text = rec.firstErrorText();
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(shape.refusedLink)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(shape.leadsTo)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("outside the folder"))) << text.toStdString();
        // No copy step either: the copy engine would have read the link.
        int copyReports = 0;
        for (const CopyJobRecorder::Event& e : rec.events())
          copyReports += e.kind == CopyJobRecorder::Event::Progress && e.status == 3;
        EXPECT_EQ(copyReports, 0) << "a copy step ran";
        if (!disc) {
          EXPECT_FALSE(QFileInfo::exists(result));
        }
      }
      EXPECT_TRUE(dvdtest::hiddenTargetsIn(out_).isEmpty());
    }
  }
  // The source and what lies outside it are as they were.
  EXPECT_TRUE(testsupport::readFile(secretPath) == secret);
  EXPECT_EQ(QFile::symLinkTarget(home + QStringLiteral("/dvd-1/VIDEO_TS/VTS_01_1.VOB")),
            secretPath);
}

// A DVD player looks for each DVD file in the folder itself, then in
// VIDEO_TS/, then in video_ts/, and opens what it finds without asking
// what it is. Every one of those places is checked, for every road: a link
// out at the top of the source beside a sound VIDEO_TS (or where a VOB is
// missing from it), a link out in video_ts/ (beside VIDEO_TS or alone),
// the DVD's files at the top
// with a link out in VIDEO_TS/, and a pipe, a socket or a folder under a
// DVD file's name, each refuse the job at once, naming the entry, with no
// copy step and nothing of what a link leads to in any output (the file
// outside is larger than the VOB the IFO declares, so a reader would take
// it whole). Sound shapes (VIDEO_TS in either case, the DVD's files at the
// top) copy byte for byte.
TEST_F(ControllerFiles, EveryPlaceAPlayerLooksIsChecked) {
  FakeDrives fake;
  fake.drives->addDrive(QStringLiteral("fake0"));
  const QString home = testsupport::homeDir();
  const QString fixtureVts = dvdFolder_ + QStringLiteral("/VIDEO_TS");
  const QByteArray vobBytes = testsupport::readFile(fixtureVts + QStringLiteral("/VTS_01_1.VOB"));
  ASSERT_FALSE(vobBytes.isEmpty());
  const QStringList titles = dvdtest::lsdvdTitles(dvdFolder_);
  const QByteArray marker("PRIVATE-KEY-OUTSIDE-THE-DVD-c58e21");
  const QString secretPath = home + QStringLiteral("/private-places/secret.vob");
  ASSERT_TRUE(dvdtest::writeMarkedFile(secretPath, marker, 2 * vobBytes.size()));
  const QByteArray secret = testsupport::readFile(secretPath);
  const auto link = dvdtest::symlinkAt;
  const auto toTop = [](const QString& dvd) {
    for (const QFileInfo& f : QDir(dvd + QStringLiteral("/VIDEO_TS")).entryInfoList(QDir::Files))
      if (!QFile::rename(f.filePath(), dvd + QLatin1Char('/') + f.fileName())) return false;
    return true;
  };
  const auto lowerCase = [](const QString& dvd) {
    const QString lower = dvd + QStringLiteral("/video_ts");
    if (!QFile::rename(dvd + QStringLiteral("/VIDEO_TS"), lower)) return false;
    for (const QFileInfo& f : QDir(lower).entryInfoList(QDir::Files))
      if (!QFile::rename(f.filePath(), lower + QLatin1Char('/') + f.fileName().toLower()))
        return false;
    return true;
  };
  const auto socketAt = [](const QString& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(at);
    if (fd < 0 || size_t(path.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
  };
  struct Shape {
    const char* what;
    std::function<bool(const QString& dvd)> make;
    QStringList named;  // empty: the job succeeds
  };
  const std::vector<Shape> shapes = {
      {"a link out at the top beside a sound VIDEO_TS",
       [&](const QString& d) { return link(secretPath, d + QStringLiteral("/VTS_01_1.VOB")); },
       {QStringLiteral("\"VTS_01_1.VOB\"")}},
      {"a VOB missing from VIDEO_TS, a link out at the top",
       [&](const QString& d) {
         return QFile::remove(d + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) &&
                link(secretPath, d + QStringLiteral("/VTS_01_1.VOB"));
       },
       {QStringLiteral("\"VTS_01_1.VOB\"")}},
      {"the DVD's files at the top, a link out in VIDEO_TS",
       [&](const QString& d) {
         return toTop(d) && link(secretPath, d + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"));
       },
       {QStringLiteral("\"VIDEO_TS/VTS_01_1.VOB\"")}},
      {"a VOB missing from VIDEO_TS, a link out in video_ts beside it",
       [&](const QString& d) {
         return QFile::remove(d + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) &&
                QDir().mkpath(d + QStringLiteral("/video_ts")) &&
                link(secretPath, d + QStringLiteral("/video_ts/VTS_01_1.VOB"));
       },
       {QStringLiteral("\"video_ts/VTS_01_1.VOB\""), QStringLiteral("two places")}},
      {"a link out in video_ts",
       [&](const QString& d) {
         return lowerCase(d) && link(secretPath, d + QStringLiteral("/video_ts/vts_01_1.vob"));
       },
       {QStringLiteral("\"video_ts/vts_01_1.vob\""), QStringLiteral("\"%1\"").arg(secretPath)}},
      {"a named pipe as a VOB part",
       [&](const QString& d) {
         return ::mkfifo(QFile::encodeName(d + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")).constData(),
                         0600) == 0;
       },
       {QStringLiteral("\"VIDEO_TS/VTS_01_2.VOB\""), QStringLiteral("named pipe")}},
      {"a socket as a VOB part",
       [&](const QString& d) { return socketAt(d + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")); },
       {QStringLiteral("\"VIDEO_TS/VTS_01_2.VOB\""), QStringLiteral("a socket")}},
      {"a folder as a VOB part",
       [&](const QString& d) { return QDir().mkpath(d + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB")); },
       {QStringLiteral("\"VIDEO_TS/VTS_01_2.VOB\""), QStringLiteral("a folder")}},
      {"sound, VIDEO_TS", [](const QString&) { return true; }, {}},
      {"sound, video_ts and names in lower case", lowerCase, {}},
      {"sound, the DVD's files at the top",
       [&](const QString& d) { return toTop(d) && QDir(d).rmdir(QStringLiteral("VIDEO_TS")); },
       {}},
  };

  enum Road { ToFolder, ToImage, ToDisc };
  int n = 0;
  for (const Shape& shape : shapes) {
    for (const Road road : {ToFolder, ToImage, ToDisc}) {
      ++n;
      SCOPED_TRACE(QStringLiteral("%1, %2")
                       .arg(QLatin1String(shape.what),
                            road == ToFolder ? "to a folder" : road == ToImage ? "to an image" : "to a disc")
                       .toStdString());
      const QString dvd = home + QStringLiteral("/places-%1").arg(n);
      ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, dvd));
      ASSERT_TRUE(shape.make(dvd));
      MediaDVDController ctrl;
      CopyJobRecorder rec(&ctrl);
      ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
      QString result;
      if (road == ToFolder) {
        result = out_ + QStringLiteral("/copy %1").arg(n);
        ctrl.copyFolderToFolder(dvd, result);
      } else if (road == ToImage) {
        result = out_ + QStringLiteral("/image %1.iso").arg(n);
        ctrl.copyFolderToISO(dvd, result);
      } else {
        result = home + QStringLiteral("/disc-places-%1.img").arg(n);
        fake.drives->ejectDisc(QStringLiteral("fake0"));
        ASSERT_TRUE(fake.drives->insertBlankDisc(QStringLiteral("fake0"), result));
        ctrl.copyFolderToDisc(dvd, 0, QStringLiteral("Places %1").arg(n));
      }
      QElapsedTimer clock;
      clock.start();
      ASSERT_TRUE(rec.waitForEnd(60000)) << "the job waits on the source";
      // Nothing of the file outside, in any output.
      if (road == ToFolder) {
        for (const QString& f : filesUnder(result))
          EXPECT_FALSE(testsupport::readFile(result + QLatin1Char('/') + f).contains(marker))
              << f.toStdString();
      } else {
        EXPECT_FALSE(testsupport::readFile(result).contains(marker));
      }
      if (shape.named.isEmpty()) {
        ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
        if (road == ToFolder) {
          EXPECT_EQ(dvdtest::videoTsFiles(result), dvdtest::videoTsFiles(dvdFolder_));
        } else {
          EXPECT_EQ(dvdtest::lsdvdTitles(result), titles);
          const QString unpacked = home + QStringLiteral("/unpacked-places-%1").arg(n);
          ASSERT_TRUE(dvdtest::extractIso(result, unpacked));
          EXPECT_TRUE(testsupport::readFile(unpacked + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) ==
                      vobBytes);
        }
        continue;
      }
      EXPECT_LT(clock.elapsed(), 5000) << "a refusal waited";
      EXPECT_FALSE(rec.allFinished());
      EXPECT_TRUE(rec.stopped());
      const QString text = rec.firstErrorText();
      for (const QString& name : shape.named)
        EXPECT_TRUE(text.contains(name)) << text.toStdString() << " does not name " << name.toStdString();
      EXPECT_EQ(rec.progressReports(3), 0) << "a copy step ran";
      if (road != ToDisc) {
        EXPECT_FALSE(QFileInfo::exists(result));
      }
      EXPECT_TRUE(dvdtest::hiddenTargetsIn(out_).isEmpty());
    }
  }
  EXPECT_TRUE(testsupport::readFile(secretPath) == secret);
}

// What the image is made of is what was checked: a source whose VIDEO_TS is
// swapped for a link out of it after the check, right before the ISO tool
// reads it, still gives an image of the DVD as it was checked.
TEST_F(ControllerFiles, ASourceChangedBeforeTheToolReadsItStaysOut) {
  const QString home = testsupport::homeDir();
  const QByteArray marker("PRIVATE-KEY-OUTSIDE-THE-DVD-93c0a7");
  const QString outside = home + QStringLiteral("/private-swap");
  const QString dvd = home + QStringLiteral("/dvd-swapped");
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, dvd));
  ASSERT_TRUE(dvdtest::copyTree(dvdFolder_, outside + QStringLiteral("/dvd")));
  const QString secretVob = outside + QStringLiteral("/dvd/VIDEO_TS/VTS_01_1.VOB");
  QByteArray secret;
  while (secret.size() < QFileInfo(secretVob).size()) secret += marker;
  secret.truncate(int(QFileInfo(secretVob).size()));
  ASSERT_TRUE(testsupport::writeFile(secretVob, secret));
  // The ISO tool's genisoimage, started after the check: first the swap.
  const QString geniso = home + QStringLiteral("/swapping-genisoimage");
  ASSERT_TRUE(testsupport::writeFile(
      geniso, "#!/bin/sh\nmv \"" + QFile::encodeName(dvd) + "/VIDEO_TS\" \"" +
                  QFile::encodeName(dvd) + "/VIDEO_TS.checked\" && ln -s \"" +
                  QFile::encodeName(outside) + "/dvd/VIDEO_TS\" \"" + QFile::encodeName(dvd) +
                  "/VIDEO_TS\" || exit 99\nexec genisoimage \"$@\"\n"));
  ASSERT_TRUE(
      QFile::setPermissions(geniso, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  testsupport::EnvGuard guard("RAZODEV_GENISOIMAGE");
  ::setenv("RAZODEV_GENISOIMAGE", QFile::encodeName(geniso).constData(), 1);

  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
  const QString iso = out_ + QStringLiteral("/swapped.iso");
  ctrl.copyFolderToISO(dvd, iso);
  ASSERT_TRUE(rec.waitForEnd());
  ASSERT_TRUE(QFileInfo(dvd + QStringLiteral("/VIDEO_TS")).isSymLink()) << "no swap was made";
  EXPECT_FALSE(testsupport::readFile(iso).contains(marker));
  ASSERT_TRUE(rec.allFinished()) << rec.firstErrorText().toStdString();
  const QString unpacked = home + QStringLiteral("/unpacked-swapped");
  ASSERT_TRUE(dvdtest::extractIso(iso, unpacked));
  EXPECT_TRUE(testsupport::readFile(unpacked + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")) ==
              testsupport::readFile(dvdFolder_ + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")));
}
