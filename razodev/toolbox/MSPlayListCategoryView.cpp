/*
 * Stacks a title and a column of equally high entries, and keeps at most one entry selected. The
 * group itself takes the mouse press, finds the entry under it and passes its index to
 * setSelectedIndex(), which repaints both entries and tells the delegate. An entry's position in
 * the list and its place on screen must agree, so adding and inserting both go through
 * itemFrame().
 */
#include "MSPlayListCategoryView.h"

#include <QMouseEvent>

#include "MSCategoryItemView.h"
#include "MSCategoryTitleView.h"

MSPlayListCategoryView::MSPlayListCategoryView(const QRect& frame, const QString& titleName,
                                               QWidget* parent)
    : QWidget(parent) {
  setGeometry(frame);
  _titleView = new MSCategoryTitleView(QRect(0, 0, frame.width(), kTitleHeight), this);
  _titleView->setLabel(titleName);
}

MSPlayListCategoryView::~MSPlayListCategoryView() = default;

QRect MSPlayListCategoryView::itemFrame(int index, int width) {
  return QRect(0, kTitleHeight + index * kItemHeight, width, kItemHeight);
}

MSCategoryItemView* MSPlayListCategoryView::makeItem(const QString& name, const QImage& normalIcon,
                                                     const QImage& selectedIcon, int index) {
  auto* item = new MSCategoryItemView(itemFrame(index, width()), name, this);
  item->setIcon4Normal(normalIcon);
  item->setIcon4Selected(selectedIcon);
  // Clicks go to the group, which selects.
  item->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A child added to a parent that is already on show stays hidden until it is shown explicitly.
  item->show();
  return item;
}

void MSPlayListCategoryView::addItemName(const QString& name, const QImage& normalIcon,
                                         const QImage& selectedIcon) {
  // The count is read before the append, so it is the new entry's index.
  _itemViews << makeItem(name, normalIcon, selectedIcon, itemCount());
}

// A negative index inserts at the front, one at or past the end appends. With entry 2 selected, an
// insert at 1 makes the selected index 3 and an insert at 3 leaves it at 2; the delegate is not
// told, since the entry is the same.
void MSPlayListCategoryView::insertItemName(const QString& name, const QImage& normalIcon,
                                            const QImage& selectedIcon, int index) {
  if (index < 0) index = 0;
  if (index >= itemCount()) {
    addItemName(name, normalIcon, selectedIcon);
    return;
  }
  // Entries from the index on move down one row before the list changes, while their old indexes
  // still hold.
  for (int i = index; i < itemCount(); ++i)
    _itemViews[i]->move(_itemViews[i]->x(), _itemViews[i]->y() + kItemHeight);
  _itemViews.insert(index, makeItem(name, normalIcon, selectedIcon, index));
  // The selected entry stays the same entry.
  if (_selectedIndex >= index) ++_selectedIndex;
}

MSCategoryItemView* MSPlayListCategoryView::itemViewAtIndex(int index) const {
  return index >= 0 && index < itemCount() ? _itemViews.at(index) : nullptr;
}

QString MSPlayListCategoryView::itemNameAtIndex(int index) const {
  const MSCategoryItemView* item = itemViewAtIndex(index);
  return item ? item->label() : QString();
}

QImage MSPlayListCategoryView::itemNormalIconAtIndex(int index) const {
  const MSCategoryItemView* item = itemViewAtIndex(index);
  return item ? item->icon4Normal() : QImage();
}

QImage MSPlayListCategoryView::itemSelectedIconAtIndex(int index) const {
  const MSCategoryItemView* item = itemViewAtIndex(index);
  return item ? item->icon4Selected() : QImage();
}

QString MSPlayListCategoryView::titleName() const { return _titleView->label(); }
void MSPlayListCategoryView::setTitleName(const QString& name) { _titleView->setLabel(name); }
QImage MSPlayListCategoryView::titleIcon() const { return _titleView->icon(); }
void MSPlayListCategoryView::setTitleIcon(const QImage& icon) { _titleView->setIcon(icon); }

void MSPlayListCategoryView::setSelectedIndex(int index) {
  // Choosing the selected entry again, or an index outside the list, changes nothing and sends no
  // notice; so -1 does not clear the selection.
  if (index == _selectedIndex || index < 0 || index >= itemCount()) return;
  const int old = _selectedIndex;
  // The old index may name no entry, as before a first selection.
  if (MSCategoryItemView* previous = itemViewAtIndex(old)) previous->setSelected(false);
  _itemViews.at(index)->setSelected(true);
  // Stored before the delegate is called, so a further selection made from there starts from the
  // new index.
  _selectedIndex = index;
  if (_delegate) _delegate->selectedDidChangeformIndex(old, index);
}

void MSPlayListCategoryView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  for (int i = 0; i < itemCount(); ++i) {
    if (_itemViews.at(i)->geometry().contains(at)) {
      setSelectedIndex(i);
      break;
    }
  }
  // Accepted even when the press hit the title or empty space, so the parent never sees it.
  event->accept();
}

void MSPlayListCategoryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _titleView->resize(width(), kTitleHeight);
  // Only the width follows the group; positions depend on the index alone and stay.
  for (MSCategoryItemView* item : _itemViews) item->resize(width(), kItemHeight);
}
