/*
 * Builds a category row on the base item view, passing an empty label when none is given, and
 * requests a repaint after either icon is replaced.
 */
#include "MSCategoryItemView.h"

MSCategoryItemView::MSCategoryItemView(const QRect& frame, QWidget* parent)
    : NSCategoryItemView(frame, QStringLiteral(""), parent) {}

MSCategoryItemView::MSCategoryItemView(const QRect& frame, const QString& label, QWidget* parent)
    : NSCategoryItemView(frame, label, parent) {}

void MSCategoryItemView::setIcon4Normal(const QImage& icon) {
  NSCategoryItemView::setIcon4Normal(icon);
  update();
}

void MSCategoryItemView::setIcon4Selected(const QImage& icon) {
  NSCategoryItemView::setIcon4Selected(icon);
  update();
}
