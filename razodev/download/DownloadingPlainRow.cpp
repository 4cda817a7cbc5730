/*
 * Draws one row of the download queue and carries its clicks to the task or to the row's delegate.
 * Reports from the task end in render(), which reads the state afresh from the task and sets
 * texts, progress bar and buttons from it, so a report's own arguments hardly matter. A row whose
 * node is a playlist node is taller and also shows the name, counts and buttons of the whole
 * playlist. The hover strip is shared between rows: a row takes it in with addActionView(), keeps
 * its buttons in step, and must let it go before its own view is deleted.
 */
#include "DownloadingPlainRow.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

#include "Bundle.h"
#include "DownloadButtonSkin.h"
#include "DownloadingActionViewCtrl.h"
#include "DownloadingRowDelegate.h"
#include "DownloadingTaskNodeData.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGProgressIndicator.h"
#include "MediaDownloadingUI.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "StringHumanReadable.h"

using DownloadButtonSkin::showButton;
using DownloadButtonSkin::skin;

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

const QColor kGrey(154, 154, 154);
const QColor kOrange(255, 113, 0);
const QColor kTitle(52, 49, 58);

// Works on a copy of the label's palette, so its other colour roles stay as they are.
void setColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

constexpr int kRowHeight = 81;
constexpr int kHeadHeight = 117;

}  // namespace

DownloadingPlainRow::DownloadingPlainRow(const DownloadNodePtr& node, QObject* parent)
    : QObject(parent), node_(node), task_(DownloadingTaskNodeData::taskOf(node)) {
  // Made without a parent. The row deletes it in its destructor.
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("DownloadingPlainRow"));
  view->resize(600, kRowHeight);
  view_ = view;

  playlistName_ = new QLabel(view);
  countLabel_ = new QLabel(view);
  countLabel_->setAlignment(Qt::AlignCenter);
  // A label does not paint its palette's Window colour by itself; without this the blue behind the
  // count would not show.
  countLabel_->setAutoFillBackground(true);
  {
    QPalette pal = countLabel_->palette();
    pal.setColor(QPalette::Window, QColor(9, 141, 255));
    pal.setColor(QPalette::WindowText, Qt::white);
    countLabel_->setPalette(pal);
  }
  title_ = new QLabel(view);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  playlistName_->setFont(bold);
  setColor(title_, kTitle);
  setColor(playlistName_, kTitle);
  status_ = new QLabel(view);
  setColor(status_, kGrey);
  percent_ = new QLabel(view);
  setColor(percent_, kGrey);
  playlistInfo_ = new QLabel(view);
  setColor(playlistInfo_, kTitle);
  progress_ = new MGProgressIndicator(view);
  // The range is in percent, matching what render() and the sniffing reports pass to
  // setProgress().
  progress_->setMinValue(0);
  progress_->setMaxValue(100);

  pause_ = new OVHoverButton(view);
  resume_ = new OVHoverButton(view);
  retry_ = new OVHoverButton(view);
  stop_ = new OVHoverButton(view);
  skin(pause_, "mainform-761", "mainform-763");
  skin(resume_, "mainform-769", "mainform-771");
  skin(retry_, "mainform-753", "mainform-754");
  skin(stop_, "mainform-745", "mainform-747");
  pause_->setToolTip(localized("Pause"));
  resume_->setToolTip(localized("Start"));
  retry_->setToolTip(localized("Retry"));
  stop_->setToolTip(localized("Stop"));
  connect(pause_, &QAbstractButton::clicked, this, &DownloadingPlainRow::clickPause);
  connect(resume_, &QAbstractButton::clicked, this, &DownloadingPlainRow::clickResume);
  connect(retry_, &QAbstractButton::clicked, this, &DownloadingPlainRow::clickRetry);
  connect(stop_, &QAbstractButton::clicked, this, &DownloadingPlainRow::clickStop);

  disclosure_ = new QToolButton(view);
  disclosure_->setAutoRaise(true);
  disclosure_->setCheckable(false);
  connect(disclosure_, &QToolButton::clicked, this, &DownloadingPlainRow::clickDisclosure);
  pausePlaylist_ = new MGHoverButton(view);
  resumePlaylist_ = new MGHoverButton(view);
  pausePlaylist_->setButtonDisplayType(2);
  resumePlaylist_->setButtonDisplayType(2);
  pausePlaylist_->setTitle(localized("Pause"));
  resumePlaylist_->setTitle(localized("Start"));
  connect(pausePlaylist_, &QAbstractButton::clicked, this,
          &DownloadingPlainRow::clickPausePlaylist);
  connect(resumePlaylist_, &QAbstractButton::clicked, this,
          &DownloadingPlainRow::clickResumePlaylist);

  // render() returns early when there is no task, so the four buttons must start hidden or they
  // would all show on such a row.
  for (QWidget* w : std::initializer_list<QWidget*>{pause_, resume_, retry_, stop_})
    showButton(w, false);
  // Installed only now because a resize leads to layoutViews(), which places each of the widgets
  // made above.
  view->installEventFilter(this);
  displayWithDownloadNode(node);
}

