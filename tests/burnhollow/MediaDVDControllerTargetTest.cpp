// Bad sources, bad targets and awkward names: each ends with a message
// that says what went wrong, and nothing is left under the target's name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "CopyJobRecorder.h"
#include "DVDCopyTestEnv.h"
#include "DVDWorkFiles.h"
#include "MediaDVDController.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

namespace {

// A copy of the DVD fixture folder under the test's home.
QString dvdCopy(const QString& name) {
  const QString src = testsupport::fixtureDvdFolder();
  const QString dst = testsupport::homeDir() + QLatin1Char('/') + name;
  QDir(dst).removeRecursively();
  QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    const QString to = dst + f.mid(src.size());
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::copy(f, to);
  }
  return dst;
}

void scramble(const QString& file) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 size = f.size();
  f.write(QByteArray(size, char(0x5a)));
}

struct Outcome {
  bool finished = false;  // all-finish (else stopped)
  QString message;        // the first error's description
  int progressReports = 0;
};

Outcome runCopy(const std::function<void(MediaDVDController&)>& start,
                std::function<void(MediaDVDController&, int)> onProgress = {}) {
  MediaDVDController ctrl;
  CopyJobRecorder rec(&ctrl);
  if (onProgress) rec.onProgress = [&](int status, double) { onProgress(ctrl, status); };
  ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
  start(ctrl);
  Outcome o;
  if (!rec.waitForEnd()) {
    ADD_FAILURE() << "the job did not end";
    return o;
  }
  o.finished = rec.allFinished();
  o.message = rec.firstErrorText();
  o.progressReports = rec.count(CopyJobRecorder::Event::Progress);
  EXPECT_NE(rec.stopped(), o.finished);
  return o;
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

}  // namespace

