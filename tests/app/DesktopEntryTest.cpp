// The desktop entry, the icon theme and the installed layout.

#include "AppDelegate.h"
#include "AppIcon.h"
#include "Paths.h"
#include "PropertyList.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The MIME types named by types that are media, or media containers the
// shared MIME database files under "application/".
bool isMediaType(const QString& name) {
  static const QSet<QString> containers{"application/vnd.ms-asf", "application/mxf", "application/vnd.rn-realmedia"};
  return name.startsWith("video/") || name.startsWith("audio/") || containers.contains(name);
}

// The values of one key of the entry's main group.
QString entryValue(const QByteArray& entry, const QByteArray& key) {
  for (const QByteArray& line : entry.split('\n'))
    if (line.startsWith(key + "=")) return QString::fromUtf8(line.mid(key.size() + 1));
  return {};
}

QByteArray sourceEntry() { return testsupport::readFile(testsupport::sourceDir() + "/razodev/app/razodev.desktop"); }

// The extensions the suite opens, as the media type list gives them.
QStringList mediaExtensions() {
  const auto root = platform::PropertyList::readFile(testsupport::sourceDir() + "/resources/MediaType.plist");
  QStringList out;
  if (!root) return out;
  for (const char* key : {"VideoTypeKey", "AudioTypeKey"})
    for (const QVariant& v : root->toMap().value(key).toList()) out << v.toString();
  return out;
}

struct ProgramRun {
  int code = -1;
  QByteArray out, err;
};

ProgramRun run(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs = 60000) {
  ProgramRun r;
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

}  // namespace

// Types the database gives an extension for another kind of file: camcorder
// ".mod" files are MPEG program streams, not tracker modules.
const QSet<QString> kOtherKinds{"audio/x-mod"};

// Types the shared MIME database renamed to their registered names (Debian
// 12 has the old names, 13 the new ones). A desktop matches the entry's
// types by name, with the name its own database gives: the entry lists both.
const QList<QPair<QString, QString>> kRenamed{{"video/x-msvideo", "video/vnd.avi"},
                                              {"audio/x-wav", "audio/vnd.wave"}};

TEST(DesktopEntry, OpensEveryMediaTypeTheSuiteListsAndTheLinkScheme) {
  const QByteArray entry = sourceEntry();
  ASSERT_FALSE(entry.isEmpty());
  EXPECT_EQ(entryValue(entry, "Exec"), "razodev %U");
  EXPECT_EQ(entryValue(entry, "Icon"), "razodev");
  EXPECT_EQ(entryValue(entry, "Type"), "Application");
  EXPECT_TRUE(entryValue(entry, "Categories").startsWith("AudioVideo;Video;"));
  QStringList listed = entryValue(entry, "MimeType").split(';', Qt::SkipEmptyParts);
  ASSERT_TRUE(listed.removeOne("x-scheme-handler/ravededa"));
  const QSet<QString> listedSet(listed.begin(), listed.end());
  EXPECT_EQ(listedSet.size(), listed.size()) << "a type is listed twice";

  // Every extension whose media type the database knows opens with razodev,
  // and the entry names no type that none of the extensions has.
  const QStringList extensions = mediaExtensions();
  ASSERT_GT(extensions.size(), 50);
  QMimeDatabase db;
  QSet<QString> derived;
  for (const QString& ext : extensions) {
    QStringList media;
    for (const QMimeType& t : db.mimeTypesForFileName("x." + ext))
      if (isMediaType(t.name()) && !kOtherKinds.contains(t.name())) media << t.name();
    derived.unite(QSet<QString>(media.begin(), media.end()));
    if (media.isEmpty()) continue;
    bool covered = false;
    for (const QString& m : media) covered = covered || listedSet.contains(m);
    EXPECT_TRUE(covered) << "." << ext.toStdString() << " (" << media.join(", ").toStdString() << ") is not listed";
  }
  for (const auto& [before, after] : kRenamed) {
    if (!derived.contains(before) && !derived.contains(after)) continue;
    EXPECT_TRUE(listedSet.contains(before) && listedSet.contains(after))
        << before.toStdString() << " and " << after.toStdString()
        << " are one type under its old and new name: list both";
    derived << before << after;
  }
  for (const QString& t : listed) EXPECT_TRUE(derived.contains(t)) << t.toStdString() << " is no type of a listed extension";
}

