// Rows of the camcorder browser: the "Load Camcorder Files" sheet over a
// camcorder folder of three short clips recorded on two days, with every
// video ticked, with one unticked, and the empty sheet's grid.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "CameraDeviceManager.h"
#include "DiskMonitor.h"
#include "FakeDisks.h"
#include "MGCheckButton.h"
#include "MTMediaBrowserView.h"
#include "MTMediaBrowserViewController.h"
#include "MTVideoBrowserWindowController.h"
#include "SheetRow.h"

namespace {

// Three 1 s clips in <root>/AVCHD/BDMV/STREAM, two last changed on one day
// and one on the day before; false when ffmpeg is missing.
bool makeCamera(const QString& root) {
  const QString stream = root + QStringLiteral("/AVCHD/BDMV/STREAM");
  QDir().mkpath(stream);
  const char* colours[] = {"0x3070c0", "0xc07030", "0x30a060"};
  const QDateTime days[] = {QDateTime(QDate(2024, 6, 2), QTime(10, 0)),
                            QDateTime(QDate(2024, 6, 2), QTime(11, 0)),
                            QDateTime(QDate(2024, 6, 1), QTime(9, 0))};
  for (int i = 0; i < 3; ++i) {
    const QString path = stream + QStringLiteral("/%1.MTS").arg(i, 5, 10, QLatin1Char('0'));
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-y", "-v", "error", "-f", "lavfi", "-i",
             QStringLiteral("color=c=%1:size=320x180:rate=25:duration=1").arg(colours[i]), "-c:v",
             "mpeg2video", "-f", "mpegts", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    f.setFileTime(days[i], QFileDevice::FileModificationTime);
  }
  return true;
}

}  // namespace

void addCamcorderBrowserRows(std::vector<SheetRow>& rows) {
  // The sheet watches no real disk here.
  platform::DiskMonitor::setFactory(platform::FakeDisks::fakeMonitorFactory());
  CameraDeviceManager& manager = CameraDeviceManager::sharedCameraDeviceManager();
  QTemporaryDir dir;
  const QString root = dir.path() + QStringLiteral("/HANDYCAM");
  SheetRow row{QStringLiteral("Camcorder browser sheet"), {}};
  if (makeCamera(root)) {
    manager.addAVCHDFolder(root);
    for (int waited = 0; waited < 20000 && manager.cameraMediaItemCount() == 0; waited += 100)
      sheetWait(100);
    // Thumbnails come after the load.
    sheetWait(1500);
  }
  const QSize size(MTVideoBrowserWindowController::kWidth, MTVideoBrowserWindowController::kHeight);
  QWidget host;
  host.resize(size + QSize(40, 40));
  {
    MTVideoBrowserWindowController ctrl;
    ctrl.showCustomDialog(&host);
    sheetWait(100);
    row.cells.push_back({QStringLiteral("all ticked"), ctrl.window()->grab().toImage()});
    if (auto map = ctrl.mediaBrowserViewController()->getDict()) {
      if (!map->isEmpty() && !map->first().isEmpty()) {
        map->first().first()->setChecked(false);
        ctrl.checkBox()->setState(0);
        ctrl.mediaBrowserViewController()->mediaBrowserView()->reloadData();
        sheetWait(100);
        row.cells.push_back({QStringLiteral("one unticked"), ctrl.window()->grab().toImage()});
      }
    }
    ctrl.cancle();
  }
  manager.deleteAVCHDFolder(QDir(root).absolutePath());
  manager.deleteAVCHDFolder(root);
  rows.push_back(std::move(row));
}
