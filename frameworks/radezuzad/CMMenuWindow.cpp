/*
 * Shows a menu as a frameless pop-up and turns mouse and key input into one chosen item. The
 * constructor fixes which rows are enabled and lays them out; popUpAt then places and shows the
 * window. Submenus are further windows of the same class, linked through child_ and parentWindow_,
 * so input may travel up the chain and closing travels down it. A choice is stored in the root
 * window, which hands it to the menu's pendingChoice_ as it closes.
 */
#include "CMMenuWindow.h"

#include "CMMenu.h"
#include "CMMenuGeometry.h"
#include "CMMenuItem.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
const QColor kBackground(250, 250, 251);
const QColor kBorder(196, 198, 204);
const QColor kText(52, 49, 58);
const QColor kDisabledText(165, 167, 174);
const QColor kHighlight(9, 141, 255);
const QColor kHighlightText(255, 255, 255);
const QColor kSeparator(222, 224, 229);
constexpr int kTextInset = 8;  // separators' line inset and highlight inset

// The whole pixels a text takes: its advance is rarely whole, and a column
// of the rounded advance is too narrow for it about half the time (the text
// is then cut short with an ellipsis).
int textWidth(const QFontMetricsF& fm, const QString& text) {
  // Rounds up, so an advance of 41.3 reserves 42 pixels where plain rounding would give 41.
  return text.isEmpty() ? 0 : int(std::ceil(fm.horizontalAdvance(text)));
}
}  // namespace

CMMenuWindow::CMMenuWindow(std::shared_ptr<CMMenu> menu, CMMenuWindow* parentWindow)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      menu_(std::move(menu)),
      parentWindow_(parentWindow) {
  // Closing also destroys the window, but Qt defers the deletion, so code still running in a
  // handler may finish. Links between windows are QPointers for this reason.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without tracking, Qt reports moves only while a button is held, and hovering would not
  // highlight rows.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Must come before layoutRows, which measures every text with font().
  setFont(menu_->font());
  // Validation happens once, as the window is made.
  for (const auto& item : menu_->itemArray()) enabled_.push_back(menu_->validateItem(item.get()));
  layoutRows();
}

// The menu's back pointer is cleared only if it still names this window, because a later window
// may have taken its place before the deferred deletion runs.
CMMenuWindow::~CMMenuWindow() {
  if (menu_ && menu_->window_ == this) menu_->window_ = nullptr;
}

// The title runs from the common title column to the gap before this row's own key text, so a row
// without a key equivalent may use the full width. The width never goes negative, however wide the
// key text is.
QRect CMMenuWindow::titleRect(int row) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  const CMMenuItemPtr item = menu_->itemAtIndex(row);
  if (!item || item->isSeparatorItem()) return {};
  const int keyWidth = textWidth(QFontMetricsF(font()), item->keyEquivalentDisplayText());
  const int titleRight =
      keyColumnRight_ - (keyWidth > 0 ? keyWidth + CMMenuGeometry::kKeyEquivalentGap : 0);
  const QRect& r = rows_[size_t(row)];
  return QRect(titleX_, r.y(), std::max(0, titleRight - titleX_), r.height());
}

// Right-aligned at keyColumnRight_ and measured the same way as in titleRect, which keeps the two
// rectangles of a row apart.
QRect CMMenuWindow::keyEquivalentRect(int row) const {
  if (row < 0 || row >= int(rows_.size())) return {};
  const CMMenuItemPtr item = menu_->itemAtIndex(row);
  if (!item || item->isSeparatorItem()) return {};
  const int keyWidth = textWidth(QFontMetricsF(font()), item->keyEquivalentDisplayText());
  if (keyWidth <= 0) return {};
  const QRect& r = rows_[size_t(row)];
  return QRect(keyColumnRight_ - keyWidth, r.y(), keyWidth, r.height());
}

// Accepts any index: -1 and rows past the end count as disabled, so callers can pass a row without
// checking it first.
bool CMMenuWindow::isRowEnabled(int row) const {
  return row >= 0 && row < int(enabled_.size()) && enabled_[size_t(row)];
}

