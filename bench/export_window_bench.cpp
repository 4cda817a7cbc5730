// export_window_open_ms: the export window from the conversion list's
// request to its first paint (see ExportWindowOpen.h). Runs in a temporary
// HOME so that no account of the user is signed in.
//
//   build/bin/export_window_bench
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "ExportWindowOpen.h"
#include "UIManager.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  const QByteArray h = QFile::encodeName(home.path());
  qputenv("HOME", h);
  qputenv("XDG_CONFIG_HOME", h + "/config");
  qputenv("XDG_DATA_HOME", h + "/data");
  qputenv("XDG_STATE_HOME", h + "/state");
  QApplication app(argc, argv);
  UIManager::ensureRegistered();
  const ExportWindowOpenTimes t = measureExportWindowOpen();
  std::printf("export_window_open_ms first %.1f\n", t.firstMs);
  std::printf("export_window_open_ms %.1f (median of %zu)\n", t.medianLaterMs(), t.laterMs.size());
  return t.firstMs < 0 || t.medianLaterMs() < 0 ? 1 : 0;
}
