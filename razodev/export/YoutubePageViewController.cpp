#include "YoutubePageViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "CMMenu.h"
#include "ExportPageDelegate.h"
#include "ExportPageView.h"
#include "MGPullDownButton.h"
#include "MaxLengthFormatter.h"
#include "NamedRecursiveLock.h"

using namespace exportpage;

namespace {

const char* const kCategoryLockName = "setYoutubeVideoCategory";

}  // namespace

YoutubePageViewController::YoutubePageViewController(QObject* parent) : QObject(parent) {
  buildView();
  awakeFromNib();
}

YoutubePageViewController::~YoutubePageViewController() {
  if (_pdbCategory) _pdbCategory->setCmmenu(nullptr);
  if (_pdbVideoPrivate) _pdbVideoPrivate->setCmmenu(nullptr);
  delete view_;
}

void YoutubePageViewController::buildView() {
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("YoutubePageView"));
  view_->resize(kPageWidth, kPageHeight);
  const int labelX = 10, labelW = 96, fieldX = 112, fieldW = 354, h = 24;
  int y = kHeaderHeight + 10;
  lblTitleTip_ = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  edtVideoTitle_ = makeField(view_, QRect(fieldX, y, fieldW, h), "edtVideoTitle");
  y += 32;
  lblDescriptionTip_ = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  edtVideoDescription_ = makeField(view_, QRect(fieldX, y, fieldW, h), "edtVideoDescription");
  y += 32;
  lblTagsTip_ = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  edtVideoTags_ = makeField(view_, QRect(fieldX, y, fieldW, h), "edtVideoTags");
  y += 32;
  lblCategoryTip_ = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  setPdbCategory(new MGPullDownButton(view_));
  _pdbCategory->setObjectName(QStringLiteral("pdbCategory"));
  _pdbCategory->setGeometry(fieldX, y, 210, h);
  btnRefreshCategory_ = new QPushButton(QStringLiteral("\u21BB"), view_);
  btnRefreshCategory_->setObjectName(QStringLiteral("btnRefreshCategory"));
  btnRefreshCategory_->setGeometry(fieldX + 216, y, h + 4, h);
  y += 32;
  _videoPrivateLabel = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  setPdbVideoPrivate(new MGPullDownButton(view_));
  _pdbVideoPrivate->setObjectName(QStringLiteral("pdbVideoPrivate"));
  _pdbVideoPrivate->setGeometry(fieldX, y, 140, h);
  y += 32;
  lblQulity_ = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  sliderQuality_ = new QSlider(Qt::Horizontal, view_);
  sliderQuality_->setObjectName(QStringLiteral("sliderQuality"));
  sliderQuality_->setRange(0, 2);
  sliderQuality_->setValue(1);
  sliderQuality_->setTickPosition(QSlider::TicksBelow);
  sliderQuality_->setGeometry(fieldX, y, 180, h);
  y += 32;
  chkSendTwitterMsg_ = new QCheckBox(view_);
  chkSendTwitterMsg_->setObjectName(QStringLiteral("chkSendTwitterMsg"));
  chkSendTwitterMsg_->setGeometry(fieldX, y, 176, h);
  chkSendFacebookMsg_ = new QCheckBox(view_);
  chkSendFacebookMsg_->setObjectName(QStringLiteral("chkSendFacebookMsg"));
  chkSendFacebookMsg_->setGeometry(fieldX + 180, y, 176, h);
  y += 30;
  lblVerifyingInternetConnectionTip_ = new QLabel(view_);
  lblVerifyingInternetConnectionTip_->setGeometry(fieldX, y, fieldW, 20);
  lblVerifyingInternetConnectionTip_->hide();
  lblCategoryStatus_ = new QLabel(view_);
  lblCategoryStatus_->setObjectName(QStringLiteral("lblCategoryStatus"));
  lblCategoryStatus_->setGeometry(fieldX, y, fieldW, 20);
  lblCategoryStatus_->hide();
  // The still and its seek slider appear only once there is a picture.
  _thumbImage = new QLabel(view_);
  _thumbImage->setGeometry(fieldX + 216 + 40, kHeaderHeight + 10 + 4 * 32, 96, 54);
  _thumbImage->setScaledContents(true);
  _thumbImage->hide();
  _seekSlider = new QSlider(Qt::Horizontal, view_);
  _seekSlider->setGeometry(fieldX + 216 + 40, kHeaderHeight + 10 + 4 * 32 + 58, 96, 16);
  _seekSlider->setRange(0, 100);
  _seekSlider->hide();

  _videoTitleFmt = new MaxLengthFormatter(this);
  _videoDescriptionFmt = new MaxLengthFormatter(this);
  _videoTagsFmt = new MaxLengthFormatter(this);
  edtVideoTitle_->setValidator(_videoTitleFmt);
  edtVideoDescription_->setValidator(_videoDescriptionFmt);
  edtVideoTags_->setValidator(_videoTagsFmt);

  connect(btnRefreshCategory_, &QPushButton::clicked, this,
          [this] { flushVideoCategory(btnRefreshCategory_); });
  connect(_seekSlider, &QSlider::sliderReleased, this, [this] { clickSeekPos(_seekSlider); });
}

