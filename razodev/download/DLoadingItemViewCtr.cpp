/*
 * Builds and drives one row of the downloading list: a view with title, status, progress and
 * buttons for a task, plus a playlist header when the node is a playlist head. Task reports arrive
 * through the mediaDownload methods; most end in displayState(), which resets the common parts and
 * then draws one state. Frequent speed reports take a lighter path and are held back while the row
 * is out of sight, until a paint or a query asks for them. Clicks go to the task, to the delegate
 * or out as notifications. A hover strip shared with other rows can be placed inside the view and
 * feeds the same click handlers.
 */
#include "DLoadingItemViewCtr.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>

#include "Bundle.h"
#include "DownloadButtonSkin.h"
#include "DownloadingActionViewCtrl.h"
#include "DownloadingRowDelegate.h"
#include "DownloadingRowFactory.h"
#include "DownloadingTaskNodeData.h"
#include "IM_Logger.h"
#include "ImageNamed.h"
#include "MGAnimationView.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGProgressIndicator.h"
#include "MediaDownloadingUI.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "OVUrlLabel.h"
#include "StringHumanReadable.h"
#include "UIManager.h"
#include "UserDefaults.h"
#include "Workspace.h"

using DownloadButtonSkin::showButton;
using DownloadButtonSkin::skin;

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// A localised format with "%@" and "%d" places filled in order.
QString format(const char* key, const QStringList& args) {
  // Made once: the status line of every running row is formatted with it
  // at each progress report.
  static const QRegularExpression place(QStringLiteral("%@|%d"));
  // The places are filled from left to right, so "%@ - %@" with "1 MB" and "2 KB/s" gives "1 MB -
  // 2 KB/s". Surplus arguments are dropped, and a place without an argument stays in the text.
  QString text = localized(key);
  for (const QString& arg : args) {
    const qsizetype at = text.indexOf(place);
    if (at < 0) break;
    // Both kinds of place are two characters long, which is why a fixed length can be replaced.
    text.replace(at, 2, arg);
  }
  return text;
}

const QColor kGrey(154, 154, 154);
const QColor kOrange(255, 113, 0);
const QColor kText(52, 49, 58);
const QColor kBlue(9, 141, 255);

// The site whose pages download faster in turbo mode.
const QString kTurboSite = QStringLiteral("youtube");
// Sites whose videos play in a browser when our download of them failed.
const QStringList kPlayableSites = {QStringLiteral("youtube"),     QStringLiteral("vimeo"),
                                    QStringLiteral("dailymotion"), QStringLiteral("facebook"),
                                    QStringLiteral("instagram"),   QStringLiteral("twitter"),
                                    QStringLiteral("tiktok")};

void setColor(QWidget* label, const QColor& color,
              QPalette::ColorRole role = QPalette::WindowText) {
  // The palette is copied, changed in one role and set again, so the label's other colours
  // survive. A Window colour shows only on widgets that fill their own background.
  QPalette pal = label->palette();
  pal.setColor(role, color);
  label->setPalette(pal);
}

// Label texts change only when they differ: an equal text costs nothing.
void setText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// A one-line text that may be longer than its label: the label shows it
// ended with "…" at its width and the whole text is kept for the row's
// queries and the next layout. Kept here rather than as properties of the
// label: the status line of every running row is set at each progress
// report, and a property is looked up by name.
struct ElidedLabel {
  QString whole;
  int labelWidth = -1;  // the label's width when the text was fitted
  int width = 0;        // the width of its contents then
};

QHash<const QLabel*, ElidedLabel>& elidedLabels() {
  static QHash<const QLabel*, ElidedLabel> labels;
  return labels;
}

// Whether a text surely fits a width without laying it out: text of the
// Latin, Greek and Cyrillic letters, digits and signs (no marks that join a
// letter, no scripts whose letters change shape) whose characters' own
// advances, with room for kerning, stay within it.
bool surelyFits(const QFontMetrics& metrics, const QString& text, int width) {
  // Adding up stops at the first character past the width, so a very long text costs no more than
  // the part that would fit.
  int sum = 0;
  for (const QChar c : text) {
    if ((c.unicode() >= 0x0300 && c.unicode() < 0x0370) || c.unicode() >= 0x0530) return false;
    sum += metrics.horizontalAdvance(c);
    if (sum > width) return false;
  }
  // The reserve is 2 pixels plus one for every 8 characters. A text of 40 characters needs 7
  // pixels to spare; with less it is measured properly by the caller.
  return sum + 2 + int(text.size() / 8) <= width;
}

void setElidedText(QLabel* label, const QString& text) {
  auto& labels = elidedLabels();
  auto it = labels.find(label);
  if (it == labels.end()) {
    // The table is keyed by address. Without this removal a later label created at the same
    // address would inherit the text and width of a dead one.
    QObject::connect(label, &QObject::destroyed, [label] { elidedLabels().remove(label); });
    it = labels.insert(label, ElidedLabel{});
  }
  // The reference points into the hash, so nothing may be inserted into the table between here and
  // the last use of it.
  ElidedLabel& e = *it;
  // Progress reports repeat the same title many times a second: nothing to
  // measure again while neither the text nor the width changed.
  if (e.labelWidth == label->width() && e.whole == text) return;
  // The contents width is read again only when the label's width has changed; the starting value
  // of -1 makes the first call read it.
  if (e.labelWidth != label->width()) {
    e.labelWidth = label->width();
    e.width = label->contentsRect().width();
  }
  e.whole = text;
  // A status line changes at every report and mostly fits: it is laid out
  // to be cut only when it may not.
  const QFontMetrics metrics = label->fontMetrics();
  // A label without any width yet gets the whole text, because eliding to nothing would leave only
  // the dots. The next layout fits it.
  setText(label, e.width <= 0 || surelyFits(metrics, text, e.width)
                     ? text
                     : metrics.elidedText(text, Qt::ElideRight, e.width));
}

// A label that never went through setElidedText() has no entry, and its visible text is then the
// whole text.
QString wholeText(const QLabel* label) {
  const auto it = elidedLabels().constFind(label);
  return it != elidedLabels().cend() ? it->whole : label->text();
}

void setShown(QWidget* widget, bool shown) {
  // isHidden() tells the widget's own flag, while isVisible() is also false when a parent is
  // hidden. Testing the flag keeps this right for a row that is not on screen.
  if (widget->isHidden() == shown) widget->setVisible(shown);
}

// The picture fitted into `size` points at the screen's pixel ratio: a
// skin slice carries a ratio of its own, which would otherwise shrink it.
QPixmap picture(const QImage& image, const QSize& size) {
  if (image.isNull()) return {};
  const qreal ratio = std::max<qreal>(1.0, qApp->devicePixelRatio());
  // For a 16 by 16 icon at ratio 2 the image is scaled into 32 by 32 pixels and then marked with
  // ratio 2, so it covers 16 points and stays sharp. The aspect ratio is kept, so one side may
  // come out shorter.
  QImage fitted = image.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  fitted.setDevicePixelRatio(ratio);
  return QPixmap::fromImage(fitted);
}

}  // namespace

