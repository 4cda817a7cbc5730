#include "OVHPBaseDataRecord.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>

#include "IM_Logger.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPProductInfoManager.h"
#include "OVHPXMLHelper.h"
#include "UserDefaults.h"

namespace {

// The leading integer of the text, the way the records have always read
// counts: blanks skipped, an optional sign, the digits up to the first other
// character; 0 when there are none; held within the range of int.
qint64 leadingInteger(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  qint64 value = 0;
  for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    if (value > qint64(INT_MAX) + 1) value = qint64(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return std::clamp<qint64>(value, INT_MIN, INT_MAX);
}

QString dayFileName(const QString& extension) {
  return OVHPXMLHelper::currentDayStamp() + extension;
}

}  // namespace

OVHPBaseDataRecord::OVHPBaseDataRecord()
    : dataAutoSaveQueue_(OVHPDataAutoSaveQueue::share()),
      productInfoMgr_(OVHPProductInfoManager::share()) {}

void OVHPBaseDataRecord::doCommIncrease(const QString&, const QString&, const QString&,
                                        const QString&) {}

void OVHPBaseDataRecord::doAutoCreatedIncrease(const QString&, const QString&, const QString&,
                                               const QString&) {}

void OVHPBaseDataRecord::doCustomStringDataCollect(const QString&, const QString&, const QString&,
                                                   const QString&) {}

bool OVHPBaseDataRecord::isCollecting() {
  // Read at every record, so that switching the programme off acts at once.
  // Not chosen yet is on: the helper's first start switches it on.
  const QVariant chosen =
      platform::UserDefaults::standard().objectForKey(QStringLiteral("OVHPParticipatePlan"));
  return !chosen.isValid() || chosen.toBool();
}

bool OVHPBaseDataRecord::acceptProduct(const QString& productId, const QString& version) {
  if (OVHPProductInfoManager::isUsableName(productId) &&
      OVHPProductInfoManager::isUsableName(version))
    return true;
  IM_Logger::share().error("usage record dropped: unusable product id or version");
  return false;
}

QString OVHPBaseDataRecord::createCurrentDateTxtFile(const QString& folder) {
  if (folder.isEmpty()) return {};
  const QString path =
      OVHPProductInfoManager::joinPath(folder, dayFileName(QStringLiteral(".txt")));
  if (!QFileInfo::exists(path)) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      IM_Logger::share().error("%s: cannot create %s", __func__, qPrintable(path));
  }
  return path;
}

void OVHPBaseDataRecord::appendStringToData(const QString& filePath, const QString& appendSting) {
  if (const auto entry = dataAutoSaveQueue_.isEnQueue(filePath); entry && entry->txtData()) {
    txtData_ = entry->txtData();
    txtData_->append(QLatin1Char('\n'));
    txtData_->append(appendSting);
    return;
  }
  txtData_ = std::make_shared<QString>(appendSting);
  dataAutoSaveQueue_.enQueue(std::make_shared<OVHPFileToSave>(filePath, OVHPFileToSave::kTextType,
                                                              txtData_, QDomDocument()));
}

bool OVHPBaseDataRecord::LoadXmlFile(const QString& filePath) {
  if (const auto entry = dataAutoSaveQueue_.isEnQueue(filePath);
      entry && entry->isXml() && !entry->xmlDoc().isNull()) {
    xmlDoc_ = entry->xmlDoc();
    return true;
  }
  std::optional<QDomDocument> doc = OVHPComm::loadXMLDocument(filePath);
  if (!doc || doc->documentElement().isNull()) {
    xmlDoc_ = QDomDocument();
    return false;
  }
  xmlDoc_ = *doc;
  return true;
}