DownloadingPlainRow::~DownloadingPlainRow() {
  // Done first, so that the task no longer reports to a row whose labels are about to be deleted.
  if (task_) task_->removeObserver(this);
  // The shared action strip belongs to the queue: it leaves before the view goes.
  if (actionViewInside()) {
    // Deleting a QWidget deletes its children, so the strip has to be taken out of the view before
    // that. It is hidden first because a widget without a parent is a window of its own.
    actionView_->hide();
    actionView_->setParent(nullptr);
  }
  delete view_.data();
}

// ---------------------------------------------------------------- layout

void DownloadingPlainRow::displayWithDownloadNode(const DownloadNodePtr& node) {
  // A null node keeps the present one, so the row can be laid out again without naming its node.
  if (node) node_ = node;
  const DownloadNodePtr n = node_.lock();
  isHead_ = n && n->isPlaylistNode();
  // A head has a parent node as well, so it must be ruled out first. Only the other rows of a
  // playlist count as children and are indented.
  isChild_ = n && !isHead_ && n->parentNode() != nullptr;
  if (view_) view_->resize(view_->width(), isHead_ ? kHeadHeight : kRowHeight);
  playlistName_->setVisible(isHead_);
  countLabel_->setVisible(isHead_);
  playlistInfo_->setVisible(isHead_);
  disclosure_->setVisible(isHead_);
  // For a head, the choice between these two depends on the running tasks and is made in
  // setDisplayWithPlaylistNode().
  if (!isHead_) {
    showButton(pausePlaylist_, false);
    showButton(resumePlaylist_, false);
  }
  // Comes before layoutViews(), which places the count label by the width of the playlist name.
  // render() fills the head too, but only when there is a task.
  if (isHead_) setDisplayWithPlaylistNode();
  // Called directly, since the resize above sends no event when the height stays the same, and a
  // late one while the view is hidden.
  layoutViews();
  render();
}