std::shared_ptr<DLoadingItemViewCtr> DLoadingItemViewCtr::initWithMediaDownloadNode(
    const DownloadNodePtr& node) {
  // A node that carries no download task gets no row; the caller receives null and has to check
  // for it.
  if (!DownloadingTaskNodeData::taskOf(node)) return nullptr;
  return std::make_shared<DLoadingItemViewCtr>(node);
}

void DLoadingItemViewCtr::registerInApplication() {
  DownloadingRowFactory::registerFactory(
      [](const DownloadNodePtr& node) -> std::shared_ptr<DownloadingRowController> {
        // The factory hands out rows by their base type, so its users need not know this class.
        return initWithMediaDownloadNode(node);
      });
}

DLoadingItemViewCtr::DLoadingItemViewCtr(const DownloadNodePtr& node, QObject* parent)
    : QObject(parent), node_(node), downloadTask_(DownloadingTaskNodeData::taskOf(node)) {
  // The view is created without a parent, and the destructor deletes it. Whatever else puts it
  // into a list may also remove it, which is why the methods test contenView_ before using it.
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("DownloadingItemView"));
  view->resize(700, kRowHeight);
  contenView_ = view;

  thumbnailView_ = new QLabel(view);
  thumbnailView_->setAlignment(Qt::AlignCenter);
  webIconView_ = new QLabel(view);
  subtitleBox_ = new QLabel(QStringLiteral("CC"), view);
  subtitleBox_->setAlignment(Qt::AlignCenter);
  subtitleBox_->setAutoFillBackground(true);
  setColor(subtitleBox_, kBlue, QPalette::Window);
  setColor(subtitleBox_, Qt::white);
  subtitleBox_->setToolTip(localized("Subtitles"));
  titleField_ = new QLabel(view);
  titleField_->setTextFormat(Qt::PlainText);
  QFont bold = titleField_->font();
  bold.setBold(true);
  titleField_->setFont(bold);
  setColor(titleField_, kText);
  downloadStatusField_ = new OVUrlLabel(view);
  downloadStatusField_->setTextFormat(Qt::PlainText);
  downloadStatusField_->setEnableClick(false);
  downloadStatusField_->setNormalForegroundColor(kGrey);
  setColor(downloadStatusField_, kGrey);
  downloadStatusField_->setClickURLAction(this, [this](QObject*) { clickStatusLine(); });
  progressField_ = new QLabel(view);
  progressField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setColor(progressField_, kGrey);
  // Where the bar is while a task runs: why a failed one failed.
  failureReasonField_ = new QLabel(view);
  failureReasonField_->setTextFormat(Qt::PlainText);
  setColor(failureReasonField_, kGrey);
  // The reason and the bar share the same place in the row, so only one of them starts out
  // visible.
  failureReasonField_->hide();
  progressIndicator_ = new MGProgressIndicator(view);
  progressIndicator_->setMinValue(0);
  progressIndicator_->setMaxValue(100);
  resolutionTextField_ = new QLabel(view);
  resolutionTextField_->setAlignment(Qt::AlignCenter);
  setColor(resolutionTextField_, kText);
  turbroIco_ = new QLabel(view);
  turbroIco_->setPixmap(QPixmap::fromImage(
      UIManager::sliceNamed(QStringLiteral("mainform-145"), QStringLiteral("MainSlice"))));
  turbroIco_->setToolTip(localized("Turbo Mode: On"));
  bottomLine_ = new QWidget(view);
  bottomLine_->setAutoFillBackground(true);
  setColor(bottomLine_, QColor(210, 210, 210), QPalette::Window);

  deleteButton_ = new OVHoverButton(view);
  pauseButton_ = new OVHoverButton(view);
  retryButton_ = new OVHoverButton(view);
  resumeButton_ = new OVHoverButton(view);
  stopButton_ = new OVHoverButton(view);
  skin(pauseButton_, "mainform-761", "mainform-763");
  skin(resumeButton_, "mainform-769", "mainform-771");
  skin(retryButton_, "mainform-753", "mainform-754");
  skin(stopButton_, "mainform-745", "mainform-747");
  skin(deleteButton_, "mainform-737", "mainform-739");
  pauseButton_->setToolTip(localized("Pause"));
  resumeButton_->setToolTip(localized("Start"));
  retryButton_->setToolTip(localized("Retry"));
  stopButton_->setToolTip(localized("Stop"));
  deleteButton_->setToolTip(localized("Delete"));
  connect(pauseButton_, &QAbstractButton::clicked, this, &DLoadingItemViewCtr::clickPause);
  connect(resumeButton_, &QAbstractButton::clicked, this, &DLoadingItemViewCtr::clickResume);
  connect(retryButton_, &QAbstractButton::clicked, this, &DLoadingItemViewCtr::clickRetry);
  connect(stopButton_, &QAbstractButton::clicked, this, &DLoadingItemViewCtr::clickStop);
  connect(deleteButton_, &QAbstractButton::clicked, this, &DLoadingItemViewCtr::clickDelete);

  playlistbox_ = new QWidget(view);
  playlistbox_->setAutoFillBackground(false);
  disclosureButton_ = new QToolButton(playlistbox_);
  disclosureButton_->setAutoRaise(true);
  connect(disclosureButton_, &QToolButton::clicked, this, &DLoadingItemViewCtr::clickDisclosure);
  playlistNameTxtField_ = new QLabel(playlistbox_);
  playlistNameTxtField_->setTextFormat(Qt::PlainText);
  playlistNameTxtField_->setFont(bold);
  setColor(playlistNameTxtField_, kText);
  // The name acts as a second disclosure button: the pointer shapes it as clickable and
  // eventFilter() turns its mouse release into a click.
  playlistNameTxtField_->setCursor(Qt::PointingHandCursor);
  playlistNameTxtField_->installEventFilter(this);
  playlistCountLable_ = new QLabel(playlistbox_);
  playlistCountLable_->setAlignment(Qt::AlignCenter);
  playlistCountLable_->setAutoFillBackground(true);
  setColor(playlistCountLable_, kBlue, QPalette::Window);
  setColor(playlistCountLable_, Qt::white);
  taskInfoField_ = new QLabel(playlistbox_);
  taskInfoField_->setTextFormat(Qt::RichText);
  setColor(taskInfoField_, kText);
  animationView_ = new MGAnimationView(playlistbox_);
  pausePlaylistButton_ = new MGHoverButton(playlistbox_);
  resumePlaylistButton_ = new MGHoverButton(playlistbox_);
  retryPlaylistButton_ = new MGHoverButton(playlistbox_);
  for (MGHoverButton* b : {pausePlaylistButton_, resumePlaylistButton_, retryPlaylistButton_})
    b->setButtonDisplayType(2);
  pausePlaylistButton_->setTitle(localized("Pause"));
  resumePlaylistButton_->setTitle(localized("Start"));
  retryPlaylistButton_->setTitle(localized("Retry"));
  connect(pausePlaylistButton_, &QAbstractButton::clicked, this,
          &DLoadingItemViewCtr::clickPausePlaylist);
  connect(resumePlaylistButton_, &QAbstractButton::clicked, this,
          &DLoadingItemViewCtr::clickResumePlaylist);
  // Retry for a playlist runs the same handler as Start; the delegate receives one kind of request
  // for both.
  connect(retryPlaylistButton_, &QAbstractButton::clicked, this,
          &DLoadingItemViewCtr::clickResumePlaylist);

  // Every button starts hidden, and setButtonStateWithTaskState() later shows those that suit the
  // task's state.
  for (QWidget* w : std::initializer_list<QWidget*>{pauseButton_, resumeButton_, retryButton_,
                                                    stopButton_, deleteButton_})
    showButton(w, false);
  subtitleBox_->hide();
  turbroIco_->hide();
  // The filter goes in after all children exist, because a resize caught by it runs layoutViews(),
  // which touches each of them.
  view->installEventFilter(this);
  // The node comes first, since it settles whether this is a head, a child or a plain row; drawing
  // the task's state relies on that.
  displayWithDownloadNode(node);
  displayWithMediaDownloadTask(downloadTask_);
}

