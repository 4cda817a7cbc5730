#include "TestSupport.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

using platform::Workspace;

using testsupport::EnvGuard;

namespace {

// Installs a recording opener for the test and removes it afterwards.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture keeps its own shared pointer to the same object it hands to Workspace, so a test
    // can script the answers and read the record while Workspace is using it.
    rec = std::make_shared<Workspace::RecordingOpener>();
    Workspace::setOpener(rec);
  }
  void TearDown() override { Workspace::setOpener(nullptr); }

  std::shared_ptr<Workspace::RecordingOpener> rec;
};


// The mode can only be set once the file exists, so the script is written first; if writing fails,
// no permissions are touched and the caller's ASSERT stops the test.
bool makeExecutable(const QString& path) {
  if (!testsupport::writeFile(path, "#!/bin/sh\nexit 0\n")) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
}

}  // namespace

TEST_F(WorkspaceTest, OpenUrlPassesTheAddressAndTheOpenersAnswer) {
  const QUrl url(QStringLiteral("https://example.org/a%20b?x=1"));
  EXPECT_TRUE(Workspace::openURL(url));
  // A refusal by the opener becomes the return value, yet the request still counts as made: two
  // calls, one accepted and one refused, give two recorded addresses.
  rec->setOpenResult(false);
  EXPECT_FALSE(Workspace::openURL(url));
  ASSERT_EQ(rec->openedUrls().size(), 2);
  EXPECT_EQ(rec->openedUrls().first(), url);

  // An invalid or empty address never reaches the opener.
  rec->clear();
  EXPECT_FALSE(Workspace::openURL(QUrl()));
  // StrictMode makes QUrl reject the blank in the host instead of repairing it, so this address is
  // invalid while the one above is merely empty.
  EXPECT_FALSE(Workspace::openURL(QUrl(QStringLiteral("http://exa mple.org/"), QUrl::StrictMode)));
  EXPECT_TRUE(rec->openedUrls().isEmpty());
}

TEST_F(WorkspaceTest, OpenFileAndFolderNeedAnExistingItemOfTheRightKind) {
  const QString home = testsupport::homeDir();
  // The blank in the name makes the later comparison with QUrl::fromLocalFile() cover a path that
  // needs encoding in a URL.
  const QString file = home + QStringLiteral("/ws/clip one.mp4");
  ASSERT_TRUE(testsupport::writeFile(file, "x"));
  const QString folder = home + QStringLiteral("/ws");

  EXPECT_TRUE(Workspace::openFile(file));
  EXPECT_TRUE(Workspace::openFolder(folder));
  EXPECT_FALSE(Workspace::openFile(home + QStringLiteral("/ws/missing.mp4")));
  // The path exists but is a file, so existence alone is not enough for openFolder().
  EXPECT_FALSE(Workspace::openFolder(file));
  EXPECT_FALSE(Workspace::openFolder(QString()));

  const QList<QUrl> opened = rec->openedUrls();
  // Five calls were made and two passed the checks, so the three refused ones must have left no
  // record at all.
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(file));
  EXPECT_EQ(opened[1].toLocalFile(), folder);
}

