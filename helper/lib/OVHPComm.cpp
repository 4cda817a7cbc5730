#include "OVHPComm.h"

#include <QDateTime>
#include <QDir>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QUuid>
#include <cstdio>

#include "IM_Logger.h"
#include "OVHPConfig.h"
#include "OVHPXMLHelper.h"
#include "PropertyList.h"

namespace {

// The application folder's information list.
QVariantMap infoOfBundle(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return {};
  const auto root =
      platform::PropertyList::readFile(path + QStringLiteral("/resources/Info.plist"));
  if (!root || root->typeId() != QMetaType::QVariantMap) return {};
  return root->toMap();
}

QString infoString(const QString& path, const QString& key) {
  const QVariant v = infoOfBundle(path).value(key);
  if (!v.isValid() || v.isNull()) return {};
  return v.toString();
}

// Compares two runs of decimal digits by value, however long they are.
int compareNumbers(const QString& a, const QString& b) {
  auto stripped = [](const QString& s) {
    qsizetype i = 0;
    while (i + 1 < s.size() && s.at(i) == u'0') ++i;
    return s.mid(i);
  };
  const QString x = stripped(a);
  const QString y = stripped(b);
  if (x.size() != y.size()) return x.size() > y.size() ? 1 : -1;
  const int c = x.compare(y);
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

}  // namespace

QString OVHPComm::createGUID() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString OVHPComm::logID() {
  static const QString id = createGUID();
  return id;
}

QString OVHPComm::getBundleIDByBundlePath(const QString& path) {
  return infoString(path, QStringLiteral("CFBundleIdentifier"));
}

QString OVHPComm::getVersionByBundlePath(const QString& path) {
  return infoString(path, QStringLiteral("CFBundleVersion"));
}

int OVHPComm::compareVersionWithPath(const QString& path, const QString& otherPath) {
  return compareVersion(getVersionByBundlePath(path), getVersionByBundlePath(otherPath));
}

int OVHPComm::typeOfCharacter(QChar c) {
  if (c == u'.') return 2;
  if (c >= u'0' && c <= u'9') return 0;
  return 1;
}

QStringList OVHPComm::splitVersionString(const QString& version) {
  QStringList parts;
  QString part;
  int partType = -1;
  for (const QChar c : version) {
    const int type = typeOfCharacter(c);
    // A period is a part of its own; other parts end where the type changes.
    if (!part.isEmpty() && (type != partType || type == 2)) {
      parts.append(part);
      part.clear();
    }
    part.append(c);
    partType = type;
  }
  if (!part.isEmpty()) parts.append(part);
  return parts;
}

int OVHPComm::compareVersion(const QString& a, const QString& b) {
  const QStringList pa = splitVersionString(a);
  const QStringList pb = splitVersionString(b);
  const qsizetype shorter = std::min(pa.size(), pb.size());
  for (qsizetype i = 0; i < shorter; ++i) {
    const int ta = typeOfCharacter(pa.at(i).at(0));
    const int tb = typeOfCharacter(pb.at(i).at(0));
    if (ta == tb) {
      if (ta == 0) {
        const int c = compareNumbers(pa.at(i), pb.at(i));
        if (c != 0) return c;
      } else if (ta == 1) {
        const int c = pa.at(i).compare(pb.at(i));
        if (c != 0) return c > 0 ? 1 : -1;
      }
      continue;
    }
    if (tb == 1) return 1;    // a number or period against a string
    if (ta == 1) return -1;   // a string against a number or period
    return ta == 0 ? 1 : -1;  // a number against a period, or the reverse
  }
  if (pa.size() == pb.size()) return 0;
  // A longer version with letters after the common parts is a pre-release
  // (1.0b1 is older than 1.0); one with more numbers is newer (1.0.1).
  if (pa.size() > pb.size()) return typeOfCharacter(pa.at(shorter).at(0)) == 1 ? -1 : 1;
  return typeOfCharacter(pb.at(shorter).at(0)) == 1 ? 1 : -1;
}

QDomDocument OVHPComm::createXMLDocument(const QString& rootName) {
  QDomDocument doc;
  doc.appendChild(doc.createProcessingInstruction(
      QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  doc.appendChild(doc.createElement(rootName));
  return doc;
}

std::optional<QDomDocument> OVHPComm::loadXMLDocument(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  QDomDocument doc;
  QString message;
  int line = 0;
  if (!OVHPXMLHelper::setBoundedContent(doc, data, &message, &line) ||
      doc.documentElement().isNull()) {
    IM_Logger::share().error(
        QStringLiteral("cannot read XML %1 (line %2): %3").arg(path).arg(line).arg(message));
    return std::nullopt;
  }
  return doc;
}

bool OVHPComm::saveXMLFile(const QString& path, const QDomDocument& document) {
  if (document.isNull() || path.isEmpty()) return false;
  // A temporary file beside the target replaces it once complete, so a crash
  // leaves the old file or the new one, never half of one.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    IM_Logger::share().error(
        QStringLiteral("cannot write XML %1: %2").arg(path, file.errorString()));
    return false;
  }
  const QByteArray bytes = document.toByteArray(4);
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    IM_Logger::share().error(
        QStringLiteral("cannot write XML %1: %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}

void OVHPComm::clearAllChildNode(QDomNode node) {
  if (node.isNull()) return;
  for (QDomNode child = node.lastChild(); !child.isNull(); child = node.lastChild()) {
    node.removeChild(child);
  }
}

qint64 OVHPComm::getFileSize(const QString& path) {
  if (path.isEmpty()) return 0;
  const QFileInfo info(path);
  return info.exists() ? info.size() : 0;
}

void OVHPComm::deleteFile(const QString& path) {
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return;
  // Files and links only, and folders that are empty: nothing the helper did
  // not put there goes with them.
  if (info.isDir() && !info.isSymLink()) {
    QDir().rmdir(path);
  } else {
    QFile::remove(path);
  }
}

QString OVHPComm::setCurrentDateFormat(const QString& pattern) {
  // The C locale keeps names and digits the same whatever the user's language,
  // since the text names files.
  return QLocale::c().toString(QDateTime::currentDateTime(), pattern);
}

bool OVHPComm::appendStringToFile(const QString& path, const QString& text) {
  if (path.isEmpty() || text.isNull()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
  const bool empty = file.size() == 0;
  if (!file.seek(file.size())) return false;
  QByteArray bytes = text.toUtf8();
  if (!empty) bytes.prepend('\n');
  return file.write(bytes) == bytes.size() && file.flush();
}

bool OVHPComm::saveDataToTxtFile(const QString& path, const QString& text) {
  if (path.isEmpty() || text.isNull()) return false;
  if (!QFileInfo::exists(path)) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  }
  return appendStringToFile(path, text);
}

QString OVHPComm::appPath(const QString& folder) {
  if (folder.isEmpty()) return {};
  const QDir dir(folder);
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (entry.suffix() == QStringLiteral("app") ||
        (entry.isDir() &&
         QFileInfo(entry.filePath() + QStringLiteral("/resources/Info.plist")).isFile())) {
      return entry.filePath();
    }
  }
  return {};
}

bool OVHPComm::MakeSureFolderExist(const QString& path) {
  if (path.isEmpty()) return false;
  if (QFileInfo(path).isDir()) return true;
  QDir().mkpath(path);
  return QFileInfo(path).isDir();
}

void OVHPComm::checkAndLog() {
  if (!OVHPConfig::showLog()) return;
  const QString path = OVHPConfig::tempDir() + OVHPConfig::helperName() + QStringLiteral(".log");
  if (std::freopen(QFile::encodeName(path).constData(), "w", stderr) == nullptr) {
    IM_Logger::share().error(QStringLiteral("cannot send errors to %1").arg(path));
  }
}

QString OVHPComm::waklNode(const QDomNode& node) {
  QString text = QStringLiteral("node:\nname: %1\nvalue: %2\nattributes:\n")
                     .arg(node.nodeName(), node.nodeValue());
  const QDomNamedNodeMap attributes = node.attributes();
  for (int i = 0; i < attributes.count(); ++i) {
    const QDomNode a = attributes.item(i);
    text +=
        QStringLiteral("\tatt[%1] name: %2 value: %3\n").arg(i).arg(a.nodeName(), a.nodeValue());
  }
  return text;
}

QString OVHPComm::walkNodeList(const QDomNodeList& list) {
  QString text;
  for (int i = 0; i < list.count(); ++i) text += walkNodeTree(list.at(i));
  return text;
}

QString OVHPComm::walkNodeTree(const QDomNode& node) {
  if (node.isNull()) return {};
  // Children first, then the node itself.
  return walkNodeList(node.childNodes()) + waklNode(node);
}

QString OVHPComm::decodeMIXcode(const QString& text, const QString& key) {
  if (text.isNull()) return {};
  const qsizetype n = text.size();
  const qsizetype l = key.size();
  // A coded text begins with 2L characters that interleave the text with the
  // key; a shorter one carries no text.
  if (n < 2 * l) return QStringLiteral("");
  const qsizetype length = std::min<qsizetype>(n - l, 255);
  QString out;
  out.reserve(length);
  for (qsizetype j = 0; j < length; ++j) {
    if (j < l && text.at(2 * j + 1) == key.at(j)) {
      out.append(text.at(2 * j));
    } else {
      out.append(text.at(j + l));
    }
  }
  if (out.isNull()) out = QStringLiteral("");
  return out;
}

bool OVHPComm::isSafePathComponent(const QString& text) {
  if (text.isEmpty() || text == QStringLiteral(".") || text == QStringLiteral("..")) return false;
  for (const QChar c : text) {
    if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  }
  return true;
}