DLoadingItemViewCtr::~DLoadingItemViewCtr() {
  // The task can outlive the row, and a report to a destroyed observer would crash.
  if (downloadTask_) downloadTask_->removeObserver(this);
  // The shared action strip belongs to the queue: it leaves before the view goes.
  if (actionViewInside()) {
    // A widget deletes its children, so a strip still inside would be destroyed together with this
    // view and be lost to the other rows.
    actionCtrl_->hide();
    actionCtrl_->setParent(nullptr);
  }
  delete contenView_.data();
}

// ---------------------------------------------------------------- layout

void DLoadingItemViewCtr::displayWithDownloadNode(const DownloadNodePtr& node) {
  // Only a weak reference is kept, so the row does not hold the node alive. A null argument means
  // "show the present node again".
  if (node) node_ = node;
  const DownloadNodePtr n = node_.lock();
  const bool head = n && n->isPlaylistNode();
  // A child is a node with a parent that is not itself the playlist head; it is drawn further to
  // the right. The head is tested first because it has a parent too when the list is grouped.
  const bool child = n && !head && n->parentNode() != nullptr;
  const bool kindChanged = head != isHead_ || child != isChild_;
  isHead_ = head;
  isChild_ = child;
  if (contenView_) {
    const int height = isHead_ ? kHeadHeight : kRowHeight;
    // The height differs between a head and an ordinary row. The resize event that follows comes
    // back through eventFilter() and lays the row out again.
    if (contenView_->height() != height) contenView_->resize(contenView_->width(), height);
  }
  setShown(playlistbox_, isHead_);
  if (isHead_) setDisplayWithPlaylistNode();
  // A change of kind can move everything sideways even when the size stays the same, and then no
  // resize event would do it.
  if (kindChanged) layoutViews();
  setShowTurbroIco();
}

void DLoadingItemViewCtr::layoutViews() {
  if (!contenView_) return;
  const int w = contenView_->width();
  const int h = contenView_->height();
  // A head is taller than a row: the playlist box takes the upper part and the head's own task is
  // laid out in the lowest kRowHeight points. All task widgets below are placed from this top.
  const int top = isHead_ ? h - kRowHeight : 0;
  const int left = isChild_ ? 30 : 10;
  if (isHead_) {
    playlistbox_->setGeometry(0, 0, w, h - kRowHeight + 4);
    disclosureButton_->setGeometry(8, 8, 16, 16);
    // The name takes its natural width, but at most the view width less 360 and at least 40. In a
    // view 700 wide it stops at 340, and the count and the animation follow right after it.
    const int nameWidth = std::min(
        w - 360,
        playlistNameTxtField_->fontMetrics().horizontalAdvance(playlistNameTxtField_->text()) + 4);
    playlistNameTxtField_->setGeometry(28, 6, std::max(40, nameWidth), 20);
    playlistCountLable_->setGeometry(28 + std::max(40, nameWidth) + 6, 8, 28, 16);
    animationView_->setGeometry(28 + std::max(40, nameWidth) + 40, 6, 20, 20);
    taskInfoField_->setGeometry(28, 26, std::max(40, w - 300), 18);
    for (MGHoverButton* b : {pausePlaylistButton_, resumePlaylistButton_, retryPlaylistButton_})
      b->setGeometry(w - 100, 8, 80, 24);
  }
  thumbnailView_->setGeometry(left + 10, top + 8, 114, 64);
  const int textLeft = left + 136;
  // For a plain row in a view 700 wide, textLeft is 146 and textWidth 344. For a child row, 20
  // points further in, they are 166 and 324. The 210 points on the right are left to the
  // resolution, the marks and the buttons.
  const int textWidth = std::max(60, w - textLeft - 210);
  webIconView_->setGeometry(textLeft, top + 12, 16, 16);
  titleField_->setGeometry(textLeft + 22, top + 10, textWidth - 22, 20);
  downloadStatusField_->setGeometry(textLeft, top + 32, textWidth, 18);
  progressIndicator_->setGeometry(textLeft, top + 58, std::max(20, textWidth - 70), 8);
  // The bar gives up 70 points to the percentage. With textWidth 344 the bar is 274 wide from 146,
  // and the percentage runs from 424 to 490, exactly where the text column ends.
  progressField_->setGeometry(textLeft + std::max(20, textWidth - 70) + 4, top + 52, 66, 18);
  failureReasonField_->setGeometry(textLeft, top + 52, textWidth, 18);
  resolutionTextField_->setGeometry(w - 200, top + 12, 48, 18);
  subtitleBox_->setGeometry(w - 148, top + 13, 24, 16);
  // The hover strip puts its buttons on these same places.
  using Strip = DownloadingActionViewCtrl;
  const int by = top + Strip::kSlotTopInRow;
  const int size = Strip::kButtonSize;
  stopButton_->setGeometry(w - Strip::kStopSlotFromRight, by, size, size);
  deleteButton_->setGeometry(w - Strip::kDeleteSlotFromRight, by, size, size);
  // The three share one slot, since setButtonStateWithTaskState() never shows more than one of
  // them at a time.
  for (OVHoverButton* b : {pauseButton_, resumeButton_, retryButton_})
    b->setGeometry(w - Strip::kStateSlotFromRight, by, size, size);
  bottomLine_->setGeometry(left, h - 1, w - left - 10, 1);
  // The long texts fit their new widths.
  setElidedText(titleField_, wholeText(titleField_));
  setElidedText(downloadStatusField_, wholeText(downloadStatusField_));
  setElidedText(failureReasonField_, wholeText(failureReasonField_));
  if (downloadStatusField_->enableClick()) downloadStatusField_->resetAttributedString();
  setShowTurbroIco();
  // The strip is not held by a layout, so it has to be put back to the right edge whenever the
  // view changes.
  resetActionView();
}

