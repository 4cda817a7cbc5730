/*
 * Lays out a fixed-size dialog once and refills it for every item it shows. Construction first
 * creates the widgets, then styles and connects them. A modal run places the dialog, stores the
 * item, rebuilds the base rows and stream panels from it and enters the dialog's event loop. The
 * dialog's finished signal then drops the panels and the item, so between runs only the fixed
 * widgets stay alive.
 */
#include "MediaInfomationWinCtrl.h"

#include "AudioStreamInfoViewCtrl.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "DVDPathHelpers.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MediaInfoFields.h"
#include "MediaInfomationView.h"
#include "SubtitleStreamInfoViewCtrl.h"
#include "VideoStreamInfoViewCtrl.h"
#include "VuvavadorFunctions.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

const QColor kTitleBarColor(9, 141, 255);

constexpr int kTitleHeight = 22;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;
constexpr int kButtonMargin = 16;
// The eight base rows start here and step by 26: the last one begins at 14 + 7 * 26 = 196 and ends
// at 218, above the separator line at 230 in the 232 high block. Another row would need a larger
// kBaseHeight.
constexpr int kFirstBaseRowY = 14;

QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

}  // namespace

MediaInfomationWinCtrl::MediaInfomationWinCtrl() {
  loadWindow();
  windowDidLoad();
}

// The panels go first because their views are children of infoView_: deleting the window before
// them would destroy the views under their controllers.
MediaInfomationWinCtrl::~MediaInfomationWinCtrl() {
  clearStreamsInfoViews();
  delete window_;
}

void MediaInfomationWinCtrl::loadWindow() {
  // CustomizeWindowHint turns off the default title bar buttons, so only the title and the close
  // control named here are asked for.
  window_ = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint);
  window_->setObjectName(QStringLiteral("MediaInfomationWindow"));
  window_->setFixedSize(kWindowWidth, kWindowHeight);

  // Works out to 540 - 8 - 26 - 6 = 500. The scroll area below then gets 500 - 8 - 22 = 470, from
  // the title strip down to 8 above the buttons.
  const int buttonsTop = kWindowHeight - kButtonMargin / 2 - kButtonHeight - 6;
  scrollView_ = new QScrollArea(window_);
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setGeometry(0, kTitleHeight, kWindowWidth, buttonsTop - 8 - kTitleHeight);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The column's height is set by hand in resetStreamsInfoViewsAndInfos; a resizable widget would
  // be fitted to the viewport instead.
  scrollView_->setWidgetResizable(false);

  // The column leaves room for the scroll bar, so that nothing moves when
  // it comes and goes.
  const int columnWidth =
      kWindowWidth - scrollView_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollView_);
  // Made without a parent because setWidget hands it to the scroll area, which then owns it.
  infoView_ = new MediaInfomationView;
  infoView_->resize(columnWidth, kBaseHeight);
  scrollView_->setWidget(infoView_);

  baseView_ = new QWidget(infoView_);
  baseView_->setGeometry(0, 0, columnWidth, kBaseHeight);
  // The order must follow the BaseRow enum, since the accessors pick labels and values by that
  // index. The audio and subtitle rows are appended after the loop and take the last two places.
  const char* labels[] = {"Name:", "Format:", "Duration:", "Bit Rate:", "Size:", "Video Stream:"};
  int y = kFirstBaseRowY;
  for (const char* key : labels) {
    baseLabels_ << makeMediaInfoLabel(baseView_, localized(key), y);
    baseValues_ << makeMediaInfoValue(baseView_, y, columnWidth);
    y += kMediaInfoRowStep;
  }
  // The key keeps its historic spelling; the text shown is spelt right.
  baseLabels_ << makeMediaInfoLabel(
      baseView_,
      platform::Bundle::main().localizedString(QStringLiteral("Auido Stream:"), QStringLiteral("Audio Stream:")),
      y);
  baseValues_ << makeMediaInfoValue(baseView_, y, columnWidth);
  y += kMediaInfoRowStep;
  baseLabels_ << makeMediaInfoLabel(baseView_, localized("Subtitle Stream:"), y);
  baseValues_ << makeMediaInfoValue(baseView_, y, columnWidth);

  splitLine1_ = new BackgroundView(baseView_);
  splitLine1_->setGeometry(kMediaInfoLabelX, kBaseHeight - 2, columnWidth - 2 * kMediaInfoLabelX, 1);

  closeBtn_ = new MGHoverButton(window_);
  closeBtn_->setObjectName(QStringLiteral("CloseButton"));
  closeBtn_->setGeometry(kWindowWidth - kButtonMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
  copyBtn_ = new MGHoverButton(window_);
  copyBtn_->setObjectName(QStringLiteral("CopyButton"));
  // Sits left of the close button with a gap of 10: copy starts at 274 and ends at 364, close
  // starts at 374.
  copyBtn_->setGeometry(kWindowWidth - kButtonMargin - 2 * kButtonWidth - 10, buttonsTop, kButtonWidth,
                        kButtonHeight);

  titleBarView_ = new BackgroundView;
  titleBarView_->resize(kWindowWidth, kTitleHeight);
  titleBarText_ = new QLabel(titleBarView_);
  titleBarText_->setTextFormat(Qt::PlainText);
  titleBarText_->setAlignment(Qt::AlignCenter);
  titleBarText_->setGeometry(0, 0, kWindowWidth, kTitleHeight);
}

