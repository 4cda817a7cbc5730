#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    if (c.taken == Taken::LinkToNowhere) {
      EXPECT_FALSE(factsOf(elsewhere).exists);
    }
    if (c.taken == Taken::LinkToOurFolder) {
      EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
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

namespace {

// What TMPDIR may name, made in a folder of the test's own: a folder, a
// file, a link to the folder, a link to nowhere, and a path that is missing.
struct TmpdirPlaces {
  TmpdirPlaces() {
    const QByteArray nowhere = QFile::encodeName(root.path() + QStringLiteral("/nowhere"));
    made = root.isValid() && QDir().mkpath(folder) &&
           testsupport::writeFile(file, "not a folder") &&
           ::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(link).constData()) == 0 &&
           ::symlink(nowhere.constData(), QFile::encodeName(dangling).constData()) == 0;
  }
  QTemporaryDir root{testsupport::homeDir() + QStringLiteral("/tmpdir-XXXXXX")};
  const QString folder = root.path() + QStringLiteral("/folder");
  const QString file = root.path() + QStringLiteral("/file");
  const QString link = root.path() + QStringLiteral("/link");
  const QString dangling = root.path() + QStringLiteral("/dangling");
  const QString missing = root.path() + QStringLiteral("/missing/tmp");
  bool made = false;
};

}  // namespace

// The temporary folder is $TMPDIR only where that names an existing folder
// by an absolute path; anything else gives /tmp. Asking makes nothing.
TEST(Paths, TemporaryFolderIsTmpdirOnlyWhereItNamesAnExistingFolder) {
  EnvGuard tmpGuard("TMPDIR");
  const TmpdirPlaces places;
  ASSERT_TRUE(places.made);
  const QString &folder = places.folder, &file = places.file, &link = places.link,
                &dangling = places.dangling, &missing = places.missing;
  // The test's working folder exists, but a relative name means another
  // folder wherever a program is started.
  const QString relative = QDir::current().dirName();

  struct Case {
    const char* what;
    const char* set;  // nullptr: TMPDIR unset
    QString value;
    QString answer;
  };
  const Case cases[] = {
      {"unset", nullptr, {}, QStringLiteral("/tmp")},
      {"empty", "", {}, QStringLiteral("/tmp")},
      {"relative", "x", QStringLiteral("../") + relative, QStringLiteral("/tmp")},
      {"missing", "x", missing, QStringLiteral("/tmp")},
      {"a file", "x", file, QStringLiteral("/tmp")},
      {"a link to nowhere", "x", dangling, QStringLiteral("/tmp")},
      {"an existing folder", "x", folder, folder},
      {"an existing folder with a trailing slash", "x", folder + QLatin1Char('/'), folder},
      {"a link to a folder", "x", link, link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.set)
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", QFile::encodeName(c.value).constData(), 1);
    EXPECT_EQ(Paths::temporary().toStdString(), c.answer.toStdString());
  }
  EXPECT_FALSE(QFileInfo::exists(places.root.path() + QStringLiteral("/missing")));
  EXPECT_FALSE(QFileInfo::exists(places.root.path() + QStringLiteral("/nowhere")));
}

// Without XDG_RUNTIME_DIR the runtime folder is looked for in the temporary
// folder: a TMPDIR that names no folder is neither made nor used.
TEST(Paths, RuntimeFolderMakesNoMissingTemporaryFolder) {
  EnvGuard runtimeGuard("XDG_RUNTIME_DIR");
  EnvGuard tmpGuard("TMPDIR");
  EnvGuard stateGuard("XDG_STATE_HOME");
  QTemporaryDir state(testsupport::homeDir() + QStringLiteral("/paths-state-XXXXXX"));
  ASSERT_TRUE(state.isValid());
  const QString missing = testsupport::homeDir() + QStringLiteral("/missing/tmp");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", QFile::encodeName(missing).constData(), 1);
  ::setenv("XDG_STATE_HOME", QFile::encodeName(state.path()).constData(), 1);

  const QString runtime = Paths::runtime();
  EXPECT_FALSE(QFileInfo::exists(testsupport::homeDir() + QStringLiteral("/missing")))
      << runtime.toStdString();
  EXPECT_TRUE(isPrivateFolderOfOurs(runtime)) << runtime.toStdString();
  EXPECT_TRUE(runtime.startsWith(QStringLiteral("/tmp/razodev-runtime-%1").arg(::getuid())))
      << runtime.toStdString();
}

