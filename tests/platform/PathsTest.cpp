#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "Paths.h"
#include "TestSupport.h"

using platform::Paths;
using testsupport::EnvGuard;

TEST(Paths, FoldersFollowHomeAndXdgVariables) {
  const QString home = testsupport::homeDir();
  EXPECT_EQ(Paths::home(), home);
  EXPECT_EQ(Paths::applicationSupport(), home + "/.local/share");
  EXPECT_EQ(Paths::logs(), home + "/.local/state");
  EXPECT_EQ(Paths::state(), home + "/.local/state");
  EXPECT_EQ(Paths::preferences(), home + "/.config");
  EXPECT_EQ(Paths::movies(), home + "/Videos");
  EXPECT_EQ(Paths::music(), home + "/Music");
  EXPECT_EQ(Paths::pictures(), home + "/Pictures");

  EnvGuard g("XDG_DATA_HOME");
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(Paths::applicationSupport(), "/srv/data");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);  // not absolute: the default applies
  EXPECT_EQ(Paths::applicationSupport(), home + "/.local/share");

  EnvGuard s("XDG_STATE_HOME");
  ::setenv("XDG_STATE_HOME", "/srv/state", 1);
  EXPECT_EQ(Paths::state(), "/srv/state");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(Paths::state(), home + "/.local/state");
}

TEST(Paths, UserDirsFileNamesTheMediaFolders) {
  const QString home = testsupport::homeDir();
  ASSERT_TRUE(testsupport::writeFile(home + "/.config/user-dirs.dirs",
                                     "# written by xdg-user-dirs-update\n"
                                     "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
                                     "XDG_MUSIC_DIR=\"/data/music\"\n"
                                     "XDG_PICTURES_DIR=\"$HOME\"\n"));
  EXPECT_EQ(Paths::movies(), home + "/Filme");
  EXPECT_EQ(Paths::music(), "/data/music");
  EXPECT_EQ(Paths::pictures(), home + "/Pictures");  // $HOME alone means "not set"
  QFile::remove(home + "/.config/user-dirs.dirs");
}

TEST(Paths, HomeRelativeMacPathsMapOntoXdgFolders) {
  const QString home = testsupport::homeDir();
  struct Case { QString in, out; };
  const Case cases[] = {
      {"Library/Application Support/Zadovizo/Razodev", home + "/.local/share/Zadovizo/Razodev"},
      {home + "/Library/Logs/Vuvavador/Razodev", home + "/.local/state/Vuvavador/Razodev"},
      {"~/Library/Preferences/com.x.plist", home + "/.config/com.x.plist"},
      {"~/Movies/Zadovizo Razodev/Converted", home + "/Videos/Zadovizo Razodev/Converted"},
      {"Music/Razodev/Temporary", home + "/Music/Razodev/Temporary"},
      {"Pictures", home + "/Pictures"},
      {"Library/Other", home + "/Library/Other"},
      {"LibraryX/Logs", home + "/LibraryX/Logs"},
  };
  for (const Case& c : cases) EXPECT_EQ(Paths::fromHomeRelative(c.in), c.out) << c.in.toStdString();
  EXPECT_EQ(Paths::expandTilde("~"), home);
  EXPECT_EQ(Paths::expandTilde("~/a"), home + "/a");
  EXPECT_EQ(Paths::expandTilde("/x/~"), "/x/~");
}

namespace {

struct FolderFacts {
  bool exists = false;
  bool link = false;
  bool folder = false;
  uid_t owner = 0;
  mode_t mode = 0;
};

FolderFacts factsOf(const QString& path) {
  struct stat st {};
  FolderFacts f;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return f;
  f.exists = true;
  f.link = S_ISLNK(st.st_mode);
  f.folder = S_ISDIR(st.st_mode);
  f.owner = st.st_uid;
  f.mode = st.st_mode & 07777;
  return f;
}

bool isPrivateFolderOfOurs(const QString& path) {
  const FolderFacts f = factsOf(path);
  return f.exists && f.folder && !f.link && f.owner == ::getuid() && f.mode == 0700;
}

}  // namespace

