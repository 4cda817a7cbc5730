#include "OVHPOldDataRecord.h"

#include <QDomNamedNodeMap>

#include "IM_Logger.h"
#include "OVHPXMLHelper.h"

namespace {
const QString kTarget = QStringLiteral("Target");
const QString kName = QStringLiteral("name");
}  // namespace

OVHPOldDataRecord& OVHPOldDataRecord::share() {
  static OVHPOldDataRecord* record = new OVHPOldDataRecord;
  return *record;
}

template <typename FindTarget>
void OVHPOldDataRecord::count(const QString& productId, const QString& version, const QString& key,
                              FindTarget findTarget) {
  // The key names an element: only XML names keep the document readable.
  if (!OVHPXMLHelper::isXmlName(key)) {
    IM_Logger::share().error("usage count dropped: the key id is no XML name");
    return;
  }
  const QString dayFile = openCounterDocument(productId, version, QString());
  if (dayFile.isNull()) return;

  QDomElement root = xmlDoc_.documentElement();
  QDomElement targetNode = findTarget(root);
  QDomElement keyNode = targetNode.firstChildElement(key);
  if (keyNode.isNull())
    appendFirstCount(xmlDoc_, targetNode, key);
  else
    increment(keyNode);
  queueCounterDocument(dayFile);
}

void OVHPOldDataRecord::doCommIncrease(const QString& productId, const QString& version,
                                       const QString&, const QString& keyID) {
  count(productId, version, keyID, [this](QDomElement& root) {
    for (QDomElement e = root.firstChildElement(kTarget); !e.isNull();
         e = e.nextSiblingElement(kTarget)) {
      if (e.attributes().isEmpty()) return e;
    }
    // A bare Target goes before the named ones.
    QDomElement bare = xmlDoc_.createElement(kTarget);
    root.insertBefore(bare, root.firstChild());
    return bare;
  });
}

void OVHPOldDataRecord::doAutoCreatedIncrease(const QString& productId, const QString& version,
                                              const QString& target, const QString& keyId) {
  if (!OVHPXMLHelper::isXmlText(target)) {
    IM_Logger::share().error("usage count dropped: the target holds characters XML cannot");
    return;
  }
  count(productId, version, keyId, [this, &target](QDomElement& root) {
    for (QDomElement e = root.firstChildElement(kTarget); !e.isNull();
         e = e.nextSiblingElement(kTarget)) {
      if (e.hasAttribute(kName) && e.attribute(kName) == target) return e;
    }
    QDomElement named = xmlDoc_.createElement(kTarget);
    named.setAttribute(kName, target);
    root.appendChild(named);
    return named;
  });
}

void OVHPOldDataRecord::doCustomStringDataCollect(const QString& productId, const QString& version,
                                                  const QString& target, const QString& value) {
  recordCustomString(productId, version, target, value, QString());
}