bool DLoadingItemViewCtr::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed, not consumed: the base class returns false and the view still
  // handles it.
  if (watched == contenView_ && event->type() == QEvent::Resize) layoutViews();
  // Coming into sight: the texts are brought up to date before they paint.
  if (watched == contenView_ && event->type() == QEvent::Paint) showPendingProgress();
  if (watched == playlistNameTxtField_ && event->type() == QEvent::MouseButtonRelease)
    clickDisclosure();
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- pictures

void DLoadingItemViewCtr::updateImagesByMediaDownloadTask() {
  const OVMediaDownloadTaskPtr t = downloadTask_;
  if (!t) return;
  const QSize thumbSize =
      thumbnailView_->size().isEmpty() ? QSize(114, 64) : thumbnailView_->size();
  // An audio task gets the stock picture once, and never looks for a thumbnail file. A picture
  // already shown is left alone.
  if (t->downloadContent() & OVMediaDownloadTask::kContentAudioOnly) {
    if (!thumbnailView_->pixmap().isNull()) {
    } else {
      thumbnailView_->setPixmap(picture(
          UIManager::sliceNamedInIllustration(QStringLiteral("illustration-36_")), thumbSize));
    }
  } else if (isDefautThum_) {
    const QString path = t->mediaThumbnail();
    // A file is looked for once per path, not on every report.
    if (!path.isEmpty() && path != triedThumbnail_) {
      // The path is remembered before loading, so a file that is missing or unreadable is not
      // opened again until the task names a different path.
      triedThumbnail_ = path;
      const QImage image(path);
      if (!image.isNull()) {
        thumbnailPath_ = path;
        isDefautThum_ = false;
        thumbnailView_->setPixmap(picture(image, thumbSize));
      }
    }
    // The stock picture is set only while the label is empty; it stays until a real thumbnail
    // loads and clears isDefautThum_.
    if (isDefautThum_ && thumbnailView_->pixmap().isNull())
      thumbnailView_->setPixmap(picture(
          UIManager::sliceNamedInIllustration(QStringLiteral("illustration-38_")), thumbSize));
  }

  if (isDefautIcon_) {
    const QString icon = t->mediaIcon();
    if (!icon.isEmpty() && icon != triedIcon_) {
      triedIcon_ = icon;
      const QImage image(icon);
      if (!image.isNull()) {
        webIconPath_ = icon;
        isDefautIcon_ = false;
        webIconView_->setPixmap(picture(image, QSize(16, 16)));
      }
    }
    if (isDefautIcon_ && webIconView_->pixmap().isNull())
      webIconView_->setPixmap(
          picture(platform::imageNamed(QStringLiteral("defaultWebIcon")), QSize(16, 16)));
  }
  if (isSupportTurbo_) {
    if (triedIcon_ != QLatin1String("youtubesite")) {
      triedIcon_ = QStringLiteral("youtubesite");
      const QImage site = platform::imageNamed(QStringLiteral("youtubesite"));
      if (!site.isNull()) webIconView_->setPixmap(picture(site, QSize(16, 16)));
    }
    // The resolution is filled in once, as soon as the quality is known: 1080 becomes "1080P".
    // Audio tasks have none to show.
    if (!(t->downloadContent() & OVMediaDownloadTask::kContentAudioOnly) &&
        resolutionTextField_->text().isEmpty() && t->mediaQuality() > 0)
      resolutionTextField_->setText(QStringLiteral("%1P").arg(t->mediaQuality()));
  }
  setShown(subtitleBox_, t->matchSubtitle());
}

// ---------------------------------------------------------------- drawing

void DLoadingItemViewCtr::commonDisplay() {
  const OVMediaDownloadTaskPtr t = downloadTask_;
  if (!t || !contenView_) return;
  // This runs before the parts that belong to one state, because it clears what an earlier failure
  // left behind. Called afterwards it would wipe a failure just drawn.
  updateImagesByMediaDownloadTask();
  const QString title = t->mediaTitle();
  setElidedText(titleField_, title.isEmpty() ? t->pageUrl() : title);
  // The test keeps fonts and palettes untouched on ordinary redraws; they are reset only when the
  // line still carries the look of a failure.
  if (failedOpensPage_ || downloadStatusField_->enableClick()) {
    // Back from a failure: a plain grey line that takes no clicks.
    failedOpensPage_ = false;
    downloadStatusField_->setEnableClick(false);
    downloadStatusField_->setMoveOverForegroundColor(QColor());
    QFont f = downloadStatusField_->font();
    f.setUnderline(false);
    downloadStatusField_->setFont(f);
    downloadStatusField_->setNormalForegroundColor(kGrey);
    setColor(downloadStatusField_, kGrey);
  }
  // The finished states hide the status line, so a task that starts over needs it back.
  setShown(downloadStatusField_, true);
  showFailureReason(QString());
}

void DLoadingItemViewCtr::showFailureReason(const QString& reason) {
  if (reason.isEmpty()) {
    // The bar is not brought back here. The state being drawn decides that through
    // setDeterminate() or setIndeterminate().
    setShown(failureReasonField_, false);
    if (!downloadStatusField_->toolTip().isEmpty()) downloadStatusField_->setToolTip(QString());
    return;
  }
  // The reason takes the bar's place; the whole text is in the tool tips.
  setProgressShown(false);
  setShown(failureReasonField_, true);
  setElidedText(failureReasonField_, reason);
  failureReasonField_->setToolTip(reason);
  downloadStatusField_->setToolTip(reason);
}

void DLoadingItemViewCtr::setStatus(const QString& text) {
  setElidedText(downloadStatusField_, text);
  setShown(downloadStatusField_, true);
}

void DLoadingItemViewCtr::setFailedStatus(const QString& text, bool openPage) {
  // The flag is kept for clickStatusLine(), which opens the page when it is set and otherwise asks
  // for the record view.
  failedOpensPage_ = openPage;
  setElidedText(downloadStatusField_, text);
  setShown(downloadStatusField_, true);
  downloadStatusField_->setEnableClick(true);
  downloadStatusField_->setNormalForegroundColor(kOrange);
  downloadStatusField_->setMoveOverForegroundColor(kOrange);
  downloadStatusField_->resetAttributedString();
  setColor(downloadStatusField_, kOrange);
  downloadStatusField_->setCursor(Qt::PointingHandCursor);
}

void DLoadingItemViewCtr::setProgressShown(bool shown) { setShown(progressIndicator_, shown); }

