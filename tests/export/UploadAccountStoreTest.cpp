/*
 * Checks that UploadAccountStore keeps upload accounts in a private property list and that they
 * outlast reopening, a killed writer, a damaged file and the move out of the user defaults. Most
 * tests change the folder through one store and then open another on it, so that the answers come
 * from the disk. The two kill tests start a separate writer program and time the kill by the lines
 * it prints. Stores that should leave the defaults alone are opened with false as second argument.
 * The defaults and the default data folder are shared state, which some tests fill themselves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "AppPathConfiger.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UploadAccountStore.h"
#include "UserDefaults.h"

namespace {

using testsupport::readFile;
using testsupport::waitFor;

// Keeps the permission bits and drops the file type that st_mode also holds. A path that cannot be
// read gives 0, which matches none of the modes expected here.
mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Gives bare names without the folder. A folder that does not exist gives an empty list as well.
QStringList temporaryFilesIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("UploadAccounts.plist.tmp.*")},
                                QDir::Files | QDir::Hidden);
}

// The same name and token give equal maps, so a test can compare a whole account at once. The list
// inside checks that nested values survive too.
QVariantMap account(const QString& name, const QString& token) {
  return {{QStringLiteral("name"), name},
          {QStringLiteral("access_token"), token},
          {QStringLiteral("api_secret"), QStringLiteral("s3cret")},
          {QStringLiteral("api_key"), QStringLiteral("key")},
          {QStringLiteral("Api_category_key"), QVariantList{QStringLiteral("Music")}}};
}

// The account a killed writer left: every field of one generation.
int wholeGenerationIn(const QString& file) {
  const std::optional<QVariant> root = platform::PropertyList::readFile(file);
  if (!root) return -1;
  const QVariantMap acc = root->toMap().value(QStringLiteral("YoutubeAuthorInfoKey")).toMap();
  const QString name = acc.value(QStringLiteral("name")).toString();
  const QString token = acc.value(QStringLiteral("access_token")).toString();
  // All three fields must come from one write. Generation 3 has the name "3", the key "3" and the
  // token "3:" followed by 400000 letters t; a cut-off or mixed file fails here and gives -1.
  if (name.isEmpty() || acc.value(QStringLiteral("api_key")).toString() != name ||
      token != name + QStringLiteral(":") + QString(400000, QLatin1Char('t')))
    return -1;
  return name.toInt();
}

// A program of its own, because a kill has to end a whole process without any of its clean-up
// running.
QString writerProgram() {
  return testsupport::binDir() + QStringLiteral("/upload-account-store-writer");
}

}  // namespace

TEST(UploadAccountStore, KeepsAccountsInAPrivateFileThatReadsBack) {
  const QString folder = AppPathConfiger::defaultDAZSupportPath();
  // An existing data folder open to others is closed to them.
  ASSERT_TRUE(QDir().mkpath(folder));
  // Gives the folder mode 0745, so the 0700 expected below can only come from the store.
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther | QFileDevice::ReadGroup));
  {
    UploadAccountStore store(folder);
    EXPECT_FALSE(store.hasAccount(QStringLiteral("VimeoAuthorInfoKey")));
    ASSERT_TRUE(store.setAccount(QStringLiteral("VimeoAuthorInfoKey"), account("Ann", "tok-1")));
    ASSERT_TRUE(store.setAccount(QStringLiteral("YoutubeAuthorInfoKey"), account("Bo", "tok-2")));
    ASSERT_TRUE(store.removeAccount(QStringLiteral("YoutubeAuthorInfoKey")));
    EXPECT_EQ(store.filePath(), folder + QStringLiteral("/UploadAccounts.plist"));
  }
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder + QStringLiteral("/UploadAccounts.plist")), 0600u);
  EXPECT_TRUE(temporaryFilesIn(folder).isEmpty());

  UploadAccountStore again(folder);
  // This store was opened after the first one was gone, so the account was read from the file. The
  // removal of the other account must have been written as well.
  EXPECT_EQ(again.account(QStringLiteral("VimeoAuthorInfoKey")), account("Ann", "tok-1"));
  EXPECT_FALSE(again.hasAccount(QStringLiteral("YoutubeAuthorInfoKey")));
  // Readable by standard plist tools: an XML property list.
  EXPECT_TRUE(readFile(again.filePath()).contains("<plist"));
}

TEST(UploadAccountStore, KillBeforeTheRenameLeavesTheOldFileAndTheTempGoesAtNextStart) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QStringLiteral("/Razodev");
  QProcess writer;
  // With --stop the writer prints the path of its temporary file and waits there, before the
  // rename.
  writer.start(writerProgram(), {folder, QStringLiteral("--stop")});
  ASSERT_TRUE(writer.waitForStarted());
  QByteArray out;
  ASSERT_TRUE(waitFor(
      [&] {
        out += writer.readAllStandardOutput();
        // Also ends when the writer has quit, so a writer that failed is noticed at once and not
        // after a minute.
        return out.contains('\n') || writer.state() == QProcess::NotRunning;
      },
      60000));
  ASSERT_TRUE(out.startsWith("temp ")) << out.constData();
  // Skips the five characters of "temp " and the line break at the end.
  const QString temp = QString::fromLocal8Bit(out.mid(5).trimmed());
  // The new generation is on the disk, whole and private, beside the old file.
  EXPECT_EQ(modeOf(temp), 0600u);
  writer.kill();
  writer.waitForFinished();

  const QString file = folder + QStringLiteral("/UploadAccounts.plist");
  // The rename was not reached, so the file under the real name is still the first generation.
  EXPECT_EQ(wholeGenerationIn(file), 1);
  ASSERT_TRUE(QFileInfo::exists(temp));
  // Opening the store is what clears the leftover file away. The check just above shows that it
  // was still there until then.
  UploadAccountStore reopened(folder, false);
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_TRUE(temporaryFilesIn(folder).isEmpty());
  EXPECT_EQ(reopened.account(QStringLiteral("YoutubeAuthorInfoKey")).value(QStringLiteral("name")),
            QStringLiteral("1"));
}

TEST(UploadAccountStore, KillDuringWritesLeavesAWholeFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QStringLiteral("/Razodev");
  const QString file = folder + QStringLiteral("/UploadAccounts.plist");
  int lastSeen = 0;
  for (int round = 1; round <= 6; ++round) {
    QProcess writer;
    writer.start(writerProgram(), {folder});
    ASSERT_TRUE(writer.waitForStarted());
    // Killed after a different number of writes each round, while the next
    // write is under way.
    QByteArray out;
    ASSERT_TRUE(waitFor(
        [&] {
          out += writer.readAllStandardOutput();
          return out.count('\n') >= round || writer.state() == QProcess::NotRunning;
        },
        60000));
    // A writer that had already quit could not be caught in the middle of a write, and the round
    // would prove nothing.
    ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().constData();
    writer.kill();
    writer.waitForFinished();
    // Lines printed between the last read and the kill count too. Leaving them out would make the
    // reported number too low for the comparison below.
    out += writer.readAllStandardOutput();
    const int reported = out.count('\n');

    // The writer counts from 1 again in each round. After four reported lines the file may hold 4,
    // or 5 if the rename was done but not yet reported.
    const int generation = wholeGenerationIn(file);
    // The generation last reported, or the one being written when the kill came.
    EXPECT_TRUE(generation == reported || generation == reported + 1)
        << "round " << round << ": file holds " << generation << ", writer reported " << reported;
    EXPECT_EQ(modeOf(file), 0600u);
    UploadAccountStore reopened(folder, false);
    EXPECT_TRUE(temporaryFilesIn(folder).isEmpty())
        << temporaryFilesIn(folder).join(u' ').toStdString();
    lastSeen = generation;
  }
  EXPECT_GT(lastSeen, 0);
}

TEST(UploadAccountStore, MovesAccountsOutOfTheDefaults) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setObject(account("Old Fb", "old-fb-token"), QStringLiteral("FacebookAuthorInfoKey"));
  defaults.setObject(account("Old Vimeo", "old-vimeo-token"), QStringLiteral("VimeoAuthorInfoKey"));
  defaults.setObject(QStringLiteral("kept"), QStringLiteral("SomeOtherSetting"));
  // Puts the old accounts on the disk first. Otherwise their absence from the file at the end
  // would prove nothing.
  ASSERT_TRUE(defaults.synchronize());
  const QString folder = AppPathConfiger::defaultDAZSupportPath();
  {
    // A newer account already in the store wins over what an older build left.
    UploadAccountStore store(folder, false);
    ASSERT_TRUE(
        store.setAccount(QStringLiteral("VimeoAuthorInfoKey"), account("New Vimeo", "new")));
  }

  // Opened without false, so the constructor itself moves the accounts. Facebook has none in the
  // store and is taken over, while Vimeo keeps the newer one.
  UploadAccountStore store(folder);
  EXPECT_EQ(store.account(QStringLiteral("FacebookAuthorInfoKey")),
            account("Old Fb", "old-fb-token"));
  EXPECT_EQ(store.account(QStringLiteral("VimeoAuthorInfoKey")), account("New Vimeo", "new"));
  for (const QString& key : UploadAccountStore::legacyDefaultsKeys())
    EXPECT_FALSE(defaults.hasPersistentValue(key)) << key.toStdString();
  EXPECT_EQ(defaults.stringForKey(QStringLiteral("SomeOtherSetting")), QStringLiteral("kept"));
  // Reads the file itself and not the values in memory. The test does not synchronize again, so
  // the store must have written the removal out.
  const QByteArray onDisk = readFile(defaults.filePath());
  EXPECT_FALSE(onDisk.contains("access_token"));
  EXPECT_FALSE(onDisk.contains("old-fb-token"));
  EXPECT_TRUE(onDisk.contains("SomeOtherSetting"));
}

TEST(UploadAccountStore, DefaultsKeepTheirAccountsWhileTheStoreCannotBeWritten) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setObject(account("Old Yt", "old-yt-token"), QStringLiteral("YoutubeAuthorInfoKey"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A file where the folder should be: nothing can be written there.
  const QString folder = dir.path() + QStringLiteral("/Razodev");
  ASSERT_TRUE(testsupport::writeFile(folder, "not a folder"));

  UploadAccountStore store(folder);
  EXPECT_FALSE(store.setAccount(QStringLiteral("VimeoAuthorInfoKey"), account("x", "y")));
  // An account may leave the defaults only once the store has written it. Removing it earlier
  // would lose the only copy when the write fails, as it does here.
  EXPECT_TRUE(defaults.hasPersistentValue(QStringLiteral("YoutubeAuthorInfoKey")));
  EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("YoutubeAuthorInfoKey")),
            account("Old Yt", "old-yt-token"));
  EXPECT_EQ(readFile(folder), QByteArray("not a folder"));
}

TEST(UploadAccountStore, KeepsAnUnreadableFileAsideAndStartsEmpty) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QStringLiteral("/Razodev");
  const QString file = folder + QStringLiteral("/UploadAccounts.plist");
  ASSERT_TRUE(testsupport::writeFile(file, "<plist><dict><key>half"));
  // The first name for a file put aside is already taken. The damaged file must go to .corrupt.1
  // and leave the earlier one as it is.
  ASSERT_TRUE(testsupport::writeFile(file + QStringLiteral(".corrupt"), "an earlier one"));

  UploadAccountStore store(folder, false);
  EXPECT_TRUE(store.accountKeys().isEmpty());
  EXPECT_EQ(readFile(file + QStringLiteral(".corrupt")), QByteArray("an earlier one"));
  EXPECT_EQ(readFile(file + QStringLiteral(".corrupt.1")), QByteArray("<plist><dict><key>half"));
  // The damaged file must not stand in the way of later writes. The new store in the next check
  // reads the account back from the disk.
  ASSERT_TRUE(store.setAccount(QStringLiteral("VimeoAuthorInfoKey"), account("A", "t")));
  EXPECT_EQ(UploadAccountStore(folder, false).account(QStringLiteral("VimeoAuthorInfoKey")),
            account("A", "t"));
}
