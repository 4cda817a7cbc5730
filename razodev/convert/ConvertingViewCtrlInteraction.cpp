// The list under the mouse: reordering drags, file drops, the context menu
// and the hover buttons of a row.
#include "ConvertingViewCtrl.h"
