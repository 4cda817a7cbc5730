/*
 * Text lives in text_, and a second laid-out copy, storage_, answers where the links are.
 * resetCursorRects() builds storage_ when the field is first shown with text in it and caches the
 * link rectangles that mouseMoveEvent() tests. Presses, releases and the context menu go through
 * urlAtMouse(), which finds no link until storage_ exists. Painting lays out a fresh clone with
 * the same layoutStorage(), so the drawn lines and the hit areas agree.
 */
#include "DSClickableURLTextField.h"

#include "Bundle.h"
#include "LinkOpener.h"
#include "LinkTextLayout.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

DSClickableURLTextField::DSClickableURLTextField(QWidget* parent)
    : QLabel(parent), text_(std::make_unique<QTextDocument>()) {
  setTextInteractionFlags(Qt::NoTextInteraction);
  // Without tracking, move events arrive only while a button is held, and the hand cursor would
  // not appear on plain hovering.
  setMouseTracking(true);
}

DSClickableURLTextField::~DSClickableURLTextField() = default;

void DSClickableURLTextField::setAttributedStringValue(const QTextDocumentFragment& text) {
  text_->clear();
  QTextCursor(text_.get()).insertFragment(text);
  // An existing layout is refilled in place, since resetCursorRects() clones text_ only when
  // storage_ is null and would otherwise keep the old links.
  if (storage_) {
    storage_->clear();
    QTextCursor(storage_.get()).insertFragment(text);
    layoutStorage(storage_.get());
  }
  if (isVisible()) resetCursorRects();
  QLabel::setText(text_->toPlainText());
  update();
}

QTextDocumentFragment DSClickableURLTextField::attributedStringValue() const {
  return QTextDocumentFragment(text_.get());
}

void DSClickableURLTextField::setStringValue(const QString& text) {
  setAttributedStringValue(QTextDocumentFragment::fromPlainText(text));
}

QString DSClickableURLTextField::stringValue() const { return text_->toPlainText(); }

QRect DSClickableURLTextField::drawingRect() const { return contentsRect().adjusted(2, 0, -2, 0); }

// Painting and hit testing must both use this layout, or links would react beside their drawn
// text. For a field 204 wide without contents margins, drawingRect() is 200 wide, and the frame
// margins of 2 on each side leave 196 for the lines.
void DSClickableURLTextField::layoutStorage(QTextDocument* document) const {
  document->setDefaultFont(font());
  document->setDocumentMargin(0);
  QTextFrameFormat frame = document->rootFrame()->frameFormat();
  frame.setLeftMargin(2.0);
  frame.setRightMargin(2.0);
  document->rootFrame()->setFrameFormat(frame);
  document->setTextWidth(drawingRect().width());
}

void DSClickableURLTextField::resetCursorRects() {
  cursorRects_.clear();
  // The old areas are already cleared here, so an empty text leaves no hand cursor behind.
  if (text_->isEmpty()) return;
  if (!storage_) {
    storage_.reset(text_->clone());
  }
  // Repeated on each call because the width or font may have changed; the link rectangles below
  // depend on the line breaks this produces.
  layoutStorage(storage_.get());
  const QRect c = drawingRect();
  // The parent's area that its ancestors leave visible, in the field's
  // coordinates.
  QRect visible = rect();
  if (QWidget* parent = parentWidget()) {
    QRect r = parent->rect();
    QWidget* w = parent;
    // Each step moves r into the next ancestor's coordinates and cuts it to that ancestor. A
    // parent 200 high at y -30 in a window 100 high leaves 0 to 100 there, which is 30 to 130 of
    // the parent.
    for (; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
      r = r.translated(w->pos()) & w->parentWidget()->rect();
    }
    // r is now in the window's coordinates; back into the field's.
    visible = QRect(mapFrom(w, r.topLeft()), r.size());
  }
  for (const LinkTextLayout::LinkRun& run : LinkTextLayout::linkRuns(*storage_)) {
    for (const QRectF& r : LinkTextLayout::rectsForRange(*storage_, run.start, run.length)) {
      // toAlignedRect() rounds outwards to whole pixels, so the result is cut to the drawing
      // rectangle again.
      const QRect clipped = r.translated(c.topLeft()).toAlignedRect() & c;
      if (clipped.isEmpty() || !clipped.intersects(visible)) continue;
      cursorRects_.append(clipped & visible);
    }
  }
}

