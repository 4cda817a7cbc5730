#pragma once
// What a conversion list tells the page that owns it (the Convert or the Edit
// page). Every operation is optional; the list calls it on the main thread.

#include <QList>
#include <QString>
#include <memory>

class ConvertingViewCtrl;
class IM_ConvertTask;

class ConvertingViewCtrlDelegate {
 public:
  virtual ~ConvertingViewCtrlDelegate() = default;

  // A run started (true) or ended (false).
  virtual void convertingViewChangeConvertState(ConvertingViewCtrl* list, bool converting) {
    (void)list, (void)converting;
  }
  virtual void convertingViewChangeMergeEnabled(ConvertingViewCtrl* list, bool enabled) {
    (void)list, (void)enabled;
  }
  // A task ended successfully: the page hands it to its converted list.
  virtual void convertingViewConverterFinish(ConvertingViewCtrl* list,
                                             const std::shared_ptr<IM_ConvertTask>& task) {
    (void)list, (void)task;
  }
  // The same-as-source option was switched off (a disc source).
  virtual void convertingViewConvertSameAsSource(ConvertingViewCtrl* list) { (void)list; }
  virtual void convertingViewRefreshed(ConvertingViewCtrl* list) { (void)list; }
  // false refuses a drop on the list.
  virtual bool convertingViewShouldAcceptDrag(ConvertingViewCtrl* list) {
    (void)list;
    return true;
  }
  virtual void convertingViewDidChangeOrder(ConvertingViewCtrl* list, const QList<int>& moved,
                                            int toRow) {
    (void)list, (void)moved, (void)toRow;
  }
};
