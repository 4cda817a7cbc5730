#pragma once
// How long the export window takes to open: from ExportWnd::create() (the
// conversion list's request) through loadWindow() and the YouTube page to
// the end of the window's first paint. The first opening also makes the
// progress window, the three upload bridges and the shared skin; later ones
// are measured on fresh windows. Needs a QApplication; the accounts store and
// settings live in the caller's HOME. -1 when no paint came within 5 s.
#include <vector>

struct ExportWindowOpenTimes {
  double firstMs = -1;
  std::vector<double> laterMs;  // in the order measured
  double medianLaterMs() const;
};

ExportWindowOpenTimes measureExportWindowOpen(int laterOpens = 9);
