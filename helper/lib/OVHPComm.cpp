#include "OVHPComm.h"

// Bodies are being filled in.
QString OVHPComm::createGUID() { return {}; }
QString OVHPComm::logID() { return {}; }
QString OVHPComm::getBundleIDByBundlePath(const QString& /*path*/) { return {}; }
QString OVHPComm::getVersionByBundlePath(const QString& /*path*/) { return {}; }
int OVHPComm::compareVersionWithPath(const QString& /*path*/, const QString& /*otherPath*/) {
  return 0;
}
int OVHPComm::compareVersion(const QString& /*a*/, const QString& /*b*/) { return 0; }
QStringList OVHPComm::splitVersionString(const QString& /*version*/) { return {}; }
int OVHPComm::typeOfCharacter(QChar /*c*/) { return 0; }
QDomDocument OVHPComm::createXMLDocument(const QString& /*rootName*/) { return {}; }
std::optional<QDomDocument> OVHPComm::loadXMLDocument(const QString& /*path*/) { return {}; }
bool OVHPComm::saveXMLFile(const QString& /*path*/, const QDomDocument& /*document*/) {
  return false;
}
void OVHPComm::clearAllChildNode(QDomNode /*node*/) {}
qint64 OVHPComm::getFileSize(const QString& /*path*/) { return 0; }
void OVHPComm::deleteFile(const QString& /*path*/) {}
QString OVHPComm::setCurrentDateFormat(const QString& /*pattern*/) { return {}; }
bool OVHPComm::appendStringToFile(const QString& /*path*/, const QString& /*text*/) {
  return false;
}
bool OVHPComm::saveDataToTxtFile(const QString& /*path*/, const QString& /*text*/) { return false; }
QString OVHPComm::appPath(const QString& /*folder*/) { return {}; }
bool OVHPComm::MakeSureFolderExist(const QString& /*path*/) { return false; }
void OVHPComm::checkAndLog() {}
QString OVHPComm::walkNodeTree(const QDomNode& /*node*/) { return {}; }
QString OVHPComm::walkNodeList(const QDomNodeList& /*list*/) { return {}; }
QString OVHPComm::waklNode(const QDomNode& /*node*/) { return {}; }
QString OVHPComm::decodeMIXcode(const QString& /*text*/, const QString& /*key*/) { return {}; }
bool OVHPComm::isSafePathComponent(const QString& /*text*/) { return false; }
