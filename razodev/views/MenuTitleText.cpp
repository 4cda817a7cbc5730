/*
 * Measures and draws wrapped text through one shared line layout, so both break lines by the same
 * rules. A caller usually measures within a box and then draws into a rectangle of the resulting
 * size.
 */
#include "MenuTitleText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <vector>

namespace {

// start and length index into the original text, which lets draw fetch everything from a given
// line onwards.
struct Line {
  int start;
  int length;
  qreal width;
  qreal height;
};

// Lays the text out in lines of at most `width`.
std::vector<Line> layoutLines(const QString& text, const QFont& font, qreal width) {
  std::vector<Line> lines;
  QTextLayout layout(text, font);
  QTextOption option;
  // A word wider than the line is broken inside instead of running past the edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Must come before the reads below, since a line has no extent until its width is set.
    line.setLineWidth(std::max<qreal>(0, width));
    lines.push_back({line.textStart(), line.textLength(), line.naturalTextWidth(), line.height()});
    if (line.textLength() == 0) break;  // nothing fits at all; do not loop
  }
  layout.endLayout();
  return lines;
}

}  // namespace

QSizeF MenuTitleText::boundingSize(const QString& text, const QFont& font, const QSizeF& box) {
  if (text.isEmpty()) return QSizeF();
  qreal w = 0, h = 0;
  for (const Line& l : layoutLines(text, font, box.width())) {
    w = std::max(w, l.width);
    h += l.height;
  }
  // Three lines of 13 in a box 26 high report 26, not 39.
  return QSizeF(std::min(w, box.width()), std::min(h, box.height()));
}

void MenuTitleText::draw(QPainter* painter, const QRectF& rect, const QString& text,
                         const QFont& font, const QColor& color) {
  if (!painter || text.isEmpty() || rect.width() <= 0) return;
  const std::vector<Line> lines = layoutLines(text, font, rect.width());
  const QFontMetricsF fm(font);
  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  // Cuts a first line taller than the rectangle, which is drawn regardless; intersecting keeps a
  // clip the painter already had.
  painter->setClipRect(rect, Qt::IntersectClip);
  qreal y = rect.top();
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const bool more = i + 1 < lines.size();
    // The 0.01 absorbs rounding, so two lines of 13 still fit a height of 26.
    const bool nextFits = more && y + l.height + lines[i + 1].height <= rect.bottom() + 0.01;
    QString shown = text.mid(l.start, l.length);
    // simplified() folds line breaks and runs of spaces into single spaces, as the remainder is
    // drawn as one line.
    if (more && !nextFits) {
      // The last line that fits carries the rest of the text, cut short.
      shown = fm.elidedText(text.mid(l.start).simplified(), Qt::ElideRight, rect.width());
    }
    painter->drawText(QRectF(rect.left(), y, rect.width(), l.height),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    y += l.height;
    if (!nextFits) break;
  }
  painter->restore();
}
