#pragma once
// One tab of a tab strip (FSTabView): the label drawn, the identifier by
// which the strip finds it for a tag, the slot the strip gives it and
// whatever its owner attaches.

#include <QRectF>
#include <QString>
#include <QVariant>
#include <memory>

class FSTabViewItem {
 public:
  FSTabViewItem(const QString& label, qint32 identifier);
  static std::shared_ptr<FSTabViewItem> tabViewItemWithLabel(const QString& label,
                                                             qint32 identifier);

  QString lable() const { return label_; }
  void setLable(const QString& label) { label_ = label; }
  qint32 identifier() const { return identifier_; }
  // The tab's slot in the strip's drawing coordinates (y up from the
  // strip's bottom edge); set by the strip.
  QRectF tabRect() const { return tabRect_; }
  void setTabRect(const QRectF& rect) { tabRect_ = rect; }
  QVariant userInfo() const { return userInfo_; }
  void setUserInfo(const QVariant& info) { userInfo_ = info; }

 private:
  QString label_;
  qint32 identifier_ = 0;
  QRectF tabRect_;
  QVariant userInfo_;
};
