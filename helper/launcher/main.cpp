// The helper program's starter: a small program that needs nothing but
// QtCore. "--call CLASS SELECTOR ARG..." it answers itself (one event to the
// running helper, its reply printed), so a command-line call does not load
// the helper's windows, web engine and services. Every other start loads
// the helper itself from libzivezoz-helper-app.so beside this program and
// runs it in this process, with the same arguments. "--help" and "-h" it
// answers itself too.
#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstring>

#include "CommandLine.h"
#include "OVHPAppleEventSender.h"
#include "OVHPEventAddress.h"
#include "OVHPEventCallSocket.h"
#include "Paths.h"
#include "XmlBounds.h"

namespace {

const char kModuleName[] = "libzivezoz-helper-app.so";
const char kModuleEntry[] = "zivezozHelperMain";

// The folder of this very program (not of a link to it on the PATH).
QByteArray programFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return QByteArray();
  const QByteArray program(path, qsizetype(n));
  return program.left(program.lastIndexOf('/'));
}

// The text values of the top-level dictionary of an XML property list.
QString plistString(const QString& path, const QString& wanted, const QString& fallback) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  // Read whole and checked first: the stream reader's time grows faster than
  // the file for some shapes (attributes by the thousand on one element,
  // entities declared in a document type).
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError || !platform::XmlBounds::check(data)) return QString();
  QXmlStreamReader xml(data);
  QString key, found, fallbackValue;
  int depth = 0;  // plist = 1, its dictionary = 2, the dictionary's entries = 3
  while (!xml.atEnd() && !xml.hasError()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      --depth;
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    ++depth;
    if (depth < 3) continue;
    if (depth == 3 && xml.name() == QLatin1String("key")) {
      key = xml.readElementText();
    } else if (depth == 3 && xml.name() == QLatin1String("string") && !key.isNull()) {
      const QString value = xml.readElementText();
      if (key == wanted) found = value;
      if (key == fallback) fallbackValue = value;
      key = QString();
    } else {
      xml.skipCurrentElement();
      key = QString();
    }
    --depth;  // the element was read to its end
  }
  return found.isEmpty() ? fallbackValue : found;
}

int call(const QStringList& args) {
  QTextStream out(stdout);
  QTextStream err(stderr);
  const QString info = QFile::decodeName(programFolder()) + QStringLiteral("/resources/Info.plist");
  const QString bundleId = plistString(info, QStringLiteral("Helper Bundle indentifiter"),
                                       QStringLiteral("CFBundleIdentifier"));
  int rc = 1;
  if (bundleId.isEmpty() || bundleId.contains(QLatin1Char('/')))
    err << "The helper's bundle identifier cannot be read from " << info << ".\n";
  else
    rc = OVHPEventCallSocket::run(args, bundleId,
                                  OVHPEventAddress::pathForBundleIdentifier(bundleId), 0,
                                  OVHPAppleEventSender::kReplyTimeoutMs, out, err);
  out.flush();
  err.flush();
  return rc;
}

const char kHelp[] =
    "Usage: zivezoz-helper [--from-client] [--settings]\n"
    "       zivezoz-helper --call CLASS SELECTOR [ARG...]\n"
    "\n"
    "Zivezoz Helper, the suite's background program: it keeps the usage counts\n"
    "of the suite's programs and updates them. One copy runs per user; a second\n"
    "start hands its options to the running copy and ends.\n"
    "\n"
    "Options:\n"
    "  --from-client   started by one of the suite's programs\n"
    "  --settings      show the settings window\n"
    "  --call CLASS SELECTOR [ARG...]\n"
    "                  send one call to the running helper and print its reply\n"
    "  -h, --help      show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // First of all: the toolkit, the helper's libraries and its child
  // programs read TMPDIR themselves, and must find only one that was checked.
  platform::Paths::settleTemporaryFolder();
  if (argc > 1 && std::strcmp(argv[1], "--call") == 0) {
    QStringList args;
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return call(args);
  }
  // Answered here: the help starts nothing and needs no display. Neither a
  // toolkit option's value nor anything after "--" asks for it.
  {
    const platform::CommandLine line(argc, argv);
    for (const QString& a : line.arguments()) {
      if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
        std::fputs(kHelp, stdout);
        return 0;
      }
    }
  }

  const QByteArray module = programFolder() + '/' + kModuleName;
  void* handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "zivezoz-helper: cannot load the helper from %s: %s\n", module.constData(),
                 ::dlerror());
    return 1;
  }
  using Entry = int (*)(int, char**);
  auto entry = reinterpret_cast<Entry>(::dlsym(handle, kModuleEntry));
  if (!entry) {
    std::fprintf(stderr, "zivezoz-helper: %s has no %s: %s\n", module.constData(), kModuleEntry,
                 ::dlerror());
    return 1;
  }
  // The helper's statics live in the module: it stays loaded until the process ends.
  return entry(argc, argv);
}
