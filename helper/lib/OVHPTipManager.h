#pragma once
// The tips of the client products. This build keeps only each product's tips
// switch as its product sent it; showing tips comes later.

#include <QMap>
#include <QMutex>
#include <QString>

class OVHPTipManager {
 public:
  static OVHPTipManager& share();

  // Stores the value under the product id, replacing an earlier one.
  void setTipsEnable(const QString& productId, const QString& value);
  // Product id -> the value last sent for it.
  QMap<QString, QString> tipsEnableDict() const;

 private:
  OVHPTipManager() = default;
  mutable QMutex mutex_;
  QMap<QString, QString> tipsEnableDict_;
};