namespace {

// Keeps the warnings written while it lives.
class KeptWarnings {
 public:
  KeptWarnings() {
    kept_ = &list;
    previous_ = qInstallMessageHandler(keep);
  }
  ~KeptWarnings() {
    qInstallMessageHandler(previous_);
    kept_ = nullptr;
  }
  QStringList list;

 private:
  static void keep(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (kept_ && type == QtWarningMsg) *kept_ << text;
  }
  static inline QStringList* kept_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace

// A program settles TMPDIR first: one that temporary() does not take is
// removed from its environment, with a warning that names it, so that Qt and
// the child programs fall back to /tmp with it. One naming a folder stays.
TEST(Paths, SettlingTheTemporaryFolderLeavesEveryReaderTheCheckedAnswer) {
  EnvGuard tmpGuard("TMPDIR");
  const TmpdirPlaces places;
  ASSERT_TRUE(places.made);
  const QString &folder = places.folder, &file = places.file, &link = places.link,
                &missing = places.missing;

  struct Case {
    const char* what;
    const char* set;  // nullptr: TMPDIR unset
    QString value;
    bool kept;
    bool warned;
  };
  const Case cases[] = {
      {"unset", nullptr, {}, false, false},
      {"empty", "", {}, false, false},
      {"relative", "x", QStringLiteral("."), false, true},
      {"missing", "x", missing, false, true},
      {"a file", "x", file, false, true},
      {"an existing folder", "x", folder, true, false},
      {"a link to a folder", "x", link, true, false},
  };
  KeptWarnings warnings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.set)
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", QFile::encodeName(c.value).constData(), 1);
    warnings.list.clear();
    EXPECT_EQ(Paths::settleTemporaryFolder(), c.set && !c.kept);
    EXPECT_EQ(qEnvironmentVariableIsSet("TMPDIR"), c.kept);
    ASSERT_EQ(warnings.list.size(), c.warned ? 1 : 0)
        << warnings.list.join(QLatin1Char('\n')).toStdString();
    if (c.warned) {
      EXPECT_TRUE(warnings.list.at(0).contains(c.value)) << warnings.list.at(0).toStdString();
    }

    // Every reader now answers the same folder: ours, Qt's, a child's.
    const QString expected = c.kept ? c.value : QStringLiteral("/tmp");
    EXPECT_EQ(Paths::temporary().toStdString(), expected.toStdString());
    EXPECT_EQ(QDir::tempPath().toStdString(), QFileInfo(expected).canonicalFilePath().toStdString());
    QByteArray made;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("mktemp"), {QStringLiteral("-d")}, &made), 0);
    const QString child = QFile::decodeName(made.trimmed());
    EXPECT_TRUE(child.startsWith(expected + QLatin1Char('/'))) << child.toStdString();
    EXPECT_TRUE(QDir(child).removeRecursively());
  }
  EXPECT_FALSE(QFileInfo::exists(places.root.path() + QStringLiteral("/missing")));
}

namespace {

// Processes that ask for the runtime folder together, round after round
// (bin/platform-runtime-child): each round releases every one of them at
// once and collects their answers.
class RuntimeAskers {
 public:
  explicit RuntimeAskers(int processes) {
    if (::pipe2(release_[0], O_CLOEXEC) != 0 || ::pipe2(release_[1], O_CLOEXEC) != 0 ||
        ::pipe2(answers_, O_CLOEXEC) != 0) {
      failure = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
      return;
    }
    const QByteArray program =
        QFile::encodeName(testsupport::binDir() + QStringLiteral("/platform-runtime-child"));
    for (int i = 0; i < processes; ++i) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, release_[0][0], STDIN_FILENO);
      posix_spawn_file_actions_adddup2(&actions, answers_[1], STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, release_[1][0], 3);
      char* argv[] = {const_cast<char*>(program.constData()), nullptr};
      pid_t pid = -1;
      const int rc = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
      posix_spawn_file_actions_destroy(&actions);
      if (rc != 0) {
        failure = QStringLiteral("cannot start %1: %2")
                      .arg(QFile::decodeName(program), QString::fromLocal8Bit(::strerror(rc)));
        return;
      }
      children_ << pid;
    }
    // Only the processes hold these ends: the release pipes end for them
    // when this object goes.
    for (int* fd : {&release_[0][0], &release_[1][0], &answers_[1]}) {
      ::close(*fd);
      *fd = -1;
    }
    // All wait before the first round.
    if (!readLines(processes, "ready")) failure = QStringLiteral("the processes did not get ready");
  }

  ~RuntimeAskers() {
    for (int* fd : {&release_[0][0], &release_[0][1], &release_[1][0], &release_[1][1],
                    &answers_[0], &answers_[1]})
      if (*fd >= 0) ::close(*fd);
    for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
  }

  // One round: every process asks once, all released by one write.
  QStringList askTogether() {
    const QByteArray go(children_.size(), 'g');
    if (::write(release_[round_++ % 2][1], go.constData(), size_t(go.size())) != go.size())
      return {};
    QStringList folders;
    if (!readLines(int(children_.size()), nullptr, &folders)) return {};
    return folders;
  }

  QString failure;

 private:
  bool readLines(int count, const char* expected, QStringList* lines = nullptr) {
    for (int got = 0; got < count;) {
      const qsizetype end = buffered_.indexOf('\n');
      if (end >= 0) {
        const QByteArray line = buffered_.left(end);
        buffered_.remove(0, end + 1);
        if (expected && line != expected) return false;
        if (lines) *lines << QFile::decodeName(line);
        ++got;
        continue;
      }
      pollfd p{answers_[0], POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(answers_[0], buffer, sizeof buffer);
      if (n <= 0) return false;
      buffered_.append(buffer, n);
    }
    return true;
  }

  int release_[2][2] = {{-1, -1}, {-1, -1}};
  int answers_[2] = {-1, -1};
  QList<pid_t> children_;
  int round_ = 0;
  QByteArray buffered_;
};

}  // namespace