// Heights are gathered for every item, widths only from real items, so a separator adds height but
// never widens the menu.
void CMMenuWindow::layoutRows() {
  // Whole-pixel metrics serve the row heights; the fractional ones below are needed for textWidth
  // to round up correctly.
  const QFontMetrics fm(font());
  const QFontMetricsF fmf(font());
  std::vector<int> heights;
  int widestTitle = 0, widestKey = 0, widestImage = 0;
  for (const auto& item : menu_->itemArray()) {
    // Measured in points, not pixels: a 32-pixel image with a device pixel ratio of 2 takes 16.
    const QSizeF imageSize = item->image().isNull() ? QSizeF() : item->image().deviceIndependentSize();
    heights.push_back(CMMenuGeometry::rowHeight(item->isSeparatorItem(), fm.height(),
                                                int(std::ceil(imageSize.height()))));
    if (item->isSeparatorItem()) continue;
    widestTitle = std::max(widestTitle, textWidth(fmf, item->title()));
    widestKey = std::max(widestKey, textWidth(fmf, item->keyEquivalentDisplayText()));
    widestImage = std::max(widestImage, int(std::ceil(imageSize.width())));
  }
  const int width = CMMenuGeometry::menuWidth(widestTitle, widestKey, widestImage, menu_->minimumWidth());
  rows_ = CMMenuGeometry::rowRects(heights, width);
  // One image anywhere shifts the titles of all rows, so that they stay aligned in one column.
  titleX_ = CMMenuGeometry::kStateColumnWidth + (widestImage > 0 ? widestImage + CMMenuGeometry::kImageGap : 0);
  keyColumnRight_ = width - CMMenuGeometry::kRightMargin;
  resize(width, CMMenuGeometry::menuHeight(heights));
}

// Uses the screen under the anchor, then the primary screen. With no screen at all, the area is
// just the window's own size at the anchor, which keeps the placement code working on a usable
// rectangle.
void CMMenuWindow::popUpAt(const QPoint& globalAnchor) {
  QScreen* screen = QGuiApplication::screenAt(globalAnchor);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(globalAnchor, size());
  QPoint topLeft;
  // True only for a submenu whose childRowRectGlobal_ was filled in before this call, as
  // openSubmenu does; it is then placed beside its row instead of at the anchor.
  if (parentWindow_ && childRowRectGlobal_.isValid()) {
    topLeft = CMMenuGeometry::placeSubmenu(childRowRectGlobal_, parentWindow_->frameGeometry(), size(), area);
  } else {
    topLeft = CMMenuGeometry::placeMenu(globalAnchor, size(), area);
  }
  move(topLeft);
  show();
  raise();
  activateWindow();
  setFocus(Qt::PopupFocusReason);
}

// Any row outside the list clears the highlight. An unchanged row returns early, so repeated mouse
// moves cause no repaint.
void CMMenuWindow::setHighlightedRow(int row) {
  if (row < -1 || row >= int(rows_.size())) row = -1;
  if (row == highlighted_) return;
  highlighted_ = row;
  update();
}

CMMenuWindow* CMMenuWindow::root() {
  CMMenuWindow* w = this;
  while (w->parentWindow_) w = w->parentWindow_;
  return w;
}

// Closing the root is enough: its closeEvent closes its submenu, whose closeEvent closes the next
// one down.
void CMMenuWindow::closeAll() {
  root()->close();
}

// Disabled rows, which do nothing, leave the menu open. A row with a submenu opens it and is never
// recorded as the choice.
void CMMenuWindow::chooseRow(int row) {
  if (!isRowEnabled(row)) return;
  const CMMenuItemPtr item = menu_->itemAtIndex(row);
  if (!item) return;
  if (item->hasSubmenu()) {
    openSubmenu(row);
    return;
  }
  // Recorded before closing, because the root's closeEvent reads chosen_.
  root()->chosen_ = item;
  closeAll();
}

void CMMenuWindow::openSubmenu(int row) {
  // Mouse moves within one row call this again and again; the open submenu stays as it is.
  if (child_ && childRow_ == row) return;
  closeSubmenu();
  const CMMenuItemPtr item = menu_->itemAtIndex(row);
  if (!item || !item->hasSubmenu() || !isRowEnabled(row) || item->submenu()->numberOfItems() == 0) return;
  if (item->submenu()->window_) return;  // already shown elsewhere
  auto* child = new CMMenuWindow(item->submenu(), this);
  // The back pointer and the row rectangle must be set before popUpAt: the first stops the same
  // menu being opened twice, the second decides the placement.
  item->submenu()->window_ = child;
  child->childRowRectGlobal_ = QRect(mapToGlobal(rows_[size_t(row)].topLeft()), rows_[size_t(row)].size());
  child_ = child;
  childRow_ = row;
  child->popUpAt(child->childRowRectGlobal_.topRight());
}

void CMMenuWindow::closeSubmenu() {
  if (child_) {
    // Tells the child's closeEvent that its parent is closing it, so it does not end the whole
    // menu.
    child_->closing_ = true;
    child_->close();
  }
  // Cleared by hand, since the QPointer would turn null only when the deferred deletion takes
  // place.
  child_ = nullptr;
  childRow_ = -1;
}

