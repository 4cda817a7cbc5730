// The files a copy job writes besides its result: the temporary folders,
// the hidden targets, their removal and the journal that outlives a crash.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DVDCopyJournal.h"
#include "DVDWorkFiles.h"
#include "MediaDVDController.h"
#include "Paths.h"
#include "PropertyList.h"
#include "TestSupport.h"

namespace {

mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

bool makeLink(const QString& target, const QString& link) {
  return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// A folder of the user's with one file in it.
QString usersFolder(const QString& name) {
  const QString dir = testsupport::homeDir() + QLatin1Char('/') + name;
  QDir(dir).removeRecursively();
  EXPECT_TRUE(testsupport::writeFile(dir + QStringLiteral("/precious.txt"), "keep me"));
  return dir;
}

// The life lock of a process that has ended: its file is gone.
const QString kEndedLife = QStringLiteral("0123456789abcdef0123456789abcdef");

}  // namespace

// The temporary folders are private folders in the user's cache folder with
// names nobody can foresee; a folder with the old fixed name in the shared
// temporary folder, even one that is a link to the user's files, is never
// touched, and removing ours never follows a link inside it.
TEST(CopyTemporaryFolders, PrivateUnforeseeableAndNeverFollowed) {
  const QString victim = usersFolder(QStringLiteral("victim"));
  const QString linked = usersFolder(QStringLiteral("linked"));
  const QString fixedName =
      platform::Paths::temporary() + QStringLiteral("/OVCopyTempDir") + QString::number(::getpid());
  QFile::remove(fixedName);
  ASSERT_TRUE(makeLink(victim, fixedName));
  {
    MediaDVDController ctrl;
    ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
    const QString tmp = ctrl.strTmpPath();
    EXPECT_TRUE(tmp.startsWith(platform::Paths::caches() + QLatin1Char('/'))) << tmp.toStdString();
    EXPECT_EQ(modeOf(tmp), mode_t(0700));
    EXPECT_EQ(modeOf(ctrl.strDVDTempPath()), mode_t(0700));
    EXPECT_EQ(ctrl.strDVDTempPath(), tmp + QStringLiteral("/DVDTempFolder"));
    EXPECT_TRUE(DVDCopyJournal::listedByThisProcess().contains(tmp));
    // Something links to the user's files from inside the temporary folder.
    ASSERT_TRUE(makeLink(linked, ctrl.strDVDTempPath() + QStringLiteral("/VIDEO_TS")));
    ctrl.prepareDVDCopyParam(QVariant(), 10, 0);
    EXPECT_NE(ctrl.strTmpPath(), tmp);
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_FALSE(DVDCopyJournal::listedByThisProcess().contains(tmp));
    ASSERT_TRUE(makeLink(linked, ctrl.strDVDTempPath() + QStringLiteral("/VIDEO_TS")));
  }
  EXPECT_TRUE(QFileInfo::exists(victim + QStringLiteral("/precious.txt")));
  EXPECT_TRUE(QFileInfo::exists(linked + QStringLiteral("/precious.txt")));
  EXPECT_TRUE(QFileInfo(fixedName).isSymLink());
  QFile::remove(fixedName);
  EXPECT_EQ(QDir(platform::Paths::caches() + QStringLiteral("/Burnhollow"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList());
}

// Removal takes links themselves (to folders and to files, dangling ones
// too), never what they point to, at any depth.
TEST(CopyTemporaryFolders, RemovalTakesLinksNotTheirTargets) {
  const QString mine = usersFolder(QStringLiteral("mine"));
  const QString tree = testsupport::homeDir() + QStringLiteral("/tree");
  ASSERT_TRUE(testsupport::writeFile(tree + QStringLiteral("/a/b/file.vob"), "x"));
  ASSERT_TRUE(makeLink(mine, tree + QStringLiteral("/a/to-folder")));
  ASSERT_TRUE(
      makeLink(mine + QStringLiteral("/precious.txt"), tree + QStringLiteral("/a/b/to-file")));
  ASSERT_TRUE(makeLink(QStringLiteral("/nowhere/at/all"), tree + QStringLiteral("/dangling")));
  ::chmod(QFile::encodeName(tree + QStringLiteral("/a/b")).constData(), 0500);
  EXPECT_TRUE(DVDWorkFiles::removeTree(tree));
  EXPECT_FALSE(QFileInfo::exists(tree));
  EXPECT_TRUE(QFileInfo::exists(mine + QStringLiteral("/precious.txt")));
  // A link given as the path is removed as a link.
  const QString link = testsupport::homeDir() + QStringLiteral("/link-to-mine");
  ASSERT_TRUE(makeLink(mine, link));
  EXPECT_TRUE(DVDWorkFiles::removeTree(link));
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(mine + QStringLiteral("/precious.txt")));
}

// A target is written under a hidden name beside it and only renamed in
// when it is complete; a name taken meanwhile is never replaced.
TEST(CopyTargets, HiddenBesideAndNeverReplacing) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/targets");
  QDir().mkpath(dir);
  const QString name = QStringLiteral("a \"$(x)\" & ü");
  const QString finalPath = dir + QLatin1Char('/') + name;
  QString error;
  const QString hidden =
      DVDWorkFiles::claimHiddenTarget(finalPath, DVDWorkFiles::TargetKind::Folder, &error);
  ASSERT_FALSE(hidden.isEmpty()) << error.toStdString();
  EXPECT_EQ(QFileInfo(hidden).absolutePath(), dir);
  EXPECT_TRUE(
      QFileInfo(hidden).fileName().startsWith(QLatin1Char('.') + name + QStringLiteral(".part-")));
  EXPECT_TRUE(DVDCopyJournal::listedByThisProcess().contains(hidden));
  EXPECT_TRUE(DVDWorkFiles::commitTarget(hidden, finalPath, &error)) << error.toStdString();
  EXPECT_TRUE(QFileInfo(finalPath).isDir());
  EXPECT_FALSE(DVDCopyJournal::listedByThisProcess().contains(hidden));

  // The name is taken: the rename is refused and says so; nothing replaced.
  const QString isoPath = dir + QStringLiteral("/taken.iso");
  ASSERT_TRUE(testsupport::writeFile(isoPath, "the user's own file"));
  const QString hiddenIso =
      DVDWorkFiles::claimHiddenTarget(isoPath, DVDWorkFiles::TargetKind::File, &error);
  ASSERT_FALSE(hiddenIso.isEmpty());
  ASSERT_TRUE(testsupport::writeFile(hiddenIso, "an image"));
  EXPECT_FALSE(DVDWorkFiles::commitTarget(hiddenIso, isoPath, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("taken.iso")) &&
              error.contains(QStringLiteral("different name")))
      << error.toStdString();
  EXPECT_EQ(testsupport::readFile(isoPath), QByteArray("the user's own file"));
  EXPECT_TRUE(DVDWorkFiles::discard(hiddenIso));
  EXPECT_FALSE(QFileInfo::exists(hiddenIso));

  // A long name still gives a hidden name that fits.
  const QString longName = QString(120, QChar(0x00FC));  // 240 bytes of UTF-8
  const QString hiddenLong = DVDWorkFiles::claimHiddenTarget(
      dir + QLatin1Char('/') + longName, DVDWorkFiles::TargetKind::File, &error);
  ASSERT_FALSE(hiddenLong.isEmpty()) << error.toStdString();
  EXPECT_LE(QFileInfo(hiddenLong).fileName().toUtf8().size(), 255);
  EXPECT_TRUE(DVDWorkFiles::discard(hiddenLong));
}

// What a run that was killed listed is removed at the next start; what a
// living run lists, and what is no longer what was listed, stays.
TEST(CopyJournal, LeftoversOfEndedRunsAreRemoved) {
  const QString tmp = DVDWorkFiles::makeTemporaryFolder();
  ASSERT_FALSE(tmp.isEmpty());
  ASSERT_TRUE(
      testsupport::writeFile(tmp + QStringLiteral("/DVDTempFolder/VIDEO_TS/VTS_01_1.VOB"), "x"));
  const QString dir = testsupport::homeDir() + QStringLiteral("/journal");
  QDir().mkpath(dir);
  QString error;
  const QString hidden = DVDWorkFiles::claimHiddenTarget(dir + QStringLiteral("/copy"),
                                                         DVDWorkFiles::TargetKind::Folder, &error);
  ASSERT_FALSE(hidden.isEmpty());
  ASSERT_TRUE(testsupport::writeFile(hidden + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), "x"));
  const QString mine = usersFolder(QStringLiteral("not-listed-as-this"));