void DLoadingItemViewCtr::setPercent(double percent, bool shown) {
  setShown(progressField_, shown);
  // Two decimals are always shown, so 45.678 appears as "45.68%" and 50 as "50.00%". A hidden
  // field keeps its old text, which percentText() therefore does not return.
  if (shown) setText(progressField_, QString::asprintf("%.2f%%", percent));
}

void DLoadingItemViewCtr::setDeterminate(double percent, bool showPercent) {
  // The animation is stopped before the mode changes, and only when the bar really was
  // indeterminate; later reports skip this.
  if (progressIndicator_->isIndeterminate()) {
    progressIndicator_->stopAnimation();
    progressIndicator_->setIndeterminate(false);
    progressIndicator_->update();
  }
  setProgressShown(true);
  if (progressIndicator_->doubleValue() != percent) progressIndicator_->setDoubleValue(percent);
  // The percentage is taken back from the bar, so both show the same value. The fallback to 100
  // avoids a division by zero when no maximum is set.
  const double max = progressIndicator_->maxValue() > 0 ? progressIndicator_->maxValue() : 100.0;
  setPercent(progressIndicator_->doubleValue() * 100.0 / max, showPercent);
}

void DLoadingItemViewCtr::setIndeterminate() {
  setProgressShown(true);
  // Repeated calls leave a running animation alone, which would otherwise jump back to its start
  // at each report.
  if (!progressIndicator_->isIndeterminate()) {
    progressIndicator_->setIndeterminate(true);
    progressIndicator_->startAnimation();
  }
}

void DLoadingItemViewCtr::displayDownloading(qint64 bytesPerSecond) {
  const OVMediaDownloadTaskPtr t = downloadTask_;
  if (!t || !contenView_) return;
  const qint64 total = t->mediaSize();
  const QString sizes = downloadedSizeOfMediaSize(*t);
  const QString remain = remainTimeWithSpeed(*t, bytesPerSecond);
  // The remaining time is left out when remainTimeWithSpeed() gives an empty text, so the line
  // never ends in a lone "remaining".
  setStatus(remain.isEmpty() ? format("%@ - %@", {sizes, stringWithSpeed(bytesPerSecond)})
                             : format("%@ - %@, %@ remaining",
                                      {sizes, stringWithSpeed(bytesPerSecond), remain}));
  // With 50 of 200 bytes the bar stands at 25. While the size is unknown there is nothing to
  // divide by, so the bar only moves and the percentage is hidden.
  if (total > 0)
    setDeterminate(double(t->downloadedSize()) * 100.0 / double(total), true);
  else {
    setIndeterminate();
    setPercent(0, false);
  }
}

// The display of a state, as its report would give it.
void DLoadingItemViewCtr::displayState(int state) {
  const OVMediaDownloadTaskPtr t = downloadTask_;
  if (!t || !contenView_) return;
  // The full drawing replaces any progress held back earlier; without this a later paint would put
  // an old speed over the new state.
  progressPending_ = false;
  commonDisplay();
  const qint64 total = t->mediaSize();
  // An unknown size gives 0, and the cases below then also hide the percentage through total > 0.
  const double percent = total > 0 ? double(t->downloadedSize()) * 100.0 / double(total) : 0.0;
  switch (state) {
    case OVMediaDownloadTask::kStateWaiting:
      setStatus(localized("Waiting for download..."));
      // A waiting task starts from an empty bar, while the wait for analysis keeps what was
      // already downloaded.
      setDeterminate(0, false);
      break;
    case OVMediaDownloadTask::kStateWaitingForAnalysis:
      setStatus(localized("Waiting for analyz..."));
      setDeterminate(percent, total > 0);
      break;
    case OVMediaDownloadTask::kStateAnalysing:
      setStatus(localized("Analyzing..."));
      setIndeterminate();
      setPercent(0, false);
      break;
    case OVMediaDownloadTask::kStateAnalysisCancelled:
      setStatus(localized("Paused"));
      // The bar stops moving but keeps its value; setDeterminate() is not used because it would
      // write a new one.
      if (progressIndicator_->isIndeterminate()) {
        progressIndicator_->stopAnimation();
        progressIndicator_->setIndeterminate(false);
      }
      setPercent(0, false);
      break;
    case OVMediaDownloadTask::kStateAnalysisFailed: {
      bool playable = false;
      for (const QString& site : kPlayableSites) playable = playable || t->isSiteof(site);
      t->setBrowser(QStringLiteral("safari"));
      // The same flag picks the text and the action behind the click: for a playable site the line
      // opens the page, for others it leads to recording.
      setFailedStatus(playable ? localized("Failed to download. Play the video on your broswer "
                                           "and try again.")
                               : localized("Failed to download. Click to record it."),
                      playable);
      setProgressShown(false);
      setPercent(0, false);
      // This comes after setFailedStatus(), and sets the tool tip that commonDisplay() had just
      // cleared.
      showFailureReason(t->lastError().message);
      break;
    }
    case OVMediaDownloadTask::kStateDownloading:
      displayDownloading(t->downloadSpeed());
      break;
    case OVMediaDownloadTask::kStatePaused:
      setStatus(format("%@ - paused", {downloadedSizeOfMediaSize(*t)}));
      setDeterminate(percent, total > 0);
      break;
    case OVMediaDownloadTask::kStateFailed:
      setFailedStatus(localized("Failed to download. Click to record it."), false);
      // The percentage is hidden even when part of the file is there, since the reason is laid out
      // over the same place.
      setPercent(percent, false);
      showFailureReason(t->lastError().message);
      break;
    // A state value not listed above ends up here too and is shown like a finished one.
    default:  // 8, 9: the file is there
      setShown(downloadStatusField_, false);
      progressIndicator_->stopAnimation();
      setProgressShown(false);
      setPercent(0, false);
      break;
  }
  // commonDisplay() may have just shown the subtitle mark, so hiding it has to come after that
  // call.
  if (state == OVMediaDownloadTask::kStateWaiting ||
      state == OVMediaDownloadTask::kStateWaitingForAnalysis)
    setShown(subtitleBox_, false);
  setButtonStateWithTaskState(state);
  setShowTurbroIco();
  // One task's change of state can alter the counts of failed and running tasks in the playlist
  // header.
  if (isHead_) setDisplayWithPlaylistNode();
}

void DLoadingItemViewCtr::displayWithMediaDownloadTask(const OVMediaDownloadTaskPtr& task) {
  if (task && task != downloadTask_) {
    // Leaving the old task keeps its reports from drawing into a row that now shows another one. A
    // null or equal task only causes a redraw.
    if (downloadTask_) downloadTask_->removeObserver(this);
    downloadTask_ = task;
  }
  if (!downloadTask_) return;
  // Set before displayState(), which reads it for the site icon, the resolution and the turbo
  // mark.
  isSupportTurbo_ = downloadTask_->isSiteof(kTurboSite);
  displayState(downloadTask_->downloadStatus());
  resetActionView();
}

void DLoadingItemViewCtr::setButtonStateWithTaskState(int state) {
  // A strip lying over the row has its own buttons, so it must be told as well or it would offer
  // actions of the previous state.
  if (actionViewInside()) actionCtrl_->setButtonStateWithTaskState(state);
  bool pause = false, retry = false, resume = false, stop = false;
  switch (state) {
    case 0:
    case 1:
      pause = stop = true;
      break;
    case 2:
    case 6:
      resume = true;
      break;
    case 3:
    case 7:
      retry = true;
      break;
    case 4:
    case 5:
      pause = true;
      break;
    // Any other state leaves all flags false, and the row shows no button at all.
    default:
      break;
  }
  // Only what changes is touched: the buttons stay as they are while a
  // transfer reports its progress.
  auto apply = [](QWidget* w, bool on) {
    // isHidden() equal to the wanted state means the visibility is wrong. The enabled flag is
    // compared as well, so a button that is visible but disabled is also put right.
    if (w->isHidden() == on || w->isEnabled() != on) showButton(w, on);
  };
  apply(pauseButton_, pause);
  apply(retryButton_, retry);
  apply(resumeButton_, resume);
  apply(stopButton_, stop);
  apply(deleteButton_, false);
}

void DLoadingItemViewCtr::setShowTurbroIco() {
  const OVMediaDownloadTaskPtr t = downloadTask_;
  bool shown = false;
  if (t && isSupportTurbo_) {
    const int state = t->downloadStatus();
    // States 2, 3, 6 and 7 are those in which the row offers Start or Retry. Nothing is being
    // transferred then, so the mark is hidden even with the setting on.
    shown = platform::UserDefaults::standard().boolForKey(QStringLiteral("AutoDownloadSpeedup")) &&
            state != 2 && state != 3 && state != 6 && state != 7;
  }
  setShown(turbroIco_, shown);
  if (shown) {
    const QString text = downloadStatusField_->text();
    // The mark follows the text with a gap that grows by 1.2 pixels a character: 20 characters
    // leave 24 pixels. The position is limited so that the mark stays inside the view.
    const int x = downloadStatusField_->x() + int(text.size() * 1.2) +
                  downloadStatusField_->fontMetrics().horizontalAdvance(text);
    turbroIco_->setGeometry(std::min(x, contenView_->width() - 16), downloadStatusField_->y(), 16,
                            16);
  }
}

void DLoadingItemViewCtr::setDisplayWithPlaylistNode() {
  const DownloadNodePtr n = node_.lock();
  if (!n || !contenView_) return;
  const DownloadNodePtr parent = n->parentNode();
  // The playlist is named after the first node on display when it has no name of its own; a node
  // without a parent falls back to this row's task. The title is preferred over the page address.
  const OVMediaDownloadTaskPtr first =
      parent && !parent->displayNodeArray().empty()
          ? DownloadingTaskNodeData::taskOf(parent->displayNodeArray().front())
          : downloadTask_;
  QString name = n->playlistName();
  if (name.isEmpty() && first)
    name = first->mediaTitle().isEmpty() ? first->pageUrl() : first->mediaTitle();
  const bool nameChanged = playlistNameTxtField_->text() != name;
  setText(playlistNameTxtField_, name);
  const bool open = parent && parent->isExtend();
  disclosureButton_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  setPlaylistInfo();
  // The count and the animation stand right after the name, so a new name moves them.
  // layoutViews() does not call back into this method, so the two cannot loop.
  if (nameChanged) layoutViews();
}

void DLoadingItemViewCtr::setPlaylistInfo() {
  const DownloadNodePtr n = node_.lock();
  const DownloadNodePtr parent = n ? n->parentNode() : nullptr;
  const std::vector<DownloadNodePtr> children =
      parent ? parent->childrenNode() : std::vector<DownloadNodePtr>{n};
  int failed = 0, running = 0;
  for (const DownloadNodePtr& child : children) {
    const OVMediaDownloadTaskPtr t = DownloadingTaskNodeData::taskOf(child);
    // A child without a task is neither failed nor running, but it still counts in children.size()
    // and so among the tasks that have not failed.
    if (!t) continue;
    if (isFailed(*t)) ++failed;
    if (isRuning(*t)) ++running;
  }
  // With ten children of which two failed, the line says 8 tasks downloading and adds the 2 failed
  // ones in orange.
  const int notFailed = int(children.size()) - failed;
  QString info = QStringLiteral("%1: %2    %3: %4    ")
                     .arg(localized("Downloading"),
                          format("%d Tasks", {QString::number(notFailed)}).toHtmlEscaped(),
                          localized("Downloaded"),
                          format("%d Tasks", {QString::number(finishCount_)}).toHtmlEscaped());
  if (failed > 0)
    info += QStringLiteral("<span style=\"color:#ff7100\">%1</span>")
                .arg(format("Failed: %dTasks", {QString::number(failed)}).toHtmlEscaped());
  setText(taskInfoField_, info);
  setText(playlistCountLable_, QString::number(children.size()));
  // Exactly one of the two is offered: Pause as soon as one task runs, Start when none does.
  showButton(pausePlaylistButton_, running > 0);
  showButton(resumePlaylistButton_, running == 0);
  showButton(retryPlaylistButton_, false);
  // The animation is touched only when the first task starts or the last one stops, so it does not
  // restart at each refresh.
  if (running > 0 && !animationView_->isAnimating()) {
    animationView_->stopAnimation();
    animationView_->startAnimation();
  } else if (running == 0 && animationView_->isAnimating()) {
    animationView_->stopAnimation();
  }
}

// What is asked of a row out of sight is its latest progress too.
QString DLoadingItemViewCtr::titleText() const {
  // The cast lets a const query draw the progress held back for a hidden row; otherwise the caller
  // would get the text of an earlier report.
  const_cast<DLoadingItemViewCtr*>(this)->showPendingProgress();
  return wholeText(titleField_);
}
QString DLoadingItemViewCtr::statusText() const {
  const_cast<DLoadingItemViewCtr*>(this)->showPendingProgress();
  // A hidden line counts as empty, although the label still holds its last text.
  return downloadStatusField_->isHidden() ? QString() : wholeText(downloadStatusField_);
}
QString DLoadingItemViewCtr::percentText() const {
  const_cast<DLoadingItemViewCtr*>(this)->showPendingProgress();
  return progressField_->isHidden() ? QString() : progressField_->text();
}
QString DLoadingItemViewCtr::resolutionText() const { return resolutionTextField_->text(); }
QString DLoadingItemViewCtr::playlistInfoText() const {
  return isHead_ ? taskInfoField_->text() : QString();
}
double DLoadingItemViewCtr::progressValue() const {
  const_cast<DLoadingItemViewCtr*>(this)->showPendingProgress();
  return progressIndicator_->doubleValue();
}
bool DLoadingItemViewCtr::isProgressIndeterminate() const {
  const_cast<DLoadingItemViewCtr*>(this)->showPendingProgress();
  return progressIndicator_->isIndeterminate();
}
bool DLoadingItemViewCtr::isSubtitleMarkShown() const { return !subtitleBox_->isHidden(); }
bool DLoadingItemViewCtr::isTurboMarkShown() const { return !turbroIco_->isHidden(); }
bool DLoadingItemViewCtr::isStatusClickable() const { return downloadStatusField_->enableClick(); }
QString DLoadingItemViewCtr::failureReasonText() const {
  return failureReasonField_->isHidden() ? QString() : wholeText(failureReasonField_);
}
bool DLoadingItemViewCtr::isFailureReasonShown() const { return !failureReasonField_->isHidden(); }
QString DLoadingItemViewCtr::statusToolTip() const { return downloadStatusField_->toolTip(); }

