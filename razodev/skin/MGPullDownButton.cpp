/*
 * Shows the title of one selected menu item and opens the menu under the button after a click. The
 * shared menu holds the items, and the button keeps only the selected one. Selection changes go
 * through setSelectedItem, which hands the title to setTitle; that updates the drawing cell and
 * the button's text and tells the delegate about a change. A choice reported to
 * onCMMenuItemPerformAction takes the same path. Both the click action and the menu's choice may
 * destroy the button, so the release handler checks for that after each.
 */
#include "MGPullDownButton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

const QString MGPullDownButton::kTitleDidChangeNotification =
    QStringLiteral("PullDownButtonTitleDidChangeNotification");

MGPullDownButton::MGPullDownButton(QWidget* parent) : QAbstractButton(parent) {
  setMouseTracking(true);
  cell_.setFont(font());
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_(this);
  });
}

MGPullDownButton::~MGPullDownButton() {
  // The menu is shared and may outlive the button, so its pointer back is cleared, but only if
  // another owner hasn't taken over.
  if (cmmenu_ && cmmenu_->owner() == this) cmmenu_->setOwner(nullptr);
}

// ---- menu ----

void MGPullDownButton::setCmmenu(const CMMenuPtr& menu) {
  if (menu == cmmenu_) return;
  // The local pointer keeps the old menu alive until its owner has been cleared.
  CMMenuPtr old = std::move(cmmenu_);
  cmmenu_ = menu;
  // The old menu may live on elsewhere; it no longer reports to this button.
  if (old && old->owner() == this) old->setOwner(nullptr);
  if (cmmenu_) cmmenu_->setOwner(this);
  // Must come last, as it looks the item up in the new menu. With a null menu the lookup gives
  // null and the selection is cleared.
  selectItemAtIndex(0);
}

void MGPullDownButton::addItemWithTitle(const QString& title) {
  if (!cmmenu_) return;
  cmmenu_->addItem(CMMenuItem::menuItemWithTitle(title, QString(), QString()));
}

void MGPullDownButton::addItemsWithTitles(const QStringList& titles) {
  if (!cmmenu_) return;
  for (const QString& title : titles) addItemWithTitle(title);
}

void MGPullDownButton::insertItemWithTitle(const QString& title, int index) {
  if (!cmmenu_) return;
  cmmenu_->insertItem(CMMenuItem::menuItemWithTitle(title, QString(), QString()), index, false);
}

void MGPullDownButton::removeItemWithTitle(const QString& title) {
  // A null title matches nothing, but an empty one is a valid search. Without this test a null
  // title would act like an empty one, because Qt compares the two as equal.
  if (!cmmenu_ || title.isNull()) return;
  // Works on a copy of the list, as removing items changes the menu's own; each item with the
  // title goes, not just the first.
  const std::vector<CMMenuItemPtr> items = cmmenu_->itemArray();
  for (const CMMenuItemPtr& item : items) {
    if (item && item->title() == title) cmmenu_->removeItem(item, false);
  }
}

void MGPullDownButton::removeItemAtIndex(int index) {
  if (!cmmenu_) return;
  if (index >= 0 && index < cmmenu_->numberOfItems()) cmmenu_->removeItemAtIndex(index, false);
}

void MGPullDownButton::removeAllItems() {
  if (!cmmenu_) return;
  cmmenu_->removeAllItems();
  // Clears the selection as well, which sets the shown title to an empty string.
  setSelectedItem(nullptr);
}

std::vector<CMMenuItemPtr> MGPullDownButton::itemArray() const {
  return cmmenu_ ? cmmenu_->itemArray() : std::vector<CMMenuItemPtr>();
}

int MGPullDownButton::numberOfItems() const { return cmmenu_ ? cmmenu_->numberOfItems() : 0; }

int MGPullDownButton::indexOfItem(const CMMenuItemPtr& item) const {
  if (!item || !cmmenu_) return NSNotFound;
  const int index = cmmenu_->indexOfItem(item);
  // Turns the menu's negative answer into NSNotFound, so callers must compare with that and not
  // only test for a negative index.
  return index < 0 ? NSNotFound : index;
}

