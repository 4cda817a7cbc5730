#include "OVHPProductInfoManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "IM_Logger.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPXMLHelper.h"

OVHPProductInfoManager& OVHPProductInfoManager::share() {
  // Made once, under the initialisation lock of the static; never freed.
  static OVHPProductInfoManager* manager = new OVHPProductInfoManager;
  return *manager;
}

OVHPProductInfoManager::OVHPProductInfoManager()
    : roomPath_(OVHPConfig::currentDataRoom()), lastDataPath_(OVHPConfig::lastDataRoom()) {}

QString OVHPProductInfoManager::joinPath(const QString& folder, const QString& name) {
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

bool OVHPProductInfoManager::isUsableName(const QString& name) {
  return OVHPComm::isSafePathComponent(name) && OVHPXMLHelper::isXmlText(name);
}

QString OVHPProductInfoManager::productFolderIn(const QString& room, const QString& productId,
                                                const QString& version) {
  if (room.isEmpty() || !isUsableName(productId) || !isUsableName(version)) return {};
  return joinPath(joinPath(room, productId), version);
}

QStringList OVHPProductInfoManager::readProductList() const {
  return topDirectoryList(OVHPConfig::currentDataRoom());
}

std::optional<QStringList> OVHPProductInfoManager::readUploadProductList() const {
  const QString lastRoom = OVHPConfig::lastDataRoom();
  if (lastRoom.isEmpty()) return std::nullopt;
  return topDirectoryList(lastRoom);
}

QStringList OVHPProductInfoManager::readSingleProductVersionList(const QString& folder) const {
  return topDirectoryList(folder);
}

QStringList OVHPProductInfoManager::topDirectoryList(const QString& folder) const {
  QStringList list;
  if (folder.isEmpty()) return list;
  const QDir dir(folder);
  const QStringList names =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QString& name : names) list.append(joinPath(folder, name));
  return list;
}

QStringList OVHPProductInfoManager::readDirectoryFileList(const QString& folder) const {
  QStringList list;
  if (folder.isEmpty()) return list;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    // The extension as the system's own path helpers see it: what follows
    // the last "." of the name, when the name is more than that.
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1) continue;
    list.append(info.filePath());
  }
  list.sort();
  return list;
}

QStringList OVHPProductInfoManager::readLastDataList() const {
  return readDirectoryFileList(OVHPConfig::lastDataRoom());
}

QString OVHPProductInfoManager::setZipFileName(const QString& productId,
                                               const QString& version) const {
  return QStringLiteral("%1_%2_%3.zip").arg(productId, version, OVHPXMLHelper::currentDayStamp());
}

QString OVHPProductInfoManager::setProductDataCollectPath(const QString& productId,
                                                          const QString& version) const {
  const QString folder = productFolderIn(OVHPConfig::currentDataRoom(), productId, version);
  if (folder.isNull()) {
    IM_Logger::share().error("%s: refused the product folder of an unusable id or version",
                             __func__);
    return {};
  }
  if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
  return folder;
}

QString OVHPProductInfoManager::createDataPath(const QString& productFolder) const {
  if (productFolder.isEmpty()) return {};
  const QString path = joinPath(productFolder, QStringLiteral("data"));
  if (!QFileInfo(path).isDir()) OVHPComm::MakeSureFolderExist(path);
  return path;
}

QString OVHPProductInfoManager::createCustomPath(const QString& productFolder,
                                                 const QString& target) const {
  if (productFolder.isEmpty() || !isUsableName(target)) return {};
  const QString custom = joinPath(productFolder, QStringLiteral("custom"));
  if (!QFileInfo(custom).isDir()) OVHPComm::MakeSureFolderExist(custom);
  const QString path = joinPath(custom, target);
  if (!QFileInfo(path).isDir()) OVHPComm::MakeSureFolderExist(path);
  return path;
}

void OVHPProductInfoManager::deleteProductFolder(const QString& room, const QString& productId,
                                                 const QString& version) {
  const QString folder = productFolderIn(room, productId, version);
  if (folder.isNull()) return;
  const QFileInfo info(folder);
  // A link in the product folder's place is removed itself, never followed.
  if (info.isSymLink()) {
    QFile::remove(folder);
    return;
  }
  if (info.isDir() && !QDir(folder).removeRecursively())
    IM_Logger::share().error("deleteProductFolder: cannot remove all of %s", qPrintable(folder));
}

void OVHPProductInfoManager::deleteProductCurrentRecordData(const QString& productId,
                                                            const QString& version) const {
  deleteProductFolder(OVHPConfig::currentDataRoom(), productId, version);
}

void OVHPProductInfoManager::deleteProductLastRecordData(const QString& productId,
                                                         const QString& version) const {
  deleteProductFolder(OVHPConfig::lastDataRoom(), productId, version);
}
