#include "VimeoPageViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>
#include <memory>

#include "CMMenu.h"
#include "ExportPageDelegate.h"
#include "ExportPageView.h"
#include "LocalizableTextField.h"
#include "MGPullDownButton.h"

using namespace exportpage;

VimeoPageViewController::VimeoPageViewController(QObject* parent) : QObject(parent) {
  buildView();
  initUI();
  setupTheme();
}

VimeoPageViewController::~VimeoPageViewController() {
  if (_pdbVideoPrivate) _pdbVideoPrivate->setCmmenu(nullptr);
  delete view_;
}

void VimeoPageViewController::buildView() {
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("VimeoView"));
  view_->resize(kPageWidth, kPageHeight);
  const int labelX = 10, labelW = 96, fieldX = 112, fieldW = 354, h = 24;
  int y = kHeaderHeight + 10;
  _videoTitleLabel = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  _videoTitleTxtField = makeField(view_, QRect(fieldX, y, fieldW, h), "videoTitleTxtField");
  y += 32;
  _videoDescriptionLabel = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  _videoDescriptionTxtField =
      makeField(view_, QRect(fieldX, y, fieldW, h), "videoDescriptionTxtField");
  y += 32;
  _videoTagsLabel = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  _videoTagsTxtField = makeField(view_, QRect(fieldX, y, fieldW, h), "videoTagsTxtField");
  y += 32;
  _videoPrivateLabel = makeLabel(view_, QString(), QRect(labelX, y, labelW, h));
  setPdbVideoPrivate(new MGPullDownButton(view_));
  _pdbVideoPrivate->setObjectName(QStringLiteral("pdbVideoPrivate"));
  _pdbVideoPrivate->setGeometry(fieldX, y, 210, h);
  y += 32;
  _videoQualityLabel = new LocalizableTextField(view_);
  _videoQualityLabel->setGeometry(labelX, y, labelW, h);
  _videoQualityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _videoQualitySlider = new QSlider(Qt::Horizontal, view_);
  _videoQualitySlider->setObjectName(QStringLiteral("videoQualitySlider"));
  _videoQualitySlider->setRange(0, 100);
  _videoQualitySlider->setSingleStep(50);
  _videoQualitySlider->setPageStep(50);
  _videoQualitySlider->setTickInterval(50);
  _videoQualitySlider->setTickPosition(QSlider::TicksBelow);
  _videoQualitySlider->setValue(50);
  _videoQualitySlider->setGeometry(fieldX, y, 200, h);
  // The slider rests on its three marks only.
  connect(_videoQualitySlider, &QSlider::sliderReleased, this, [this] {
    const int v = _videoQualitySlider->value();
    _videoQualitySlider->setValue((v + 25) / 50 * 50);
  });
  y += h;
  _qualityGoodLabel = new LocalizableTextField(view_);
  _qualityGoodLabel->setGeometry(fieldX - 10, y, 60, 18);
  _qualityBetterLabel = new LocalizableTextField(view_);
  _qualityBetterLabel->setGeometry(fieldX + 70, y, 60, 18);
  _qualityBetterLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  _qualityBestLabel = new LocalizableTextField(view_);
  _qualityBestLabel->setGeometry(fieldX + 150, y, 60, 18);
  _qualityBestLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void VimeoPageViewController::initUI() {
  _videoTitleLabel->setText(localized("Title:"));
  _videoDescriptionLabel->setText(localized("Description:"));
  _videoQualityLabel->setStringValue(QStringLiteral("Quality:"));
  _videoTagsLabel->setText(localized("Tags:"));
  _videoPrivateLabel->setText(localized("Viewable by:"));
  _qualityGoodLabel->setStringValue(QStringLiteral("Good"));
  _qualityBetterLabel->setStringValue(QStringLiteral("Better"));
  _qualityBestLabel->setStringValue(QStringLiteral("Best"));
}

void VimeoPageViewController::setupTheme() { exportpage::setupTheme(view_); }

void VimeoPageViewController::setPdbVideoPrivate(MGPullDownButton* button) {
  _pdbVideoPrivate = button;
  if (!_pdbVideoPrivate) return;
  auto menu = std::make_shared<CMMenu>(QString());
  menu->addItemWithTitleTag(localized("Anyone"), kAnyoneTag);
  menu->addItemWithTitleTag(localized("People I follow on Vimeo"), kFollowedTag);
  menu->addItemWithTitleTag(localized("Only Me"), kOnlyMeTag);
  _pdbVideoPrivate->setCmmenu(menu);
}

int VimeoPageViewController::isUploadVideoQuality() const {
  return _videoQualitySlider->value() / 50;
}

bool VimeoPageViewController::isUploadHDVideo() const {
  const int v = _videoQualitySlider->value();
  return v == 50 || v == 100;
}

QVariantMap VimeoPageViewController::getUploadParam() const {
  QString title = _videoTitleTxtField->text();
  if (title.trimmed().isEmpty()) title = QStringLiteral("My Video");
  QVariantMap param;
  param.insert(QLatin1String(kUploadVideoTitleKey), title);
  param.insert(QLatin1String(kUploadVideoDescriptionKey), _videoDescriptionTxtField->text());
  param.insert(QLatin1String(kUploadVideoTagsKey), _videoTagsTxtField->text());
  return param;
}

void VimeoPageViewController::setPageEnable(bool enable) {
  if (_delegate) _delegate->setPageEnable(enable);
}