int MGPullDownButton::indexOfItemWithTitle(const QString& title) const {
  if (title.isNull() || !cmmenu_) return NSNotFound;
  const int index = cmmenu_->indexOfItemWithTitle(title);
  return index < 0 ? NSNotFound : index;
}

int MGPullDownButton::indexOfItemWithTag(int tag) const {
  // Without a menu no item has the tag; answering an index here would make
  // selectItemWithTag claim success.
  if (!cmmenu_) return NSNotFound;
  // Passes the menu's answer on unchanged, which is why selectItemWithTag tests for both a
  // negative index and NSNotFound.
  return cmmenu_->indexOfItemWithTag(tag);
}

CMMenuItemPtr MGPullDownButton::itemAtIndex(int index) const {
  return cmmenu_ ? cmmenu_->itemAtIndex(index) : nullptr;
}

CMMenuItemPtr MGPullDownButton::itemWithTitle(const QString& title) const {
  if (title.isNull() || !cmmenu_) return nullptr;
  return cmmenu_->itemWithTitle(title);
}

CMMenuItemPtr MGPullDownButton::lastItem() const {
  // An empty menu would otherwise be asked for index -1.
  if (!cmmenu_ || cmmenu_->numberOfItems() == 0) return nullptr;
  return cmmenu_->itemAtIndex(cmmenu_->numberOfItems() - 1);
}

QStringList MGPullDownButton::itemTitles() const {
  QStringList titles;
  // A null item still adds an empty string, so positions match those of itemArray().
  for (const CMMenuItemPtr& item : itemArray()) titles << (item ? item->title() : QString());
  return titles;
}

QString MGPullDownButton::itemTitleAtIndex(int index) const {
  // Checks the range itself because itemAtIndex hands the index to the menu unchecked. Without a
  // menu the count is 0 and every index is refused.
  if (index < 0 || index >= numberOfItems()) return QString();
  const CMMenuItemPtr item = itemAtIndex(index);
  return item ? item->title() : QString();
}

// ---- selection ----

void MGPullDownButton::selectItem(const CMMenuItemPtr& item) {
  const int index = indexOfItem(item);
  // An item that isn't in the menu leaves the selection as it was.
  if (index < 0 || index == NSNotFound) return;
  setSelectedItem(item);
}

// Unlike selectItem, a lookup that gives null clears the selection instead of keeping it;
// selectItemWithTitle does the same.
void MGPullDownButton::selectItemAtIndex(int index) { setSelectedItem(itemAtIndex(index)); }

void MGPullDownButton::selectItemWithTitle(const QString& title) {
  setSelectedItem(itemWithTitle(title));
}

bool MGPullDownButton::selectItemWithTag(int tag) {
  const int index = indexOfItemWithTag(tag);
  if (index < 0 || index == NSNotFound) return false;
  setSelectedItem(itemAtIndex(index));
  return true;
}

int MGPullDownButton::selectedTag() const {
  return selectedItem_ ? selectedItem_->tag() : NSNotFound;
}

int MGPullDownButton::indexOfSelectedItem() const {
  return selectedItem_ ? indexOfItem(selectedItem_) : NSNotFound;
}

QString MGPullDownButton::titleOfSelectedItem() const {
  return selectedItem_ ? selectedItem_->title() : QString();
}

void MGPullDownButton::setSelectedItem(const CMMenuItemPtr& item) {
  // Selecting the same item again does nothing, so a title changed on the item since then isn't
  // picked up and the delegate isn't called.
  if (item == selectedItem_) return;
  // Stored before setTitle, so a delegate called from there already sees the new selection.
  selectedItem_ = item;
  const QString title = item ? item->title() : QString();
  setTitle(title.isNull() ? QStringLiteral("") : title);
}

void MGPullDownButton::onCMMenuItemPerformAction(CMMenuItem* item) {
  if (!item || item->isSeparatorItem()) return;
  // Gets a shared pointer from the raw one, which requires the item to be held by a shared pointer
  // already. selectItem then ignores an item that isn't in this button's menu.
  selectItem(item->shared_from_this());
}

