/*
 * Leaves the background unfilled, so what lies behind shows through.
 */
#include "BoxView.h"

BoxView::BoxView(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }
