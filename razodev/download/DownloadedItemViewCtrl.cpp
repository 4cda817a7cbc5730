/*
 * Builds the widgets of one list row in code and redraws them from the item its node holds.
 * changeView() picks one of two pages by the item's taskStatus, file details or conversion
 * progress. A playlist's head row adds a header bar and, while folded, an info box in place of the
 * file parts. Most clicks leave the row through tellDelegate(), together with its node. The hover
 * strip is shared with other rows, so hasActionView() tells whether it sits here at the moment.
 * layoutRow() computes most positions and runs again whenever the row is resized.
 */
#include "DownloadedItemViewCtrl.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <algorithm>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "DownloadButtonSkin.h"
#include "DownloadedActionViewCtrl.h"
#include "DownloadedItemViewCtrlDelegate.h"
#include "FormatSupportUtil.h"
#include "GolobFun.h"
#include "MGHoverButton.h"
#include "MGProgressIndicator.h"
#include "MTImageView.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "UIManager.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// Sets two palette roles because QLabel draws its text with WindowText and QLineEdit with Text, so
// one helper fits both.
void setTextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  w->setPalette(pal);
}

// The icon fills the label whatever size the label has when the row is laid
// out (the picture is set before the first layout).
void setIcon(QLabel* label, const QImage& image) {
  label->setScaledContents(true);
  label->setPixmap(QPixmap::fromImage(image));
}

// The title reads as plain text on the row and becomes a white field while
// it is edited.
void setTitleFieldEditing(QLineEdit* field, bool editing) {
  QPalette pal = field->palette();
  pal.setColor(QPalette::Base, editing ? QColor(Qt::white) : QColor(Qt::transparent));
  field->setPalette(pal);
  field->setFrame(editing);
}

void fillBox(BackgroundView* box, const QColor& color) { box->setBackgroundColor(color, true); }

constexpr int kThumbX = 28;
constexpr int kTextX = 170;
// Width that layoutRow() keeps free at the right for the hover strip. It has to match
// DownloadedActionViewCtrl::kWidth, or the text would run under the buttons.
constexpr int kActionWidth = 270;

}  // namespace

// A right-click anywhere on the row goes on to the table, which owns the menu.
class DownloadedView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override { event->ignore(); }
};

DownloadedItemViewCtrl::DownloadedItemViewCtrl(const DownloadNodePtr& node, QObject* parent)
    : QObject(parent), downloadNode_(node) {
  contentView_ = new DownloadedView;
  contentView_->setObjectName(QStringLiteral("DownloadedItemView"));
  contentView_->resize(800, kRowHeight);
  // Lets eventFilter() see the row's resizes. That handler places the widgets created below, so
  // they must exist before the row is shown or resized again.
  contentView_->installEventFilter(this);
  QWidget* root = contentView_;

  playlistBox_ = new BackgroundView(root);
  playlistNameField_ = new QLabel(playlistBox_);
  disclosureButton_ = new OVHoverButton(playlistBox_);
  animationView_ = new QWidget(playlistBox_);
  playlistCountBox_ = new BackgroundView(root);
  playlistCountLabel_ = new QLabel(playlistCountBox_);
  separatorLine_ = new QWidget(root);

  thumbnailView_ = new MTImageView(root);
  titleTxtField_ = new QLineEdit(root);
  showFileButton_ = new MGHoverButton(root);
  sourceIconButton_ = new OVHoverButton(root);
  deleteButton_ = new OVHoverButton(root);

  box_ = new QStackedWidget(root);
  // The two pages get no parent here because addWidget() makes the stack their owner.
  infoView_ = new QWidget;
  convertView_ = new QWidget;
  box_->addWidget(infoView_);
  box_->addWidget(convertView_);
  startButton_ = new MGHoverButton(infoView_);
  timeIcon_ = new QLabel(infoView_);
  timeLabel_ = new QLabel(infoView_);
  sizeIcon_ = new QLabel(infoView_);
  sizeLabel_ = new QLabel(infoView_);
  typeIcon_ = new QLabel(infoView_);
  typeLabel_ = new QLabel(infoView_);
  resolutionIcon_ = new QLabel(infoView_);
  resolutionLabel_ = new QLabel(infoView_);
  resultIcon_ = new QLabel(infoView_);
  resultLabel_ = new QLabel(infoView_);
  progressBar_ = new MGProgressIndicator(convertView_);
  percentLabel_ = new QLabel(convertView_);
  statusLabel_ = new QLabel(convertView_);
  secondStatusLabel_ = new QLabel(convertView_);
  pauseButton_ = new OVHoverButton(convertView_);
  cancelButton_ = new MGHoverButton(convertView_);

  // Has no parent at first: the box belongs to the row's view just while a playlist is folded, and
  // displayWithPlaylistNode() attaches it then.
  playlistInfoBox_ = new QWidget;
  firstTitleField_ = new QLabel(playlistInfoBox_);
  secondTitleField_ = new QLabel(playlistInfoBox_);
  taskInfoField_ = new QLabel(playlistInfoBox_);
  bottomLine_ = new QWidget(root);
  playButton_ = new OVHoverButton(root);

  connect(playButton_, &QAbstractButton::clicked, this, &DownloadedItemViewCtrl::playVideo);
  connect(deleteButton_, &QAbstractButton::clicked, this, &DownloadedItemViewCtrl::deleteItem);
  connect(showFileButton_, &QAbstractButton::clicked, this, &DownloadedItemViewCtrl::showInFinder);
  connect(startButton_, &QAbstractButton::clicked, this, &DownloadedItemViewCtrl::startConverter);
  connect(cancelButton_, &QAbstractButton::clicked, this, &DownloadedItemViewCtrl::delConverter);
  connect(disclosureButton_, &QAbstractButton::clicked, this,
          &DownloadedItemViewCtrl::clickDisclosure);
  // pauseConverter() and resumeConverter() flip pauseActs_, so successive clicks alternate between
  // the two.
  connect(pauseButton_, &QAbstractButton::clicked, this, [this] {
    if (pauseActs_)
      pauseConverter();
    else
      resumeConverter();
  });
  connect(titleTxtField_, &QLineEdit::editingFinished, this,
          &DownloadedItemViewCtrl::endTitleEditing);
  titleTxtField_->installEventFilter(this);
  playlistNameField_->installEventFilter(this);

  // Has to come last, since it dresses and lays out the widgets created above and then shows the
  // node's item if there is one.
  awakeFromNib();
}

std::shared_ptr<DownloadedItemViewCtrl> DownloadedItemViewCtrl::initWithDownloadNode(
    const DownloadNodePtr& node) {
  return std::make_shared<DownloadedItemViewCtrl>(node);
}

DownloadedItemViewCtrl::~DownloadedItemViewCtrl() {
  // The shared action strip belongs to the list, not to this row.
  if (actionView_ && contentView_ && actionView_->parentWidget() == contentView_) {
    actionView_->hide();
    // A Qt parent deletes its children, so the strip must leave the row before contentView_ is
    // deleted below.
    actionView_->setParent(nullptr);
  }
  // Deleted by hand because the box has no parent while it is out of use. Going first is fine when
  // it is attached too: a deleted child takes itself off its parent's list, so contentView_ does
  // not delete it again.
  delete playlistInfoBox_.data();
  delete contentView_.data();
}

void DownloadedItemViewCtrl::awakeFromNib() {
  UIManager::setupHoverButtonThemeInMain(
      cancelButton_, QStringLiteral("mainform-745,mainform-746,mainform-747,mainform-748"));
  cancelButton_->setToolTip(QString());
  cancelButton_->setTitle(localized("Cancel"));
  cancelButton_->setButtonDisplayType(2);
  DownloadButtonSkin::skin(deleteButton_, "Slice-picture-43_", "Slice-picture-45_");
  setInfomationPicture();
  QFont small = startButton_->font();
  small.setPixelSize(12);
  startButton_->setFont(small);
  box_->setCurrentWidget(infoView_);
  DownloadButtonSkin::skin(pauseButton_, "mainform-761", "mainform-763");
  pauseSkin_ = QStringLiteral("mainform-761,mainform-762,mainform-763,mainform-764");
  titleTxtField_->setFont(small);
  // This flag is what blocks an edit: eventFilter() begins one just when the field is not
  // read-only, and endTitleEditing() sets it again.
  titleTxtField_->setReadOnly(true);
  titleTxtField_->setContextMenuPolicy(Qt::NoContextMenu);
  titleTxtField_->setFocusPolicy(Qt::ClickFocus);
  setTextColor(titleTxtField_, bodyColor());
  setTitleFieldEditing(titleTxtField_, false);
  playlistBox_->hide();
  // The line under a playlist's name: only with the name.
  separatorLine_->hide();
  playlistCountBox_->hide();
  fillBox(playlistCountBox_, QColor(9, 141, 255));
  setTextColor(playlistCountLabel_, Qt::white);
  playlistCountLabel_->setAlignment(Qt::AlignCenter);
  // Marks the thumbnail as still replaceable, so displayDownloadedView() tries the item's picture
  // file.
  defaultThumbnail_ = true;
  showPlayButton_ = true;
  for (QLabel* l : {timeLabel_, sizeLabel_, typeLabel_, resolutionLabel_, percentLabel_,
                    statusLabel_, secondStatusLabel_, resultLabel_, firstTitleField_,
                    secondTitleField_, taskInfoField_, playlistNameField_})
    setTextColor(l, bodyColor());
  showFileButton_->setImageName(QStringLiteral("MainSlice"));
  showFileButton_->setNormalSliceName(QStringLiteral("Slice-picture-467_"));
  showFileButton_->setHoverSliceName(QStringLiteral("Slice-picture-469_"));
  showFileButton_->setDownSliceName(QStringLiteral("Slice-picture-473_"));
  DownloadButtonSkin::skin(playButton_, "Slice-picture-332_", "Slice-picture-334_");
  separatorLine_->setAutoFillBackground(true);
  bottomLine_->setAutoFillBackground(true);
  QPalette linePal = bottomLine_->palette();
  linePal.setColor(QPalette::Window, QColor(221, 221, 221));
  bottomLine_->setPalette(linePal);
  separatorLine_->setPalette(linePal);
  deleteButton_->hide();
  resultIcon_->hide();
  resultLabel_->hide();
  animationView_->hide();
  refreshButtons();
  layoutRow();
  if (const DownloadedItemPtr item = nodeItem()) {
    // Puts the title text in before resetThumbnailFrame(), whose layoutRow() call measures that
    // text to place the show-file button.
    displayDownloadedView(item);
    resetThumbnailFrame();
    if (isDisplayTaskView()) changeView(item);
  }
}

// File parts are placed from the row's bottom edge, with h - 81 as the top of the file area. In a
// row 81 high the title sits at y 8; in one 117 high, with the 36 pixel playlist header above, it
// sits at 44. The header itself is placed from the top.
void DownloadedItemViewCtrl::layoutRow() {
  if (!contentView_) return;
  const int w = std::max(contentView_->width(), 600);
  const int h = contentView_->height();
  // An 800 wide row leaves 800 - 170 - 270 = 360 for the text. At 600, the smallest width used
  // here, 160 remain.
  const int textWidth = std::max(120, w - kTextX - kActionWidth);
  playlistBox_->setGeometry(0, 0, w, 36);
  playlistNameField_->setGeometry(40, 8, std::min(650, w - 120), 20);
  disclosureButton_->setGeometry(12, 10, 16, 16);
  playlistCountBox_->setGeometry(kThumbX + 126 - 28, 8, 28, 18);
  playlistCountLabel_->setGeometry(0, 0, 28, 18);
  separatorLine_->setGeometry(0, 36, w, 1);
  titleTxtField_->setGeometry(kTextX, h - 81 + 8, textWidth, 22);
  sourceIconButton_->setGeometry(kTextX - 12, h - 81 + 50, 10, 10);
  box_->setGeometry(kTextX, h - 81 + 34, textWidth, 40);
  // The parent shows whether the info box is in use; a detached box must not be placed in this
  // row's coordinates.
  if (playlistInfoBox_->parentWidget() == contentView_)
    playlistInfoBox_->setGeometry(box_->geometry().adjusted(0, -26, 0, 0));
  firstTitleField_->setGeometry(0, 0, textWidth, 20);
  secondTitleField_->setGeometry(0, 22, textWidth, 20);
  taskInfoField_->setGeometry(0, 44, textWidth, 20);
  deleteButton_->setGeometry(w - 40, h - 81 + 28, 24, 24);
  // Keeps the indent the line already has and repeats it at the right: x 30 in an 800 wide row
  // gives a width of 740. The line must therefore be moved before this method runs.
  bottomLine_->setGeometry(bottomLine_->x(), h - 1, w - 2 * bottomLine_->x(), 1);
  // Each pair takes 18 for the icon, the label's width and a gap of 8. The four pairs start at 0,
  // 96, 192 and 268, which leaves the result pair at 354.
  int x = 0;
  for (auto [icon, label, width] :
       {std::tuple{timeIcon_, timeLabel_, 70}, std::tuple{sizeIcon_, sizeLabel_, 70},
        std::tuple{typeIcon_, typeLabel_, 50}, std::tuple{resolutionIcon_, resolutionLabel_, 60}}) {
    icon->setGeometry(x, 12, 14, 14);
    label->setGeometry(x + 18, 8, width, 22);
    x += 18 + width + 8;
  }
  resultIcon_->setGeometry(x, 12, 14, 14);
  resultLabel_->setGeometry(x + 18, 8, 120, 22);
  startButton_->setGeometry(textWidth - 90, 6, 90, 26);
  // With a text width of 360 the bar is 210 wide, the percent text starts at 216, the pause button
  // at 270 and the cancel button at 296.
  progressBar_->setGeometry(0, 4, std::max(40, textWidth - 150), 10);
  percentLabel_->setGeometry(progressBar_->width() + 6, 0, 40, 18);
  pauseButton_->setGeometry(textWidth - 90, 0, 20, 20);
  cancelButton_->setGeometry(textWidth - 64, 0, 64, 22);
  statusLabel_->setGeometry(0, 18, textWidth / 2, 20);
  secondStatusLabel_->setGeometry(textWidth / 2, 18, textWidth / 2, 20);
  // Reads the title field's geometry, so it has to follow the placement of the title above.
  setShowFileButtonPoint();
  // The strip hangs at the right edge and has to follow a new row width. Adding it again also
  // chooses its buttons anew from the item's state.
  if (hasActionView()) resetActionView();
}

DownloadedItemPtr DownloadedItemViewCtrl::nodeItem() const {
  const DownloadNodePtr node = downloadNode();
  return node ? node->downloadItem() : nullptr;
}

// Does nothing without a delegate. The node is passed on as found, so delegate methods have to
// allow for a null one.
template <typename Fn>
void DownloadedItemViewCtrl::tellDelegate(Fn fn) {
  if (!delegate_) return;
  const DownloadNodePtr node = downloadNode();
  fn(delegate_, node);
}

// Also puts the start, pause and cancel buttons back to their basic visibility. The result mark
// follows the new type at the next displayDownloadedView() call.
void DownloadedItemViewCtrl::setDisplayType(unsigned type) {
  displayType_ = type;
  refreshButtons();
}

void DownloadedItemViewCtrl::refreshButtons() {
  UIManager::setupHoverButtonThemeInMain(
      startButton_, QStringLiteral("mainform-745,mainform-746,mainform-747,mainform-748"));
  startButton_->hide();
  pauseButton_->hide();
  cancelButton_->show();
}

// Waiting, converting and paused count as running and select the progress page. Converted and
// failed items return to the file details, as does a row without an item.
bool DownloadedItemViewCtrl::isDisplayTaskView() const {
  const DownloadedItemPtr item = nodeItem();
  if (!item) return false;
  const quint32 s = item->taskStatus();
  return s == DownloadedItem::kTaskWaiting || s == DownloadedItem::kTaskConverting ||
         s == DownloadedItem::kTaskPaused;
}

QWidget* DownloadedItemViewCtrl::shownView() const { return box_->currentWidget(); }

// Draws the item of the row's own node, whatever `data` holds. Without an item the frame is still
// laid out, but the old contents stay.
void DownloadedItemViewCtrl::displayViewCtroller(const std::shared_ptr<DownloadNodeData>& data) {
  (void)data;
  contentView_->move(0, 0);
  resetThumbnailFrame();
  changeView(nodeItem());
  setShowFileButtonPoint();
}

// The page is chosen from the node's item while the contents come from `item`, so callers pass the
// node's own item. A null item leaves the row as it is. The play button gives way while a
// conversion runs.
void DownloadedItemViewCtrl::changeView(const DownloadedItemPtr& item) {
  if (!item) return;
  if (isDisplayTaskView()) {
    if (box_->currentWidget() != convertView_) box_->setCurrentWidget(convertView_);
    showPlayButton_ = false;
    displayTaskRuningView(item);
  } else {
    if (box_->currentWidget() != infoView_) box_->setCurrentWidget(infoView_);
    showPlayButton_ = true;
    displayDownloadedView(item);
  }
  playButton_->setVisible(showPlayButton_);
}

void DownloadedItemViewCtrl::taskProgressChanged(const std::shared_ptr<DownloadNodeData>& data) {
  // Data of another kind fails the cast and leaves the row unchanged.
  const auto item = std::dynamic_pointer_cast<DownloadedItem>(data);
  if (!item) return;
  percentLabel_->setText(item->percentString());
  const QString state = item->taskStateStr();
  // A null text means there is no message, and the label keeps what it shows.
  if (!state.isNull()) statusLabel_->setText(state);
  progressBar_->setDoubleValue(item->percent());
}

void DownloadedItemViewCtrl::updateProgress(const DownloadedItemPtr& item) {
  if (!item) return;
  taskProgressChanged(item);
  // Fills in the waiting message when the task has sent no text yet, which taskProgressChanged()
  // alone does not do.
  if (item->taskStateStr().isEmpty()) statusLabel_->setText(localized("Waiting for convert..."));
}

void DownloadedItemViewCtrl::displayDownloadedView(const DownloadedItemPtr& item) {
  // A refresh can arrive while the user is typing; writing the title then would wipe out the
  // unsaved name.
  if (!editingTitle_) titleTxtField_->setText(item->fileName());
  setShowFileButtonPoint();

  timeLabel_->setText(item->timeString());
  sizeLabel_->setText(GolobFun::convertSizeToString(item->videoSize()));
  typeLabel_->setText(item->fileSuffix().toUpper());
  const qint32 resolution = item->resolution();
  resolutionLabel_->setText(QString::number(resolution) + localized("p"));
  // A resolution of 0 means none is known, so label and icon are hidden instead of showing "0p".
  resolutionLabel_->setVisible(resolution != 0);
  resolutionIcon_->setVisible(resolution != 0);

  const QString thumb = item->thumbnailPath();
  // The file is read just while the default picture is on show. Once a real picture is in place,
  // further refreshes need no disk read for it.
  if (defaultThumbnail_ && !thumb.isEmpty() && QFileInfo::exists(thumb)) {
    const QImage picture(thumb);
    if (!picture.isNull()) {
      thumbnailView_->setImage(picture);
      defaultThumbnail_ = false;
    }
  }
  // Fills in an illustration when the view has no picture at all. defaultThumbnail_ stays true, so
  // a later refresh tries the item's file again.
  if (thumbnailView_->image().isNull()) {
    const bool audio = FormatSupportUtil::isAudiofile(item->fileSuffix().toLower());
    thumbnailView_->setImage(UIManager::sliceNamedInIllustration(
        audio ? QStringLiteral("illustration-36_") : QStringLiteral("illustration-38_")));
    defaultThumbnail_ = true;
  }

  const bool exists = QFileInfo::exists(item->filePath());
  if (exists) {
    setVideoSource(item->webIconPath());
  } else {
    // With the file missing there is nothing to convert or transfer, which leaves deleting the
    // entry.
    if (hasActionView()) actionView_->displayWithOnlyDelete();
    setLocalFileUnExistsPicture();
  }

  const quint32 status = item->taskStatus();
  if (status == DownloadedItem::kTaskConverted || status == DownloadedItem::kTaskFailed) {
    const bool ok = status == DownloadedItem::kTaskConverted;
    setIcon(resultIcon_, UIManager::sliceNamedInMain(ok ? QStringLiteral("mainform-461")
                                                        : QStringLiteral("mainform-462")));
    resultLabel_->setText(ok ? localized("Done") : localized("Failed"));
    setTextColor(resultLabel_, ok ? successColor() : failureColor());
    startButton_->hide();
  }
  // Other display types have the result icon and text prepared above but keep them hidden.
  const bool showResult =
      displayType_ == kDisplayConverted &&
      (status == DownloadedItem::kTaskConverted || status == DownloadedItem::kTaskFailed);
  resultLabel_->setVisible(showResult);
  resultIcon_->setVisible(showResult);
  // A file that is there but could not be read as media says so on its row.
  if (item->isUnreadable()) {
    // Reuses the result icon and label after the code above has set them, so this mark wins
    // whatever the display type and taskStatus are.
    setIcon(resultIcon_, UIManager::sliceNamedInMain(QStringLiteral("mainform-462")));
    resultLabel_->setText(localized("Could not be read"));
    resultLabel_->setToolTip(localized("The file could not be read as a video or audio file."));
    setTextColor(resultLabel_, failureColor());
    resultLabel_->setVisible(true);
    resultIcon_->setVisible(true);
  } else {
    // The label is reused from refresh to refresh, so an explanation set for an unreadable file
    // has to be taken off again.
    resultLabel_->setToolTip(QString());
  }
  if (!exists) startButton_->hide();
}

void DownloadedItemViewCtrl::displayTaskRuningView(const DownloadedItemPtr& item) {
  // Above waiting, the percent and bar are left alone, because taskProgressChanged() keeps them up
  // to date. A waiting item is set back to zero, so values from an earlier conversion do not
  // linger.
  if (item->taskStatus() > DownloadedItem::kTaskWaiting) {
    if (displayType_ == kDisplayDownloaded) cancelButton_->show();
    if (item->taskStatus() == DownloadedItem::kTaskPaused)
      statusLabel_->setText(localized("Paused"));
  } else {
    percentLabel_->setText(QStringLiteral("0%"));
    progressBar_->setDoubleValue(0);
    if (displayType_ == kDisplayDownloaded) {
      statusLabel_->setText(localized("Waiting for convert..."));
      cancelButton_->show();
    }
  }
  const QString second = item->task2StateStr();
  // Needs at least two characters: a text of one character is treated like no text.
  secondStatusLabel_->setText(second.size() >= 2 ? second : QString(QLatin1String("")));
}

void DownloadedItemViewCtrl::setInfomationPicture() {
  setIcon(timeIcon_, UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-131_")));
  setIcon(sizeIcon_, UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-133_")));
  setIcon(typeIcon_, UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-127_")));
  setIcon(resolutionIcon_, UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-129_")));
}

// Chooses one of four pictures from two tests, whether the file exists and whether it counts as
// coming from the web. In the downloaded list the second test asks for a page address of at least
// 6 characters, and a row without an item fails it. Other display types count as web.
void DownloadedItemViewCtrl::setSourcePicture(bool exists) {
  const DownloadedItemPtr item = nodeItem();
  bool web = true;
  if (displayType_ == kDisplayDownloaded) web = item && item->pageURL().size() >= 6;
  if (exists)
    sourceIconSlice_ =
        web ? QStringLiteral("Slice-picture-1055_") : QStringLiteral("Slice-picture-1063_");
  else
    sourceIconSlice_ =
        web ? QStringLiteral("Slice-picture-1057_") : QStringLiteral("Slice-picture-1065_");
  sourceIconButton_->setImage(UIManager::sliceNamedInMain(sourceIconSlice_));
  // Stays hidden during a title edit even if the file is there; endTitleEditing() brings it back.
  showFileButton_->setVisible(exists && !editingTitle_);
}

void DownloadedItemViewCtrl::setVideoSource(const QString& path) {
  (void)path;
  setLocalFileExistsPicture();
}

void DownloadedItemViewCtrl::setLocalFileExistsPicture() { setSourcePicture(true); }

void DownloadedItemViewCtrl::setLocalFileUnExistsPicture() { setSourcePicture(false); }

// Leaves defaultThumbnail_ alone, so while that is true the next displayDownloadedView() may still
// replace this picture with the item's own file.
void DownloadedItemViewCtrl::setThumbnail(const QImage& picture) {
  thumbnailView_->setImage(picture);
}

// Puts the button just behind the title text. For a field at x 170 and 360 wide, a text of 100
// pixels gives 170 + 100 + 10 = 280, and a very long one stops at 170 + 350 + 10 = 530, the
// field's right end. During an edit the whole field counts, plus a gap of 5.
void DownloadedItemViewCtrl::setShowFileButtonPoint() {
  const QRect title = titleTxtField_->geometry();
  int x;
  if (editingTitle_) {
    x = title.x() + title.width() + 5;
  } else {
    QFont f = titleTxtField_->font();
    f.setPixelSize(13);
    const int textWidth = QFontMetrics(f).horizontalAdvance(titleTxtField_->text());
    x = title.x() + std::min(textWidth, title.width() - 10) + 10;
  }
  showFileButton_->setGeometry(x, title.y() + 3, 16, 16);
}

// Gives a 40 by 40 square in window coordinates. In an 800 by 81 row it starts at x 590 and y 15,
// since the half of 31 is cut down to a whole number, and mapTo() then adds the row's place in the
// window.
QRect DownloadedItemViewCtrl::getAminStartFrame() const {
  const QRect local(contentView_->width() - 210, int((contentView_->height() - 50) * 0.5), 40, 40);
  const QWidget* win = contentView_->window();
  return QRect(contentView_->mapTo(win, local.topLeft()), local.size());
}

void DownloadedItemViewCtrl::resetThumbnailFrame() {
  const DownloadNodePtr node = downloadNode();
  if (node && !node->playlistName().isEmpty()) playlistNameField_->setText(node->playlistName());
  const DownloadNodePtr parent = node ? node->parentNode() : nullptr;
  // The large thumbnail at the left edge is for rows outside a playlist and for the head of a
  // folded one. Members of a playlist, and the head of an open one, get the smaller, indented
  // picture and a bottom line that starts further in.
  const bool plain = !node || node->playlistName().isEmpty() ||
                     (node->isPlaylistNode() && parent && !parent->isExtend());
  if (plain) {
    placeThumbnail(kThumbX, 5, 126, 70);
    thumbnailView_->setIsChildrenNode(false);
    bottomLine_->move(10, contentView_->height() - 1);
  } else {
    placeThumbnail(44, 10, 110, 60);
    thumbnailView_->setIsChildrenNode(true);
    bottomLine_->move(30, contentView_->height() - 1);
  }
  // Follows the moves above because the bottom line's width is computed from its x.
  layoutRow();
}

void DownloadedItemViewCtrl::placeThumbnail(int x, int topInRow, int width, int height) {
  // Remembered so that eventFilter() can put the thumbnail back at the same distance from the
  // row's bottom part after a change of height.
  thumbnailTopInRow_ = topInRow;
  thumbnailView_->setGeometry(x, contentView_->height() - kRowHeight + topInRow, width, height);
  // Half of the button's 32 pixels is taken off the centre on both axes, which puts it over the
  // middle of the picture.
  playButton_->setGeometry(thumbnailView_->geometry().center().x() - 16,
                           thumbnailView_->geometry().center().y() - 16, 32, 32);
}

// Shows the row as the head of a playlist. When the playlist is open, the header bar stands above
// an ordinary file row; when it is folded, the file parts are hidden and the info box gives two
// titles and the task counts. The mark set at the end is what lets displayViewNormalNode() undo
// this later.
void DownloadedItemViewCtrl::displayWithPlaylistNode() {
  const DownloadNodePtr node = downloadNode();
  const DownloadNodePtr parent = node ? node->parentNode() : nullptr;
  const DownloadedItemPtr item = nodeItem();
  playlistBox_->show();
  const int nameWidth =
      QFontMetrics(playlistNameField_->font()).horizontalAdvance(playlistNameField_->text());
  // The name starts at x 40, so the animation follows it with a gap of 10: a name 200 wide ends at
  // 240 and the animation starts at 250. Long names are capped at 650.
  animationView_->move(std::min(nameWidth + 50, 650), 11);
  if (parent && parent->isExtend()) {
    fillBox(playlistBox_, QColor(221, 221, 221));
    disclosureButton_->setChecked(true);
    playlistInfoBox_->hide();
    // Detached as well as hidden, since layoutRow() goes by the parent when it decides whether to
    // place the box.
    playlistInfoBox_->setParent(nullptr);
    animationView_->hide();
    showFileRowParts();
    placeThumbnail(44, 10, 110, 60);
    thumbnailView_->setIsChildrenNode(true);
    contentView_->move(0, 0);
    bottomLine_->move(30, contentView_->height() - 1);
    // The strip's height depends on whether the playlist is folded, so it is fitted to the row
    // again.
    if (hasActionView()) addActionView(actionView_);
  } else {
    disclosureButton_->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{deleteButton_, box_, titleTxtField_,
                                                      sourceIconButton_, showFileButton_})
      w->hide();
    if (playlistInfoBox_->parentWidget() != contentView_) playlistInfoBox_->setParent(contentView_);
    playlistInfoBox_->setGeometry(box_->geometry().adjusted(0, -26, 0, 0));
    // Changing a widget's parent hides it in Qt, so it has to be shown explicitly.
    playlistInfoBox_->show();
    firstTitleField_->setText(item ? item->fileName() : QString());
    // The head row's own item gives the first title, and the first node the parent displays gives
    // the second. With no such node the second line is hidden.
    const DownloadNodePtr firstChild = parent && !parent->displayNodeArray().empty()
                                           ? parent->displayNodeArray().front()
                                           : nullptr;
    const DownloadedItemPtr childItem = firstChild ? firstChild->downloadItem() : nullptr;
    secondTitleField_->setText(childItem ? childItem->fileName() : QString());
    secondTitleField_->setVisible(childItem != nullptr);
    placeThumbnail(kThumbX, 5, 126, 70);
    thumbnailView_->setIsChildrenNode(false);
    contentView_->move(0, 5);
    fillBox(playlistBox_, Qt::transparent);
    separatorLine_->hide();
    setPlaylistInfo();
  }
  isPlaylistParent_ = true;
}

void DownloadedItemViewCtrl::displayViewNormalNode() {
  // A row that is not marked as a playlist head has nothing to undo, so calling this on an
  // ordinary row is harmless and cheap.
  if (!isPlaylistParent_) return;
  resetThumbnailFrame();
  playlistInfoBox_->hide();
  playlistInfoBox_->setParent(nullptr);
  // Must be hidden before showFileRowParts(), which takes the separator line's visibility from
  // this box.
  playlistBox_->hide();
  animationView_->hide();
  showFileRowParts();
  isPlaylistParent_ = false;
}

// The parts of a row that shows one file (an opened playlist's header and a
// plain row alike).
void DownloadedItemViewCtrl::showFileRowParts() {
  for (QWidget* w :
       std::initializer_list<QWidget*>{box_, titleTxtField_, sourceIconButton_, showFileButton_})
    w->show();
  setShowFileButtonPoint();
  deleteButton_->hide();
  // isHidden() gives the box's own setting even while the row is not on screen; isVisible() would
  // be false then and the line would be lost.
  separatorLine_->setVisible(!playlistBox_->isHidden());
  playlistCountBox_->hide();
}

void DownloadedItemViewCtrl::setPlaylistInfo() {
  const DownloadNodePtr node = downloadNode();
  const DownloadNodePtr parent = node ? node->parentNode() : nullptr;
  std::vector<DownloadedItemPtr> items;
  if (const DownloadedItemPtr own = nodeItem()) items.push_back(own);
  size_t shown = 0;
  if (parent) {
    shown = parent->displayNodeArray().size();
    for (const DownloadNodePtr& child : parent->displayNodeArray())
      if (const DownloadedItemPtr item = child ? child->downloadItem() : nullptr)
        items.push_back(item);
  }
  // Sorts the attached tasks: idle and converting ones are active, failed ones are counted apart,
  // finished ones are left out and the remaining states go to other. An item without an attached
  // task is not counted here.
  int active = 0, failed = 0, other = 0;
  for (const DownloadedItemPtr& item : items) {
    const IM_ConvertTaskPtr task = item->converterItem();
    if (!task) continue;
    const unsigned state = task->state();
    if (state == kConvertTaskIdle || state == kConvertTaskConverting)
      ++active;
    else if (state == kConvertTaskFailed)
      ++failed;
    else if (state != kConvertTaskFinished)
      ++other;
  }
  // The head row is counted on top of the nodes its parent displays, so four displayed nodes give
  // a total of 5.
  const int total = int(shown) + 1;
  playlistCountBox_->show();
  playlistCountLabel_->setText(QString::number(total));
  // The colour travels inside the text as an HTML span, because the label's palette would colour
  // the whole line. QLabel recognises the markup by itself.
  const auto failedText = [failed](const QString& format) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(failureColor().name(),
             QString(format).replace(QStringLiteral("%d"), QString::number(failed)));
  };
  if (active == 0 && failed == 0) taskInfoField_->hide();
  if (active > 0 || other > 0) {
    QString text =
        QStringLiteral("Total: %dTasks ").replace(QStringLiteral("%d"), QString::number(active));
    if (failed > 0) text += failedText(QStringLiteral("Failed: %dTasks"));
    taskInfoField_->setText(text);
    if (hasActionView()) actionView_->displayWithDownloaed();
    disclosureButton_->setVisible(active > 0);
  } else {
    QString text =
        localized("Total: %dTasks").replace(QStringLiteral("%d"), QString::number(total));
    if (failed > 0) text += failedText(localized("Failed: %dTasks"));
    taskInfoField_->setText(text);
    disclosureButton_->hide();
    if (hasActionView()) actionView_->displayWithDownloaed();
  }
}

void DownloadedItemViewCtrl::clickDisclosure() {
  const DownloadNodePtr node = downloadNode();
  const DownloadNodePtr parent = node ? node->parentNode() : nullptr;
  if (parent) {
    // The open or folded state lives on the parent node, not in this row, so rows that share the
    // parent agree on it.
    parent->setIsExtend(!parent->isExtend());
    fillBox(playlistBox_, parent->isExtend() ? QColor(221, 221, 221) : QColor(Qt::transparent));
  }
  resetActionView();
  // This row has changed just its own header colour and strip. Showing or hiding the playlist's
  // other rows is left to whoever listens for this notification.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("RefreshDownlodedDisplayData"));
}

// ---- action view ----

bool DownloadedItemViewCtrl::hasActionView() const {
  // The remembered pointer alone proves little, as the strip may have moved to another row since.
  // Its parent tells where it is now.
  return actionView_ && contentView_ && actionView_->parentWidget() == contentView_;
}

void DownloadedItemViewCtrl::addActionView(DownloadedActionViewCtrl* actionView) {
  if (!actionView) return;
  actionView_ = actionView;
  // From here on the strip's clicks come to this row. The row that had it before is not told and
  // finds out through hasActionView().
  actionView->setDelegate(this);
  const DownloadNodePtr node = downloadNode();
  const DownloadNodePtr parent = node ? node->parentNode() : nullptr;
  // The head of a folded playlist is 117 high, 36 for the header and 81 for the file part, and the
  // strip covers the whole height. Otherwise the strip takes 81.
  const bool tall = playlistBox_->isVisible() && parent && !parent->isExtend();
  if (actionView->parentWidget() != contentView_) actionView->setParent(contentView_);
  actionView->setGeometry(contentView_->width() - DownloadedActionViewCtrl::kWidth, 0,
                          DownloadedActionViewCtrl::kWidth,
                          tall ? 117 : DownloadedActionViewCtrl::kHeight);
  // Needed after setParent(), which hides the widget; raise() then puts it above the row's other
  // children.
  actionView->show();
  actionView->raise();
  const DownloadedItemPtr item = nodeItem();
  // A running conversion gets pause and stop. A file that exists and whose last conversion did not
  // fail gets the three file buttons. A missing file, a failed conversion or a row without an item
  // gets delete alone.
  if (isDisplayTaskView())
    actionView->displayWithConvertering();
  else if (item && QFileInfo::exists(item->filePath()) &&
           item->taskStatus() != DownloadedItem::kTaskFailed)
    actionView->displayWithDownloaed();
  else
    actionView->displayWithOnlyDelete();
}

void DownloadedItemViewCtrl::resetActionView() {
  if (hasActionView()) addActionView(actionView_);
}

// Lays an outside button over the row's own play button while the file details are shown, and
// takes it out again on the progress page. A button already in this row is not placed again, and
// on the progress page one that sits in another row is left alone.
void DownloadedItemViewCtrl::addPlayBtn(QWidget* button) {
  if (!button) return;
  if (box_->currentWidget() == infoView_) {
    if (button->parentWidget() != contentView_) {
      button->setParent(contentView_);
      button->setGeometry(playButton_->geometry());
      button->show();
    }
  } else if (button->parentWidget() == contentView_) {
    button->hide();
    button->setParent(nullptr);
  }
}

void DownloadedItemViewCtrl::downloadedActionChangedWithType(int type) {
  switch (type) {
    case DownloadedActionViewCtrl::kActionDelete:
      // Takes the same way as the row's own delete button, so the delegate cannot tell the two
      // apart.
      deleteItem();
      break;
    case DownloadedActionViewCtrl::kActionConvert:
      addToConverter();
      break;
    case DownloadedActionViewCtrl::kActionTransfer:
      addToTransfer();
      break;
    default:
      break;
  }
}

// ---- user actions ----

void DownloadedItemViewCtrl::pauseConverter() {
  // The delegate is told first, and the button then changes without waiting for an answer. Its
  // picture follows the click, not the state of the task.
  tellDelegate(
      [](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) { d->taskItemWillPause(n); });
  pauseActs_ = false;
  DownloadButtonSkin::skin(pauseButton_, "mainform-769", "mainform-771");
  // Names the skin just applied to the button; the two have to be changed together.
  pauseSkin_ = QStringLiteral("mainform-769,mainform-770,mainform-771,mainform-772");
}

void DownloadedItemViewCtrl::resumeConverter() {
  tellDelegate([](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->taskItemWillResume(n);
  });
  pauseActs_ = true;
  DownloadButtonSkin::skin(pauseButton_, "mainform-761", "mainform-763");
  pauseSkin_ = QStringLiteral("mainform-761,mainform-762,mainform-763,mainform-764");
}

void DownloadedItemViewCtrl::delConverter() {
  tellDelegate([](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->taskItemWillDelete(n);
  });
  if (displayType_ == kDisplayDownloaded && actionView_) actionView_->displayWithDownloaed();
}

void DownloadedItemViewCtrl::playVideo() {
  tellDelegate(
      [](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) { d->playWillStart(n); });
}

void DownloadedItemViewCtrl::startConverter() {
  // In the downloaded list this starts no conversion: it clears the item's task status and draws
  // the file details again. In other display types the delegate is asked to start one.
  if (displayType_ == kDisplayDownloaded) {
    if (const DownloadedItemPtr item = nodeItem()) {
      item->setTaskStatus(DownloadedItem::kTaskNone);
      startButton_->show();
      if (actionView_) actionView_->displayWithConverter();
      displayDownloadedView(item);
    }
    return;
  }
  tellDelegate([](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->downloadedItemStartConverter(n);
  });
  if (actionView_) actionView_->displayWithConverter();
}

void DownloadedItemViewCtrl::startTransfer() {
  tellDelegate([](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->downloadedItemStartTransfer(n);
  });
  if (actionView_) actionView_->displayWithConverter();
}

void DownloadedItemViewCtrl::addToConverter() {
  tellDelegate([](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->downloadedItemAddToConverter(n);
  });
}

void DownloadedItemViewCtrl::addToTransfer() {
  tellDelegate([](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->downloadedItemAddToTransfer(n);
  });
}

void DownloadedItemViewCtrl::deleteItem() {
  tellDelegate([](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->downloadedItemWillDelete(n);
  });
}

void DownloadedItemViewCtrl::showInFinder() {
  const DownloadedItemPtr item = nodeItem();
  // Looked up at the moment of the click, since the file may have gone after the row was drawn.
  if (item && QFileInfo::exists(item->filePath())) CommonFunUI::showFileInFinder(item->filePath());
}

bool DownloadedItemViewCtrl::deleteFileToTrash(const QString& path) {
  // Leaves madeByThisTask at false, so a file the trash refuses stays where it is.
  return DownloadedItem::deleteFileToTrash(path);
}

// ---- title editing ----

void DownloadedItemViewCtrl::beginTitleEditing() {
  // eventFilter() calls this on each key press in an editable title; the first call begins the
  // edit and the later ones return here.
  if (editingTitle_) return;
  editingTitle_ = true;
  setTitleFieldEditing(titleTxtField_, true);
  showFileButton_->hide();
}

void DownloadedItemViewCtrl::endTitleEditing() {
  if (!editingTitle_) return;
  // Cleared before the focus is given up: losing focus can make QLineEdit emit editingFinished
  // again, and the test above then turns the second call away, so the delegate hears of one edit
  // once.
  editingTitle_ = false;
  titleTxtField_->setReadOnly(true);
  setTitleFieldEditing(titleTxtField_, false);
  titleTxtField_->clearFocus();
  if (const DownloadedItemPtr item = nodeItem())
    showFileButton_->setVisible(QFileInfo::exists(item->filePath()));
  // With the edit flag off, the button goes back from the field's edge to the end of the text.
  setShowFileButtonPoint();
  const QString text = titleTxtField_->text();
  // The name goes out as typed, even when it is unchanged or empty. The row makes no check of its
  // own, so that is up to the delegate.
  tellDelegate([&text](DownloadedItemViewCtrlDelegate* d, const DownloadNodePtr& n) {
    d->changeDidEnd(n, text);
  });
}

bool DownloadedItemViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == contentView_ && event->type() == QEvent::Resize) {
    // The thumbnail sits at the row's bottom edge and follows any change of
    // height (a row placed before its table is laid out is sized twice, and
    // a picture may be set in between).
    placeThumbnail(thumbnailView_->x(), thumbnailTopInRow_, thumbnailView_->width(),
                   thumbnailView_->height());
    layoutRow();
  } else if (watched == titleTxtField_) {
    if (event->type() == QEvent::FocusIn && !titleTxtField_->isReadOnly()) beginTitleEditing();
    if (event->type() == QEvent::KeyPress && !titleTxtField_->isReadOnly()) beginTitleEditing();
  } else if (watched == playlistNameField_ && event->type() == QEvent::MouseButtonRelease) {
    clickDisclosure();
    // Ends the handling of the click, so the label itself does not receive the release. The other
    // cases fall through and let the widget process its event as usual.
    return true;
  }
  return QObject::eventFilter(watched, event);
}