// Fills the head's part of the row from the whole group: it walks the parent's children, this node
// among them, and counts the failed and running tasks. The counts are taken anew on each call, so
// nothing has to be kept in step between rows.
void DownloadingPlainRow::setDisplayWithPlaylistNode() {
  const DownloadNodePtr n = node_.lock();
  if (!n || !view_) return;
  const DownloadNodePtr parent = n->parentNode();
  playlistName_->setText(n->playlistName());
  // Without a parent the node stands as a group of one. Both branches give a temporary vector,
  // which the const reference keeps alive to the end of the method.
  const auto& children = parent ? parent->childrenNode() : std::vector<DownloadNodePtr>{n};
  int failed = 0, running = 0;
  for (const DownloadNodePtr& child : children) {
    const OVMediaDownloadTaskPtr t = DownloadingTaskNodeData::taskOf(child);
    // A child without a task counts neither as failed nor as running, yet it is part of the total
    // below.
    if (!t) continue;
    if (isFailed(*t)) ++failed;
    if (isRuning(*t)) ++running;
  }
  countLabel_->setText(QString::number(children.size()));
  // The first number is all children less the failed ones: with 5 children and 1 failed it reads
  // 4. The second is finishCount_, which is not derived from the children.
  QString info =
      QStringLiteral("%1: %2    %3: %4    ")
          .arg(localized("Downloading"),
               localized("%d Tasks")
                   .replace(QLatin1String("%d"), QString::number(int(children.size()) - failed)),
               localized("Downloaded"),
               localized("%d Tasks").replace(QLatin1String("%d"), QString::number(finishCount_)));
  if (failed > 0)
    info +=
        QStringLiteral("<span style=\"color:#ff7100\">%1</span>")
            .arg(
                localized("Failed: %dTasks").replace(QLatin1String("%d"), QString::number(failed)));
  // Set outright because the failed count comes in a coloured span, which plain text would show as
  // tags.
  playlistInfo_->setTextFormat(Qt::RichText);
  playlistInfo_->setText(info);
  const bool open = parent && parent->isExtend();
  disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  // Exactly one of the two shows, as they share one rectangle. A single running task is enough to
  // offer pause.
  showButton(pausePlaylist_, running > 0);
  showButton(resumePlaylist_, running == 0);
}

// Places all widgets by hand from the view's present size. The lower bounds given to std::max keep
// widths positive in a very narrow view.
void DownloadingPlainRow::layoutViews() {
  if (!view_) return;
  const int w = view_->width();
  const int h = view_->height();
  // Children of a playlist are set in by 20 more than other rows.
  const int left = isChild_ ? 40 : 20;
  int y = isHead_ ? 10 : 0;
  if (isHead_) {
    disclosure_->setGeometry(4, 8, 16, 16);
    playlistName_->setGeometry(24, 6, std::max(40, w - 200), 20);
    // Sits 8 to the right of the name, but no further than 150 from the right edge. In a view 600
    // wide, a name 100 wide puts it at 132, while one 500 wide is capped at 450.
    countLabel_->setGeometry(std::min(w - 150, 24 + playlistName_->sizeHint().width() + 8), 8, 28,
                             16);
    playlistInfo_->setGeometry(24, h - 28, std::max(40, w - 200), 20);
    pausePlaylist_->setGeometry(w - 90, 6, 70, 22);
    resumePlaylist_->setGeometry(w - 90, 6, 70, 22);
    y = 30;
  }
  // At a width of 600 this gives 460 for a plain row and 440 for a child.
  const int textWidth = std::max(40, w - left - 120);
  title_->setGeometry(left, y + 10, textWidth, 20);
  status_->setGeometry(left, y + 32, textWidth, 18);
  progress_->setGeometry(left, y + 58, std::max(20, w - left - 200), 8);
  percent_->setGeometry(w - 170, y + 52, 70, 18);
  // In a plain row this is 28, the same height at which the strip puts its buttons.
  const int by = y + (kRowHeight - 24) / 2;
  // The offsets 84 and 50 equal kStopSlotFromRight and kStateSlotFromRight of the strip. Change
  // them together, or the strip's buttons no longer cover the row's own.
  stop_->setGeometry(w - 84, by, 24, 24);
  for (OVHoverButton* b : {pause_, resume_, retry_}) b->setGeometry(w - 50, by, 24, 24);
  // The strip is no part of a Qt layout, so it has to be moved along whenever the view changes
  // size.
  resetActionView();
}