TEST_F(WorkspaceTest, RevealShowsExistingItemsAndFallsBackToTheFolder) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/reveal");
  const QString a = dir + QStringLiteral("/a.mov"), b = dir + QStringLiteral("/sub/b.mov");
  ASSERT_TRUE(testsupport::writeFile(a, "a"));
  ASSERT_TRUE(testsupport::writeFile(b, "b"));

  // The missing file in the middle is dropped without failing the call, and the other two go out
  // together in one request, in the order given.
  EXPECT_TRUE(Workspace::revealFiles({a, dir + QStringLiteral("/gone.mov"), b}));
  ASSERT_EQ(rec->shownItems().size(), 1);
  EXPECT_EQ(rec->shownItems()[0], (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
  EXPECT_TRUE(rec->openedUrls().isEmpty());

  // The file manager service is not there: the folder of the first file opens.
  rec->clear();
  rec->setShowItemsResult(false);
  // b comes first here, so the folder expected is /sub; with a first it would be its parent.
  EXPECT_TRUE(Workspace::revealFiles({b, a}));
  ASSERT_EQ(rec->openedUrls().size(), 1);
  EXPECT_EQ(rec->openedUrls()[0].toLocalFile(), dir + QStringLiteral("/sub"));

  // Nothing to show.
  rec->clear();
  EXPECT_FALSE(Workspace::revealFiles({}));
  EXPECT_FALSE(Workspace::revealFiles({dir + QStringLiteral("/gone.mov")}));
  EXPECT_TRUE(rec->shownItems().isEmpty());
  EXPECT_TRUE(rec->openedUrls().isEmpty());
}

TEST_F(WorkspaceTest, MoveToTrashUsesTheUsersTrash) {
  const QString file = testsupport::homeDir() + QStringLiteral("/trash-me.txt");
  ASSERT_TRUE(testsupport::writeFile(file, "bye"));
  QString inTrash, error;
  ASSERT_TRUE(Workspace::moveToTrash(file, &inTrash, &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_TRUE(QFileInfo::exists(inTrash));
  // The expected folder is built from XDG_DATA_HOME as it stands during the test, so that variable
  // has to be set in the test environment; unset, the expectation would shrink to "/Trash/files".
  EXPECT_EQ(QFileInfo(inTrash).absolutePath(),
            qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"));
  EXPECT_EQ(testsupport::readFile(inTrash), QByteArray("bye"));
  // The freedesktop trash keeps an info record beside the file.
  const QString trashRoot = QFileInfo(QFileInfo(inTrash).absolutePath()).absolutePath();
  EXPECT_TRUE(QFileInfo::exists(trashRoot + QStringLiteral("/info/") +
                                QFileInfo(inTrash).fileName() + QStringLiteral(".trashinfo")));

  // The first call moved the file away, so the same path is now a missing source. It also shows
  // that the pointer for the trashed path may be null while the error text is still filled in.
  EXPECT_FALSE(Workspace::moveToTrash(file, nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(Workspace::moveToTrash(QString()));
}

TEST_F(WorkspaceTest, FindApplicationSearchesPathAndDesktopFiles) {
  // Each variable overwritten below is handed to a guard first, while it still holds its outer
  // value.
  EnvGuard path("PATH"), dataHome("XDG_DATA_HOME"), dataDirs("XDG_DATA_DIRS");
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString bin = root.path() + QStringLiteral("/bin");
  ASSERT_TRUE(makeExecutable(bin + QStringLiteral("/fakeplayer")));
  // This file lies in the searched folder without being made executable, which is the only reason
  // the lookup for it further down has to come back empty.
  ASSERT_TRUE(testsupport::writeFile(bin + QStringLiteral("/notexec"), "data"));
  ::setenv("PATH", QFile::encodeName(bin).constData(), 1);

  const QString userApps = root.path() + QStringLiteral("/home-data/applications");
  const QString sysApps = root.path() + QStringLiteral("/sys/applications");
  ::setenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/home-data")).constData(), 1);
  ::setenv("XDG_DATA_DIRS", QFile::encodeName(root.path() + QStringLiteral("/sys")).constData(), 1);
  // All four desktop files share this text, Name included, so a lookup can tell them apart only by
  // file name and folder.
  const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n";
  ASSERT_TRUE(testsupport::writeFile(sysApps + QStringLiteral("/org.example.Viewer.desktop"), entry));
  ASSERT_TRUE(testsupport::writeFile(sysApps + QStringLiteral("/kde/editor.desktop"), entry));
  ASSERT_TRUE(testsupport::writeFile(userApps + QStringLiteral("/mine.desktop"), entry));
  ASSERT_TRUE(testsupport::writeFile(sysApps + QStringLiteral("/mine.desktop"), entry));

  EXPECT_EQ(Workspace::findApplication(QStringLiteral("fakeplayer")), bin + QStringLiteral("/fakeplayer"));
  // The file on disk is all lower case, so the match ignores case but returns the path as it is
  // spelled on disk.
  EXPECT_EQ(Workspace::findApplication(QStringLiteral("FakePlayer")), bin + QStringLiteral("/fakeplayer"));
  EXPECT_EQ(Workspace::findApplication(QStringLiteral("notexec")), QString());
  EXPECT_EQ(Workspace::findApplication(QStringLiteral("org.example.Viewer")),
            sysApps + QStringLiteral("/org.example.Viewer.desktop"));
  // Both the ".desktop" ending and the different case are accepted for the same entry.
  EXPECT_EQ(Workspace::findApplication(QStringLiteral("org.example.viewer.desktop")),
            sysApps + QStringLiteral("/org.example.Viewer.desktop"));
  // Ids of files in subfolders use "-" for "/".
  EXPECT_EQ(Workspace::findApplication(QStringLiteral("kde-editor")),
            sysApps + QStringLiteral("/kde/editor.desktop"));
  // The user's own entry hides the system one.
  EXPECT_EQ(Workspace::findApplication(QStringLiteral("mine")), userApps + QStringLiteral("/mine.desktop"));
  EXPECT_EQ(Workspace::findApplication(QStringLiteral("nosuchapp")), QString());
  EXPECT_EQ(Workspace::findApplication(QString()), QString());
}
