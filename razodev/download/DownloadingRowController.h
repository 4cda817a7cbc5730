#pragma once
// The controller of one row of the download queue: one engine task, or the
// head row of a playlist. The queue makes the row through
// DownloadingRowFactory when the row is first shown, stores it in the
// task's node (which owns it), adds it to the task's observers and makes
// itself the row's delegate. The row turns the task's reports into its
// display and its buttons into task commands.
//
// Contract for implementers (main thread):
// - view(): the row's widget, owned by the controller (it may be deleted
//   behind the controller's back while a table cell holds it: keep it in a
//   QPointer). The queue hosts it in its table at 81 points (117 for a
//   playlist head row).
// - displayWithDownloadNode(): lays the row out for its node: a single
//   task, a playlist head (node->isPlaylistNode()) or a playlist child.
// - setFinishCount() / setDisplayWithPlaylistNode(): a head row learns how
//   many files of its playlist are finished and redraws its playlist line.
// - addActionView() / resetActionView(): the queue's hover action strip is
//   moved into this row (the row gives it the task's state and itself as
//   the strip's delegate) / placed again when it is inside this row. The
//   row takes the strip out of its view before the view goes away.
// - the four buttons: the queue's menu commands press those that are
//   enabled and not hidden; never null.
// - It stops observing its task (removeObserver) before it is destroyed.

#include <QAbstractButton>
#include <QWidget>

#include "DownloadNode.h"
#include "DownloadRowController.h"
#include "OVMediaDownloadTaskObserver.h"

class DownloadingActionViewCtrl;
class DownloadingRowDelegate;

class DownloadingRowController : public DownloadRowController, public OVMediaDownloadTaskObserver {
 public:
  ~DownloadingRowController() override = default;

  virtual QWidget* view() const = 0;
  virtual DownloadNodePtr downloadNode() const = 0;
  virtual DownloadingRowDelegate* delegate() const = 0;
  virtual void setDelegate(DownloadingRowDelegate* delegate) = 0;

  virtual void displayWithDownloadNode(const DownloadNodePtr& node) = 0;
  virtual int finishCount() const = 0;
  virtual void setFinishCount(int count) = 0;
  virtual void setDisplayWithPlaylistNode() = 0;

  virtual void addActionView(DownloadingActionViewCtrl* actionView) = 0;
  virtual void resetActionView() = 0;

  virtual QAbstractButton* pauseButton() const = 0;
  virtual QAbstractButton* stopButton() const = 0;
  virtual QAbstractButton* resumeButton() const = 0;
  virtual QAbstractButton* retryButton() const = 0;
};
