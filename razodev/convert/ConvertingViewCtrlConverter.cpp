// Runs of the conversion list: starting, cancelling, the tasks of the rows.
// (Placeholder bodies until the run side lands.)
#include "ConvertingViewCtrl.h"

void ConvertingViewCtrl::startConverterAll() {}
void ConvertingViewCtrl::cancelConverterAll() {}
bool ConvertingViewCtrl::addConvertTaskWithItem(MediaItemViewCtr* row, bool askRename) {
  (void)row, (void)askRename;
  return false;
}
bool ConvertingViewCtrl::deleteConvertTaskWithItem(MediaItemViewCtr* row) {
  (void)row;
  return false;
}
void ConvertingViewCtrl::setMergeEnabledToDelegate(bool enabled) { (void)enabled; }
void ConvertingViewCtrl::setOperationLimitforConverting(bool limit) { (void)limit; }
void ConvertingViewCtrl::clearConvertTaskManager() {}
void ConvertingViewCtrl::clearMergerConvertTask() {}
void ConvertingViewCtrl::autoRenameMegerItem(const IM_MediaItemPtr& mergeItem) { (void)mergeItem; }