// Without XDG_RUNTIME_DIR the runtime folder lies in the shared temporary
// folder. Only a private folder of this user's is used under the fixed name;
// whatever else holds that name is left as it is and a fresh private folder
// is used, the same one for every later call (and so for every process of
// the user, which read the same record).
TEST(Paths, RuntimeFolderIsAlwaysAPrivateFolderOfTheUsersOwn) {
  // Handing a folder to another user takes root; without it those steps are
  // left out.
  const bool root = ::getuid() == 0;
  constexpr uid_t kOtherUser = 65534;
  const QString base = QDir::tempPath();
  EnvGuard runtimeGuard("XDG_RUNTIME_DIR");
  EnvGuard tmpGuard("TMPDIR");
  EnvGuard stateGuard("XDG_STATE_HOME");
  ::unsetenv("XDG_RUNTIME_DIR");

  enum class Taken {
    Nothing,
    OurLooseFolder,
    OtherUsersFolder,
    LinkToOurFolder,
    LinkToNowhere,
    File
  };
  struct Case {
    const char* what;
    Taken taken;
    bool fixedUsed;
  };
  const Case cases[] = {
      {"nothing there", Taken::Nothing, true},
      {"our folder with loose rights", Taken::OurLooseFolder, true},
      {"another user's folder", Taken::OtherUsersFolder, false},
      {"a link to a folder of ours", Taken::LinkToOurFolder, false},
      {"a link to nowhere", Taken::LinkToNowhere, false},
      {"a file", Taken::File, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.taken == Taken::OtherUsersFolder && !root) continue;
    QTemporaryDir tmp(base + QStringLiteral("/paths-XXXXXX"));
    QTemporaryDir state(base + QStringLiteral("/paths-state-XXXXXX"));
    ASSERT_TRUE(tmp.isValid() && state.isValid());
    ::setenv("TMPDIR", QFile::encodeName(tmp.path()).constData(), 1);
    ::setenv("XDG_STATE_HOME", QFile::encodeName(state.path()).constData(), 1);
    const QString fixed = tmp.path() + QStringLiteral("/razodev-runtime-%1").arg(::getuid());
    const QByteArray fixedName = QFile::encodeName(fixed);
    const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere");
    const QByteArray elsewhereName = QFile::encodeName(elsewhere);
    switch (c.taken) {
      case Taken::Nothing:
        break;
      case Taken::OurLooseFolder:
        ASSERT_EQ(::mkdir(fixedName.constData(), 0700), 0);
        ASSERT_EQ(::chmod(fixedName.constData(), 0755), 0);
        break;
      case Taken::OtherUsersFolder:
        ASSERT_EQ(::mkdir(fixedName.constData(), 0700), 0);
        ASSERT_EQ(::chmod(fixedName.constData(), 0777), 0);
        ASSERT_EQ(::chown(fixedName.constData(), kOtherUser, kOtherUser), 0);
        break;
      case Taken::LinkToOurFolder:
        ASSERT_EQ(::mkdir(elsewhereName.constData(), 0700), 0);
        ASSERT_EQ(::symlink(elsewhereName.constData(), fixedName.constData()), 0);
        break;
      case Taken::LinkToNowhere:
        ASSERT_EQ(::symlink(elsewhereName.constData(), fixedName.constData()), 0);
        break;
      case Taken::File:
        ASSERT_TRUE(testsupport::writeFile(fixed, "someone's file"));
        break;
    }
    const FolderFacts before = factsOf(fixed);

    const QString runtime = Paths::runtime();
    EXPECT_TRUE(isPrivateFolderOfOurs(runtime)) << runtime.toStdString();
    if (c.fixedUsed) {
      EXPECT_EQ(runtime.toStdString(), fixed.toStdString());
      continue;
    }
    EXPECT_NE(runtime.toStdString(), fixed.toStdString());
    EXPECT_TRUE(runtime.startsWith(fixed + QLatin1Char('-'))) << runtime.toStdString();
    // What held the name is untouched; a link's target is not made or changed.
    const FolderFacts after = factsOf(fixed);
    EXPECT_EQ(after.link, before.link);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.mode, before.mode);
    if (c.taken == Taken::LinkToNowhere) EXPECT_FALSE(factsOf(elsewhere).exists);
    if (c.taken == Taken::LinkToOurFolder) EXPECT_TRUE(QDir(elsewhere).isEmpty());
    if (c.taken == Taken::File) {
      QFile file(fixed);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), QByteArray("someone's file"));
    }
    // Every later call (every other process of the user) finds the same one.
    EXPECT_EQ(Paths::runtime().toStdString(), runtime.toStdString());
    EXPECT_EQ(Paths::runtime().toStdString(), runtime.toStdString());

    // A recorded folder that went (a cleaned temporary folder) or that is no
    // longer private is replaced by a fresh one, recorded in its place.
    ASSERT_TRUE(QDir(runtime).removeRecursively());
    const QString next = Paths::runtime();
    EXPECT_TRUE(isPrivateFolderOfOurs(next)) << next.toStdString();
    EXPECT_EQ(Paths::runtime().toStdString(), next.toStdString());
    if (!root) continue;
    ASSERT_EQ(::chown(QFile::encodeName(next).constData(), kOtherUser, kOtherUser), 0);
    const QString third = Paths::runtime();
    EXPECT_NE(third.toStdString(), next.toStdString());
    EXPECT_TRUE(isPrivateFolderOfOurs(third)) << third.toStdString();
    EXPECT_EQ(factsOf(next).owner, kOtherUser);
  }
}