// Needs every widget from loadWindow, so it runs second and only once; a second run would connect
// the buttons twice.
void MediaInfomationWinCtrl::windowDidLoad() {
  zoomButtonHidden(window_, true);
  miniButtonHidden(window_, true);
  QPalette windowPalette = window_->palette();
  windowPalette.setColor(QPalette::Window, kMediaInfoBackgroundColor);
  window_->setPalette(windowPalette);
  window_->setAutoFillBackground(true);

  titleBarView_->setBackgroundColor(kTitleBarColor, false);
  titleBarView_->setBoundsToMask(BackgroundView::MaskMinY);
  addViewToTitleBarEX(window_, titleBarView_, 0, kTitleHeight);
  const QString title = localized("Information");
  QPalette titlePalette = titleBarText_->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  titleBarText_->setPalette(titlePalette);
  QFont titleFont = titleBarText_->font();
  titleFont.setPointSizeF(13);
  titleBarText_->setFont(titleFont);
  titleBarText_->setText(title);
  window_->setWindowTitle(title);

  infoView_->setBackgroundColor(kMediaInfoBackgroundColor);
  QPalette scrollPalette = scrollView_->palette();
  scrollPalette.setColor(QPalette::Window, kMediaInfoBackgroundColor);
  scrollView_->setPalette(scrollPalette);
  // Without a fill of its own the viewport shows what lies behind it when the column is shorter
  // than the scroll area, as with the base block alone (232 of 470).
  scrollView_->viewport()->setAutoFillBackground(false);
  splitLine1_->setBackgroundColor(kMediaInfoLineColor);

  copyBtn_->setButtonDisplayType(2);
  copyBtn_->setTitle(localized("Copy"));
  connect(copyBtn_, &QAbstractButton::clicked, this, [this] { copyClick(); });
  closeBtn_->setButtonDisplayType(3);
  closeBtn_->setTitle(localized("Close"));
  connect(closeBtn_, &QAbstractButton::clicked, this, [this] { closeClick(); });

  // The close button, the window's close control and Escape all end here.
  connect(window_, &QDialog::finished, this, [this] { windowWillClose(); });
}

// ---- opening ----------------------------------------------------------------------------

void MediaInfomationWinCtrl::placeWindowOverParentRect(const QRectF& parentRect) {
  // Compares with the default rectangle instead of asking isEmpty: a rectangle without size at
  // another position still counts as a parent.
  if (parentRect == QRectF()) {
    moveWindowToCenter(window_, QRectF());
    return;
  }
  // A parent at (100, 100) of 1000 x 800 gives the 480 x 540 window the origin (360, 230).
  setWindowFrameOrigin(window_, centeredOrigin(parentRect, QSizeF(window_->size())));
}

