#pragma once
// A node of the format catalogue: a top category (a tab) holding
// sub-categories, or a sub-category holding format entries.

#include "FormatItem.h"

#include <QList>
#include <QString>

#include <memory>

class FormatCategory;
using FormatCategoryPtr = std::shared_ptr<FormatCategory>;

class FormatCategory {
 public:
  QString title() const { return title_; }
  int cID() const { return cid_; }
  QString pixID() const { return pixID_; }
  FormatCategoryPtr category() const { return parent_.lock(); }   // nullptr for a top category
  const QList<FormatCategoryPtr>& subCategories() const { return subCategories_; }
  const QList<FormatItemPtr>& formatItems() const { return items_; }

  void setTitle(const QString& v) { title_ = v; }
  void setCID(int v) { cid_ = v; }
  void setPixID(const QString& v) { pixID_ = v; }
  void setCategory(const FormatCategoryPtr& parent) { parent_ = parent; }
  void addSubCategory(const FormatCategoryPtr& c) { subCategories_.append(c); }
  void addFormatItem(const FormatItemPtr& item) { items_.append(item); }
  void removeFormatItem(const FormatItemPtr& item) { items_.removeAll(item); }

 private:
  QString title_;
  int cid_ = 0;
  QString pixID_;
  std::weak_ptr<FormatCategory> parent_;
  QList<FormatCategoryPtr> subCategories_;
  QList<FormatItemPtr> items_;
};