QAbstractButton* DLoadingItemViewCtr::pauseButton() const { return pauseButton_; }
QAbstractButton* DLoadingItemViewCtr::stopButton() const { return stopButton_; }
QAbstractButton* DLoadingItemViewCtr::resumeButton() const { return resumeButton_; }
QAbstractButton* DLoadingItemViewCtr::retryButton() const { return retryButton_; }

// ---------------------------------------------------------------- reports

void DLoadingItemViewCtr::displayViewCtroller(const std::shared_ptr<DownloadNodeData>& data) {
  (void)data;
  // The data is not needed: the row asks its task for the state and draws that.
  if (downloadTask_) displayState(downloadTask_->downloadStatus());
}

void DLoadingItemViewCtr::taskProgressChanged(const std::shared_ptr<DownloadNodeData>& data) {
  (void)data;
  // The task's own report (mediaDownloadDownloading) carries the speed and
  // draws the row; a progress report of a transfer only redraws it then.
  if (downloadTask_ && downloadTask_->downloadStatus() != OVMediaDownloadTask::kStateDownloading)
    displayState(downloadTask_->downloadStatus());
}

void DLoadingItemViewCtr::mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  // The state is given by the report itself, so the row does not depend on the task having updated
  // its status already.
  displayState(OVMediaDownloadTask::kStateAnalysing);
}

void DLoadingItemViewCtr::mediaDownloadSniffing(const OVMediaDownloadTaskPtr& task,
                                                double progress) {
  (void)task;
  // A progress report that arrives after the analysis stopped is stale.
  if (!contenView_ || !downloadTask_ ||
      downloadTask_->downloadStatus() != OVMediaDownloadTask::kStateAnalysing)
    return;
  setStatus(localized("Analyzing..."));
  // The start of the analysis left the bar indeterminate; the first figure turns it into a
  // measured one. The buttons stay as they were set then.
  setDeterminate(progress, true);
}

void DLoadingItemViewCtr::mediaDownloadSniffingDidCanceled(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  displayState(OVMediaDownloadTask::kStateAnalysisCancelled);
}

void DLoadingItemViewCtr::mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& task) {
  const QString format = task && task->matchSubtitle() ? QStringLiteral("%1 have subtitle")
                                                       : QStringLiteral("%1 have not subtitle");
  // Logged before the check below, so the result is recorded even when the row has no view.
  IM_Logger::share().info(format.arg(task ? task->pageUrl() : QString()));
  if (!downloadTask_ || !contenView_) return;
  commonDisplay();
  setStatus(localized("Waiting for download..."));
  // The bar keeps the value the analysis reached, rather than dropping to zero while the task
  // waits for its download.
  setDeterminate(progressIndicator_->doubleValue(), true);
  setButtonStateWithTaskState(downloadTask_->downloadStatus());
}

void DLoadingItemViewCtr::mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                                         const OVDownloadError& error) {
  (void)task;
  (void)error;
  displayState(OVMediaDownloadTask::kStateAnalysisFailed);
}

void DLoadingItemViewCtr::mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  if (!downloadTask_ || !contenView_) return;
  commonDisplay();
  setStatus(localized("Waiting for download..."));
  const qint64 total = downloadTask_->mediaSize();
  if (total > 0)
    setDeterminate(double(downloadTask_->downloadedSize()) * 100.0 / double(total), true);
  else {
    setIndeterminate();
    // Before the first bytes arrive the row shows "0.00%" even with an unknown size; the first
    // speed report then hides it through displayDownloading().
    setPercent(0, true);
  }
  setButtonStateWithTaskState(downloadTask_->downloadStatus());
}

void DLoadingItemViewCtr::mediaDownloadDownloading(const OVMediaDownloadTaskPtr& task,
                                                   qint64 bytesPerSecond) {
  (void)task;
  if (!downloadTask_ || !contenView_) return;
  // The buttons are set before the visibility check, so a row out of sight still has the right
  // ones when asked for them.
  setButtonStateWithTaskState(OVMediaDownloadTask::kStateDownloading);
  // Of a hundred running rows a few are in sight: the others show their
  // progress when they come into sight.
  if (!isInSight()) {
    // Only the latest speed is kept. Sizes and title are read from the task when the row is
    // finally drawn, so skipping reports loses nothing.
    progressPending_ = true;
    pendingSpeed_ = bytesPerSecond;
    return;
  }
  progressPending_ = false;
  displayProgress(bytesPerSecond);
}

void DLoadingItemViewCtr::displayProgress(qint64 bytesPerSecond) {
  // Pictures are looked at only while a stock one is in use; once both have loaded, a report costs
  // just the texts and the bar.
  if (isDefautThum_ || isDefautIcon_) updateImagesByMediaDownloadTask();
  setElidedText(titleField_, downloadTask_->mediaTitle().isEmpty() ? downloadTask_->pageUrl()
                                                                   : downloadTask_->mediaTitle());
  displayDownloading(bytesPerSecond);
}

void DLoadingItemViewCtr::showPendingProgress() {
  if (!progressPending_) return;
  // Cleared before drawing, because the new texts ask for another paint, which comes back here and
  // must find nothing to do.
  progressPending_ = false;
  if (downloadTask_ && contenView_ &&
      downloadTask_->downloadStatus() == OVMediaDownloadTask::kStateDownloading)
    displayProgress(pendingSpeed_);
}

bool DLoadingItemViewCtr::isInSight() const {
  const QWidget* w = contenView_;
  if (!w || !w->isVisible()) return false;
  QRect r = w->rect();
  // Each step moves the rectangle into the parent's coordinates and cuts it to the parent's area.
  // A row at y 500 in a parent 400 high is cut to nothing and is out of sight. Widgets lying on
  // top of the row are not considered.
  for (; !w->isWindow(); w = w->parentWidget()) {
    r.translate(w->pos());
    r &= w->parentWidget()->rect();
    if (r.isEmpty()) return false;
  }
  return true;
}

void DLoadingItemViewCtr::mediaDownloadDownloadWillPause(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  if (!downloadTask_ || !contenView_) return;
  // The task may still count as downloading at this moment, so held progress would otherwise be
  // painted over the "paused" text.
  progressPending_ = false;
  setStatus(format("%@ - paused", {downloadedSizeOfMediaSize(*downloadTask_)}));
}

