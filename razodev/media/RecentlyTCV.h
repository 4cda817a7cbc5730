#pragma once
// The row of the format picker's "Recently" list: a format row that also
// names the format's sub-category (on the title line, at its right end).
// On this list the delete button removes the entry from the recent list, so
// it shows on hover for every entry.

#include "FormatDetailTCV.h"

class RecentlyTCV : public FormatDetailTCV {
  Q_OBJECT

 public:
  static QString identifier() { return QStringLiteral("recently table cell view"); }
  static constexpr int kCategoryTextWidth = 110;

  explicit RecentlyTCV(QWidget* parent = nullptr);
  ~RecentlyTCV() override;

  QLabel* lblCategory() const { return lblCategory_; }

 protected:
  void applyLook(bool selected) override;
  void layoutParts() override;

 private:
  QLabel* lblCategory_ = nullptr;
};