// Answers true when the event was passed on and the caller must stop. Events inside this window,
// or outside the parent too, stay here. The parent runs the same test, so an event can climb
// several levels.
bool CMMenuWindow::forwardToParent(QMouseEvent* event) {
  if (!parentWindow_) return false;
  const QPoint global = event->globalPosition().toPoint();
  if (rect().contains(event->position().toPoint())) return false;
  if (!parentWindow_->frameGeometry().contains(global)) return false;
  // The position is recalculated for the parent, whose handlers look up rows in their own
  // coordinates; the global position stays the same.
  QMouseEvent copy(event->type(), parentWindow_->mapFromGlobal(event->globalPosition()),
                   event->globalPosition(), event->button(), event->buttons(), event->modifiers());
  QCoreApplication::sendEvent(parentWindow_, &copy);
  return true;
}

void CMMenuWindow::mouseMoveEvent(QMouseEvent* event) {
  if (forwardToParent(event)) return;
  const int row = CMMenuGeometry::rowAtPoint(rows_, event->position().toPoint());
  if (row < 0) {
    // With a submenu open, its row stays highlighted while the pointer is off the rows.
    if (!child_) setHighlightedRow(-1);
    return;
  }
  const bool selectable = isRowEnabled(row);
  setHighlightedRow(selectable ? row : -1);
  if (selectable) {
    const CMMenuItemPtr item = menu_->itemAtIndex(row);
    if (item && item->hasSubmenu()) {
      openSubmenu(row);
      return;
    }
  }
  // Reached over a disabled row, a separator or a plain item: whichever submenu was open belongs
  // to another row.
  closeSubmenu();
}

void CMMenuWindow::mousePressEvent(QMouseEvent* event) {
  if (forwardToParent(event)) return;
  if (!rect().contains(event->position().toPoint())) {
    closeAll();
    return;
  }
  // Kept in the root so that a press in one window and the release in another of the same menu
  // still count together.
  root()->pressedInside_ = true;
}

void CMMenuWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (forwardToParent(event)) return;
  if (!root()->pressedInside_) return;  // the release of the click that opened the menu
  const int row = CMMenuGeometry::rowAtPoint(rows_, event->position().toPoint());
  if (row >= 0) chooseRow(row);
}

void CMMenuWindow::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // The pointer often leaves because it moves into the submenu, so the opening row keeps its
  // highlight then.
  if (!child_) setHighlightedRow(-1);
}

void CMMenuWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int step = event->key() == Qt::Key_Up ? -1 : 1;
      setHighlightedRow(CMMenuGeometry::nextSelectableRow(enabled_, highlighted_, step));
      return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (highlighted_ >= 0) {
        chooseRow(highlighted_);
        // child_ is set only if the row opened a submenu; keyboard users then start on its first
        // selectable row. After a plain choice the menu has closed and child_ is null.
        if (child_) child_->setHighlightedRow(CMMenuGeometry::nextSelectableRow(child_->enabled_, -1, 1));
      }
      return;
    case Qt::Key_Right:
      if (highlighted_ >= 0) {
        const CMMenuItemPtr item = menu_->itemAtIndex(highlighted_);
        if (item && item->hasSubmenu()) {
          openSubmenu(highlighted_);
          if (child_) child_->setHighlightedRow(CMMenuGeometry::nextSelectableRow(child_->enabled_, -1, 1));
        }
      }
      return;
    case Qt::Key_Left:
      if (parentWindow_) {
        // closeSubmenu closes this very window, so the parent is held in a local for the focus
        // calls that follow.
        CMMenuWindow* parent = parentWindow_;
        parent->closeSubmenu();
        parent->activateWindow();
        parent->setFocus(Qt::PopupFocusReason);
      }
      return;
    // Leaves one level at a time; only in the root does it end the menu, without a choice.
    case Qt::Key_Escape:
      if (parentWindow_) {
        CMMenuWindow* parent = parentWindow_;
        parent->closeSubmenu();
        parent->activateWindow();
        parent->setFocus(Qt::PopupFocusReason);
      } else {
        closeAll();
      }
      return;
    default:
      break;
  }
  // Key equivalents of this menu's rows.
  for (size_t i = 0; i < rows_.size(); ++i) {
    const CMMenuItemPtr item = menu_->itemAtIndex(int(i));
    if (item && !item->hasSubmenu() && isRowEnabled(int(i)) &&
        item->matchesKeyEquivalent(event->key(), event->modifiers())) {
      chooseRow(int(i));
      return;
    }
  }
  event->accept();  // a pop-up keeps its keys to itself
}