void DLoadingItemViewCtr::mediaDownloadDownloadDidPaused(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  displayState(OVMediaDownloadTask::kStatePaused);
}

void DLoadingItemViewCtr::mediaDownloadDownloadDidCanceled(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  // The outcome of a cancel depends on where the task was, so its own status is asked instead of
  // assuming one.
  if (downloadTask_) displayState(downloadTask_->downloadStatus());
}

void DLoadingItemViewCtr::mediaDownloadDownloadDidCompleted(const OVMediaDownloadTaskPtr& task) {
  IM_Logger::share().info(
      QStringLiteral("task did Completed:%1").arg(task ? task->pageUrl() : QString()));
  displayState(OVMediaDownloadTask::kStateCompleted);
}

void DLoadingItemViewCtr::mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& task,
                                                         const OVDownloadError& error) {
  (void)task;
  (void)error;
  displayState(OVMediaDownloadTask::kStateFailed);
}

void DLoadingItemViewCtr::mediaDownloadDownloadDidFinished(const OVMediaDownloadTaskPtr& task) {
  if (task) {
    IM_Logger::share().info(QStringLiteral("task did Finished:%1").arg(task->pageUrl()));
    const QFileInfo file(task->targetFileName());
    // A missing file or one below 1024 bytes is only noted in the log; the row goes on to show the
    // task as finished.
    if (!file.exists() || file.size() <= 1023) IM_Logger::share().info("error merger failed");
  }
  displayState(OVMediaDownloadTask::kStateFinished);
}

void DLoadingItemViewCtr::mediaDownloadDownloadDidReset(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  if (downloadTask_) displayState(downloadTask_->downloadStatus());
}

// ---------------------------------------------------------------- clicks

void DLoadingItemViewCtr::clickPause() {
  const OVMediaDownloadTaskPtr t = downloadTask_;
  if (!t) return;
  const int state = t->downloadStatus();
  // The Pause button is also offered in states 0 and 1, and there a click cancels the task instead
  // of pausing it.
  if (state == 4 || state == 5)
    t->pause();
  else
    t->cancel();
}

void DLoadingItemViewCtr::clickResume() {
  const OVMediaDownloadTaskPtr t = downloadTask_;
  if (!t) return;
  if (t->downloadStatus() == 5)
    t->resume();
  else
    t->retry();
}

void DLoadingItemViewCtr::clickRetry() {
  if (downloadTask_) downloadTask_->retry();
}

void DLoadingItemViewCtr::clickStop() {
  if (downloadTask_) downloadTask_->cancel();
}

void DLoadingItemViewCtr::clickDelete() {
  // The row does not remove anything itself. The node passed on is null if it has been released in
  // the meantime.
  if (delegate_) delegate_->downloadingTaskWillDelete(node_.lock());
}

void DLoadingItemViewCtr::clickPausePlaylist() {
  if (delegate_) delegate_->downloadingTaskWillPausePlaylist(node_.lock());
}

void DLoadingItemViewCtr::clickResumePlaylist() {
  if (delegate_) delegate_->downloadingTaskWillResumePlaylist(node_.lock());
}

void DLoadingItemViewCtr::clickStartRecord() {
  MGMessageBox::message(localized("Coming soon !"), QString(), QString(), localized("OK"), QImage(),
                        QRect());
}

void DLoadingItemViewCtr::clickStatusLine() {
  // The line reacts only after setFailedStatus() has made it clickable; commonDisplay() takes that
  // away again.
  if (!downloadTask_ || !downloadStatusField_->enableClick()) return;
  if (failedOpensPage_) {
    platform::Workspace::openURL(QUrl(downloadTask_->pageUrl()));
  } else {
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("GotoRecordViewNotification"));
  }
}

void DLoadingItemViewCtr::clickDisclosure() {
  const DownloadNodePtr n = node_.lock();
  const DownloadNodePtr parent = n ? n->parentNode() : nullptr;
  if (!parent) return;
  // The open or closed state lives in the parent node, not in the row, so it survives when rows
  // are built anew.
  parent->setIsExtend(!parent->isExtend());
  playlistbox_->setAutoFillBackground(parent->isExtend());
  setColor(playlistbox_, QColor(221, 221, 221), QPalette::Window);
  if (actionViewInside()) {
    // The strip is taken out before the notification goes out, so it is no longer a child of this
    // row while the list reacts.
    actionCtrl_->hide();
    actionCtrl_->setParent(nullptr);
  }
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("RefreshDownlodingDisplayData"));
}

void DLoadingItemViewCtr::downloadingActionChangedWithType(int type) {
  // The strip's buttons end in the same handlers as the row's own, so both behave alike for a
  // given state. An unknown type is ignored.
  switch (type) {
    case DownloadingActionViewCtrl::kActionDelete:
      clickDelete();
      break;
    case DownloadingActionViewCtrl::kActionPause:
      clickPause();
      break;
    case DownloadingActionViewCtrl::kActionRetry:
      clickRetry();
      break;
    case DownloadingActionViewCtrl::kActionResume:
      clickResume();
      break;
    case DownloadingActionViewCtrl::kActionStop:
      clickStop();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- action strip

bool DLoadingItemViewCtr::actionViewInside() const {
  // actionCtrl_ still points to the strip after it has moved to another row, so only the parent
  // tells whether it is here now.
  return actionCtrl_ && contenView_ && actionCtrl_->parentWidget() == contenView_;
}

void DLoadingItemViewCtr::addActionView(DownloadingActionViewCtrl* actionView) {
  if (!actionView || !contenView_) return;
  actionCtrl_ = actionView;
  actionView->setDelegate(this);
  actionView->displayWithMediaDownloadTask();
  if (downloadTask_) actionView->setButtonStateWithTaskState(downloadTask_->downloadStatus());
  // setParent() hides a widget, which is why show() follows later. The parent must be set before
  // resetActionView(), which does nothing for a strip that is not inside this view.
  if (actionView->parentWidget() != contenView_) actionView->setParent(contenView_);
  resetActionView();
  actionView->show();
  // The row's own buttons lie on the same places, so the strip has to be on top to receive the
  // clicks.
  actionView->raise();
}

void DLoadingItemViewCtr::resetActionView() {
  if (!actionViewInside()) return;
  const DownloadNodePtr n = node_.lock();
  const DownloadNodePtr parent = n ? n->parentNode() : nullptr;
  // A closed playlist head is covered over its full height, because the row stands for the whole
  // list. An open head and ordinary rows get a strip of one row's height, set against the bottom
  // where the task is drawn.
  const bool single = !isHead_ || (parent && parent->isExtend());
  const int height = std::min(single ? kRowHeight : kHeadHeight, contenView_->height());
  actionCtrl_->setGeometry(contenView_->width() - kActionViewWidth, contenView_->height() - height,
                           kActionViewWidth, height);
}