// Converts the point to layout coordinates, finds the character there and then its link run. The
// point must also lie in one of the run's rectangles, cut to the drawing area, before the address
// is returned.
QUrl DSClickableURLTextField::urlAtMouse(const QPoint& p) const {
  if (!storage_ || storage_->isEmpty()) return QUrl();
  const QRect c = drawingRect();
  if (!c.contains(p)) return QUrl();
  const int index = LinkTextLayout::characterAt(*storage_, QPointF(p - c.topLeft()));
  if (index < 0) return QUrl();
  const LinkTextLayout::LinkRun run = LinkTextLayout::linkRunAt(*storage_, index);
  if (run.length == 0) return QUrl();
  for (const QRectF& r : LinkTextLayout::rectsForRange(*storage_, run.start, run.length)) {
    const QRectF clipped = r.translated(c.topLeft()) & QRectF(c);
    if (clipped.contains(p)) return LinkOpener::urlFromLinkValue(run.value);
  }
  return QUrl();
}

QMenu* DSClickableURLTextField::menuForEvent(const QPoint& point) {
  if (!canCopyURLs_) return nullptr;
  const QUrl url = urlAtMouse(point);
  if (!url.isValid()) return nullptr;
  auto* menu = new QMenu(QStringLiteral("Copy URL"));
  QAction* item = menu->addAction(platform::Bundle::main().localizedString(QStringLiteral("Copy URL")));
  // The address travels with the item, so copyURL() does not depend on the pointer or the text
  // staying as they were.
  item->setData(url);
  connect(item, &QAction::triggered, this, [this, item] { copyURL(item); });
  return menu;
}

void DSClickableURLTextField::copyURL(QAction* item) {
  if (!item) return;
  const QUrl url = item->data().toUrl();
  if (!url.isValid()) return;
  auto* data = new QMimeData;
  data->setUrls({url});
  data->setText(url.toString(QUrl::FullyEncoded));
  // The clipboard takes ownership of the mime data, so it must not be deleted here.
  QApplication::clipboard()->setMimeData(data);
}

void DSClickableURLTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  std::unique_ptr<QTextDocument> view(text_->clone());
  layoutStorage(view.get());
  painter.translate(drawingRect().topLeft());
  view->drawContents(&painter, QRectF(QPointF(0, 0), drawingRect().size()));
}

void DSClickableURLTextField::mousePressEvent(QMouseEvent* event) {
  // Remembers the pressed link for the release to compare with; another button or a press beside a
  // link stores an invalid address.
  clickedURL_ = event->button() == Qt::LeftButton ? urlAtMouse(event->position().toPoint()) : QUrl();
  event->accept();
}

void DSClickableURLTextField::mouseReleaseEvent(QMouseEvent* event) {
  const QUrl url = urlAtMouse(event->position().toPoint());
  if (event->button() == Qt::LeftButton && url.isValid() && url == clickedURL_) {
    // The delegate is asked first; the link opener runs only without a delegate or when it returns
    // false.
    if (!(delegate_ && delegate_->textFieldOpenURL(this, url))) LinkOpener::openWebURL(url);
  }
  clickedURL_ = QUrl();
  QLabel::mouseReleaseEvent(event);
}

void DSClickableURLTextField::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  bool overLink = false;
  for (const QRect& r : cursorRects_) overLink = overLink || r.contains(p);
  if (overLink) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
  QLabel::mouseMoveEvent(event);
}

void DSClickableURLTextField::contextMenuEvent(QContextMenuEvent* event) {
  // menuForEvent() returns a menu without a parent, so this pointer has to free it, after exec()
  // has returned.
  std::unique_ptr<QMenu> menu(menuForEvent(event->pos()));
  if (!menu) {
    event->ignore();
    return;
  }
  menu->exec(event->globalPos());
  event->accept();
}

void DSClickableURLTextField::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  resetCursorRects();
}

void DSClickableURLTextField::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // While hidden the areas are left alone, because showEvent() sets them up again.
  if (isVisible()) resetCursorRects();
}