QString OVHPBaseDataRecord::openCounterDocument(const QString& productId, const QString& version,
                                                const QString& xmlVersion) {
  if (!isCollecting() || !acceptProduct(productId, version)) return {};
  // While the day file is queued, its folders and "head.xml" were made in
  // this write period and its document is in memory: no disk access.
  const QString folder =
      OVHPProductInfoManager::productFolderIn(OVHPConfig::currentDataRoom(), productId, version);
  if (folder.isNull()) return {};
  const QString queuedPath = OVHPProductInfoManager::joinPath(
      OVHPProductInfoManager::joinPath(folder, QStringLiteral("data")),
      dayFileName(QStringLiteral(".xml")));
  if (const auto entry = dataAutoSaveQueue_.isEnQueue(queuedPath);
      entry && entry->isXml() && !entry->xmlDoc().isNull()) {
    xmlDoc_ = entry->xmlDoc();
    return queuedPath;
  }

  const QString productFolder = productInfoMgr_.setProductDataCollectPath(productId, version);
  if (productFolder.isEmpty()) return {};
  OVHPXMLHelper::createHeadXmlFile(productId, version, productFolder, xmlVersion);
  const QString dataFolder = productInfoMgr_.createDataPath(productFolder);
  const QString dayFile = OVHPXMLHelper::createCurrentDateXmlFile(dataFolder);
  if (!LoadXmlFile(dayFile)) {
    IM_Logger::share().error("usage count dropped: cannot read %s", qPrintable(dayFile));
    return {};
  }
  return dayFile;
}

void OVHPBaseDataRecord::queueCounterDocument(const QString& dayFile) {
  dataAutoSaveQueue_.enQueue(
      std::make_shared<OVHPFileToSave>(dayFile, OVHPFileToSave::kXmlType, nullptr, xmlDoc_));
}

void OVHPBaseDataRecord::recordCustomString(const QString& productId, const QString& version,
                                            const QString& target, const QString& value,
                                            const QString& xmlVersion) {
  if (!isCollecting() || !acceptProduct(productId, version)) return;
  if (!OVHPProductInfoManager::isUsableName(target)) {
    IM_Logger::share().error("custom string dropped: unusable target");
    return;
  }
  // A value for a text file already queued only joins its buffer.
  if (!value.isEmpty()) {
    const QString folder =
        OVHPProductInfoManager::productFolderIn(OVHPConfig::currentDataRoom(), productId, version);
    if (folder.isNull()) return;
    const QString queuedPath = OVHPProductInfoManager::joinPath(
        OVHPProductInfoManager::joinPath(
            OVHPProductInfoManager::joinPath(folder, QStringLiteral("custom")), target),
        dayFileName(QStringLiteral(".txt")));
    if (const auto entry = dataAutoSaveQueue_.isEnQueue(queuedPath); entry && entry->txtData()) {
      appendStringToData(queuedPath, value);
      return;
    }
  }

  const QString productFolder = productInfoMgr_.setProductDataCollectPath(productId, version);
  if (productFolder.isEmpty()) return;
  OVHPXMLHelper::createHeadXmlFile(productId, version, productFolder, xmlVersion);
  const QString targetFolder = productInfoMgr_.createCustomPath(productFolder, target);
  if (targetFolder.isEmpty()) return;
  const QString textFile = createCurrentDateTxtFile(targetFolder);
  if (value.isEmpty()) return;
  appendStringToData(textFile, value);
}

void OVHPBaseDataRecord::setElementText(QDomElement& element, const QString& text) {
  while (!element.firstChild().isNull()) element.removeChild(element.lastChild());
  element.appendChild(element.ownerDocument().createTextNode(text));
}

void OVHPBaseDataRecord::increment(QDomElement& element) {
  const qint64 count = leadingInteger(element.text());
  const int next = count >= INT_MAX ? INT_MAX : int(count + 1);
  setElementText(element, QString::asprintf("%d", next));
}

QDomElement OVHPBaseDataRecord::appendFirstCount(QDomDocument& doc, QDomElement& parent,
                                                 const QString& tagName) {
  QDomElement element = doc.createElement(tagName);
  element.appendChild(doc.createTextNode(QStringLiteral("1")));
  parent.appendChild(element);
  return element;
}
