// Converting the list for a video-sharing service and handing the results to
// the export window.
#include "ConvertingViewCtrl.h"