bool DownloadingPlainRow::eventFilter(QObject* watched, QEvent* event) {
  // layoutViews() moves children only and never resizes the view, so this cannot call itself
  // again. The event is passed on, so the view still handles it.
  if (watched == view_ && event->type() == QEvent::Resize) layoutViews();
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- drawing

void DownloadingPlainRow::setStatus(const QString& text, bool failed) {
  status_->setText(text);
  // The colour is set on each call, so the orange of a failure goes away once the task moves on.
  setColor(status_, failed ? kOrange : kGrey);
  // Brings the label back after a state in which render() had hidden it.
  status_->setVisible(true);
}

// Switches the bar to a definite value. The animation and the indeterminate mode may still be on
// from an analysis or a download of unknown size, so both are ended first.
void DownloadingPlainRow::setProgress(double percent, bool showPercent) {
  progress_->stopAnimation();
  progress_->setIndeterminate(false);
  progress_->setVisible(true);
  progress_->setDoubleValue(percent);
  percent_->setVisible(showPercent);
  // Two decimals are kept: 33.333 reads 33.33%.
  if (showPercent) percent_->setText(QString::asprintf("%.2f%%", percent));
}

// Brings the row in line with its task. It may be called at any time and as often as wanted, since
// it takes its values from the task and not from the caller. Without a task or a view it leaves
// the row untouched.
void DownloadingPlainRow::render() {
  const OVMediaDownloadTaskPtr t = task();
  if (!t || !view_) return;
  const QString title = t->mediaTitle();
  // Until a title is known, the page address stands in for it.
  title_->setText(title.isEmpty() ? t->pageUrl() : title);
  const int state = t->downloadStatus();
  const qint64 total = t->mediaSize();
  // A size of 0 means it is not known, which also guards the division. With 50 of 200 bytes done
  // the result is 25.
  const double percent = total > 0 ? double(t->downloadedSize()) * 100.0 / double(total) : 0.0;
  switch (state) {
    case 0:
      setStatus(localized("Waiting for download..."));
      setProgress(0, false);
      break;
    case 4:
      setStatus(localized("Waiting for analyz..."));
      setProgress(percent, total > 0);
      break;
    case 1:
      setStatus(localized("Analyzing..."));
      // A negative value means no progress has been reported yet, so the bar just moves without a
      // number.
      if (sniffProgress_ >= 0) {
        setProgress(sniffProgress_, true);
      } else {
        progress_->setVisible(true);
        progress_->setIndeterminate(true);
        progress_->startAnimation();
        percent_->setVisible(false);
      }
      break;
    case 2:
      setStatus(localized("Paused"));
      // Only the movement stops; the bar's value is left as it was.
      progress_->stopAnimation();
      break;
    case 3:
    case 7: {
      // The reason comes from the task and not from the report, so it is still there when the row
      // is drawn again later.
      const QString why = t->lastError().message;
      setStatus(why.isEmpty() ? localized("Failed to download.")
                              : QStringLiteral("%1 %2").arg(localized("Failed to download."), why),
                true);
      progress_->stopAnimation();
      break;
    }
    case 5: {
      const qint64 speed = t->downloadSpeed();
      const QString remain = remainTimeWithSpeed(*t, speed);
      const QString sizes = downloadedSizeOfMediaSize(*t);
      // The remaining time is left out, along with its comma, when there is none to give.
      setStatus(remain.isEmpty()
                    ? QStringLiteral("%1 - %2").arg(sizes, stringWithSpeed(speed))
                    : QStringLiteral("%1 - %2, %3 %4")
                          .arg(sizes, stringWithSpeed(speed), remain, localized("remaining")));
      // Without a total there is no percentage to show, so the bar moves instead while the sizes
      // and speed are still written above it.
      if (total > 0) {
        setProgress(percent, true);
      } else {
        progress_->setVisible(true);
        progress_->setIndeterminate(true);
        progress_->startAnimation();
        percent_->setVisible(false);
      }
      break;
    }
    case 6:
      setStatus(QStringLiteral("%1 - %2").arg(downloadedSizeOfMediaSize(*t), localized("paused")));
      setProgress(percent, total > 0);
      break;
    default:  // 8, 9: the file is there
      status_->setVisible(false);
      progress_->stopAnimation();
      progress_->setVisible(false);
      percent_->setVisible(false);
      break;
  }
  // Dropped as soon as the analysis is over, so that a later one does not begin with the old
  // number.
  if (state != 1) sniffProgress_ = -1;
  setButtonStateWithTaskState(state);
  // This task's state goes into the playlist's counts, so the head is counted again.
  if (isHead_) setDisplayWithPlaylistNode();
}

// Sets the row's own buttons and, if the strip lies in this row, the strip's as well, so both
// follow the same state. At most one of pause, retry and resume is shown, because they share one
// place. In states outside 0 to 7 all four are hidden.
void DownloadingPlainRow::setButtonStateWithTaskState(int state) {
  if (actionViewInside()) actionView_->setButtonStateWithTaskState(state);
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
    default:
      break;
  }
  showButton(pause_, pause);
  showButton(retry_, retry);
  showButton(resume_, resume);
  showButton(stop_, stop);
}