void YoutubePageViewController::awakeFromNib() {
  btnRefreshCategory_->setToolTip(localized("Regain"));
  edtVideoTitle_->clear();
  edtVideoDescription_->clear();
  edtVideoTags_->clear();
  lblQulity_->setText(localized("Quality:"));
  lblTitleTip_->setText(localized("Title:"));
  lblDescriptionTip_->setText(localized("Description:"));
  lblTagsTip_->setText(localized("Tags:"));
  lblCategoryTip_->setText(localized("Category:"));
  _videoPrivateLabel->setText(localized("Privacy:"));
  lblVerifyingInternetConnectionTip_->setText(localized("Verifying Internet connection..."));
  chkSendTwitterMsg_->setText(localized("Send Message to Twitter"));
  chkSendFacebookMsg_->setText(localized("Send Message to Facebook"));
  _videoTitleFmt->setMaximumLength(kMaxTitleLength);
  _videoDescriptionFmt->setMaximumLength(kMaxDescriptionLength);
  _videoTagsFmt->setMaximumLength(kMaxTagsLength);
  setupTheme();
}

void YoutubePageViewController::setupTheme() { exportpage::setupTheme(view_); }

void YoutubePageViewController::setPdbCategory(MGPullDownButton* button) {
  _pdbCategory = button;
  if (_pdbCategory) _pdbCategory->setCmmenu(std::make_shared<CMMenu>(QString()));
}

void YoutubePageViewController::setPdbVideoPrivate(MGPullDownButton* button) {
  _pdbVideoPrivate = button;
  if (!_pdbVideoPrivate) return;
  auto menu = std::make_shared<CMMenu>(QString());
  menu->addItemWithTitleTag(localized("Public"), kPublicTag);
  menu->addItemWithTitleTag(localized("Private"), kPrivateTag);
  _pdbVideoPrivate->setCmmenu(menu);
}

bool YoutubePageViewController::isVideoCategoryEmpty() const {
  return !_pdbCategory || _pdbCategory->numberOfItems() == 0;
}

