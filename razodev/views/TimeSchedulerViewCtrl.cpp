#include "TimeSchedulerViewCtrl.h"

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "IM_Logger.h"
#include "MAAttachedWindow.h"
#include "MGHoverButton.h"
#include "MenuItemView.h"
#include "NotificationCenter.h"
#include "TextFieldFont.h"
#include "UIManager.h"
#include "UIStyle.h"
#include "UserDefaults.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace {

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

// The menu lies above the point and to its right (arrow near the bottom
// edge's left end), 25 points away.
constexpr int kMenuSide = MAAttachedWindow::MAPositionTopRight;
constexpr qreal kMenuDistance = 25;

QColor grey(int level) { return QColor(level, level, level); }

}  // namespace

TimeSchedulerViewCtrl& TimeSchedulerViewCtrl::share() {
  // Lives for the whole process; never freed, so no window outlives the
  // application object's tear-down in a destructor.
  static TimeSchedulerViewCtrl* const instance = new TimeSchedulerViewCtrl;
  return *instance;
}

TimeSchedulerViewCtrl::TimeSchedulerViewCtrl() {
  ownedView_ = std::make_unique<QWidget>();
  view_ = ownedView_.get();
  view_->setObjectName(QStringLiteral("TimeSchedulerViewCtrl"));
  view_->resize(kViewWidth, kHeadingHeight + 1 + 4 * kRowHeight + kBottomMargin);
  view_->setAutoFillBackground(true);
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Window, grey(221));
  view_->setPalette(palette);

  lblTaskComplete_ = new QLabel(view_);
  lblTaskComplete_->setGeometry(12, 0, kViewWidth - 24, kHeadingHeight);
  lblTaskComplete_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblTaskComplete_->setFont(systemFontOfSize(12));

  lineBox_ = new QWidget(view_);
  lineBox_->setGeometry(0, kHeadingHeight, kViewWidth, 1);

  itemViewDoNothing_ = makeRow(QStringLiteral("Do nothing"), kModeDoNothing, QStringLiteral("Slice-picture-954_"),
                               QStringLiteral("Slice-picture-956_"), 0);
  itemViewShutDown_ = makeRow(QStringLiteral("Shutdown"), kModeShutdown, QStringLiteral("Slice-picture-960_"),
                              QStringLiteral("Slice-picture-962_"), 1);
  itemViewSleep_ = makeRow(QStringLiteral("Sleep"), kModeSleep, QStringLiteral("Slice-picture-966_"),
                           QStringLiteral("Slice-picture-968_"), 2);
  itemViewQuitSelf_ = makeRow(QStringLiteral("Quit"), kModeQuit, QStringLiteral("Slice-picture-972_"),
                              QStringLiteral("Slice-picture-974_"), 3);
  awakeFromNib();
}

TimeSchedulerViewCtrl::~TimeSchedulerViewCtrl() {
  if (resignKeyToken_ != 0) platform::NotificationCenter::defaultCenter().removeObserver(resignKeyToken_);
  if (timeScheduleWindow_) timeScheduleWindow_->removeEventFilter(this);
}

MenuItemView* TimeSchedulerViewCtrl::makeRow(const QString& title, int tag, const QString& icon,
                                             const QString& alterIcon, int index) {
  auto* row = new MenuItemView(
      QRect(0, kHeadingHeight + 1 + index * kRowHeight, kViewWidth, kRowHeight), view_);
  row->setTitle(localized(title));
  row->setTagValue(tag);
  row->setIcon(UIManager::sliceNamedInMain(icon));
  row->setAlterIcon(UIManager::sliceNamedInMain(alterIcon));
  row->setTarget(this);
  row->setSelector([this](QObject* sender) { menuItemClick(sender); });
  return row;
}

