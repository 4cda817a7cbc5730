// Merging the conversion list's rows into one file.
// (Placeholder bodies until the merge side lands.)
#include "ConvertingViewCtrl.h"

void ConvertingViewCtrl::startMergeConverting() {}
IM_MediaItemPtr ConvertingViewCtrl::getParentItemFormMegerAllItem(
    const QList<MediaItemViewCtrPtr>& rows) {
  (void)rows;
  return nullptr;
}
void ConvertingViewCtrl::megerVideosConverting(const QList<MediaItemViewCtrPtr>& rows,
                                               const IM_MediaItemPtr& mergeItem) {
  (void)rows, (void)mergeItem;
}
