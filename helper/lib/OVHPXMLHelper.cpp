#include "OVHPXMLHelper.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QXmlStreamReader>
#include <algorithm>
#include <climits>

#include "IM_Logger.h"
#include "OVCrypto.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "SystemInfo.h"
#include "XmlBounds.h"

namespace {

const QString kHeadFileName = QStringLiteral("head.xml");

QDomElement appendTextElement(QDomDocument& doc, QDomElement& parent, const QString& name,
                              const QString& text) {
  QDomElement element = doc.createElement(name);
  element.appendChild(doc.createTextNode(text));
  parent.appendChild(element);
  return element;
}

double physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return double(pages) * double(pageSize);
  // Fall back on the kernel's own account ("MemTotal:  16314564 kB").
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (!meminfo.open(QIODevice::ReadOnly)) return 0;
  while (!meminfo.atEnd()) {
    const QByteArray line = meminfo.readLine();
    if (!line.startsWith("MemTotal:")) continue;
    const QList<QByteArray> parts = line.mid(9).simplified().split(' ');
    return parts.value(0).toDouble() * 1024.0;
  }
  return 0;
}

bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStartChar(char32_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
  return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Walks the text's code points; false at a lone surrogate or when `accept`
// refuses one (told whether it is the first).
template <typename Accept>
bool allCodePoints(const QString& text, Accept accept) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode())) return false;
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      if (!accept(c, i == 0)) return false;
      ++i;
      continue;
    }
    if (QChar::isLowSurrogate(c)) return false;
    if (!accept(c, i == 0)) return false;
  }
  return true;
}

}  // namespace

QString OVHPXMLHelper::tooDeepMessage() {
  // The bounds' own words for a document nested too deep.
  return QStringLiteral("Elements are nested deeper than %1 levels.").arg(kMaxElementDepth);
}

bool OVHPXMLHelper::checkBounds(const QByteArray& data, QString* why, qint64* line) {
  // The walk sees the markup as the document's reader will, with or without
  // namespace processing, and whatever it cannot follow is refused: an error
  // of the check is never a pass.
  platform::XmlBounds::Limits limits;
  limits.maxDepth = kMaxElementDepth;
  return platform::XmlBounds::check(data, limits, why, line);
}

bool OVHPXMLHelper::setBoundedContent(QDomDocument& document, const QByteArray& data,
                                      QString* errorMessage, int* errorLine) {
  QString why;
  qint64 line = 0;
  if (!checkBounds(data, &why, &line)) {
    document.clear();
    if (errorMessage) *errorMessage = why;
    if (errorLine) *errorLine = int(std::clamp<qint64>(line, 1, INT_MAX));
    return false;
  }
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // The form that reports through its result (the others are deprecated
  // since Qt 6.8); the same parse, without namespace processing.
  const QDomDocument::ParseResult parsed = document.setContent(QByteArrayView(data));
  if (!parsed) {
    if (errorMessage) *errorMessage = parsed.errorMessage;
    if (errorLine) *errorLine = int(std::clamp<qint64>(parsed.errorLine, 0, INT_MAX));
  }
  return bool(parsed);
#else
  return document.setContent(data, errorMessage, errorLine);
#endif
}

bool OVHPXMLHelper::isXmlText(const QString& text) {
  return allCodePoints(text, [](char32_t c, bool) { return isXmlChar(c); });
}

bool OVHPXMLHelper::isXmlName(const QString& text) {
  if (text.isEmpty()) return false;
  if (!allCodePoints(
          text, [](char32_t c, bool first) { return first ? isNameStartChar(c) : isNameChar(c); }))
    return false;
  // The reader that takes the documents back has its own idea of some
  // characters (outside the first plane, for one): it has the last word.
  QXmlStreamReader reader(QLatin1Char('<') + text + QStringLiteral("/>"));
  bool named = false;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement) named = reader.name() == text;
  }
  return named && !reader.hasError();
}

QString OVHPXMLHelper::dayStampFormat() { return QStringLiteral("yy.MM.dd"); }

QString OVHPXMLHelper::currentDayStamp() {
  return OVHPComm::setCurrentDateFormat(dayStampFormat());
}

void OVHPXMLHelper::createHeadXmlFile(const QString& productId, const QString& productVersion,
                                      const QString& dataCollectPath, const QString& xmlVersion) {
  if (dataCollectPath.isEmpty()) return;
  const QString path = dataCollectPath + QLatin1Char('/') + kHeadFileName;
  // Written once: an existing description stays, whatever comes later.
  if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) return;
  QDomDocument doc = OVHPComm::createXMLDocument(QStringLiteral("HeadInfo"));
  QDomElement root = doc.documentElement();
  if (!xmlVersion.isNull()) root.setAttribute(QStringLiteral("version"), xmlVersion);
  appendTextElement(doc, root, QStringLiteral("PID"), productId);
  appendTextElement(doc, root, QStringLiteral("Version"), productVersion);
  appendTextElement(doc, root, QStringLiteral("Client_sign"), OVHPConfig::clientID());
  appendTextElement(doc, root, QStringLiteral("System"), systemDescription());
  if (!OVHPComm::saveXMLFile(path, doc))
    IM_Logger::share().error("%s: cannot write %s", __func__, qPrintable(path));
}

QString OVHPXMLHelper::createCurrentDateXmlFile(const QString& dataFolder) {
  const QString path = dataFolder + QLatin1Char('/') + currentDayStamp() + QStringLiteral(".xml");
  if (!QFileInfo::exists(path)) {
    QDomDocument doc = OVHPComm::createXMLDocument(QStringLiteral("Data"));
    doc.documentElement().setAttribute(QStringLiteral("type"), QStringLiteral("Number"));
    if (!OVHPComm::saveXMLFile(path, doc))
      IM_Logger::share().error("%s: cannot write %s", __func__, qPrintable(path));
  }
  return path;
}

QString OVHPXMLHelper::getSystemVersion() {
  const platform::SystemInfo::OsVersion os = platform::SystemInfo::osVersion();
  if (!os.displayText.isEmpty()) return os.displayText;
  if (!os.kernelRelease.isEmpty()) return QStringLiteral("Linux ") + os.kernelRelease;
  return QStringLiteral("Linux");
}

QString OVHPXMLHelper::getPhysicalMemory() {
  return QString::asprintf("PhysicalMemory Size = %.2f GB",
                           physicalMemoryBytes() / (1024.0 * 1024.0 * 1024.0));
}

QString OVHPXMLHelper::getHardDsikSize() {
  struct statvfs fs {};
  double bytes = 0;
  if (::statvfs("/", &fs) == 0) bytes = double(fs.f_blocks) * double(fs.f_frsize);
  return QString::asprintf("Hard Disk Size = %.2f GB", bytes / 1e9);
}

QString OVHPXMLHelper::getScreenResolution() {
  double width = 0;
  double height = 0;
  // Screens belong to the GUI thread of a GUI application; a plain core
  // application (or another thread) has no main screen to ask.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      width = screen->geometry().width();
      height = screen->geometry().height();
    }
  }
  return QString::asprintf("Screen Resolution = %0.0f * %0.0f", width, height);
}

QString OVHPXMLHelper::systemDescription() {
  const QString lines = getSystemVersion() + QLatin1Char('\n') + getPhysicalMemory() +
                        QLatin1Char('\n') + getHardDsikSize() + QLatin1Char('\n') +
                        getScreenResolution();
  return OVCrypto::Base64Encode(lines);
}
