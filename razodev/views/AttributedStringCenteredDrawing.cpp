/*
 * Measures rich or plain text and draws it centred in a rectangle. The layOut function does the
 * work: it wraps a private copy of the document and records which lines fit. The QTextDocument
 * functions read their answers from its result, and the other overloads first build a temporary
 * document with documentFor and pass it on. Measuring and drawing therefore break lines in the
 * same way.
 */
#include "AttributedStringCenteredDrawing.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Box extents at or above this are treated as unlimited.
constexpr qreal kNoLimit = 1.0e7;

// The document stays null and lines stays 0 when the text is empty or an extent is unusable, so
// test lines before using document.
struct TextLayout {
  std::unique_ptr<QTextDocument> document;
  QSizeF used{0, 0};    // the lines that fit, less a trailing empty line
  qreal fitBottom = 0;  // bottom of the last line that fits (trailing one included)
  int lines = 0;        // lines that fit
  qreal allHeight = 0;  // every line whatever the height, less a trailing empty line
};

// Rejects NaN, infinity, zero and negative extents; kUnlimitedTextExtent is finite and passes.
bool usable(qreal extent) { return std::isfinite(extent) && extent > 0; }

TextLayout layOut(const QTextDocument& text, qreal width, qreal height) {
  TextLayout out;
  if (text.isEmpty() || !usable(width) || !usable(height)) return out;
  // The margin and text width are set on a clone, because the caller's document is const and may
  // be shown elsewhere.
  out.document.reset(text.clone());
  QTextDocument* doc = out.document.get();
  doc->setDocumentMargin(0);
  // A text width of -1 turns wrapping off, leaving only the explicit line breaks.
  doc->setTextWidth(width >= kNoLimit ? -1 : width);
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  layout->documentSize();  // forces the layout

  const QTextBlock last = doc->lastBlock();
  // A block's length counts its separator, so an empty paragraph has length 1. The text "a\n" has
  // such a last block; a document of one block never counts as trailing.
  const bool trailingEmpty = last.isValid() && last != doc->firstBlock() && last.length() <= 1;
  qreal usedWidth = 0;
  bool fits = true;
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!lines) continue;
    const QRectF blockRect = layout->blockBoundingRect(block);
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      const qreal bottom = blockRect.top() + line.y() + line.height();
      // No room for this line, nor for any after it.
      if (height < kNoLimit && bottom > height + 1e-6) fits = false;
      const bool counted = !(trailingEmpty && block == last);
      if (counted) out.allHeight = bottom;
      if (!fits) continue;
      ++out.lines;
      out.fitBottom = bottom;
      if (!counted) continue;
      usedWidth = std::max(usedWidth, blockRect.left() + line.x() + line.naturalTextWidth());
      out.used = QSizeF(usedWidth, bottom);
    }
  }
  return out;
}

// Splitting keeps empty parts, so a final line break yields an empty last block, which layOut
// leaves out of the size.
std::unique_ptr<QTextDocument> documentFor(const AttributedString& text) {
  auto doc = std::make_unique<QTextDocument>();
  if (text.attributes.font) doc->setDefaultFont(*text.attributes.font);
  QTextCursor cursor(doc.get());
  cursor.setBlockFormat(text.blockFormat());
  const QTextCharFormat format = text.charFormat();
  const QStringList paragraphs = text.text.split(QLatin1Char('\n'));
  for (int i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) cursor.insertBlock(text.blockFormat(), format);
    cursor.insertText(paragraphs[i], format);
  }
  return doc;
}

std::unique_ptr<QTextDocument> documentFor(const QString& text, const QFont& font) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setDefaultFont(font);
  doc->setPlainText(text);
  return doc;
}

}  // namespace

QSizeF sizeForWidth(const QTextDocument& text, qreal width, qreal height) {
  return layOut(text, width, height).used;
}

qreal heightForWidth(const QTextDocument& text, qreal width) {
  return sizeForWidth(text, width, kUnlimitedTextExtent).height();
}

qreal widthForHeight(const QTextDocument& text, qreal height) {
  return sizeForWidth(text, kUnlimitedTextExtent, height).width();
}

void drawCenteredVerticallyInRect(const QTextDocument& text, QPainter* painter,
                                  const QRectF& rect) {
  if (!painter) return;
  // One layout gives both the lines that fit and the height of the whole
  // text, which centres the block.
  const TextLayout laid = layOut(text, rect.width(), rect.height());
  // This also covers the null document, which is dereferenced below.
  if (laid.lines == 0) return;
  const qreal t = laid.allHeight;
  // An unlimited width is no use as a clip, so the widest fitting line plus one point stands in.
  const qreal clipWidth = rect.width() >= kNoLimit ? laid.used.width() + 1 : rect.width();
  painter->save();
  // Centring uses the full height even if lines are dropped: 60 points of text in a rectangle 50
  // high start 5 points above it.
  painter->translate(rect.x(), rect.y() + rect.height() * 0.5 - t * 0.5);
  // Clipping at fitBottom keeps the lines that did not fit from being painted.
  laid.document->drawContents(painter, QRectF(0, 0, clipWidth, laid.fitBottom));
  painter->restore();
}

QSizeF sizeForWidth(const AttributedString& text, qreal width, qreal height) {
  // The temporary document lives until the whole call has returned, and only a plain size leaves
  // it.
  return sizeForWidth(*documentFor(text), width, height);
}
qreal heightForWidth(const AttributedString& text, qreal width) {
  return heightForWidth(*documentFor(text), width);
}
qreal widthForHeight(const AttributedString& text, qreal height) {
  return widthForHeight(*documentFor(text), height);
}
void drawCenteredVerticallyInRect(const AttributedString& text, QPainter* painter,
                                  const QRectF& rect) {
  drawCenteredVerticallyInRect(*documentFor(text), painter, rect);
}

QSizeF sizeForWidth(const QString& text, const QFont& font, qreal width, qreal height) {
  return sizeForWidth(*documentFor(text, font), width, height);
}
qreal heightForWidth(const QString& text, const QFont& font, qreal width) {
  return heightForWidth(*documentFor(text, font), width);
}
qreal widthForHeight(const QString& text, const QFont& font, qreal height) {
  return widthForHeight(*documentFor(text, font), height);
}
void drawCenteredVerticallyInRect(const QString& text, const QFont& font, QPainter* painter,
                                  const QRectF& rect) {
  drawCenteredVerticallyInRect(*documentFor(text, font), painter, rect);
}