QString DownloadingPlainRow::titleText() const { return title_->text(); }
QString DownloadingPlainRow::statusText() const {
  // isHidden() asks only whether the label itself was hidden. isVisible() would also be false
  // while the whole row is off screen, and the text would be lost.
  return status_->isHidden() ? QString() : status_->text();
}
QString DownloadingPlainRow::percentText() const {
  return percent_->isHidden() ? QString() : percent_->text();
}
QString DownloadingPlainRow::playlistInfoText() const {
  // The label may still hold text from a time when the row was a head, so the flag decides.
  return isHead_ ? playlistInfo_->text() : QString();
}
double DownloadingPlainRow::progressValue() const { return progress_->doubleValue(); }

QAbstractButton* DownloadingPlainRow::pauseButton() const { return pause_; }
QAbstractButton* DownloadingPlainRow::stopButton() const { return stop_; }
QAbstractButton* DownloadingPlainRow::resumeButton() const { return resume_; }
QAbstractButton* DownloadingPlainRow::retryButton() const { return retry_; }

void DownloadingPlainRow::displayViewCtroller(const std::shared_ptr<DownloadNodeData>& data) {
  (void)data;
  render();
}

void DownloadingPlainRow::taskProgressChanged(const std::shared_ptr<DownloadNodeData>& data) {
  (void)data;
  render();
}

// ---------------------------------------------------------------- reports

void DownloadingPlainRow::mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  // Forgets the number of an earlier run, so the bar moves freely until the first progress report.
  sniffProgress_ = -1;
  render();
}

void DownloadingPlainRow::mediaDownloadSniffing(const OVMediaDownloadTaskPtr& task,
                                                double progress) {
  (void)task;
  // Kept in a field because render() gets no arguments and may run again before the next report.
  sniffProgress_ = progress;
  render();
}

void DownloadingPlainRow::mediaDownloadSniffingDidCanceled(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  render();
}

void DownloadingPlainRow::mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& task) {
  // The test for a null task belongs to the condition as a whole, so no task is logged as having
  // no subtitle.
  const QString format = task && task->matchSubtitle() ? QStringLiteral("%1 have subtitle")
                                                       : QStringLiteral("%1 have not subtitle");
  IM_Logger::share().info(format.arg(task ? task->pageUrl() : QString()));
  render();
}

void DownloadingPlainRow::mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                                         const OVDownloadError& error) {
  (void)task;
  (void)error;
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  render();
}

