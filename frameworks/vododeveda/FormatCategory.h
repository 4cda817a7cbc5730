#pragma once
// A node of the format catalogue: a top category (a tab) holding
// sub-categories, or a sub-category holding format entries in catalogue
// order. The catalogue changes a sub-category's entries when custom formats
// come and go, so the lists are guarded and handed out as copies.

#include "FormatItem.h"

#include <QList>
#include <QMutex>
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
  // Of a top category: its sub-categories; of a sub-category: none.
  QList<FormatCategoryPtr> subCategories() const {
    QMutexLocker l(&lock_);
    return subCategories_;
  }
  // Of a sub-category: its entries in catalogue order (custom ones last).
  QList<FormatItemPtr> formatItems() const {
    QMutexLocker l(&lock_);
    return items_;
  }

  void setTitle(const QString& v) { title_ = v; }
  void setCID(int v) { cid_ = v; }
  void setPixID(const QString& v) { pixID_ = v; }
  void setCategory(const FormatCategoryPtr& parent) { parent_ = parent; }
  void addSubCategory(const FormatCategoryPtr& c) {
    QMutexLocker l(&lock_);
    subCategories_.append(c);
  }
  void addFormatItem(const FormatItemPtr& item) {
    QMutexLocker l(&lock_);
    items_.append(item);
  }
  void removeFormatItem(const FormatItemPtr& item) {
    QMutexLocker l(&lock_);
    items_.removeAll(item);
  }

 private:
  QString title_;
  int cid_ = 0;
  QString pixID_;
  std::weak_ptr<FormatCategory> parent_;
  mutable QMutex lock_;
  QList<FormatCategoryPtr> subCategories_;
  QList<FormatItemPtr> items_;
};
