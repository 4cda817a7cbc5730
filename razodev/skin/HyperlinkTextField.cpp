/*
 * Keeps only the text and no layout: painting, hovering and clicking each lay out a fresh copy
 * through textView(). A change of text, font or size therefore needs no cache to be refreshed.
 * hyperlinkInfos() turns the links of such a copy into rectangles in field coordinates, which the
 * hover test reads directly and the release handler matches by character index.
 */
#include "HyperlinkTextField.h"

#include "LinkOpener.h"
#include "LinkTextLayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>

HyperlinkTextField::HyperlinkTextField(QWidget* parent) : QLabel(parent), text_(std::make_unique<QTextDocument>()) {
  setTextInteractionFlags(Qt::NoTextInteraction);
  setMouseTracking(true);
}

HyperlinkTextField::~HyperlinkTextField() = default;

void HyperlinkTextField::setAttributedStringValue(const QTextDocumentFragment& text) {
  text_->clear();
  QTextCursor(text_.get()).insertFragment(text);
  // The label gets the plain text too, so its size hint follows the content, although paintEvent()
  // draws from text_.
  QLabel::setText(text_->toPlainText());
  update();
}

QTextDocumentFragment HyperlinkTextField::attributedStringValue() const { return QTextDocumentFragment(text_.get()); }

void HyperlinkTextField::setStringValue(const QString& text) {
  setAttributedStringValue(QTextDocumentFragment::fromPlainText(text));
}

QString HyperlinkTextField::stringValue() const { return text_->toPlainText(); }

QRect HyperlinkTextField::titleRect() const { return contentsRect().adjusted(2, 0, -2, 0); }

// The clone is changed instead of text_, so the stored text keeps its own settings. The width must
// be set before positions are asked for, as it decides the line breaks.
std::unique_ptr<QTextDocument> HyperlinkTextField::textView() const {
  auto view = std::unique_ptr<QTextDocument>(text_->clone());
  view->setDefaultFont(font());
  view->setDocumentMargin(0);
  view->setTextWidth(titleRect().width());
  return view;
}

// A link broken over two lines gives two entries with the same start, length and url but different
// rectangles.
QList<HyperlinkTextField::HyperlinkInfo> HyperlinkTextField::hyperlinkInfos() const {
  QList<HyperlinkInfo> infos;
  const auto view = textView();
  const QPointF origin = titleRect().topLeft();
  for (const LinkTextLayout::LinkRun& run : LinkTextLayout::linkRuns(*view)) {
    for (const QRectF& r : LinkTextLayout::rectsForRange(*view, run.start, run.length)) {
      infos.append(HyperlinkInfo{run.start, run.length, run.value, r.translated(origin)});
    }
  }
  return infos;
}

void HyperlinkTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto view = textView();
  painter.translate(titleRect().topLeft());
  view->drawContents(&painter, QRectF(QPointF(0, 0), titleRect().size()));
}

// Accepting the press makes this field receive the matching release, where links are opened.
void HyperlinkTextField::mousePressEvent(QMouseEvent* event) { event->accept(); }

void HyperlinkTextField::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const auto view = textView();
  // Layout coordinates start at titleRect().topLeft(), so that offset is taken off the pointer
  // position first.
  const int index = LinkTextLayout::characterAt(*view, event->position() - QPointF(titleRect().topLeft()));
  if (index < 0) return;
  // A link broken over several lines has several entries: open it once.
  QSet<int> opened;
  for (const HyperlinkInfo& info : hyperlinkInfos()) {
    // The range is half open: a link with start 10 and length 5 covers characters 10 to 14. The
    // start identifies the link, so its further line entries are skipped.
    if (index < info.start || index >= info.start + info.length || opened.contains(info.start)) continue;
    opened.insert(info.start);
    LinkOpener::openWebURL(LinkOpener::urlFromLinkValue(info.url));
  }
}

// Mouse tracking, switched on in the constructor, brings moves here without a button held. Each
// one computes the rectangles anew, so they fit the current size.
void HyperlinkTextField::mouseMoveEvent(QMouseEvent* event) {
  bool overLink = false;
  for (const HyperlinkInfo& info : hyperlinkInfos()) {
    if (info.rect.contains(event->position())) {
      overLink = true;
      break;
    }
  }
  if (overLink) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
  QLabel::mouseMoveEvent(event);
}
