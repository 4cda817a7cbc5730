// Formats of the conversion list's rows.
// (Placeholder bodies until the format side lands.)
#include "ConvertingViewCtrl.h"

void ConvertingViewCtrl::setConverterFormat(MediaItemViewCtr* row, int formatID) {
  (void)row, (void)formatID;
}
int ConvertingViewCtrl::smartFitFormatID(MediaItemViewCtr* row) {
  (void)row;
  return -1;
}
void ConvertingViewCtrl::changeConverterFormatWithFormat(MediaItemViewCtr* row) { (void)row; }
void ConvertingViewCtrl::formatCustomDidDelete(const platform::Notification& note) { (void)note; }