void TimeSchedulerViewCtrl::awakeFromNib() {
  // The heading.
  QPalette text = lblTaskComplete_->palette();
  text.setColor(QPalette::WindowText, QColor(52, 49, 58));
  lblTaskComplete_->setPalette(text);
  lblTaskComplete_->setText(localized(QStringLiteral("When task is complete")));
  const QString language = CommonFunUI::localLanguage();
  if (language == QLatin1String("de") || language == QLatin1String("fr")) systemFontOfSize(lblTaskComplete_, 11);

  // The separator: a line of grey 204.
  lineBox_->setAutoFillBackground(true);
  QPalette line = lineBox_->palette();
  line.setColor(QPalette::Window, grey(204));
  lineBox_->setPalette(line);
}

std::vector<MenuItemView*> TimeSchedulerViewCtrl::rows() const {
  return {itemViewDoNothing_, itemViewShutDown_, itemViewSleep_, itemViewQuitSelf_};
}

void TimeSchedulerViewCtrl::addDelegate(TimeSchedulerDelegate* delegate) {
  if (delegate) delegateArray_.push_back(delegate);
}

void TimeSchedulerViewCtrl::removeDelegate(TimeSchedulerDelegate* delegate) {
  delegateArray_.erase(std::remove(delegateArray_.begin(), delegateArray_.end(), delegate), delegateArray_.end());
}

bool TimeSchedulerViewCtrl::isMenuShown() const { return timeScheduleWindow_ && timeScheduleWindow_->isVisible(); }

QWidget* TimeSchedulerViewCtrl::anchorWindow() const {
  QWidget* mainWindow = applicationMainWindow();
  // Without a registered main window the active window stands in for it;
  // the menu itself never does.
  if (timeScheduleWindow_ && mainWindow == timeScheduleWindow_.get()) mainWindow = timeScheduleWindow_->inWindow();
  return mainWindow;
}

void TimeSchedulerViewCtrl::showTimeScheduler(const QPointF& point) {
  QWidget* mainWindow = anchorWindow();
  if (!timeScheduleWindow_) {
    timeScheduleWindow_ = MAAttachedWindow::initWithView(view_, point, mainWindow, kMenuSide, kMenuDistance);
    if (!timeScheduleWindow_) return;
    (void)ownedView_.release();  // the window holds the view now
    timeScheduleWindow_->setBackgroundColor(grey(221));
    timeScheduleWindow_->setBorderColor(grey(221));
    timeScheduleWindow_->setBorderWidth(1);
    timeScheduleWindow_->setCornerRadius(3);
    timeScheduleWindow_->setArrowBaseWidth(12);
    timeScheduleWindow_->setArrowHeight(12);
    timeScheduleWindow_->setHasArrow(true);
    // A pop-up menu's level: above the main window.
    timeScheduleWindow_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    timeScheduleWindow_->installEventFilter(this);
  } else if (timeScheduleWindow_->inWindow() != mainWindow) {
    timeScheduleWindow_->setInWindow(mainWindow);
  }

  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  if (resignKeyToken_ != 0) center.removeObserver(resignKeyToken_);
  resignKeyToken_ = center.addObserver(
      this, QString::fromLatin1(MAAttachedWindow::kResignKeyNotification),
      [this](const platform::Notification& n) { windowDidResignKey(n); },
      QVariant::fromValue(static_cast<QObject*>(timeScheduleWindow_.get())));

  timeScheduleWindow_->setPointSide(point, kMenuSide);
  timeScheduleWindow_->show();
  timeScheduleWindow_->raise();
  timeScheduleWindow_->activateWindow();
}

void TimeSchedulerViewCtrl::showTimeSchedulerForButton(QWidget* button) {
  if (!button) return;
  QWidget* window = anchorWindow();
  if (!window) window = button->window();
  // The middle of the button's top edge, from the window's bottom-left corner
  // (through the screen: the button need not lie in that window).
  const QPoint top = window->mapFromGlobal(button->mapToGlobal(QPoint(button->width() / 2, 0)));
  showTimeScheduler(QPointF(top.x(), window->height() - top.y()));
}

