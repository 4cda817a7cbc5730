#include "CustomHighLightTableView.h"

CustomHighLightTableView::CustomHighLightTableView(QWidget* parent) : QTableView(parent) {
  applyHighlight();
}

void CustomHighLightTableView::setSelectionHighlightStyle(SelectionHighlightStyle style) {
  style_ = style;
  applyHighlight();
}

QColor CustomHighLightTableView::highlightColorForCell() const {
  return style_ == SourceListHighlightStyle ? QColor() : QColor(Qt::white);
}

void CustomHighLightTableView::applyHighlight() {
  const QColor highlight = highlightColorForCell();
  QPalette pal = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Highlight,
                 highlight.isValid() ? highlight : QColor(Qt::transparent));
    // The text keeps its colour on the light highlight.
    pal.setColor(group, QPalette::HighlightedText, pal.color(group, QPalette::Text));
  }
  setPalette(pal);
  viewport()->update();
}