  // Still ours: nothing is removed.
  EXPECT_EQ(DVDCopyJournal::removeLeftovers(), 0);
  EXPECT_TRUE(QFileInfo::exists(tmp));
  EXPECT_TRUE(QFileInfo::exists(hidden));

  // Rewrite the entries as those of a process that has ended; one hidden
  // name has meanwhile become a link to the user's folder.
  QString linkPath;
  {
    const QString listed = dir + QStringLiteral("/.other.part-abcdef");
    ASSERT_TRUE(
        ::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(listed).constData()) == 0);
    DVDCopyJournal::add(listed, DVDCopyJournal::Kind::HiddenTarget);
    linkPath = listed;
  }
  std::optional<QVariant> list = platform::PropertyList::readFile(DVDCopyJournal::path());
  ASSERT_TRUE(list.has_value());
  QVariantList entries = list->toList();
  ASSERT_EQ(entries.size(), 3);
  for (QVariant& v : entries) {
    QVariantMap e = v.toMap();
    e.insert(QStringLiteral("pid"), qint64(999999999));
    e.insert(QStringLiteral("life"), kEndedLife);
    v = e;
  }
  ASSERT_TRUE(platform::PropertyList::writeFile(DVDCopyJournal::path(), entries,
                                                platform::PropertyList::Format::Xml));

  EXPECT_EQ(DVDCopyJournal::removeLeftovers(), 2);
  EXPECT_FALSE(QFileInfo::exists(tmp));
  EXPECT_FALSE(QFileInfo::exists(hidden));
  EXPECT_TRUE(QFileInfo(linkPath).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(mine + QStringLiteral("/precious.txt")));
  EXPECT_TRUE(DVDCopyJournal::listedByThisProcess().isEmpty());
}

