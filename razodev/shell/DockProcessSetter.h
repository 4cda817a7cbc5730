#pragma once
// The progress of a conversion run on the application's icon: the text
// "finished/total" above a small orange bar, drawn over the application's
// own icon and set as the window icon of every window. The same figures go
// out on the session bus as a launcher entry (com.canonical.Unity.LauncherEntry
// "Update"), which docks and task bars show as a count and a progress bar.
// When the run ends, the application's own icon comes back and the launcher
// entry is told to hide both.
//
// One shared object, driven by the conversion list: adding a task counts it
// in, starting all tasks readies the run, finished tasks are counted one by
// one, and the run ends. Main thread only.

#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>

class DockProcessSetter {
 public:
  // The launcher entry: object path, the signal's interface and name, and
  // the application it speaks for.
  static constexpr const char* kLauncherEntryPath = "/com/zadovizo/razodev/LauncherEntry";
  static constexpr const char* kLauncherEntryInterface = "com.canonical.Unity.LauncherEntry";
  static constexpr const char* kLauncherEntrySignal = "Update";
  static constexpr const char* kLauncherEntryAppUri = "application://razodev.desktop";

  // The badge's size in points, and its colours.
  static constexpr int kIconSize = 128;
  static QColor textColor() { return QColor(52, 49, 58); }
  static QColor barColor() { return QColor(255, 113, 0); }

  static DockProcessSetter& sharedDockProcessSetter();

  bool isReady() const { return isReady_; }
  int totalNumber() const { return totalNumber_; }
  int nowNumber() const { return nowNumber_; }

  // Total = n, finished = 0, ready; the badge shows 0/n.
  void dockReadyWithTotalTaskNumber(int n);
  // Ready: the total grows by n. Not ready: as dockReadyWithTotalTaskNumber(n).
  void dockAddNumber(int n);
  // Ready: one more finished, never beyond the total.
  void dockFinishOneTask();
  // As dockFinishOneTask(), then the run ends when all are finished.
  void dockFinishOneWithEndWhenAllFinished();
  // Ready: all finished.
  void dockFinishAllTask();
  // Counts back to 0, the application's own icon again, not ready; the
  // launcher entry hides its count and bar.
  void dockEndConvert();
  // Draws the badge for now/total and sets it as the application's icon;
  // publishes the figures on the launcher entry. Nothing at all for a total
  // of 0.
  void changeDockIconWithNowNumber(int now, int total);

  // The badge picture over `appIcon` (may be null), kIconSize points square
  // at `scale` device pixels per point.
  static QImage badgeImage(int now, int total, const QImage& appIcon, qreal scale = 1);
  // Where the text goes (points, top-left origin): centred across the
  // picture with its bottom 25 points above the picture's bottom edge.
  static QRectF textRect(const QString& text);
  // The orange bar's width in points: now × 120 / total in whole numbers
  // (truncated toward zero), kept within the frame (0 to 120).
  static int barFillWidth(int now, int total);

  // The application's own icon: the shipped "NSApplicationIcon" image, else
  // the window icon the application had before the first badge.
  QImage applicationIcon() const;

  // The bus the launcher entry is published on: the session bus (empty
  // address, the default) or the bus at that address.
  void setLauncherBusAddress(const QString& address);
  QString launcherBusAddress() const { return busAddress_; }

  DockProcessSetter(const DockProcessSetter&) = delete;
  DockProcessSetter& operator=(const DockProcessSetter&) = delete;

 private:
  DockProcessSetter();
  ~DockProcessSetter();

  void rememberPlainIcon();
  void publishLauncherEntry(int now, int total, bool visible);

  int totalNumber_ = 0;
  int nowNumber_ = 0;
  bool isReady_ = false;

  // The window icon before our first badge, and the key of the badge icon we
  // set last (to tell our own badge from an icon set by someone else).
  QIcon plainIcon_;
  qint64 installedKey_ = 0;
  bool badgeShown_ = false;
  bool launcherShown_ = false;

  QString busAddress_;
  QString connectionName_;  // the connection to busAddress_, once made
};
