#pragma once
// The format picker: one process-wide object that shows a small frameless
// window above the window of the page that asked for it (the Convert and
// Download pages). The window hosts a FormatSelectViewCtrl: category tabs
// with "Recently" first, the sub-categories and the formats of the chosen
// one, a search field, "Create Custom" and per-row settings, delete and
// remove buttons. A click on an allowed format hands its id to the
// delegate and closes the picker.
//
// The picker closes on a chosen format, when its window stops being the
// active window (unless a custom-format dialog is open), on Escape, and when
// popupAtLocation() is called while it shows. A close that the loss of the
// active window asks for runs at the next turn of the event loop, never
// inside the event (a click, a warning box coming up) that caused it, so the
// view and its tables outlive every handler that is still running. Each
// show after a close builds a new window and view.
//
// Screen points are unflipped (WindowCommon.h): origin at the bottom-left
// corner of the main screen, y upwards. Main thread only.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>

#include "EnCodecParamsManager.h"
#include "FormatSelectViewCtrlDelegate.h"
#include "FormatSelectorDelegate.h"

class EncFormatMgr;
class FormatSelectViewCtrl;
class QWidget;

// Posted (object: the FormatSelector as a QObject*) after a custom format
// was deleted in the picker. User info: KeyRemovedFormatItemID → the
// deleted id; KeyDefaultFormatItemID → the id that takes its place (-1 only
// when the catalogue has no entry at all).
inline const QString CustomFormatItemDidRemoveNotification = QStringLiteral("CustomFormatItemDidRemoveNotification");
inline const QString KeyRemovedFormatItemID = QStringLiteral("RemovedFormatItemId");
inline const QString KeyDefaultFormatItemID = QStringLiteral("DefaultFormatItemId");

class FormatSelector : public QObject, public FormatSelectViewCtrlDelegate, public EnCodecParamsManagerDelegate {
  Q_OBJECT

 public:
  // The window's title.
  static QString windowTitle() { return QStringLiteral("Format Selector"); }
  static constexpr int kDefaultFadeOutMs = 200;

  // The one picker, created on first use.
  static FormatSelector& sharedFormatSelector();

  FormatSelector(const FormatSelector&) = delete;
  FormatSelector& operator=(const FormatSelector&) = delete;

  // Not owned.
  FormatSelectorDelegate* delegate() const { return delegate_; }
  void setDelegate(FormatSelectorDelegate* delegate) { delegate_ = delegate; }

  // The id shown as chosen; an open picker shows it at once.
  int formatID() const { return formatID_; }
  void setFormatID(int formatId);

  // A toggle: closes the picker when it shows, else shows it with its
  // top-left corner at `point` (unflipped screen coordinates) above
  // `window` (the page's window; may be null).
  void popupAtLocation(const QPointF& point, QWidget* window);
  // Shows the picker (building its window when there is none), with the
  // stored id chosen.
  void show(const QPointF& point, QWidget* window);
  // Closes the picker: formatSelectorWillDismiss, a fade-out (blocking, see
  // setFadeOutDuration), the window closes, formatSelectorDidClose. Nothing
  // when no window exists.
  void dismiss();
  // The window stopped being the active one: a close is queued when the
  // picker may close now.
  void windowDidResignKey();
  // The window closes: it is dropped, so the next show builds a new one.
  void windowWillClose();

  // The picker window and its view while one exists, else null.
  QWidget* window() const { return window_; }
  FormatSelectViewCtrl* viewController() const;
  bool isShowing() const { return show_; }
  bool canDidmiss() const { return canDidmiss_; }
  EnCodecParamsManager* enCodecParamsManager() const { return enCodecParamsManager_.get(); }

  // The catalogue the picker shows: the shared one unless set (tests,
  // benchmarks); null puts the shared one back. Takes effect at the next
  // show; the encode parameter manager is made anew over it.
  void setCatalogue(EncFormatMgr* catalogue);
  EncFormatMgr& catalogue() const;

  // Length of the fade-out in milliseconds (0.2 s unless set); 0 or less
  // closes at once.
  static int fadeOutDuration();
  static void setFadeOutDuration(int ms);

  // ---- FormatSelectViewCtrlDelegate ----
  void selectedSubCategoryID(int formatId) override;
  void editSubCategoryItemID(int formatId, bool isAudio) override;
  bool answersDeleteCustomSubItemID() const override { return true; }
  // Deletes the custom format; the stored id, when it was the deleted one,
  // becomes `defaultId` (a negative `defaultId` leaves it); then posts
  // CustomFormatItemDidRemoveNotification. No question is asked.
  void deleteCustomSubItemID(int formatId, int defaultId) override;

  // ---- EnCodecParamsManagerDelegate ----
  void beginAddCustomFormat() override;
  void endAddCustomFormat() override;
  bool answersAddCustomFormatSuccessed() const override { return true; }
  void addCustomFormatSuccessed(int formatId) override;
  // OK in the settings window: the delegate is offered the format with the
  // accepted settings (formatSelectorDidChangeSettings); when it takes them
  // the format becomes the chosen one and the picker closes once the
  // settings run has ended.
  void changedCurrentParam(const FormatItemPtr& item) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FormatSelector();
  ~FormatSelector() override;
  void buildWindow(QWidget* parentWindow);
  void fadeOut();

  QPointer<QWidget> window_;
  QPointer<FormatSelectViewCtrl> viewController_;
  std::unique_ptr<EnCodecParamsManager> enCodecParamsManager_;
  EncFormatMgr* catalogue_ = nullptr;
  FormatSelectorDelegate* delegate_ = nullptr;
  bool canDidmiss_ = true;
  bool show_ = false;
  bool dismissing_ = false;
  bool closeAfterSettings_ = false;  // the delegate took accepted settings
  int formatID_ = 0;
};
