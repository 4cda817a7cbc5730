/*
 * Moves real files and folders into a trash below a per-test XDG_DATA_HOME, then inspects the
 * result on disk. Each move should leave the item in Trash/files and a matching .trashinfo record
 * in Trash/info, and the returned path links the two. The tests cover name clashes, the escaped
 * original path in the record, and failures that must leave the source untouched.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "TestSupport.h"
#include "Trash.h"

using platform::Trash;
using testsupport::EnvGuard;

namespace {

// A private data folder per test, so each starts with an empty trash.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so tests in this fixture do not see each
    // other's trash.
    root = testsupport::homeDir() + QStringLiteral("/trash-test/") +
           QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an earlier run would take the plain names and shift the expected numbering.
    QDir(root).removeRecursively();
    // Only the data folder is made here; creating Trash and its subfolders is left to moveToTrash.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/data")));
    ::setenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")).constData(), 1);
  }

  // Goes up two levels from the trashed item and down into info: Trash/files/a.txt leads to
  // Trash/info/a.txt.trashinfo.
  QString infoOf(const QString& trashed) const {
    const QFileInfo fi(trashed);
    return QString::fromUtf8(testsupport::readFile(QFileInfo(fi.absolutePath()).absolutePath() +
                                                   QStringLiteral("/info/") + fi.fileName() +
                                                   QStringLiteral(".trashinfo")));
  }

  EnvGuard dataHome{"XDG_DATA_HOME"};
  QString root;
};

TEST_F(TrashTest, SameNamesAreAllKeptWithTheirOriginalPaths) {
  const QString name = QStringLiteral("my clip 100%.mp4");
  const QStringList sources = {root + QStringLiteral("/one/") + name,
                               root + QStringLiteral("/two é/") + name,
                               root + QStringLiteral("/three/") + name};
  QStringList trashed;
  for (const QString& source : sources) {
    // The content is the file's own path, which later shows that each trashed name holds the right
    // source.
    ASSERT_TRUE(testsupport::writeFile(source, source.toUtf8()));
    QString inTrash, error;
    ASSERT_TRUE(Trash::moveToTrash(source, &inTrash, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(source));
    trashed << inTrash;
  }
  const QString files = root + QStringLiteral("/data/Trash/files/");
  // The number goes before the extension and starts at 2, since the first file keeps its plain
  // name.
  EXPECT_EQ(trashed, (QStringList{files + name, files + QStringLiteral("my clip 100% 2.mp4"),
                                  files + QStringLiteral("my clip 100% 3.mp4")}));
  for (int i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(testsupport::readFile(trashed[i]), sources[i].toUtf8());
    const QString info = infoOf(trashed[i]);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\[Trash Info\\]\nPath=(.*)\nDeletionDate="
                                          "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"))
            .match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    // Escaped as in addresses: no raw space or percent sign.
    EXPECT_FALSE(m.captured(1).contains(QLatin1Char(' ')));
    // Decoding must restore the exact source path, including the non-ASCII folder name and the
    // literal percent sign.
    EXPECT_EQ(QUrl::fromPercentEncoding(m.captured(1).toLatin1()), sources[i]);
  }
}

TEST_F(TrashTest, FoldersAndHiddenFilesGetNumberedNames) {
  // The second round trashes items with the same names from another folder, which forces the
  // numbering.
  for (int i = 0; i < 2; ++i) {
    const QString folder = root + QStringLiteral("/src%1/Project").arg(i);
    const QString hidden = root + QStringLiteral("/src%1/.profile").arg(i);
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/inside.txt"), "in"));
    ASSERT_TRUE(testsupport::writeFile(hidden, "p"));
    QString folderInTrash, hiddenInTrash;
    ASSERT_TRUE(Trash::moveToTrash(folder, &folderInTrash));
    ASSERT_TRUE(Trash::moveToTrash(hidden, &hiddenInTrash));
    EXPECT_EQ(QFileInfo(folderInTrash).fileName(),
              i == 0 ? QStringLiteral("Project") : QStringLiteral("Project 2"));
    // The leading dot does not start an extension, so the number goes at the end.
    EXPECT_EQ(QFileInfo(hiddenInTrash).fileName(),
              i == 0 ? QStringLiteral(".profile") : QStringLiteral(".profile 2"));
    // In the second round this also shows that the folder arrived as its own "Project 2" with its
    // contents.
    EXPECT_EQ(testsupport::readFile(folderInTrash + QStringLiteral("/inside.txt")),
              QByteArray("in"));
  }
}

TEST_F(TrashTest, ALeftoverFileWithoutRecordIsNotOverwritten) {
  // The name is taken in files but has no record in info, so looking for a free record name alone
  // would miss the clash.
  ASSERT_TRUE(testsupport::writeFile(root + QStringLiteral("/data/Trash/files/a.txt"), "older"));
  ASSERT_TRUE(testsupport::writeFile(root + QStringLiteral("/src/a.txt"), "newer"));
  QString inTrash;
  ASSERT_TRUE(Trash::moveToTrash(root + QStringLiteral("/src/a.txt"), &inTrash));
  EXPECT_EQ(QFileInfo(inTrash).fileName(), QStringLiteral("a 2.txt"));
  EXPECT_EQ(testsupport::readFile(root + QStringLiteral("/data/Trash/files/a.txt")),
            QByteArray("older"));
  // A record left behind under the plain name would give the older file an origin it never had.
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/data/Trash/info/a.txt.trashinfo")));
}

TEST_F(TrashTest, FailureLeavesTheFileInPlace) {
  // Something that is not a folder stands where the trash should be.
  ASSERT_TRUE(testsupport::writeFile(root + QStringLiteral("/data/Trash"), "not a folder"));
  // The source sits outside the blocked Trash path, so it can be read back unchanged after the
  // failed move.
  const QString file = root + QStringLiteral("/keep.mkv");
  ASSERT_TRUE(testsupport::writeFile(file, "precious"));
  QString inTrash, error;
  EXPECT_FALSE(Trash::moveToTrash(file, &inTrash, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(inTrash.isEmpty());
  EXPECT_EQ(testsupport::readFile(file), QByteArray("precious"));

  // The output arguments are optional: a null path pointer, or none at all, must still give a
  // plain false.
  EXPECT_FALSE(Trash::moveToTrash(root + QStringLiteral("/missing.mkv"), nullptr, &error));
  EXPECT_FALSE(Trash::moveToTrash(QString()));
}

}  // namespace