// The helper and its clients meet in the runtime folder. When the recorded
// folder went (a cleaned temporary folder) and several of them ask at the
// same moment, they all find the record stale together; one replaces it and
// every one of them must end up with the folder it names. (The asking
// processes replace the record slowly, as one does that loses the processor
// at that point, so that the moment is not missed.)
TEST(Paths, ProcessesThatFindTheRecordStaleTogetherAgreeOnOneRuntimeFolder) {
  EnvGuard runtimeGuard("XDG_RUNTIME_DIR");
  EnvGuard tmpGuard("TMPDIR");
  EnvGuard stateGuard("XDG_STATE_HOME");
  ::unsetenv("XDG_RUNTIME_DIR");
  constexpr int kRounds = 16;
  constexpr int kProcesses = 8;
  const QString base = QDir::tempPath();
  QTemporaryDir tmp(base + QStringLiteral("/paths-XXXXXX"));
  QTemporaryDir state(base + QStringLiteral("/paths-state-XXXXXX"));
  ASSERT_TRUE(tmp.isValid() && state.isValid());
  ::setenv("TMPDIR", QFile::encodeName(tmp.path()).constData(), 1);
  ::setenv("XDG_STATE_HOME", QFile::encodeName(state.path()).constData(), 1);
  // A file holds the fixed name, so the record decides; it names a private
  // folder of ours that is gone.
  const QString fixed = tmp.path() + QStringLiteral("/razodev-runtime-%1").arg(::getuid());
  ASSERT_TRUE(testsupport::writeFile(fixed, "someone's file"));
  ASSERT_TRUE(testsupport::writeFile(state.path() + QStringLiteral("/razodev/runtime-folder"),
                                     QFile::encodeName(fixed + "-gone00") + '\n'));

  RuntimeAskers askers(kProcesses);
  ASSERT_TRUE(askers.failure.isEmpty()) << askers.failure.toStdString();
  QStringList split;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const QStringList answers = askers.askTogether();
    ASSERT_EQ(answers.size(), kProcesses);
    const QSet<QString> folders(answers.cbegin(), answers.cend());
    for (const QString& folder : folders) {
      EXPECT_TRUE(isPrivateFolderOfOurs(folder)) << folder.toStdString();
      EXPECT_TRUE(folder.startsWith(fixed + QLatin1Char('-'))) << folder.toStdString();
    }
    if (folders.size() != 1) {
      split << QStringLiteral("round %1: %2 folders").arg(round).arg(folders.size());
    } else {
      // And the record names it, for every process that comes later.
      EXPECT_EQ(Paths::runtime().toStdString(), answers.first().toStdString());
    }
    // The folder goes: the record is stale again for the next round.
    for (const QString& folder : folders) ASSERT_TRUE(QDir(folder).removeRecursively());
  }
  EXPECT_TRUE(split.isEmpty()) << split.size() << " of " << kRounds
                               << " rounds ended with more than one runtime folder: "
                               << split.join(QStringLiteral("; ")).toStdString();
}
