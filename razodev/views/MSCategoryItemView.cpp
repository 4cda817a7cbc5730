#include "MSCategoryItemView.h"

MSCategoryItemView::MSCategoryItemView(const QRect& frame, QWidget* parent)
    : NSCategoryItemView(frame, QStringLiteral(""), parent) {}

MSCategoryItemView::MSCategoryItemView(const QRect& frame, const QString& label, QWidget* parent)
    : NSCategoryItemView(frame, label, parent) {}
