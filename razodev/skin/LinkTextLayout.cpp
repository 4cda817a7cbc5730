#include "LinkTextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

QList<LinkTextLayout::LinkRun> LinkTextLayout::linkRuns(const QTextDocument& document) {
  QList<LinkRun> runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
      const QString href = format.anchorHref();
      if (!runs.isEmpty() && runs.last().value.toString() == href &&
          runs.last().start + runs.last().length == fragment.position()) {
        runs.last().length += fragment.length();
      } else {
        runs.append(LinkRun{fragment.position(), fragment.length(), href});
      }
    }
  }
  return runs;
}

LinkTextLayout::LinkRun LinkTextLayout::linkRunAt(const QTextDocument& document, int index) {
  for (const LinkRun& run : linkRuns(document)) {
    if (index >= run.start && index < run.start + run.length) return run;
  }
  return LinkRun{};
}

QList<QRectF> LinkTextLayout::rectsForRange(const QTextDocument& document, int start, int length) {
  QList<QRectF> rects;
  const int end = start + length;
  QAbstractTextDocumentLayout* docLayout = document.documentLayout();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length();
    if (blockEnd <= start || blockStart >= end) continue;
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    const QPointF origin = docLayout->blockBoundingRect(block).topLeft();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int lineStart = blockStart + line.textStart();
      const int lineEnd = lineStart + line.textLength();
      const int from = std::max(start, lineStart);
      const int to = std::min(end, lineEnd);
      if (from >= to) continue;
      const qreal x1 = line.cursorToX(from - blockStart);
      const qreal x2 = line.cursorToX(to - blockStart);
      rects.append(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height()));
    }
  }
  return rects;
}

int LinkTextLayout::characterAt(const QTextDocument& document, const QPointF& point) {
  const int position = document.documentLayout()->hitTest(point, Qt::ExactHit);
  if (position < 0) return -1;
  // hitTest answers a cursor position; the character is the one to its right
  // unless the point lies in the left half of that character.
  QTextBlock block = document.findBlock(position);
  if (!block.isValid() || !block.layout()) return position;
  const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
  const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
  if (!line.isValid()) return position;
  const qreal x = line.cursorToX(position - block.position()) + origin.x();
  if (point.x() < x && position > block.position()) return position - 1;
  if (position >= block.position() + block.length() - 1) return -1;  // past the line's last character
  return position;
}