// ---- title and look ----

void MGPullDownButton::setTitle(const QString& title) {
  // Must be read before the cell is overwritten, or no change could be detected.
  const QString old = cell_.title();
  cell_.setTitle(title);
  setText(title);
  update();
  // Going from a null title to "" counts as a change through the first test, since Qt finds the
  // two equal; going from "A" to "A" doesn't.
  const bool changed = (old.isNull() && !title.isNull()) || old != title;
  if (changed && delegate_) {
    platform::Notification note;
    note.name = kTitleDidChangeNotification;
    // Stored as a QObject*, so a receiver has to take it out as that type.
    note.object = QVariant::fromValue<QObject*>(this);
    delegate_->titleDidChange(note);
  }
}

void MGPullDownButton::setTitleColor(const QColor& color) {
  cell_.setTitleColor(color);
  update();
}

void MGPullDownButton::setIconStyle(qint64 style) {
  cell_.setIconStyle(style);
  update();
}

void MGPullDownButton::changeTextColor(const QColor& color) {
  if (!color.isValid() || cell_.title().isEmpty()) return;
  attributedTitleColor_ = color;
}

void MGPullDownButton::setMouseInside(bool inside) {
  if (inside == mouseInside_) return;
  mouseInside_ = inside;
  cell_.setHovered(inside);
  update();
}

// The point is the button's lower left corner in the coordinates of the widget returned in view. A
// button at (20, 10) and 24 high gives (20, 34) in its parent, or (0, 24) in itself when it has no
// parent.
QPointF MGPullDownButton::menuLocation(QWidget** view) {
  QWidget* parent = parentWidget();
  if (view) *view = parent ? parent : this;
  if (parent) return QPointF(geometry().x(), geometry().y() + height());
  return QPointF(0, height());
}

QSize MGPullDownButton::sizeHint() const {
  const QFontMetricsF fm(cell_.font());
  const QImage icon = cell_.currentIconImage();
  const QImage arrow = cell_.currentArrowImage();
  const qreal iconW = icon.isNull() ? 0 : icon.deviceIndependentSize().width();
  const qreal arrowW = arrow.isNull() ? 0 : arrow.deviceIndependentSize().width();
  // An icon 16 wide, a text 50 wide and an arrow 9 wide need 8 + 16 + 2 + 50 + 4 + 9 + 5 = 94.
  const qreal w = 8 + iconW + 2 + fm.horizontalAdvance(cell_.title()) + 4 + arrowW + 5;
  qreal h = fm.height() + 8;
  if (!arrow.isNull()) h = std::max(h, arrow.deviceIndependentSize().height() + 4);
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

// ---- events ----

void MGPullDownButton::paintEvent(QPaintEvent*) {
  // The cell keeps its own copy of this state, so it is brought up to date before each drawing.
  cell_.setEnabled(isEnabled());
  cell_.setHighlighted(isDown());
  cell_.setHovered(mouseInside_);
  cell_.setFont(font());
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  cell_.drawWithFrame(&painter, QRectF(rect()));
}

void MGPullDownButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setMouseInside(true);
}

void MGPullDownButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setMouseInside(false);
}

void MGPullDownButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractButton::mouseReleaseEvent(event);
    return;
  }
  // The ordinary click first (the button's own action when released inside).
  QPointer<MGPullDownButton> self(this);
  QAbstractButton::mouseReleaseEvent(event);
  if (!self) return;
  // Checked after the click, whose action may have disabled the button or taken its menu away.
  if (!isEnabled() || !cmmenu_) return;
  // The menu runs its own loop; keep it (and know of this button) until it
  // has closed, whatever its choice does.
  CMMenuPtr menu = cmmenu_;
  // Makes the menu at least as wide as the button it opens under.
  menu->setMinimumWidth(width());
  QWidget* view = nullptr;
  const QPointF location = menuLocation(&view);
  menu->popUpContextMenuAtLocation(location, view);
  if (!self) return;
  // The pointer may have left while the menu was open, so the hover look is dropped here and
  // returns with the next enter event.
  setMouseInside(false);
}