// The journal may sit in a home folder that several machines share. An
// entry of another machine is never judged here, whatever its boot id says;
// an entry of this machine from an earlier boot goes, and so does one
// written before entries named their machine.
TEST(CopyJournal, EntriesOfOtherMachinesStay) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/shared-home");
  QDir().mkpath(dir);
  struct Case {
    const char* owner;
    bool otherMachine;
    bool withoutMachine;
    bool removed;
  } const cases[] = {
      {"another machine, another boot", true, false, false},
      {"this machine, an earlier boot", false, false, true},
      {"an entry without a machine, an earlier boot", false, true, true},
  };
  QStringList hidden;
  QString error;
  for (const Case& c : cases) {
    const QString path = DVDWorkFiles::claimHiddenTarget(
        dir + QLatin1Char('/') + QString::fromUtf8(c.owner), DVDWorkFiles::TargetKind::Folder,
        &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    ASSERT_TRUE(testsupport::writeFile(path + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), "x"));
    hidden << path;
  }
  std::optional<QVariant> list = platform::PropertyList::readFile(DVDCopyJournal::path());
  ASSERT_TRUE(list.has_value());
  QVariantList entries = list->toList();
  ASSERT_EQ(entries.size(), 3);
  for (QVariant& v : entries) {
    QVariantMap e = v.toMap();
    const Case& c = cases[hidden.indexOf(e.value(QStringLiteral("path")).toString())];
    // This very process id and no life lock (as earlier versions wrote
    // them), so that only the machine and the boot tell.
    e.insert(QStringLiteral("boot"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    e.remove(QStringLiteral("life"));
    if (c.otherMachine) e.insert(QStringLiteral("machine"), QStringLiteral("another-machine"));
    if (c.withoutMachine) e.remove(QStringLiteral("machine"));
    v = e;
  }
  ASSERT_TRUE(platform::PropertyList::writeFile(DVDCopyJournal::path(), entries,
                                                platform::PropertyList::Format::Xml));

  EXPECT_EQ(DVDCopyJournal::removeLeftovers(), 2);
  for (int i = 0; i < hidden.size(); ++i) {
    SCOPED_TRACE(cases[i].owner);
    EXPECT_EQ(QFileInfo::exists(hidden[i] + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")),
              !cases[i].removed);
  }
  // The other machine's entry stays listed for that machine to deal with.
  list = platform::PropertyList::readFile(DVDCopyJournal::path());
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->toList().size(), 1);
  EXPECT_EQ(list->toList().first().toMap().value(QStringLiteral("path")).toString(), hidden[0]);
  EXPECT_EQ(DVDCopyJournal::removeLeftovers(), 0);
  EXPECT_TRUE(QFileInfo::exists(hidden[0]));
}

// Two processes in different PID namespaces may have the same number: what
// another process listed under this one's number is neither counted as this
// one's nor this one's to take off.
TEST(CopyJournal, ThisProcessTakesOffOnlyWhatItListed) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/same-number");
  QDir().mkpath(dir);
  const QString mine = dir + QStringLiteral("/.mine.part-aaaaaa");
  const QString theirs = dir + QStringLiteral("/.theirs.part-bbbbbb");
  ASSERT_TRUE(DVDCopyJournal::add(mine, DVDCopyJournal::Kind::HiddenTarget));
  std::optional<QVariant> list = platform::PropertyList::readFile(DVDCopyJournal::path());
  ASSERT_TRUE(list.has_value());
  QVariantList entries = list->toList();
  QVariantMap other;
  for (const QVariant& v : entries)
    if (v.toMap().value(QStringLiteral("path")).toString() == mine) other = v.toMap();
  ASSERT_FALSE(other.isEmpty());
  // This process's number, start time, boot and machine; another process's
  // life lock.
  other.insert(QStringLiteral("path"), theirs);
  other.insert(QStringLiteral("life"), kEndedLife);
  entries << other;
  ASSERT_TRUE(platform::PropertyList::writeFile(DVDCopyJournal::path(), entries,
                                                platform::PropertyList::Format::Xml));

  const QStringList listed = DVDCopyJournal::listedByThisProcess();
  EXPECT_TRUE(listed.contains(mine));
  EXPECT_FALSE(listed.contains(theirs));
  EXPECT_TRUE(DVDCopyJournal::remove({mine, theirs}));
  list = platform::PropertyList::readFile(DVDCopyJournal::path());
  ASSERT_TRUE(list.has_value());
  QStringList left;
  for (const QVariant& v : list->toList()) left << v.toMap().value(QStringLiteral("path")).toString();
  EXPECT_TRUE(left.contains(theirs)) << left.join(' ').toStdString();
  EXPECT_FALSE(left.contains(mine)) << left.join(' ').toStdString();
}