// Damaged sources: a cut-short image, a broken IFO whose backup is good
// (copied from the backup), both broken, a folder that holds no DVD.
TEST(ControllerTargets, DamagedSourcesSayWhatIsWrong) {
  const QString out = dvdtest::freshFolder(QStringLiteral("damaged"));
  const QString iso = testsupport::fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  const QString cut = testsupport::homeDir() + QStringLiteral("/cut.iso");
  QFile::remove(cut);
  ASSERT_TRUE(QFile::copy(iso, cut));
  ASSERT_TRUE(QFile::resize(cut, QFileInfo(iso).size() / 2));

  const QString ifoBroken = dvdCopy(QStringLiteral("ifo broken"));
  scramble(ifoBroken + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"));
  const QString bothBroken = dvdCopy(QStringLiteral("both broken"));
  scramble(bothBroken + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"));
  scramble(bothBroken + QStringLiteral("/VIDEO_TS/VTS_01_0.BUP"));
  const QString noDvd = dvdtest::freshFolder(QStringLiteral("holiday photos"));
  ASSERT_TRUE(testsupport::writeFile(noDvd + QStringLiteral("/beach.jpg"), "not a dvd"));

  struct Case {
    QString source;
    bool succeeds;
    QString says;  // a part of the message
  } const cases[] = {
      {cut, false, QStringLiteral("cut short")},
      {ifoBroken, true, QString()},
      {bothBroken, false, QStringLiteral("VTS_01_0.IFO and its backup VTS_01_0.BUP")},
      {noDvd, false, QStringLiteral("not a video DVD")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    const QString target = out + QStringLiteral("/copy of ") + QFileInfo(c.source).fileName();
    const Outcome o =
        runCopy([&](MediaDVDController& ctrl) { ctrl.copyFolderToFolder(c.source, target); });
    EXPECT_EQ(o.finished, c.succeeds) << o.message.toStdString();
    if (c.succeeds) {
      EXPECT_EQ(dvdtest::lsdvdTitles(target),
                dvdtest::lsdvdTitles(testsupport::fixtureDvdFolder()));
    } else {
      EXPECT_TRUE(o.message.contains(c.says)) << o.message.toStdString();
      EXPECT_FALSE(QFileInfo::exists(target));
    }
  }
  EXPECT_EQ(entries(out), QStringList{QStringLiteral("copy of ifo broken")});
}

// Targets that cannot be written: a full disk, a read-only one.
TEST(ControllerTargets, FullAndReadOnlyDisks) {
  const QString source = testsupport::fixtureDvdFolder();
  dvdtest::SmallDisk full(QStringLiteral("full"), QStringLiteral("size=256k"));
  if (!full.isMounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  for (bool iso : {false, true}) {
    const QString target =
        full.path() + (iso ? QStringLiteral("/copy.iso") : QStringLiteral("/copy"));
    const Outcome o = runCopy([&](MediaDVDController& ctrl) {
      if (iso)
        ctrl.copyFolderToISO(source, target);
      else
        ctrl.copyFolderToFolder(source, target);
    });
    EXPECT_FALSE(o.finished);
    EXPECT_TRUE(o.message.contains(QStringLiteral("full"))) << o.message.toStdString();
    EXPECT_EQ(entries(full.path()), QStringList());
  }

  dvdtest::SmallDisk readOnly(QStringLiteral("read-only"), QStringLiteral("size=1m"), true);
  ASSERT_TRUE(readOnly.isMounted());
  const Outcome o = runCopy([&](MediaDVDController& ctrl) {
    ctrl.copyFolderToFolder(source, readOnly.path() + QStringLiteral("/copy"));
  });
  EXPECT_FALSE(o.finished);
  EXPECT_TRUE(o.message.contains(QStringLiteral("read-only"))) << o.message.toStdString();
}

// A target inside the source, or the source itself through a link, is
// refused before anything is written.
TEST(ControllerTargets, TargetInsideOrEqualToTheSourceIsRefused) {
  const QString dvd = dvdCopy(QStringLiteral("My DVD"));
  const QString iso = testsupport::homeDir() + QStringLiteral("/My DVD.iso");
  QFile::remove(iso);
  ASSERT_TRUE(QFile::copy(testsupport::fixtureDvdIso(), iso));
  const QString link = testsupport::homeDir() + QStringLiteral("/shortcut");
  QFile::remove(link);
  ASSERT_EQ(::symlink(QFile::encodeName(testsupport::homeDir()).constData(),
                      QFile::encodeName(link).constData()),
            0);
  const QMap<QString, QByteArray> before = dvdtest::videoTsFiles(dvd);
  const QByteArray isoBefore = testsupport::readFile(iso);

  struct Case {
    std::function<void(MediaDVDController&)> start;
    QString says;
  } const cases[] = {
      {[&](MediaDVDController& c) { c.copyFolderToFolder(dvd, dvd + QStringLiteral("/copy")); },
       QStringLiteral("inside the source")},
      {[&](MediaDVDController& c) {
         c.copyFolderToISO(dvd, dvd + QStringLiteral("/VIDEO_TS/copy.iso"));
       },
       QStringLiteral("inside the source")},
      {[&](MediaDVDController& c) {
         c.copyFolderToFolder(dvd, link + QStringLiteral("/My DVD/VIDEO_TS/x"));
       },
       QStringLiteral("inside the source")},
      {[&](MediaDVDController& c) { c.copyFolderToFolder(dvd, link + QStringLiteral("/My DVD")); },
       QStringLiteral("the source itself")},
      {[&](MediaDVDController& c) { c.copyISOToISO(iso, link + QStringLiteral("/My DVD.iso")); },
       QStringLiteral("the source itself")},
  };
  for (const Case& c : cases) {
    const Outcome o = runCopy(c.start);
    EXPECT_FALSE(o.finished);
    EXPECT_TRUE(o.message.contains(c.says)) << o.message.toStdString();
  }
  EXPECT_EQ(dvdtest::videoTsFiles(dvd), before);
  EXPECT_EQ(entries(dvd), QStringList{QStringLiteral("VIDEO_TS")});
  EXPECT_EQ(testsupport::readFile(iso), isoBefore);
}

// A copy that fails half-way leaves nothing under the target's name; a
// name that another program takes while the copy runs is not replaced and
// the job says so.
TEST(ControllerTargets, NothingUnderTheNameUnlessComplete) {
  const QString out = dvdtest::freshFolder(QStringLiteral("names"));
  const QString cut = testsupport::homeDir() + QStringLiteral("/cut.iso");
  QFile::remove(cut);
  ASSERT_TRUE(QFile::copy(testsupport::fixtureDvdIso(), cut));
  ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() * 3 / 4));
  Outcome o = runCopy([&](MediaDVDController& ctrl) {
    ctrl.copyFolderToFolder(cut, out + QStringLiteral("/half"));
  });
  EXPECT_FALSE(o.finished);
  EXPECT_EQ(entries(out), QStringList());

  EXPECT_FALSE(o.finished);
  EXPECT_EQ(entries(out), QStringList());
}

// A finished copy whose name another program takes while the copy runs is
// neither put in its place nor thrown away: it is kept under a free name,
// and the job says where.
TEST(ControllerTargets, AFinishedCopyIsKeptWhenItsNameIsTaken) {
  const QString out = dvdtest::freshFolder(QStringLiteral("taken"));
  struct Case {
    QString name;
    bool iso;
    QString keptAs;
  } const cases[] = {
      {QStringLiteral("taken"), false, QStringLiteral("taken 2")},
      {QStringLiteral("taken.iso"), true, QStringLiteral("taken 2.iso")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString taken = out + QLatin1Char('/') + c.name;
    const Outcome o = runCopy(
        [&](MediaDVDController& ctrl) {
          if (c.iso)
            ctrl.copyFolderToISO(testsupport::fixtureDvdFolder(), taken);
          else
            ctrl.copyFolderToFolder(testsupport::fixtureDvdFolder(), taken);
        },
        [&](MediaDVDController&, int) {
          if (!QFileInfo::exists(taken)) testsupport::writeFile(taken, "the user's");
        });
    EXPECT_FALSE(o.finished);
    const QString kept = out + QLatin1Char('/') + c.keptAs;
    EXPECT_TRUE(o.message.contains(QStringLiteral("kept as \"%1\"").arg(kept)))
        << o.message.toStdString();
    EXPECT_EQ(testsupport::readFile(taken), QByteArray("the user's"));
    EXPECT_EQ(dvdtest::lsdvdTitles(kept), dvdtest::lsdvdTitles(testsupport::fixtureDvdFolder()));
  }
  EXPECT_EQ(entries(out), (QStringList{QStringLiteral("taken"), QStringLiteral("taken 2"),
                                       QStringLiteral("taken 2.iso"), QStringLiteral("taken.iso")}));
}

// The disk counts a name in bytes: a name of 90 Chinese letters (270 bytes
// of UTF-8) is refused before anything is copied, for a folder and for an
// image; nothing is left beside it.
TEST(ControllerTargets, ANameTooLongForTheDiskIsRefusedFirst) {
  const QString out = dvdtest::freshFolder(QStringLiteral("long names"));
  const QString name = QString(90, QChar(0x6F22));  // 漢
  ASSERT_GT(QFile::encodeName(name).size(), DVDWorkFiles::nameMaxOf(out));
  for (const QString& target : {out + QLatin1Char('/') + name,
                                out + QLatin1Char('/') + name + QStringLiteral(".iso")}) {
    const bool iso = target.endsWith(QLatin1String(".iso"));
    SCOPED_TRACE(iso ? "image" : "folder");
    const Outcome o = runCopy([&](MediaDVDController& ctrl) {
      if (iso)
        ctrl.copyFolderToISO(testsupport::fixtureDvdFolder(), target);
      else
        ctrl.copyFolderToFolder(testsupport::fixtureDvdFolder(), target);
    });
    EXPECT_FALSE(o.finished);
    EXPECT_EQ(o.progressReports, 0) << "the copy ran";
    EXPECT_TRUE(o.message.contains(QStringLiteral("too long")) &&
                o.message.contains(QStringLiteral("shorter name")))
        << o.message.toStdString();
    EXPECT_EQ(entries(out), QStringList());
  }
  // A name of as many bytes as the disk takes is copied (its hidden name
  // while it is written is shortened to fit too).
  const int nameMax = DVDWorkFiles::nameMaxOf(out);
  const QString fits = QString(nameMax / 3, QChar(0x6F22)) + QString(nameMax % 3, QLatin1Char('a'));
  ASSERT_EQ(QFile::encodeName(fits).size(), nameMax);
  const Outcome o = runCopy([&](MediaDVDController& ctrl) {
    ctrl.copyFolderToFolder(testsupport::fixtureDvdFolder(), out + QLatin1Char('/') + fits);
  });
  EXPECT_TRUE(o.finished) << o.message.toStdString();
  EXPECT_EQ(entries(out), QStringList{fits});
}

// Names with quotes, "$(...)", "&" and letters beyond ASCII are names like
// any other, for folders and images.
TEST(ControllerTargets, AwkwardNames) {
  const QString out = dvdtest::freshFolder(QStringLiteral("a \"$(x)\" & ü"));
  const QString name = QStringLiteral("a \"$(touch pwned)\" & ü");
  const QString source = dvdCopy(name + QStringLiteral(" source"));
  for (const QString& target :
       {out + QLatin1Char('/') + name, out + QLatin1Char('/') + name + QStringLiteral(".iso")}) {
    SCOPED_TRACE(target.toStdString());
    const Outcome o = runCopy([&](MediaDVDController& ctrl) {
      if (target.endsWith(QLatin1String(".iso")))
        ctrl.copyFolderToISO(source, target);
      else
        ctrl.copyFolderToFolder(source, target);
    });
    EXPECT_TRUE(o.finished) << o.message.toStdString();
    EXPECT_EQ(dvdtest::lsdvdTitles(target), dvdtest::lsdvdTitles(testsupport::fixtureDvdFolder()));
  }
  EXPECT_EQ(entries(out).size(), 2);
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}
