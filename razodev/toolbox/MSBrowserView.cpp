/*
 * Shows the items through a small list model and filters mouse and keyboard input before the list
 * view acts on it. setItems() fills the model and MSBrowserCell paints from its roles; the item
 * pointers are shared, so a change to an item shows once reloadData() asks for a repaint. The
 * press, double-click and release handlers share one flag that tells a single click from a double
 * one.
 */
#include "MSBrowserView.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include "MSBrowserCell.h"
#include "NotificationCenter.h"

class MSBrowserView::Model : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  QList<MSFileItemPtr> items;

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(items.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= items.size()) return {};
    const MSFileItemPtr& item = items.at(index.row());
    switch (role) {
      case Qt::DisplayRole:
        return item->imageTitle();
      case Qt::DecorationRole:
        return item->imageRepresentation();
      case Qt::ToolTipRole:
        return item->filePath();
      case Qt::UserRole:
        return item->imageUID();
      default:
        return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled |
           (items.at(index.row())->isSelectable() ? Qt::ItemIsSelectable : Qt::NoItemFlags);
  }
  void reset(const QList<MSFileItemPtr>& list) {
    beginResetModel();
    items = list;
    endResetModel();
  }
};

MSBrowserView::MSBrowserView(QWidget* parent) : QListView(parent) {
  model_ = new Model(this);
  setModel(model_);
  setItemDelegate(new MSBrowserCell(this));
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  // Reaches the cell delegate as the decoration size, from which it makes cells of 128 by 118 with
  // margins and title.
  setIconSize(QSize(120, 90));
  setSpacing(6);
}

MSBrowserView::~MSBrowserView() = default;

// The model reset drops the selection and the current item; reloadData() keeps both.
void MSBrowserView::setItems(const QList<MSFileItemPtr>& items) { model_->reset(items); }

QList<MSFileItemPtr> MSBrowserView::items() const { return model_->items; }

MSFileItemPtr MSBrowserView::itemAt(int row) const {
  return row >= 0 && row < model_->items.size() ? model_->items.at(row) : nullptr;
}

void MSBrowserView::reloadData() {
  // An empty model has no first and last index to report as changed.
  if (model_->items.isEmpty()) return;
  emit model_->dataChanged(model_->index(0), model_->index(int(model_->items.size()) - 1));
}

bool MSBrowserView::isBlockedByModal(const QWidget* window) {
  if (QApplication::activeModalWidget()) return true;
  if (!window) return false;
  // The search takes in nested children; hidden and non-modal dialogs do not block.
  for (const QDialog* dialog : window->findChildren<QDialog*>()) {
    if (dialog->isWindow() && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
      return true;
  }
  return false;
}

void MSBrowserView::mousePressEvent(QMouseEvent* event) {
  doubleClick_ = false;
  if (delegate_ && delegate_->imageBrowserMouseDownWithEvent(this, event))
    QListView::mousePressEvent(event);
}

void MSBrowserView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends press, release, double-click, release: the first release reports a click, and this
  // flag keeps the second from reporting another.
  doubleClick_ = true;
  QListView::mouseDoubleClickEvent(event);
}

void MSBrowserView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  const bool single = !doubleClick_;
  // Cleared before the delegate runs, so nothing it does can leave the flag set for the next
  // click.
  doubleClick_ = false;
  if (single && delegate_) delegate_->imageBrowserMouseClickWithEvent(this, event);
}

void MSBrowserView::keyPressEvent(QKeyEvent* event) {
  // Accepted ahead of the tests, so that keys without a use here do not travel on to the parent
  // widgets.
  event->accept();
  if (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete) return;
  if (isBlockedByModal(window())) return;
  platform::NotificationCenter::defaultCenter().postNotificationName(
      deleteNotificationName(), QVariant::fromValue<QObject*>(this));
}
