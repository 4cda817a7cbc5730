#include "Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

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
