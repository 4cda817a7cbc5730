#pragma once
// The DVD copy window's way from the toolbox's request to a shown, idle
// window, for dvdcopy_bench.

#include <QString>

// Opens the DVD copy window as the toolbox page does (the launcher the
// application registers, run modal on a main window), first once and then
// `runs` more times. Answers the first opening's milliseconds; *reopenMs
// gets the median of the others. -1, with *note saying why, when there is
// no window to open or it did not show.
double measureDVDCopyWindowOpenMs(int runs, double* reopenMs, QString* note);
