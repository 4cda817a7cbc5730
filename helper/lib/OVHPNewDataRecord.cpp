#include "OVHPNewDataRecord.h"

#include "IM_Logger.h"
#include "OVHPXMLHelper.h"

namespace {
const QString kXmlVersion = QStringLiteral("1.1");
const QString kPredefine = QStringLiteral("predefine");
const QString kAutomatical = QStringLiteral("automatical");
const QString kTarget = QStringLiteral("Target");
const QString kParam = QStringLiteral("Param");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
}  // namespace

OVHPNewDataRecord& OVHPNewDataRecord::share() {
  static OVHPNewDataRecord* record = new OVHPNewDataRecord;
  return *record;
}

void OVHPNewDataRecord::doCommIncrease(const QString& productId, const QString& version,
                                       const QString& target, const QString& keyID) {
  count(productId, version, target, keyID, kPredefine);
}

void OVHPNewDataRecord::doAutoCreatedIncrease(const QString& productId, const QString& version,
                                              const QString& target, const QString& keyId) {
  count(productId, version, target, keyId, kAutomatical);
}

void OVHPNewDataRecord::doCustomStringDataCollect(const QString& productId, const QString& version,
                                                  const QString& target, const QString& value) {
  recordCustomString(productId, version, target, value, kXmlVersion);
}

void OVHPNewDataRecord::count(const QString& productId, const QString& version,
                              const QString& target, const QString& key, const QString& type) {
  // Target and key become attribute values: any text a document can hold.
  if (!OVHPXMLHelper::isXmlText(target) || !OVHPXMLHelper::isXmlText(key)) {
    IM_Logger::share().error("usage count dropped: target or key holds characters XML cannot");
    return;
  }
  const QString dayFile = openCounterDocument(productId, version, kXmlVersion);
  if (dayFile.isNull()) return;

  QDomElement root = xmlDoc_.documentElement();
  QDomElement targetNode;
  for (QDomElement e = root.firstChildElement(kTarget); !e.isNull();
       e = e.nextSiblingElement(kTarget)) {
    if (e.attribute(kName) == target && e.attribute(kType) == type && e.hasAttribute(kName) &&
        e.hasAttribute(kType)) {
      targetNode = e;
      break;
    }
  }
  if (targetNode.isNull()) {
    targetNode = xmlDoc_.createElement(kTarget);
    targetNode.setAttribute(kName, target);
    targetNode.setAttribute(kType, type);
    // Common counters come first, auto-created ones last.
    if (type == kPredefine)
      root.insertBefore(targetNode, root.firstChild());
    else
      root.appendChild(targetNode);
  }

  QDomElement param;
  for (QDomElement e = targetNode.firstChildElement(kParam); !e.isNull();
       e = e.nextSiblingElement(kParam)) {
    if (e.hasAttribute(kName) && e.attribute(kName) == key) {
      param = e;
      break;
    }
  }
  if (param.isNull()) {
    param = appendFirstCount(xmlDoc_, targetNode, kParam);
    param.setAttribute(kName, key);
  } else {
    increment(param);
  }
  queueCounterDocument(dayFile);
}