TEST(DesktopEntry, ApplicationWindowsShowTheBundlesIcon) {
  AppDelegate::setupApplication();
  EXPECT_EQ(QGuiApplication::desktopFileName(), "razodev");
  EXPECT_EQ(QCoreApplication::applicationName(), "Razodev");
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {48, 128, 256}) EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  // The picture: a blue tile with a white sign in its middle, clear corners.
  const QImage image = AppIcon::pixmap(256).toImage();
  ASSERT_EQ(image.size(), QSize(256, 256));
  EXPECT_EQ(image.pixelColor(128, 128), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
  const QColor tile = image.pixelColor(30, 128);
  EXPECT_GT(tile.blue(), 200);
  EXPECT_LT(tile.red(), 60);
  QWidget window;
  EXPECT_FALSE(window.windowIcon().isNull());
}

namespace {

// Every ELF file under a folder (programs, libraries, modules), by content.
QStringList elfFilesUnder(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF", 4)) out << path;
  }
  out.sort();
  return out;
}

// An environment that holds nothing of the build: no LD_LIBRARY_PATH, no
// build or source folder on PATH, only this test's home and the system's
// programs. The sanitizers' options go along, so that a sanitized build
// reports the same way.
QProcessEnvironment cleanEnvironment() {
  const QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
  QProcessEnvironment env;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                           "XDG_RUNTIME_DIR", "DBUS_SYSTEM_BUS_ADDRESS", "SPOOLVIEW_AO", "VEVEDORUD_UPDATE_URL",
                           "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LANG", "LC_ALL", "TMPDIR"})
    if (base.contains(QLatin1String(name))) env.insert(QLatin1String(name), base.value(QLatin1String(name)));
  env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// The processes whose program file lies under a folder.
QList<qint64> processesRunningFrom(const QString& root) {
  QList<qint64> out;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool isPid = false;
    const qint64 pid = entry.toLongLong(&isPid);
    if (!isPid) continue;
    const QString exe = QFileInfo("/proc/" + entry + "/exe").symLinkTarget();
    if (exe.startsWith(root + "/")) out << pid;
  }
  return out;
}

// Signals what runs from the prefix now, through pidfds: a process found in
// /proc may end and its number go to another before the signal.
void signalProcessesRunningFrom(const QString& root, int sig) {
  for (qint64 pid : processesRunningFrom(root)) {
    const testsupport::ProcessHandle process(pid, [&](qint64 p) {
      return QFileInfo("/proc/" + QString::number(p) + "/exe").symLinkTarget().startsWith(root + "/");
    });
    process.signal(sig);
  }
}

// Ends what a test started from the prefix (the helper outlives the program
// that started it), so that nothing runs from a removed folder.
void endProcessesRunningFrom(const QString& root) {
  signalProcessesRunningFrom(root, SIGTERM);
  if (!testsupport::waitFor([&] { return processesRunningFrom(root).isEmpty(); }, 20000))
    signalProcessesRunningFrom(root, SIGKILL);
}

}  // namespace