void CMMenuWindow::closeEvent(QCloseEvent* event) {
  // Children go first, whichever way this window is closed.
  closeSubmenu();
  if (!parentWindow_) {
    // Hand the choice over to the menu; popUpContextMenuAtLocation performs it
    // once the window is gone.
    menu_->pendingChoice_ = chosen_;
    chosen_.reset();
  } else if (!closing_) {
    // Closed from outside (a click elsewhere): the whole menu ends unless the
    // click was on the parent menu.
    QPointer<CMMenuWindow> parent = parentWindow_;
    if (parent && !parent->frameGeometry().contains(QCursor::pos())) {
      // Queued so that this close finishes first: closeAll comes back down through closeSubmenu.
      // The captured QPointer covers a parent deleted before the call runs.
      QMetaObject::invokeMethod(
          parent, [parent] { if (parent) parent->closeAll(); }, Qt::QueuedConnection);
    }
  }
  // A submenu unlinks itself now, not at its deferred deletion, because openSubmenu refuses a menu
  // whose window_ is still set. The root's link stays until the destructor.
  if (menu_->window_ == this && parentWindow_) menu_->window_ = nullptr;
  QWidget::closeEvent(event);
}

// The mixed state is a dash 8 units wide; any other state passed in gets the tick. Both are placed
// around the centre of the box.
static void drawCheckMark(QPainter& p, const QRectF& box, int state, const QColor& color) {
  QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QPointF c = box.center();
  if (state == CMMenuItem::MixedState) {
    p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
    return;
  }
  QPainterPath path;
  path.moveTo(c.x() - 4, c.y());
  path.lineTo(c.x() - 1.2, c.y() + 3);
  path.lineTo(c.x() + 4.5, c.y() - 4);
  p.drawPath(path);
}

void CMMenuWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(rect(), kBackground);
  p.setPen(kBorder);
  // The half-pixel inset puts the one-pixel border on pixel centres, which keeps it sharp under
  // antialiasing.
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

  const QFontMetrics fm(font());
  const auto& items = menu_->itemArray();
  // Rows were fixed at construction while the item list is read live, so the loop stops at the
  // shorter of the two.
  for (size_t i = 0; i < rows_.size() && i < items.size(); ++i) {
    const CMMenuItem* item = items[i].get();
    const QRect row = rows_[i];
    if (item->isSeparatorItem()) {
      // QRect's centre is a whole number: a row at y 10 with height 9 gives 14, and the added half
      // gives 14.5, its true middle.
      const qreal y = row.center().y() + 0.5;
      p.setPen(QPen(kSeparator, 1));
      p.drawLine(QPointF(kTextInset, y), QPointF(row.width() - kTextInset, y));
      continue;
    }
    const bool enabled = isRowEnabled(int(i));
    const bool lit = enabled && int(i) == highlighted_;
    if (lit) {
      QPainterPath bg;
      bg.addRoundedRect(QRectF(row).adjusted(4, 0, -4, 0), 4, 4);
      p.fillPath(bg, kHighlight);
    }
    const QColor textColor = lit ? kHighlightText : enabled ? kText : kDisabledText;

    if (item->state() != CMMenuItem::OffState) {
      drawCheckMark(p, QRectF(row.x(), row.y(), CMMenuGeometry::kStateColumnWidth, row.height()),
                    item->state(), textColor);
    }
    if (!item->image().isNull()) {
      const QSizeF s = item->image().deviceIndependentSize();
      // Centred vertically: a 16-high image in a 24-high row starts 4 below the row's top.
      const QRectF target(CMMenuGeometry::kStateColumnWidth, row.y() + (row.height() - s.height()) / 2,
                          s.width(), s.height());
      p.setOpacity(enabled ? 1.0 : 0.5);
      p.drawImage(target, item->image());
      // Restored at once, or the title of a disabled row would be faded as well.
      p.setOpacity(1.0);
    }
    p.setPen(textColor);
    const QRect title = titleRect(int(i));
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(item->title(), Qt::ElideRight, title.width()));
    const QRect key = keyEquivalentRect(int(i));
    if (key.isValid())
      p.drawText(key, Qt::AlignRight | Qt::AlignVCenter, item->keyEquivalentDisplayText());
    if (item->hasSubmenu()) {
      // The arrow sits in the middle of the right margin, beyond keyColumnRight_, so it cannot
      // cover a key text.
      const qreal cx = row.width() - CMMenuGeometry::kRightMargin / 2.0;
      const qreal cy = row.center().y() + 0.5;
      QPainterPath arrow;
      arrow.moveTo(cx - 2.5, cy - 4);
      arrow.lineTo(cx + 2.5, cy);
      arrow.lineTo(cx - 2.5, cy + 4);
      arrow.closeSubpath();
      p.fillPath(arrow, textColor);
    }
  }
}
