// The converted list's view: the table of rows, the empty-list view, the
// row views of the rows in sight, the hover buttons and the row selection.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "BackgroundView.h"
#include "CMMenu.h"
#include "ConverteredViewCtrl.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "UIManager.h"

void ConverteredViewCtrl::buildView() {
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("ConverteredViewCtrl"));
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  tableview_ = new QWidget(view_);
  layout->addWidget(tableview_);

  viewDeviceStart_ = new BackgroundView(view_);
  viewDeviceStart_->setBackgroundColor(QColor::fromRgbF(0.937, 0.937, 0.937, 1.0));
  viewDeviceStart_->hide();
  imgvAddLocalIcon_ = new QLabel(viewDeviceStart_);
  imgvAddLocalIcon_->setAlignment(Qt::AlignCenter);
  auto* emptyLayout = new QVBoxLayout(viewDeviceStart_);
  emptyLayout->addWidget(imgvAddLocalIcon_);

  loadFinishItem();
  setMenuLocalized();
  playButton_ = new MGHoverButton(view_);
  playButton_->hide();
  setupDeviceStartView();
}

void ConverteredViewCtrl::setupDeviceStartView() {
  imgvAddLocalIcon_->setPixmap(
      QPixmap::fromImage(UIManager::sliceNamedInIllustration(QStringLiteral("illustration-11_"))));
}

void ConverteredViewCtrl::layoutRows() {}
void ConverteredViewCtrl::dropRowView(const DownloadedItemPtr& entry) { (void)entry; }
void ConverteredViewCtrl::redisplayRow(const DownloadedItemPtr& entry) { (void)entry; }
void ConverteredViewCtrl::hideActionView() {}
void ConverteredViewCtrl::beginTitleEditing(const DownloadedItemPtr& entry) { (void)entry; }
QRect ConverteredViewCtrl::animationStartFrame(const DownloadedItemPtr& entry) const {
  (void)entry;
  return QRect();
}
bool ConverteredViewCtrl::confirmDelete(bool all) {
  (void)all;
  return false;
}
QList<int> ConverteredViewCtrl::selectedRows() const { return {}; }
void ConverteredViewCtrl::selectOnlyRow(int row) { (void)row; }
void ConverteredViewCtrl::playButtonClick() {}

void ConverteredViewCtrl::deleteItemWithKeyDown(const platform::Notification& n) {
  if (tableview_ && n.object.value<QObject*>() == tableview_) {
    deleteItem();
    return;
  }
  QApplication::beep();
}