// Installs the build into a new prefix and uses it as the desktop would.
TEST(DesktopEntry, InstalledPrefixRegistersTheEntryAndRunsFromIt) {
  const QString build = QFileInfo(testsupport::binDir() + "/..").canonicalFilePath();
  QTemporaryDir prefixDir(QDir::tempPath() + "/razodev-install-XXXXXX");
  ASSERT_TRUE(prefixDir.isValid());
  const QString d = prefixDir.path();
  const QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
  const ProgramRun install = run(RAZODEV_CMAKE_COMMAND, {"--install", build, "--prefix", d}, base, 120000);
  ASSERT_EQ(install.code, 0) << install.err.toStdString();

  // The entry and the icons where the desktop looks for them.
  const QString entry = d + "/share/applications/razodev.desktop";
  ASSERT_TRUE(QFileInfo::exists(entry));
  EXPECT_EQ(testsupport::readFile(entry), sourceEntry());
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QImage icon(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/razodev.png").arg(d).arg(size));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
  }
  EXPECT_TRUE(testsupport::readFile(d + "/share/icons/hicolor/scalable/apps/razodev.svg").contains("<svg"));
  EXPECT_TRUE(QFileInfo(d + "/bin/razodev").isExecutable());
  EXPECT_TRUE(QFileInfo::exists(d + "/share/razodev/Info.plist"));
  EXPECT_TRUE(QFileInfo::exists(d + "/share/razodev/AppIcon-48.png"));
  // The sharing module, loaded by the program when a sign-in or an upload
  // first needs it, finds the sharing framework in the prefix.
  const QString sharing = d + "/lib/razodev/librazodev-sharing.so";
  ASSERT_TRUE(QFileInfo::exists(sharing));
  QProcessEnvironment plain = base;
  plain.remove("LD_LIBRARY_PATH");
  const ProgramRun deps = run(QStandardPaths::findExecutable("ldd"), {sharing}, plain);
  EXPECT_EQ(deps.code, 0) << deps.err.toStdString();
  EXPECT_FALSE(deps.out.contains("not found")) << deps.out.toStdString();
  QString postwick;
  for (const QByteArray& line : deps.out.split('\n'))
    if (line.trimmed().startsWith("libPostwick.so =>"))
      postwick = QString::fromLocal8Bit(line.split(' ').value(2));
  EXPECT_EQ(QFileInfo(postwick).canonicalFilePath(),
            QFileInfo(d + "/lib/libPostwick.so").canonicalFilePath())
      << deps.out.toStdString();

  const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
  ASSERT_FALSE(validate.isEmpty()) << "desktop-file-utils is not installed";
  const ProgramRun valid = run(validate, {entry}, base);
  EXPECT_EQ(valid.code, 0) << valid.out.toStdString() << valid.err.toStdString();
  EXPECT_EQ(valid.out + valid.err, "") << "the entry draws warnings";

  // Made the default handler of the link scheme, the entry is what the
  // desktop answers for it.
  const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
  ASSERT_FALSE(xdgMime.isEmpty()) << "xdg-utils is not installed";
  QProcessEnvironment desktop = base;
  desktop.insert("XDG_DATA_HOME", d + "/share");
  desktop.insert("XDG_CONFIG_HOME", d + "/config");
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    desktop.remove(name);
  ASSERT_TRUE(QDir().mkpath(d + "/config"));
  // The installed entry is the scheme's only handler: found even before it
  // is made the default.
  const ProgramRun before = run(xdgMime, {"query", "default", "x-scheme-handler/ravededa"}, desktop);
  EXPECT_EQ(before.out.trimmed(), "razodev.desktop") << before.err.toStdString();
  const ProgramRun set = run(xdgMime, {"default", "razodev.desktop", "x-scheme-handler/ravededa"}, desktop);
  ASSERT_EQ(set.code, 0) << set.err.toStdString();
  const ProgramRun query = run(xdgMime, {"query", "default", "x-scheme-handler/ravededa"}, desktop);
  EXPECT_EQ(query.code, 0) << query.err.toStdString();
  EXPECT_EQ(query.out.trimmed(), "razodev.desktop");
  EXPECT_TRUE(testsupport::readFile(d + "/config/mimeapps.list").contains("x-scheme-handler/ravededa=razodev.desktop"));

  // Every installed program, library and module finds each library it needs
  // in the prefix alone: ours from the prefix's copies, none from the build.
  QSet<QString> ourLibraries;
  const QStringList elves = elfFilesUnder(d);
  for (const QString& path : elves)
    if (QFileInfo(path).fileName().contains(".so")) ourLibraries.insert(QFileInfo(path).fileName());
  for (const char* name : {"libLoomreel.so", "libBurnhollow.so", "libPostwick.so", "Harrowfield.so", "Ferrowind.so",
                           "libzivezoz-helper-app.so", "libzivezoz-helper-web.so"})
    EXPECT_TRUE(ourLibraries.contains(QLatin1String(name))) << name << " is not installed";
  for (const char* name : {"bin/razodev", "bin/relaunch", "bin/sablemark", "bin/zivezoz/zivezoz-helper",
                           "bin/zivezoz/resources/install", "lib/razodev/mkisofs"})
    EXPECT_TRUE(elves.contains(d + "/" + name)) << name << " is not installed";
  const QProcessEnvironment clean = cleanEnvironment();
  const QString sources = QFileInfo(testsupport::sourceDir()).canonicalFilePath();
  const QString readelf = QStandardPaths::findExecutable("readelf");
  ASSERT_FALSE(readelf.isEmpty()) << "binutils is not installed";
  for (const QString& path : elves) {
    // Run paths lead from the file's own folder only: no absolute folder, and
    // no empty entry, which the loader takes for the current folder.
    const ProgramRun dyn = run(readelf, {"-d", path}, clean);
    ASSERT_EQ(dyn.code, 0) << path.toStdString() << ": " << dyn.err.toStdString();
    for (const QByteArray& raw : dyn.out.split('\n')) {
      const QString line = QString::fromUtf8(raw);
      if (!line.contains("(RUNPATH)") && !line.contains("(RPATH)")) continue;
      const QString list = line.section('[', 1).section(']', 0, 0);
      for (const QString& entry : list.split(':'))
        EXPECT_TRUE(entry.startsWith("$ORIGIN")) << path.mid(d.size() + 1).toStdString() << ": run path " << list.toStdString();
    }
    const ProgramRun ldd = run("/usr/bin/ldd", {path}, clean);
    ASSERT_EQ(ldd.code, 0) << path.toStdString() << ": " << ldd.err.toStdString();
    for (const QByteArray& raw : ldd.out.split('\n')) {
      const QString line = QString::fromUtf8(raw).trimmed();
      const QString shown = path.mid(d.size() + 1) + ": " + line;
      EXPECT_FALSE(line.contains("not found")) << shown.toStdString();
      const qsizetype arrow = line.indexOf(" => ");
      if (arrow < 0) continue;
      const QString needed = line.left(arrow);
      const QString found = line.mid(arrow + 4).section(' ', 0, 0);
      EXPECT_FALSE(found.startsWith(build + "/") || found.startsWith(sources + "/")) << shown.toStdString();
      if (ourLibraries.contains(needed)) {
        EXPECT_TRUE(found.startsWith(d + "/")) << shown.toStdString();
      }
    }
  }

  // The installed program starts from the prefix with that environment and
  // finds its resources in share/razodev: it reads the information list and
  // loads the format catalogue.
  QProcess razodev;
  razodev.setProcessEnvironment(clean);
  razodev.setWorkingDirectory(testsupport::homeDir());
  razodev.start(d + "/bin/razodev", {});
  ASSERT_TRUE(razodev.waitForStarted(10000));
  const QString log = platform::Paths::logs() + "/Vuvavador/Razodev";
  const bool launched = testsupport::waitFor(
      [&] { return testsupport::readFile(log).contains("load format items cost"); }, 30000);

  // It started the installed helper, which runs its module from the prefix
  // and answers a command-line call.
  const QString helper = d + "/bin/zivezoz/zivezoz-helper";
  const QStringList isAlive{"--call", "OVHPHelperControl", "isAlive:prodeuctVersion:", "3571", "2.0"};
  ProgramRun call;
  const bool answered = testsupport::waitFor(
      [&] {
        call = run(helper, isAlive, clean);
        return call.code == 0;
      },
      60000);
  // (Asked while razodev runs: the helper leaves when its last client has gone.)
  bool helperFromPrefix = false;
  for (qint64 pid : processesRunningFrom(d))
    helperFromPrefix = helperFromPrefix || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == helper;
  razodev.terminate();
  razodev.waitForFinished(20000);
  const QByteArray err = razodev.readAllStandardError();
  EXPECT_TRUE(launched) << err.toStdString();
  EXPECT_TRUE(err.contains("Razodev version 3.0.0")) << err.toStdString();
  EXPECT_FALSE(err.contains("no resources folder")) << err.toStdString();
  EXPECT_FALSE(testsupport::readFile(log).contains("format catalogue not readable"));
  EXPECT_TRUE(answered) << call.out.toStdString() << call.err.toStdString();
  EXPECT_TRUE(helperFromPrefix) << "the helper that answered is not the installed one";
  endProcessesRunningFrom(d);
}
