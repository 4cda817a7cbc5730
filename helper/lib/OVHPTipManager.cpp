#include "OVHPTipManager.h"

OVHPTipManager& OVHPTipManager::share() {
  static OVHPTipManager* instance = new OVHPTipManager;
  return *instance;
}

void OVHPTipManager::setTipsEnable(const QString& productId, const QString& value) {
  QMutexLocker lock(&mutex_);
  tipsEnableDict_.insert(productId, value);
}

QMap<QString, QString> OVHPTipManager::tipsEnableDict() const {
  QMutexLocker lock(&mutex_);
  return tipsEnableDict_;
}