void DownloadingPlainRow::mediaDownloadDownloading(const OVMediaDownloadTaskPtr& task,
                                                   qint64 bytesPerSecond) {
  (void)task;
  (void)bytesPerSecond;
  // The speed shown is the one render() asks the task for, not the one passed in.
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadWillPause(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadDidPaused(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadDidCanceled(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadDidCompleted(const OVMediaDownloadTaskPtr& task) {
  IM_Logger::share().info(
      QStringLiteral("task did Completed:%1").arg(task ? task->pageUrl() : QString()));
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& task,
                                                         const OVDownloadError& error) {
  (void)task;
  (void)error;
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadDidFinished(const OVMediaDownloadTaskPtr& task) {
  if (task) {
    IM_Logger::share().info(QStringLiteral("task did Finished:%1").arg(task->pageUrl()));
    const QFileInfo file(task->targetFileName());
    // A missing file, or one of 1023 bytes or less, counts as a failed merge; 1024 bytes pass.
    // This is only logged and changes neither the task nor the row.
    if (!file.exists() || file.size() <= 1023) IM_Logger::share().info("error merger failed");
  }
  render();
}

void DownloadingPlainRow::mediaDownloadDownloadDidReset(const OVMediaDownloadTaskPtr& task) {
  (void)task;
  render();
}

// ---------------------------------------------------------------- clicks

void DownloadingPlainRow::clickPause() {
  const OVMediaDownloadTaskPtr t = task();
  if (!t) return;
  const int state = t->downloadStatus();
  // Only states 4 and 5 are paused. In states 0 and 1, where the button also shows, the task is
  // cancelled instead.
  if (state == 4 || state == 5)
    t->pause();
  else
    t->cancel();
}

void DownloadingPlainRow::clickResume() {
  const OVMediaDownloadTaskPtr t = task();
  if (!t) return;
  if (t->downloadStatus() == 5)
    t->resume();
  else
    t->retry();
}

void DownloadingPlainRow::clickRetry() {
  if (const OVMediaDownloadTaskPtr t = task()) t->retry();
}

void DownloadingPlainRow::clickStop() {
  if (const OVMediaDownloadTaskPtr t = task()) t->cancel();
}

// Deleting is left to the delegate, as are pausing and resuming a whole playlist. The node passed
// is null if it no longer exists.
void DownloadingPlainRow::clickDelete() {
  if (delegate_) delegate_->downloadingTaskWillDelete(node_.lock());
}

void DownloadingPlainRow::clickPausePlaylist() {
  if (delegate_) delegate_->downloadingTaskWillPausePlaylist(node_.lock());
}

void DownloadingPlainRow::clickResumePlaylist() {
  if (delegate_) delegate_->downloadingTaskWillResumePlaylist(node_.lock());
}

void DownloadingPlainRow::clickDisclosure() {
  const DownloadNodePtr n = node_.lock();
  const DownloadNodePtr parent = n ? n->parentNode() : nullptr;
  if (!parent) return;
  // The open flag belongs to the parent node, not to this row. The arrow is not turned here; it
  // follows when the head is next filled.
  parent->setIsExtend(!parent->isExtend());
  // The strip is taken out before the notification goes out, so it is no longer tied to this view
  // when the list is refreshed.
  if (actionViewInside()) {
    actionView_->hide();
    actionView_->setParent(nullptr);
  }
  // The name must stay spelled exactly like this, since observers are matched by it. Nothing of
  // the row is used after the post.
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("RefreshDownlodingDisplayData"));
}

// Sends the strip's commands to the same handlers as the row's own buttons, so both act alike.
// Unknown numbers are ignored.
void DownloadingPlainRow::downloadingActionChangedWithType(int type) {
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

bool DownloadingPlainRow::actionViewInside() const {
  // The pointer alone is not enough: it stays set after another row has taken the strip. Only the
  // strip's present parent tells where it lies.
  return actionView_ && view_ && actionView_->parentWidget() == view_;
}

void DownloadingPlainRow::addActionView(DownloadingActionViewCtrl* actionView) {
  if (!actionView || !view_) return;
  actionView_ = actionView;
  // Clicks now go to this row and no longer to the one that had the strip before.
  actionView->setDelegate(this);
  actionView->displayWithMediaDownloadTask();
  if (const OVMediaDownloadTaskPtr t = task())
    actionView->setButtonStateWithTaskState(t->downloadStatus());
  // setParent() hides a widget, so it is called only for a real change of parent, and show() has
  // to follow.
  if (actionView->parentWidget() != view_) actionView->setParent(view_);
  resetActionView();
  actionView->show();
  // Puts the strip above the row's own buttons, which lie in the same place.
  actionView->raise();
}

void DownloadingPlainRow::resetActionView() {
  if (!actionViewInside()) return;
  const int height = (isHead_ || !view_) ? kHeadHeight : kRowHeight;
  // Never taller than the view, so the strip's bottom edge, from which its buttons are placed,
  // stays inside the row.
  const int h = std::min(height, view_->height());
  actionView_->setGeometry(view_->width() - kActionViewWidth, 0, kActionViewWidth, h);
}