int MediaInfomationWinCtrl::runModalWithMediaItem(const IM_MediaItemPtr& item, const QRectF& parentRect) {
  // The nested request's item and rectangle are dropped. The window keeps the content of the run
  // in progress, and the caller gets the same 0 as after a normal close.
  if (window_->isVisible()) {
    // Already up (a nested request): show it, do not run a second loop.
    window_->raise();
    window_->activateWindow();
    return 0;
  }
  placeWindowOverParentRect(parentRect);
  // Must be set before the rebuild, which reads the item from this member.
  mediaItem_ = item;
  resetStreamsInfoViewsAndInfos();
  window_->setWindowModality(Qt::ApplicationModal);
  window_->raise();
  // Blocks until the dialog is done. The finished signal has been handled by then, so mediaItem()
  // is already null when the caller gets the response.
  return window_->exec();
}

// ---- content ----------------------------------------------------------------------------

QRect MediaInfomationWinCtrl::streamInfoFrameByStartY(int y, int fixedHeight) const {
  return QRect(0, y, baseView_->width(), fixedHeight);
}

// Runs before a refill, at the end of a run and on destruction; empty lists are fine. The lists
// are cleared after qDeleteAll because it leaves the deleted pointers in them.
void MediaInfomationWinCtrl::clearStreamsInfoViews() {
  // Each controller takes its view with it.
  qDeleteAll(videoViewCtrlArr_);
  qDeleteAll(audioViewCtrlArr_);
  qDeleteAll(subtitleViewCtrlArr_);
  videoViewCtrlArr_.clear();
  audioViewCtrlArr_.clear();
  subtitleViewCtrlArr_.clear();
}

void MediaInfomationWinCtrl::resetStreamsInfoViewsAndInfos() {
  clearStreamsInfoViews();
  // Without an item or its program information the stream counts are 0 and the column shrinks to
  // the base block.
  const ProgramInfoPtr program = mediaItem_ ? mediaItem_->programInfo() : nullptr;
  resetBaseInfo(program);

  const int nV = program ? program->videoStreamInfos().count() : 0;
  const int nA = program ? program->audioStreamInfos().count() : 0;
  const int nS = program ? program->subPicStreamInfos().count() : 0;
  // The height is summed from the class constants before any panel exists, while the panels are
  // placed by their fixedHeight(). The two must agree, or the last panels would not fit the
  // column.
  const int contentHeight = nV * VideoStreamInfoViewCtrl::kHeight + nA * AudioStreamInfoViewCtrl::kHeight +
                            nS * SubtitleStreamInfoViewCtrl::kHeight + baseView_->height();
  infoView_->setGeometry(0, 0, infoView_->width(), contentHeight);
  infoView_->update();
  baseView_->setGeometry(0, 0, baseView_->width(), baseView_->height());
  baseView_->update();

  const int width = baseView_->width();
  int y = baseView_->height();
  // Puts a panel at the running y and moves y to its lower edge. setParent hides a widget, hence
  // the explicit show().
  const auto place = [this, &y](StreamInfoViewCtrl* ctrl, int index) {
    const QRect frame = streamInfoFrameByStartY(y, ctrl->fixedHeight());
    ctrl->view()->setParent(infoView_);
    ctrl->view()->setGeometry(frame);
    ctrl->view()->show();
    ctrl->setStreamInfoIndex(index);
    y = frame.y() + frame.height();
  };
  for (int i = 0; i < nV; ++i) {
    const auto stream = program->videoStreamInfos().itemAtIndex(i);
    // A null entry gets no panel and does not advance y, so the next panel closes up; the panels
    // after it keep their own stream index.
    if (!stream) continue;
    auto* ctrl = new VideoStreamInfoViewCtrl(width);
    videoViewCtrlArr_ << ctrl;
    place(ctrl, i);
    ctrl->setStreamInfo(stream);
  }
  for (int i = 0; i < nA; ++i) {
    const auto stream = program->audioStreamInfos().itemAtIndex(i);
    if (!stream) continue;
    auto* ctrl = new AudioStreamInfoViewCtrl(width);
    audioViewCtrlArr_ << ctrl;
    place(ctrl, i);
    ctrl->setStreamInfo(stream);
  }
  for (int i = 0; i < nS; ++i) {
    const auto stream = program->subPicStreamInfos().itemAtIndex(i);
    if (!stream) continue;
    auto* ctrl = new SubtitleStreamInfoViewCtrl(width);
    subtitleViewCtrlArr_ << ctrl;
    place(ctrl, i);
    ctrl->setStreamInfo(stream);
  }
  // The scroll area is reused, so it would otherwise open at the position where the previous item
  // was left.
  scrollView_->verticalScrollBar()->setValue(0);
}

