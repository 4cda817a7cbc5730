#pragma once
// The category row of the media-server panel: a category item view that is
// always made with its busy mark and badge (an empty label when none is
// given).

#include "NSCategoryItemView.h"

class MSCategoryItemView : public NSCategoryItemView {
  Q_OBJECT

 public:
  explicit MSCategoryItemView(const QRect& frame, QWidget* parent = nullptr);
  MSCategoryItemView(const QRect& frame, const QString& label, QWidget* parent = nullptr);
};
