#include "DisplayCheck.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "CommandLine.h"

namespace platform {

namespace {

bool isSet(const char* name) { return !qEnvironmentVariableIsEmpty(name); }

// The value of a toolkit option with a value ("-display :0", "--platform xcb").
QString toolkitValue(const CommandLine& line, const QString& option) {
  const QStringList& given = line.toolkitArguments();
  QString value;
  for (qsizetype i = 0; i + 1 < given.size(); ++i) {
    QString name = given.at(i);
    if (name.startsWith(QLatin1String("--"))) name.remove(0, 1);
    if (name == QLatin1Char('-') + option) value = given.at(i + 1);
  }
  return value;
}

bool hasX11Display(const CommandLine& line) {
  return isSet("DISPLAY") || !toolkitValue(line, QStringLiteral("display")).isEmpty();
}

bool hasWaylandDisplay() {
  if (isSet("WAYLAND_DISPLAY") || isSet("WAYLAND_SOCKET")) return true;
  // Without WAYLAND_DISPLAY the client library takes the compositor's
  // usual socket in the runtime folder.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"));
}

// What the named platform lacks, "" when it can start as far as can be told
// beforehand.
QString lackOf(const QString& platform, const CommandLine& line) {
  const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
  if (name == QLatin1String("xcb"))
    return hasX11Display(line) ? QString() : QStringLiteral("DISPLAY is not set");
  if (name.startsWith(QLatin1String("wayland")))
    return hasWaylandDisplay() ? QString() : QStringLiteral("WAYLAND_DISPLAY is not set");
  return QString();
}

// The state of the one StartGuard (the application object is made once).
QString g_program;
QString g_howToRun;
QtMessageHandler g_previous = nullptr;
QString g_unopened;  // the display a platform could not open ("" none yet)
bool g_unopenedSeen = false;
struct Held {
  QtMsgType type;
  QByteArray category;
  QString text;
};
QList<Held> g_held;  // the toolkit's words on loading its platform plugins

void pass(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_previous) {
    g_previous(type, context, text);
    return;
  }
  std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

void passHeld() {
  const QList<Held> held = std::exchange(g_held, {});
  for (const Held& h : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, h.category.constData());
    pass(h.type, context, h.text);
  }
}

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QByteArray category(context.category ? context.category : "");
  // A platform that cannot reach the display it was given says so first.
  static const QLatin1String kX11Failure("could not connect to display");
  if (category.startsWith("qt.qpa.xcb") && text.contains(kX11Failure)) {
    g_unopenedSeen = true;
    g_unopened = text.mid(text.indexOf(kX11Failure) + kX11Failure.size()).trimmed();
  } else if (category.startsWith("qt.qpa.wayland") && text.contains(QLatin1String("wl_display"))) {
    g_unopenedSeen = true;
  }
  // Held back until it is known whether they tell of a display that is not
  // there (then the program's own message says it) or of something else.
  if (category == "qt.qpa.plugin" && type != QtFatalMsg) {
    g_held.append({type, category, text});
    return;
  }
  // The toolkit's last word when none of its platforms could be started.
  if (type == QtFatalMsg && g_unopenedSeen && text.contains(QLatin1String("platform plugin"))) {
    const QString missing =
        g_unopened.isEmpty()
            ? QStringLiteral("the display could not be opened")
            : QStringLiteral("the display \"%1\" could not be opened").arg(g_unopened);
    std::fputs(
        DisplayCheck::noDisplayMessage(g_program, missing, g_howToRun).toLocal8Bit().constData(),
        stderr);
    std::fflush(nullptr);
    std::_Exit(DisplayCheck::kNoDisplayStatus);
  }
  if (type == QtFatalMsg) passHeld();
  pass(type, context, text);
}

}  // namespace

QString DisplayCheck::missingDisplay(const CommandLine& line) {
  QString asked = toolkitValue(line, QStringLiteral("platform"));
  QString from = QStringLiteral("-platform");
  if (asked.isEmpty()) {
    asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    from = QStringLiteral("QT_QPA_PLATFORM");
  }
  if (asked.trimmed().isEmpty()) {
    // The desktop's platform: X11 or Wayland, whichever the session offers.
    if (hasX11Display(line) || isSet("WAYLAND_DISPLAY")) return QString();
    return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  // The toolkit tries the platforms in their order; one that can start is enough.
  QStringList lacks;
  for (const QString& platform : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString lack = lackOf(platform, line);
    if (lack.isEmpty()) return QString();
    if (!lacks.contains(lack)) lacks << lack;
  }
  if (lacks.isEmpty()) return QString();
  return QStringLiteral("%1 asks for \"%2\", and %3")
      .arg(from, asked, lacks.join(QStringLiteral(" and ")));
}

bool DisplayCheck::reportMissingDisplay(const CommandLine& line, const QString& program,
                                        const QString& howToRun) {
  const QString missing = missingDisplay(line);
  if (missing.isEmpty()) return false;
  std::fputs(noDisplayMessage(program, missing, howToRun).toLocal8Bit().constData(), stderr);
  return true;
}

QString DisplayCheck::noDisplayMessage(const QString& program, const QString& missing,
                                       const QString& howToRun) {
  QString text = QStringLiteral("%1: no display found (%2).\n").arg(program, missing);
  if (!howToRun.isEmpty()) {
    text += howToRun;
    if (!howToRun.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  }
  return text;
}

DisplayCheck::StartGuard::StartGuard(const QString& program, const QString& howToRun) {
  g_program = program;
  g_howToRun = howToRun;
  g_previous = qInstallMessageHandler(guardHandler);
}

DisplayCheck::StartGuard::~StartGuard() {
  passHeld();
  qInstallMessageHandler(g_previous);
  g_previous = nullptr;
  g_unopened.clear();
  g_unopenedSeen = false;
}

}  // namespace platform