void TimeSchedulerViewCtrl::hiddenTimeSchedulerWindow() {
  if (!timeScheduleWindow_ || !timeScheduleWindow_->isVisible()) return;
  if (resignKeyToken_ != 0) platform::NotificationCenter::defaultCenter().removeObserver(resignKeyToken_);
  resignKeyToken_ = 0;
  timeScheduleWindow_->hide();
}

void TimeSchedulerViewCtrl::windowDidResignKey(const platform::Notification& notification) {
  if (!timeScheduleWindow_) return;
  if (notification.object.value<QObject*>() != timeScheduleWindow_.get()) return;
  hiddenTimeSchedulerWindow();
}

bool TimeSchedulerViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  // The menu stops being the active window: the same as its resign-key
  // notification (which Escape posts too).
  if (watched == timeScheduleWindow_.get() && event->type() == QEvent::WindowDeactivate &&
      timeScheduleWindow_->isVisible()) {
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(MAAttachedWindow::kResignKeyNotification), QVariant::fromValue(watched));
  }
  return QObject::eventFilter(watched, event);
}

void TimeSchedulerViewCtrl::menuItemClick(QObject* sender) {
  const std::vector<MenuItemView*> all = rows();
  auto* clicked = qobject_cast<MenuItemView*>(sender);
  if (!clicked || std::find(all.begin(), all.end(), clicked) == all.end()) return;

  for (MenuItemView* row : all) {
    if (row == clicked) continue;
    row->setIsSelected(false);
    row->update();
  }
  timeSchedulerMode_ = clicked->tagValue();

  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setInteger(timeSchedulerMode_, kModeKey);
  defaults.setString(clicked->title(), kModeLabelKey);
  if (!defaults.synchronize())
    IM_Logger::share().error("TimeSchedulerViewCtrl: the chosen mode could not be written to the defaults");

  // A delegate may add or remove delegates while it is told: the ones present
  // when the choice was made are told, each still present one once per entry.
  const std::vector<TimeSchedulerDelegate*> told = delegateArray_;
  for (TimeSchedulerDelegate* delegate : told) {
    if (std::find(delegateArray_.begin(), delegateArray_.end(), delegate) == delegateArray_.end()) continue;
    delegate->timeSchedulerValueDidChange(this);
  }
}

QString TimeSchedulerViewCtrl::titleForMode(int mode) {
  switch (mode) {
    case kModeDoNothing: return QStringLiteral("Do nothing");
    case kModeShutdown: return QStringLiteral("Shutdown");
    case kModeSleep: return QStringLiteral("Sleep");
    case kModeQuit: return QStringLiteral("Quit");
    default: return QString();
  }
}

QString TimeSchedulerViewCtrl::buttonSlicesForMode(int mode) {
  switch (mode) {
    case kModeDoNothing: return QStringLiteral("Slice-picture-1134_,Slice-picture-1136_,Slice-picture-1138_");
    case kModeShutdown: return QStringLiteral("Slice-picture-1140_,Slice-picture-1142_,Slice-picture-1144_");
    case kModeSleep: return QStringLiteral("Slice-picture-1146_,Slice-picture-1148_,Slice-picture-1150_");
    case kModeQuit: return QStringLiteral("Slice-picture-1152_,Slice-picture-1154_,Slice-picture-1156_");
    default: return QString();
  }
}

void TimeSchedulerViewCtrl::setupTimeSchedulerUI(MGHoverButton* button) const {
  if (!button) return;
  const QString slices = buttonSlicesForMode(timeSchedulerMode_);
  const UIStylePtr style =
      slices.isEmpty() ? nullptr : UIStyle::styleWithSliceToolTip(slices, localized(titleForMode(timeSchedulerMode_)));
  if (style) {
    UIManager::setupHoverButtonThemeInMain(button, style);
    return;
  }
  button->setDrawMode(kHoverDrawWhole);
  button->setImageName(QStringLiteral("MainSlice"));
  button->setNormalSliceName(QStringLiteral("Slice-picture-188_"));
  button->setHoverSliceName(QStringLiteral("Slice-picture-190_"));
  button->setDownSliceName(QStringLiteral("Slice-picture-192_"));
  button->update();
}
