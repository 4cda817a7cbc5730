#pragma once
// The tips scheduler: tips waiting to be shown, the tips already read (kept in
// tipInfo.xml across runs), each client product's tips switch, and three
// timers: a one-shot start delay, a repeating show tick and a repeating check
// for new tips. Showing asks the delegate once per tick for the next unread
// tip of a product with tips enabled. Main thread; list changes take a lock.

#include <QDomDocument>
#include <QHash>
#include <QMap>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "OVHPTipList.h"

class QTimer;
class OVHPTipManager;
class OVHPRemindManager;

// The window showing one tip, as the scheduler sees it (the web window
// lives in the web module).
class OVHPTipWindowControl {
 public:
  // What the user chose in a tip window.
  enum Result { RemindMe = 0, Content = 1, WebBrowser = 2, Ignore = 3, Update = 4, Closed = 5 };
  virtual ~OVHPTipWindowControl() = default;
  // The scheduler lets go of the window: it goes away without telling.
  virtual void closeTip() = 0;
};

class OVHPTipManagerDelegate {
 public:
  virtual ~OVHPTipManagerDelegate() = default;
  // 2: shown (counts as read); 1: cannot show now (same tip next tick);
  // any other value: go on with the next tip. By default the scheduler's
  // own tip window shows it (showTipWindow).
  virtual int showTip(OVHPTipManager& manager, const OVHPTip& tip);
  // Time to ask the web service for new tips.
  virtual void checkTip(OVHPTipManager& manager) { (void)manager; }
};

class OVHPTipManager {
 public:
  // Opens a window for the tip; nullptr when none can be shown. The window
  // calls tipControlerWillClose when it closes.
  using WindowMaker =
      std::function<OVHPTipWindowControl*(OVHPTipManager& manager, const OVHPTip& tip)>;

  static OVHPTipManager& shareTipManager();
  static OVHPTipManager& share() { return shareTipManager(); }

  // A manager of its own (tests); the program uses the shared one. Intervals
  // come from the configuration.
  OVHPTipManager();
  ~OVHPTipManager();
  OVHPTipManager(const OVHPTipManager&) = delete;
  OVHPTipManager& operator=(const OVHPTipManager&) = delete;

  void start();
  void stop();

  // Adds the tips not yet waiting (by id).
  void newComeTips(const OVHPTipList& list);
  // Drops the held document and reads the read tips of the file; a file that
  // cannot be loaded changes nothing.
  bool loadFromFile(const QString& path);
  // Appends the tips read since the last write to the file; they stay
  // pending when the file cannot be written.
  bool saveromFile(const QString& path);
  void readTip(const OVHPTip& tip);
  bool checkTipIsReaded(const OVHPTip& tip) const;
  // Some product of the ids has tips enabled in the registry.
  bool checkTipEnable(const QStringList& productIds) const;

  void doShowTip();
  void showTipsAfterCloseRemind();
  void startShowTipTimerMethod();
  void showTipTimerMethod() { doShowTip(); }
  void checkTipTimerMethod();

  quint64 startShowTipInterval() const { return startShowTipInterval_; }
  void setStartShowTipInterval(quint64 seconds) { startShowTipInterval_ = seconds; }
  quint64 showTipInterval() const { return showTipInterval_; }
  void setShowTipInterval(quint64 seconds) { showTipInterval_ = seconds; }
  quint64 checkNewTipInterval() const { return checkNewTipInterval_; }
  void setCheckNewTipInterval(quint64 seconds) { checkNewTipInterval_ = seconds; }
  bool showTip() const { return showTip_; }
  void setShowTip(bool on) { showTip_ = on; }
  OVHPTipManagerDelegate* delegate() const { return delegate_; }
  void setDelegate(OVHPTipManagerDelegate* delegate) { delegate_ = delegate; }
  bool tipWindowClosed() const { return tipWindowClosed_; }
  void setTipWindowClosed(bool closed) { tipWindowClosed_ = closed; }

  // Stores the value under the product id, replacing an earlier one.
  void setTipsEnable(const QString& productId, const QString& value);
  QMap<QString, QString> tipsEnableDict() const;

  quint64 currentShowIndex() const { return currentShowIndex_; }
  QList<OVHPTip> shouldShowTipList() const;
  QList<OVHPTip> newShowupReadedTipList() const;
  QList<OVHPTip> tipsInfoFileReadedTipList() const;

  // Where the read state is written after a shown tip (tipsInfoFile by default).
  void setTipsInfoFile(const QString& path) { tipsInfoFile_ = path; }
  // The reminder scheduler whose open window holds showing back (the shared
  // one by default).
  void setRemindManager(OVHPRemindManager* remind) { remind_ = remind; }
  // Whether a product has tips enabled (the registry by default).
  void setTipsEnableCheck(std::function<bool(const QString&)> check) {
    tipsEnableCheck_ = std::move(check);
  }

  // Shows the tip in a window of the maker, one window at a time: 2 when it
  // is shown (the window counts as open until it closes), 1 while a tip
  // window is open or no window can be made; 0 for a tip without a page.
  int showTipWindow(const OVHPTip& tip);
  // The tip window closed with the user's choice: the window counts as
  // closed and is released; a choice to see the tip's page or its update
  // hands that web address to the browser.
  void tipControlerWillClose(OVHPTipWindowControl* controller, int result, const OVHPTip& tip,
                             const QString& urlString, const QMap<QString, QString>& tipParams);
  OVHPTipWindowControl* tipCtrl() const { return tipCtrl_; }
  void setWindowMaker(WindowMaker maker) { windowMaker_ = std::move(maker); }
  // The maker the program uses unless one was set (the web module sets it).
  static void setDefaultWindowMaker(WindowMaker maker);

  bool showTimerActive() const;
  bool afterRemindTimerActive() const;

 private:
  void startShowTimer();
  // checkTipEnable with the answers already known for product ids (filled
  // in as the registry answers); none when known is null.
  bool checkTipEnable(const QStringList& productIds, QHash<QString, bool>* known) const;

  mutable QRecursiveMutex mutex_;
  quint64 startShowTipInterval_;
  quint64 showTipInterval_;
  quint64 checkNewTipInterval_;
  std::unique_ptr<QTimer> startShowTipTimer_;
  std::unique_ptr<QTimer> showTipTimer_;
  std::unique_ptr<QTimer> checkNewTipTimer_;
  std::unique_ptr<QTimer> afterRemindTimer_;
  OVHPTipList newShowupReadedTipList_;
  OVHPTipList tipsInfoFileReadedTipList_;
  OVHPTipList shouldShowTipList_;
  quint64 currentShowIndex_ = 0;
  QDomDocument tipInfoXmlDoc_;
  bool docHeld_ = false;
  bool showTip_ = false;
  OVHPTipManagerDelegate* delegate_ = nullptr;
  bool tipWindowClosed_ = true;
  QMap<QString, QString> tipsEnableDict_;
  QString tipsInfoFile_;
  OVHPRemindManager* remind_ = nullptr;
  std::function<bool(const QString&)> tipsEnableCheck_;
  WindowMaker windowMaker_;
  OVHPTipWindowControl* tipCtrl_ = nullptr;
};
