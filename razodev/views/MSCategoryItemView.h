#pragma once
// The category row of the media-server panel: a category item view that is
// always made with its busy mark and badge (an empty label when none is
// given). Its two icons (normal and selected) redraw the row when set; the
// label turns bold while the row is selected.

#include "NSCategoryItemView.h"

class MSCategoryItemView : public NSCategoryItemView {
  Q_OBJECT

 public:
  explicit MSCategoryItemView(const QRect& frame, QWidget* parent = nullptr);
  MSCategoryItemView(const QRect& frame, const QString& label, QWidget* parent = nullptr);

  void setIcon4Normal(const QImage& icon);
  void setIcon4Selected(const QImage& icon);
  // The font the label is drawn in now.
  QFont currentLabelFont() const { return labelFont(selected()); }
};