void YoutubePageViewController::setYoutubeVideoCategory(const QStringList& names,
                                                        const QStringList& terms) {
  QMutexLocker locker(&namedRecursiveLock(QString::fromLatin1(kCategoryLockName)));
  if (!_pdbCategory) return;
  const QString chosen = _pdbCategory->titleOfSelectedItem();
  _pdbCategory->removeAllItems();
  const CMMenuPtr menu = _pdbCategory->cmmenu();
  if (menu && !names.isEmpty() && !terms.isEmpty()) {
    for (int i = 0; i < names.size(); ++i) {
      const QString term = terms.value(i);
      const QString title = names.at(i).isEmpty() ? term : names.at(i);
      const CMMenuItemPtr item = menu->addItemWithTitleTag(title, 0);
      item->setRepresentedObject(term);
    }
  }
  if (_pdbCategory->numberOfItems() > 0) {
    if (!chosen.isNull() && _pdbCategory->itemWithTitle(chosen))
      _pdbCategory->selectItemWithTitle(chosen);
    else
      _pdbCategory->selectItemAtIndex(0);
  } else {
    _pdbCategory->selectItemAtIndex(-1);
  }
}

void YoutubePageViewController::flushVideoCategory(QObject* sender) {
  (void)sender;
  QTimer::singleShot(0, this, [this] {
    if (!delegate_) return;
    if (isVideoCategoryEmpty())
      delegate_->requestYoutubeVideoCategory();
    else
      delegate_->refreshYoutubeVideoCategory();
  });
}

void YoutubePageViewController::setCategoryStatus(const QString& text) {
  lblCategoryStatus_->setText(text);
  lblCategoryStatus_->setHidden(text.isEmpty() || !lblVerifyingInternetConnectionTip_->isHidden());
}

int YoutubePageViewController::isUploadVideoQuality() const { return sliderQuality_->value(); }

QVariantMap YoutubePageViewController::getUploadParam() const {
  QString tags = edtVideoTags_->text().trimmed();
  if (tags.size() == 1) tags = QStringLiteral("%1_Razodev").arg(tags);
  const CMMenuItemPtr privacyItem = _pdbVideoPrivate ? _pdbVideoPrivate->selectedItem() : nullptr;
  const QString privacy = privacyItem && privacyItem->tag() == kPrivateTag
                              ? QStringLiteral("private")
                              : QStringLiteral("public");
  const CMMenuItemPtr categoryItem = _pdbCategory ? _pdbCategory->selectedItem() : nullptr;
  QVariantMap param;
  param.insert(QLatin1String(kUploadVideoTitleKey), edtVideoTitle_->text());
  param.insert(QLatin1String(kUploadVideoDescriptionKey), edtVideoDescription_->text());
  param.insert(QLatin1String(kUploadVideoTagsKey), tags);
  param.insert(QLatin1String(kUploadVideoPrivateKey), privacy);
  param.insert(QLatin1String(UploadSendTwitterMessageKey), chkSendTwitterMsg_->isChecked() ? 1 : 0);
  param.insert(QLatin1String(UploadSendFacebookMessageKey),
               chkSendFacebookMsg_->isChecked() ? 1 : 0);
  if (categoryItem)
    param.insert(QLatin1String(kUploadCategoryKey), categoryItem->representedObject());
  return param;
}

void YoutubePageViewController::enablePage(bool enable) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           edtVideoTitle_, edtVideoDescription_, edtVideoTags_, _pdbCategory, chkSendTwitterMsg_,
           chkSendFacebookMsg_, _pdbVideoPrivate})
    if (control) control->setEnabled(enable);
  lblVerifyingInternetConnectionTip_->setHidden(enable);
  // The two lines share their place.
  lblCategoryStatus_->setHidden(!enable || lblCategoryStatus_->text().isEmpty());
}

void YoutubePageViewController::setPageEnable(bool enable) {
  if (delegate_) delegate_->setPageEnable(enable);
}

void YoutubePageViewController::flushThumbnailAtPos(int position) {
  if (!delegate_) return;
  const QImage image = delegate_->thumbnailImageAtPos(position);
  if (image.isNull()) return;
  _thumbImage->setPixmap(QPixmap::fromImage(image));
  _thumbImage->show();
  _seekSlider->show();
}

void YoutubePageViewController::clickSeekPos(QObject* sender) {
  auto* slider = qobject_cast<QSlider*>(sender);
  if (slider) flushThumbnailAtPos(slider->value());
}