// The file facts come from the path and the rest from the program information, and each side falls
// back by itself: no path gives empty name and format and size 0, no program gives a zero
// duration, bit rate and counts.
void MediaInfomationWinCtrl::resetBaseInfo(const ProgramInfoPtr& program) {
  const QString path = mediaItem_ ? mediaItem_->mediaPath() : QString();
  const QFileInfo file(path);
  // The name keeps inner dots and the format takes only the last part: "a.b.mp4" gives "a.b" and
  // "mp4".
  setMediaInfoValue(nameValue(), path.isEmpty() ? QString() : file.completeBaseName());
  setMediaInfoValue(formatValue(), path.isEmpty() ? QString() : file.suffix());
  setMediaInfoValue(durationValue(), GetTimeString(program ? program->mediaLength() : 0));
  setMediaInfoValue(codeRateValue(), GolobFun::speed(program ? program->bitrate() : 0));
  setMediaInfoValue(filesizeValue(),
                    GolobFun::convertSizeToString(path.isEmpty() ? 0 : qint64(getFileSize(path))));
  setMediaInfoValue(videoCountValue(), QString::number(program ? program->videoStreamInfos().count() : 0));
  setMediaInfoValue(audioCountValue(), QString::number(program ? program->audioStreamInfos().count() : 0));
  setMediaInfoValue(subtitleCountValue(), QString::number(program ? program->subPicStreamInfos().count() : 0));
}

// ---- text and copying -----------------------------------------------------------------

QString MediaInfomationWinCtrl::getBaseInfo() const {
  QString text;
  // loadWindow appends labels and values in pairs, so one index serves both lists.
  for (int row = 0; row < baseLabels_.size(); ++row) text += mediaInfoLine(baseLabels_.at(row), baseValues_.at(row));
  IM_Logger::share().debug("%s baseInfo:%s", __func__, qUtf8Printable(text));
  return text;
}

// Panels follow in the order they are shown: video, audio, subtitle. After the window has closed
// only the base rows are left to report.
QString MediaInfomationWinCtrl::contentText() const {
  QString text = getBaseInfo();
  for (const auto* ctrl : videoViewCtrlArr_) text += ctrl->getStreamInfo();
  for (const auto* ctrl : audioViewCtrlArr_) text += ctrl->getStreamInfo();
  for (const auto* ctrl : subtitleViewCtrlArr_) text += ctrl->getStreamInfo();
  return text;
}

void MediaInfomationWinCtrl::copyClick() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  const QString text = contentText();
  clipboard->clear();
  clipboard->setText(text);
}

// done(0) on a visible window reaches windowWillClose through the finished signal. A hidden window
// has no run to end, so the cleanup is called directly.
void MediaInfomationWinCtrl::closeClick() {
  if (window_->isVisible())
    window_->done(0);
  else
    windowWillClose();
}

// Can run again with nothing left to drop. It leaves the text of the base rows in place until the
// next resetBaseInfo.
void MediaInfomationWinCtrl::windowWillClose() {
  clearStreamsInfoViews();
  mediaItem_.reset();
}
