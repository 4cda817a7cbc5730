#pragma once
// The "When task is complete" menu: what the machine does once every
// conversion and download has finished (nothing, shut down, sleep, quit the
// application). The Convert, Edit and Download pages open it from a button
// in their bottom bars; the button shows the current choice by its skin.
//
// One shared instance for the whole process. The menu is a bubble window
// (MAAttachedWindow) attached to a point of the main window; it closes when
// it stops being the active window (or on Escape). A choice is kept in
// memory for the run (the mode is 0 at every launch), written to the user
// defaults for the record, and told to every delegate in the order they
// were added.

#include "TimeSchedulerDelegate.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class MAAttachedWindow;
class MGHoverButton;
class MenuItemView;
class QLabel;
class QWidget;
namespace platform {
struct Notification;
}

class TimeSchedulerViewCtrl : public QObject {
  Q_OBJECT

 public:
  // The modes; they are the rows' tags and the countdown's code.
  enum Mode : int {
    kModeNone = 0,  // nothing chosen yet
    kModeDoNothing = 1,
    kModeShutdown = 2,
    kModeSleep = 3,
    kModeQuit = 4,
  };

  // User-defaults keys written at every choice (never read back).
  static inline const QString kModeKey = QStringLiteral("TimeSchedulerMode");
  static inline const QString kModeLabelKey = QStringLiteral("TimeSchedulerModeLable");

  // The menu's geometry (points).
  static constexpr int kViewWidth = 180;
  static constexpr int kHeadingHeight = 28;
  static constexpr int kRowHeight = 30;
  static constexpr int kBottomMargin = 4;

  // The shared menu, created on first use on the main thread.
  static TimeSchedulerViewCtrl& share();

  TimeSchedulerViewCtrl();
  ~TimeSchedulerViewCtrl() override;

  // Appends a delegate (nullptr is ignored; the same one may come twice and
  // is then told twice). Not owned: a delegate removes itself before it goes.
  void addDelegate(TimeSchedulerDelegate* delegate);
  // Removes every entry of that delegate.
  void removeDelegate(TimeSchedulerDelegate* delegate);

  int timeMode() const { return timeSchedulerMode_; }

  // Shows the menu with its arrow at `point` of the application's main
  // window, given as MAAttachedWindow takes window points: measured from the
  // window's bottom-left corner, y upwards. It lies above the point, to its
  // right, 25 points away; it becomes the active window.
  void showTimeScheduler(const QPointF& point);
  // The same for a page's button: the point is the middle of the button's
  // top edge, in its window.
  void showTimeSchedulerForButton(QWidget* button);
  // Hides the menu when it is showing.
  void hiddenTimeSchedulerWindow();
  // Skins a page's button for the current mode (slices and tool tip); the
  // plain clock look while nothing is chosen.
  void setupTimeSchedulerUI(MGHoverButton* button) const;
  // Action of the four rows (the clicked row as sender): records the choice
  // and tells the delegates. The menu stays open.
  void menuItemClick(QObject* sender);
  // Handler of the menu window's resign-key notification: hides the menu
  // when the notification is about it.
  void windowDidResignKey(const platform::Notification& notification);

  // The parts, for the pages' layout and for tests.
  QWidget* view() const { return view_; }
  MAAttachedWindow* timeScheduleWindow() const { return timeScheduleWindow_.get(); }
  MenuItemView* itemViewDoNothing() const { return itemViewDoNothing_; }
  MenuItemView* itemViewShutDown() const { return itemViewShutDown_; }
  MenuItemView* itemViewSleep() const { return itemViewSleep_; }
  MenuItemView* itemViewQuitSelf() const { return itemViewQuitSelf_; }
  QLabel* lblTaskComplete() const { return lblTaskComplete_; }
  QWidget* lineBox() const { return lineBox_; }
  bool isMenuShown() const;

  // The slices and tool tip of a page's button in a mode: normal, hover and
  // down slices joined by commas, and the English tool tip; an empty slice
  // string for a mode without its own look.
  static QString buttonSlicesForMode(int mode);
  static QString titleForMode(int mode);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void awakeFromNib();
  // The window the menu attaches to: the main window, never the menu.
  QWidget* anchorWindow() const;
  MenuItemView* makeRow(const QString& title, int tag, const QString& icon, const QString& alterIcon, int index);
  std::vector<MenuItemView*> rows() const;

  QWidget* view_ = nullptr;  // owned by the menu window once it exists
  std::unique_ptr<QWidget> ownedView_;
  QLabel* lblTaskComplete_ = nullptr;
  QWidget* lineBox_ = nullptr;
  MenuItemView* itemViewDoNothing_ = nullptr;
  MenuItemView* itemViewShutDown_ = nullptr;
  MenuItemView* itemViewSleep_ = nullptr;
  MenuItemView* itemViewQuitSelf_ = nullptr;
  std::unique_ptr<MAAttachedWindow> timeScheduleWindow_;
  quint64 resignKeyToken_ = 0;
  qint32 timeSchedulerMode_ = kModeNone;
  std::vector<TimeSchedulerDelegate*> delegateArray_;
};
