/*
 * Builds the progress window in code, then carries a run from its reset to the action chosen for
 * its end. The constructor makes every widget through loadWindow(), and awakeFromNib() fills them
 * with texts, colours and start values. Cancel, Escape and the close button all end in cancel(),
 * which only tells the delegate. allTaskDidFinished() reads the pull-down's tag and branches to
 * doNothing(), sleep() or shutDown(). The shut-down path ties a repeating timer, a seconds counter
 * and a reused modal alert together, and its steps run inside the alert's own event loop.
 */
#include "ExportProgressWndController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "AlertDarkTheme.h"
#include "AlertSoundPlayer.h"
#include "ApplicationMainWindow.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "CustomerProgressView.h"
#include "ExportProgressWndDelegate.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "SystemPower.h"
#include "ThemedAlert.h"
#include "UIManager.h"
#include "UrlLabel.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"
#include "Workspace.h"

const QString ExportProgressWndController::kWatchURLKey = QStringLiteral("WatchURL");
const QString ExportProgressWndController::kWatchURLTitleKey = QStringLiteral("WatchURLTitle");
const QString ExportProgressWndController::kSuccessTitleInfoKey =
    QStringLiteral("SuccessTitleInfo");

namespace {

const QColor kWindowColor(221, 221, 221);
const QColor kTextColor(61, 57, 58);
const QColor kStripColor(9, 141, 255);
// Side of the square icon area in logical pixels; setTaskIcon() multiplies it by the device pixel
// ratio.
constexpr int kIconSize = 48;
constexpr int kBottomBarHeight = 30;

// The English source text is the lookup key and is read as UTF-8.
QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// The translated countdown text with the seconds left: its "%d" (also "%i",
// "%ld", "%@") takes the number, "%%" is a per cent sign. A text without a
// place for the number is shown as it is.
QString countDownText(const QString& format, int seconds) {
  // Only the first place for a number is filled; later ones are copied as they stand. For 30
  // seconds, "%d s, 100%%, %d" becomes "30 s, 100%, %d".
  QString out;
  bool placed = false;
  for (int i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    // The second test lets a per cent sign at the very end of the text through as a plain
    // character, so nothing is read past the end.
    if (c != QLatin1Char('%') || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const QStringView rest = QStringView(format).mid(i + 1);
    if (rest.startsWith(QLatin1Char('%'))) {
      out += QLatin1Char('%');
      ++i;
    } else if (!placed && (rest.startsWith(QLatin1Char('d')) || rest.startsWith(QLatin1Char('i')) ||
                           rest.startsWith(QLatin1Char('@')))) {
      out += QString::number(seconds);
      placed = true;
      ++i;
    } else if (!placed &&
               (rest.startsWith(QLatin1String("ld")) || rest.startsWith(QLatin1String("li")))) {
      out += QString::number(seconds);
      placed = true;
      // Skips both letters of "ld" or "li"; the loop's own step then passes the per cent sign.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The percentage shown for a bar value: rounded half up, at most 100.
int percentForValue(float value) {
  // Converting a non-finite or too large floating-point number to int is undefined, so those cases
  // leave before the cast. Positive infinity gives 100, NaN and negative infinity give 0.
  if (!std::isfinite(value)) return value > 0 ? 100 : 0;
  // Adding a half and taking the floor sends 42.5 to 43 and 42.4 to 42. Negative values are kept,
  // down to the limit below.
  const double rounded = std::floor(double(value) + 0.5);
  if (rounded >= 100) return 100;
  if (rounded <= -1.0e6) return -1000000;
  return int(rounded);
}

// Changes only the text colour in the label's own palette; its other palette roles stay as they
// were.
void colourText(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

// The window's close button, and Escape as the Cancel button, ask the
// controller, which asks its delegate.
class CloseToCancel : public QObject {
 public:
  // The filter is a child of the window it watches, so it is deleted with it and needs no other
  // owner.
  CloseToCancel(QWidget* window, std::function<void()> onClose)
      : QObject(window), onClose_(std::move(onClose)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
      // A question of the window's (the cancel question) takes the key itself.
      QWidget* modal = QApplication::activeModalWidget();
      // With another modal widget up the key is still swallowed, but the callback does not run, so
      // one press cannot ask for a second cancel.
      if (!modal || modal == watched) onClose_();
      return true;
    }
    if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
    // Closing never ends a run by itself (the controller hides the window
    // through closeProgressWindow()).
    event->ignore();
    // The ignored event makes Qt leave the window open; returning true also keeps the widget's own
    // close handling from running.
    onClose_();
    return true;
  }

 private:
  std::function<void()> onClose_;
};

}  // namespace

// The timer belongs to this object and repeats until it is stopped; shutDown() starts it with the
// current tick length.
ExportProgressWndController::ExportProgressWndController(QObject* parent) : QObject(parent) {
  countDownTimer_ = new QTimer(this);
  countDownTimer_->setSingleShot(false);
  connect(countDownTimer_, &QTimer::timeout, this, [this] { shutDownTimerFired(); });
  loadWindow();
}

// The timer stops before the alert it updates goes away. The window is deleted by hand because it
// has no parent unless it is attached to the main window; if that parent has already destroyed it,
// the guarded pointer is null and the delete does nothing.
ExportProgressWndController::~ExportProgressWndController() {
  countDownTimer_->stop();
  shutDownCountDown_.reset();
  delete window_.data();
}

QWidget* ExportProgressWndController::window() const { return window_.data(); }

void ExportProgressWndController::loadWindow() {
  // A guarded pointer turns null when the window is destroyed, so this skips the work only while a
  // window exists.
  if (window_) return;
  auto* w = new QWidget(nullptr, Qt::Window);
  window_ = w;
  w->setObjectName(QStringLiteral("ExportProgressWnd"));
  w->setFixedSize(kWindowWidth, kWindowHeight);

  _titleBar = new BackgroundView(w);
  _lblTitle = new QLabel(_titleBar);
  _lblTitle->setAlignment(Qt::AlignCenter);
  auto* titleLayout = new QHBoxLayout(_titleBar);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->addWidget(_lblTitle);

  taskIconImgView_ = new QLabel(w);
  taskIconImgView_->setFixedSize(kIconSize, kIconSize);
  taskIconImgView_->setAlignment(Qt::AlignCenter);

  lblTaskDescription_ = new QLabel(w);
  // Plain text keeps a description that contains markup characters, such as a file name with
  // "<b>", from being drawn as rich text.
  lblTaskDescription_->setTextFormat(Qt::PlainText);
  progProgress_ = new CustomerProgressView(w);
  progProgress_->setFixedHeight(8);
  lblProgressDescription_ = new QLabel(w);
  lblProgressDescription_->setTextFormat(Qt::PlainText);
  lblProgressDescription_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblProgressDescription_->setMinimumWidth(40);

  btnPaused_ = new QPushButton(w);
  // No run of the export window can be paused: the button stays out of sight.
  btnPaused_->hide();
  // canPause() reads the button's enabled state, so it starts out false. setCanPause(true) changes
  // that answer but does not bring the button into view.
  btnPaused_->setEnabled(false);
  connect(btnPaused_, &QPushButton::clicked, this, [this] { pause(btnPaused_); });

  lblFinishedTip_ = new QLabel(w);
  lblFinishedTip_->setTextFormat(Qt::PlainText);
  auto* pullDown = new MGPullDownButton(w);
  pullDown->setFixedSize(200, 22);
  // Going through the setter both stores the pointer and gives the button its menu.
  setPdbFinishedActionName(pullDown);

  btnCancel_ = new MGHoverButton(w);
  btnCancel_->setMinimumWidth(90);
  btnCancel_->setAction([this](QObject* sender) { cancel(sender); });

  auto* textColumn = new QVBoxLayout;
  textColumn->setSpacing(6);
  textColumn->addWidget(lblTaskDescription_);
  auto* barRow = new QHBoxLayout;
  barRow->setSpacing(8);
  barRow->addWidget(progProgress_, 1, Qt::AlignVCenter);
  barRow->addWidget(lblProgressDescription_);
  textColumn->addLayout(barRow);
  textColumn->addStretch(1);

  auto* body = new QHBoxLayout;
  body->setSpacing(14);
  body->addWidget(taskIconImgView_, 0, Qt::AlignTop);
  body->addLayout(textColumn, 1);

  auto* bottomBar = new QWidget(w);
  bottomBar->setFixedHeight(kBottomBarHeight);
  auto* bottom = new QHBoxLayout(bottomBar);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(6);
  bottom->addWidget(lblFinishedTip_);
  bottom->addWidget(pullDown);
  bottom->addStretch(1);
  bottom->addWidget(btnPaused_);
  bottom->addWidget(btnCancel_);

  auto* outer = new QVBoxLayout(w);
  outer->setContentsMargins(18, 16, 18, 12);
  outer->setSpacing(10);
  outer->addLayout(body, 1);
  outer->addWidget(bottomBar);

  // Disabling the Cancel button stops only clicks on it, so Escape and the close button need their
  // own look at canCancel_. The window is passed as sender because cancel() ignores a null one.
  new CloseToCancel(w, [this] {
    if (canCancel_) cancel(window_.data());
  });

  // Comes last because it writes to the labels, the bar and the Cancel button made above.
  awakeFromNib();
}

void ExportProgressWndController::awakeFromNib() {
  arrOpenPathsAfterFinished_.clear();
  youtubeFinishedDic_.clear();
  setTaskIcon(QApplication::windowIcon().pixmap(kIconSize).toImage());
  lblFinishedTip_->setText(localized("After Finished: "));
  bUseDefaultProgressDescription_ = true;

  // Made once and reused for every countdown. "Shut Down" is the default button, whose answer
  // shutDown() takes as consent. The text starts at the full 30 seconds, and shutDown() sets it
  // again before each showing.
  shutDownCountDown_.reset(ThemedAlert::alertWithMessageText(
      localized("AutoShutDownMsgText"), localized("Shut Down"), localized("Cancel"), QString(),
      countDownText(localized("AutoShutDowninformativeText"), kShutDownCountDown)));
  applyTheDarkTheme(shutDownCountDown_.get());

  window_->setWindowTitle(localized("Progress"));
  informationAlert_ = nullptr;
  bTaskCanceled_ = false;
  bYoutobeUpload_ = false;
  _isVimeoUpload = false;
  btnCancel_->setTitle(localized("Cancel"));
  setupTheme();
  // Needs the default description switched on above and the bar's maximum set in setupTheme(); it
  // also writes the first "0%" beside the bar.
  setProgress(0);
}

void ExportProgressWndController::setupTheme() {
  QWidget* w = window_.data();
  QPalette p = w->palette();
  p.setColor(QPalette::Window, kWindowColor);
  w->setPalette(p);
  w->setAutoFillBackground(true);
  btnCancel_->setButtonDisplayType(4);
  for (QLabel* label : {lblTaskDescription_, lblFinishedTip_, lblProgressDescription_})
    colourText(label, kTextColor);

  progProgress_->setBgImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-565_")));
  progProgress_->setFillImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-567_")));
  progProgress_->setRedianLength(4.0f);
  // The bar counts in per cent, so setProgress() can print its value without converting it.
  progProgress_->setMaxValue(100);
  progProgress_->setValue(0);

  _titleBar->setBackgroundColor(kStripColor);
  _lblTitle->setText(localized("Progress"));
  colourText(_lblTitle, Qt::white);
  _titleBar->setBoundsToMask(1);
  addViewToTitleBarEX(w, _titleBar, 0, kTitleStripHeight);
  zoomButtonHidden(w, true);
  miniButtonHidden(w, true);
}

// The item tags are the FinishedAction values that allTaskDidFinished() later reads back from the
// button. A null button is accepted and means that the end of a run falls back to "Do Nothing".
void ExportProgressWndController::setPdbFinishedActionName(MGPullDownButton* button) {
  _pdbFinishedActionName = button;
  if (!button) return;
  auto menu = std::make_shared<CMMenu>();
  menu->addItemWithTitleTag(localized("Do Nothing"), kDoNothing);
  menu->addItemWithTitleTag(localized("Put Computer to Sleep"), kSleep);
  menu->addItemWithTitleTag(localized("Shut Down My Computer"), kShutDown);
  button->setCmmenu(menu);
}

// Call it before the run's files and results are handed over, since it drops them. The bar, the
// texts, the icon, the paused flag and canCancel_ keep the values of the previous run.
void ExportProgressWndController::initUI() {
  informationAlert_ = nullptr;
  bTaskCanceled_ = false;
  // A success of an earlier run that ended in a cancelled shut-down was
  // never shown; it must not stand for this run's result.
  bYoutobeUpload_ = false;
  _isVimeoUpload = false;
  arrOpenPathsAfterFinished_.clear();
  youtubeFinishedDic_.clear();
  // Sleep or shut-down is thus chosen anew for each run and never carried over from the last one.
  if (_pdbFinishedActionName) _pdbFinishedActionName->selectItemWithTag(kDoNothing);
  nCountDownTimeLength_ = kShutDownCountDown;
}

void ExportProgressWndController::setTaskDescription(const QString& text) {
  lblTaskDescription_->setText(text);
}

QString ExportProgressWndController::taskDescription() const { return lblTaskDescription_->text(); }

// The label is computed from the value read back from the bar, not from the argument, so the two
// agree. For example 99.5 shows as "100%".
void ExportProgressWndController::setProgress(double value) {
  progProgress_->setValue(float(value));
  progProgress_->update();
  if (bUseDefaultProgressDescription_)
    lblProgressDescription_->setText(
        QStringLiteral("%1%").arg(percentForValue(progProgress_->value())));
}

double ExportProgressWndController::progress() const { return progProgress_->value(); }

void ExportProgressWndController::setProgressDescription(const QString& text) {
  // With the default description on, the text is dropped, not kept for later. Switching the
  // default off leaves the last percentage in the label until a text is set here.
  if (!bUseDefaultProgressDescription_) lblProgressDescription_->setText(text);
}

QString ExportProgressWndController::progressDescription() const {
  return lblProgressDescription_->text();
}

// The image is kept at its full size for taskIcon(); only the label's copy is shrunk. Small icons
// are not enlarged, and a null image clears the label.
void ExportProgressWndController::setTaskIcon(const QImage& icon) {
  taskIcon_ = icon;
  QPixmap pixmap = QPixmap::fromImage(icon);
  if (!pixmap.isNull() && (icon.width() / icon.devicePixelRatio() > kIconSize ||
                           icon.height() / icon.devicePixelRatio() > kIconSize)) {
    // Scaling is done in device pixels. A 256 by 256 image with ratio 2 measures 128 logical
    // pixels, so it is reduced to 96 by 96 and, with the ratio set again, fills 48 logical pixels.
    const qreal dpr = icon.devicePixelRatio();
    pixmap = pixmap.scaled(QSize(kIconSize, kIconSize) * dpr, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(dpr);
  }
  taskIconImgView_->setPixmap(pixmap);
}

QImage ExportProgressWndController::taskIcon() const { return taskIcon_; }

// Keeps the flag beside the button's state because the close and Escape route checks the flag.
void ExportProgressWndController::setCanCancel(bool can) {
  canCancel_ = can;
  btnCancel_->setEnabled(can);
}

bool ExportProgressWndController::canCancel() const { return canCancel_; }

void ExportProgressWndController::setCanPause(bool can) { btnPaused_->setEnabled(can); }

bool ExportProgressWndController::canPause() const { return btnPaused_->isEnabled(); }

void ExportProgressWndController::addFinishedTaskFilePath(const QString& path) {
  // Empty paths are dropped, but repeated ones are kept; openFolder() sorts out the repeats by
  // folder.
  if (path.isEmpty()) return;
  arrOpenPathsAfterFinished_ << path;
}

void ExportProgressWndController::showProgressWindow() {
  QWidget* w = window_.data();
  if (!w || w->isVisible()) return;
  QWidget* main = applicationMainWindow();
  // The progress window may itself be reported as the main window, and it cannot be its own
  // parent.
  if (main == w) main = nullptr;
  // The Window flag keeps it a top-level window despite its parent. Qt hides a widget whose parent
  // changes, so show() has to come after this.
  if (main && w->parentWidget() != main) w->setParent(main, w->windowFlags() | Qt::Window);
  if (main) moveToWindowCenter(w, main);
  w->show();
  w->raise();
}

void ExportProgressWndController::closeProgressWindow() {
  QWidget* w = window_.data();
  if (!w) return;
  QWidget* main = applicationMainWindow();
  if (main && w->parentWidget() == main) {
    // Changing the parent resets the position, so the geometry is saved and put back. Once
    // detached, the window is no longer destroyed along with the main window.
    const QRect geometry = w->geometry();
    w->setParent(nullptr, w->windowFlags() | Qt::Window);
    w->setGeometry(geometry);
  }
  w->hide();
}

void ExportProgressWndController::allTaskDidFinished() {
  // The flag is set from outside through setTaskCanceled(); cancel() itself does not touch it.
  if (bTaskCanceled_) return;
  // The tag is read only now, so a choice the user changes during the run still counts.
  const int tag = _pdbFinishedActionName ? _pdbFinishedActionName->selectedTag() : kDoNothing;
  switch (tag) {
    case kShutDown:
      shutDown();
      break;
    case kSleep:
      sleep();
      break;
    default:
      doNothing();
      break;
  }
}

void ExportProgressWndController::doNothing() {
  // The folders open first because the result alert is modal and would hold them back until it is
  // dismissed.
  openFolder();
  showResultInformation();
}

void ExportProgressWndController::sleep() {
  warning();
  openFolder();
  // The request is sent before the modal result alert, so going to sleep does not wait for the
  // user to press a button.
  sendSystemEvent(platform::SystemPower::SleepEvent);
  showResultInformation();
}

// Blocks in a nested event loop until the alert is answered or the time runs out. With the default
// tick the text shows 30 at once and 0 after 30 seconds, and the next tick, at about 31 seconds,
// ends the alert.
void ExportProgressWndController::shutDown() {
  // One countdown at a time: a second end of run while it is up must not
  // take its place (nor be taken for consent).
  if (shutDownCountDown_->isRunning()) return;
  // Every countdown starts full, also one that follows a cancelled one in
  // the same run.
  nCountDownTimeLength_ = kShutDownCountDown;
  // No text of an earlier countdown shows while the first step is on its way.
  shutDownCountDown_->setInformativeText(
      countDownText(localized("AutoShutDowninformativeText"), nCountDownTimeLength_));
  countDownTimer_->start(countDownTickMs_);
  // Makes the first step without waiting for a tick. The step is queued, so it runs once
  // runModal() is processing events; called directly, it would find the alert not running and do
  // nothing.
  shutDownTimerFired();
  QWidget* main = applicationMainWindow();
  // The size is settled before centring, since the centred position depends on it.
  shutDownCountDown_->fitToContents();
  if (main && main != shutDownCountDown_.get()) moveToWindowCenter(shutDownCountDown_.get(), main);
  const int response = shutDownCountDown_->runModal();
  // A countdown that was cancelled must not go on and end a later alert.
  countDownTimer_->stop();
  // AbortReturn comes from updateShutDownMsg() when the count has run out and is treated like a
  // press of "Shut Down". Any other answer sends nothing.
  if (response == ThemedAlert::DefaultReturn || response == ThemedAlert::AbortReturn)
    sendSystemEvent(platform::SystemPower::ShutDownEvent);
}

void ExportProgressWndController::shutDownTimerFired() {
  // A negative count means that 0 has been shown for a full tick. The step queued below then ends
  // the alert, so no further ticks are needed.
  if (nCountDownTimeLength_ < 0) countDownTimer_->stop();
  QMetaObject::invokeMethod(
      this, [this] { updateShutDownMsg(); }, Qt::QueuedConnection);
}

void ExportProgressWndController::updateShutDownMsg() {
  ThemedAlert* alert = shutDownCountDown_.get();
  // A queued step can arrive after the user has answered; it must then neither change the count
  // nor abort anything.
  if (!alert || !alert->isRunning()) return;
  if (nCountDownTimeLength_ < 0) {
    alert->abortModal();
    return;
  }
  alert->setInformativeText(
      countDownText(localized("AutoShutDowninformativeText"), nCountDownTimeLength_));
  // Lowered after the text is set, so the counter holds the number for the next step: while 30 is
  // on show it is already 29.
  --nCountDownTimeLength_;
}

void ExportProgressWndController::sendSystemEvent(quint32 eventId) {
  platform::SystemPower::share().sendSystemEventAsync(
      eventId, [eventId](bool ok, const QString& error) {
        if (!ok)
          IM_Logger::share().error(QStringLiteral("system event %1 refused: %2")
                                       .arg(eventId == platform::SystemPower::ShutDownEvent
                                                ? QStringLiteral("shut")
                                                : QStringLiteral("slep"),
                                            error));
      });
}

void ExportProgressWndController::warning() {
  AlertSoundPlayer::playResource(QStringLiteral("Finished"), QStringLiteral("wav"));
}

// Goes through the files in the order they were added, so the first one in each folder is the one
// revealed. With /a/1.mp4, /a/2.mp4 and /b/3.mp4, files 1 and 3 are shown.
void ExportProgressWndController::openFolder() {
  QSet<QString> folders;
  for (const QString& path : arrOpenPathsAfterFinished_) {
    const QString folder = QFileInfo(path).absolutePath();
    if (folders.contains(folder)) continue;
    // The folder is marked before the attempt, so after a failure the next file in the same folder
    // is not tried.
    folders.insert(folder);
    if (!platform::Workspace::revealFiles({path}))
      IM_Logger::share().error(QStringLiteral("could not show the converted file %1").arg(path));
  }
}

// A successful upload takes precedence over a failure alert, and with neither of them nothing is
// shown. Both alerts are modal, so the call returns only after the user has answered.
void ExportProgressWndController::showResultInformation() {
  QWidget* main = applicationMainWindow();
  if (main == window_.data()) main = nullptr;
  if (bYoutobeUpload_) {
    std::unique_ptr<ThemedAlert> alert(ThemedAlert::alertWithMessageText(
        localized("Congratulations!"), localized("OK"), QString(), QString(),
        youtubeFinishedDic_.value(kSuccessTitleInfoKey).toString()));
    applyTheDarkTheme(alert.get());

    auto* accessory = new QWidget;
    // The link and the note are children of the accessory widget and are destroyed with it.
    auto* link = new UrlLabel(accessory);
    link->setObjectName(QStringLiteral("watchLink"));
    link->setText(youtubeFinishedDic_.value(kWatchURLTitleKey).toString());
    // Strict mode makes a malformed address an invalid URL instead of letting Qt repair it.
    link->setUrl(QUrl(youtubeFinishedDic_.value(kWatchURLKey).toString(), QUrl::StrictMode));
    if (_isVimeoUpload) {
      // The height is the sum of the two rows: 35 for the note and 30 for the link placed below
      // it.
      accessory->setFixedSize(400, 65);
      auto* note = new QLabel(accessory);
      note->setObjectName(QStringLiteral("vimeoNote"));
      note->setTextFormat(Qt::PlainText);
      note->setWordWrap(true);
      note->setTextInteractionFlags(Qt::NoTextInteraction);
      note->setText(
          localized("Note: This link will only be viewable after Vimeo finish processing it."));
      colourText(note, Qt::red);
      // The label has no inset of its own to make up for: it starts at 0.
      note->setGeometry(0, 0, 400, 35);
      link->setGeometry(0, 35, 400, 30);
    } else {
      accessory->setFixedSize(400, 30);
      link->setGeometry(0, 0, 400, 30);
    }
    alert->setAccessoryView(accessory);
    alert->fitToContents();
    if (main) moveToWindowCenter(alert.get(), main);
    alert->raise();
    alert->activateWindow();
    alert->runModal();
    // The success is used up once shown, so a further call without a new upload does not
    // congratulate again.
    bYoutobeUpload_ = false;
    _isVimeoUpload = false;
    return;
  }
  // Null when no failure was handed over or when its owner has already destroyed the alert. The
  // alert is not deleted here.
  if (ThemedAlert* failure = informationAlert_.data()) {
    failure->fitToContents();
    if (main && main != failure) moveToWindowCenter(failure, main);
    failure->runModal();
  }
}

// Only passes the request on; the window stays open and the run goes on until the owner acts.
// Without a delegate nothing happens.
void ExportProgressWndController::cancel(QObject* sender) {
  if (!sender) return;
  if (delegate_) delegate_->cancelTask(this);
}

void ExportProgressWndController::pause(QObject* sender) {
  (void)sender;
  if (delegate_) delegate_->pauseTask(this);
}
