/*
 * Feeds the process's one camcorder manager from fake disks and builds the folders those disks
 * seem to hold. Clips are made by ffmpeg and copied into AVCHD or DCIM trees inside new folders,
 * whose paths are then given to the plug helper as mounted volumes. The manager, the disk list,
 * the media loader and the thumbnail centre are shared by all tests, so a reset has to wait for
 * background work as well as remove disks.
 */
#include "CameraFixtures.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include "CameraDeviceManager.h"
#include "DiskMonitor.h"
#include "FakeDisks.h"
#include "MediaFixtures.h"
#include "OVMediaLoader.h"
#include "TestSupport.h"
#include "ThumbnailCenter.h"

namespace camerafixtures {

CameraDeviceManager& fakeCameraManager() {
  // The lambda runs on the first call only and sets the factory before it asks for the manager.
  // Later calls just return the reference and leave the factory as it is.
  static CameraDeviceManager& manager = [&]() -> CameraDeviceManager& {
    platform::DiskMonitor::setFactory(platform::FakeDisks::fakeMonitorFactory());
    return CameraDeviceManager::sharedCameraDeviceManager();
  }();
  return manager;
}

bool resetFakeCameras() {
  CameraDeviceManager& manager = fakeCameraManager();
  platform::FakeDisks::share().removeAll();
  for (int i = 0; i < manager.cameraMediaItemCount(); ++i)
    if (const auto camera = manager.cameraMediaItemAtIndex(i))
      manager.deleteAVCHDFolder(camera->serialNumberID());
  // Removed disks and broken-off loads are dealt with in the background, so the list, the pending
  // cancels and the loader are looked at together until all three have settled.
  const bool idle = testsupport::waitFor(
      [&] {
        return manager.cameraMediaItemCount() == 0 &&
               manager.dataSource()->pendingCancelCount() == 0 &&
               OVMediaLoader::defaultMediaLoader().mediaLoadState() != 1;
      },
      20000);
  // The thumbnail wait stands on the left so that it runs even when the first wait failed; the
  // other way round, && would skip it.
  return ThumbnailCenter::defaultThumbnailCenter().waitUntilIdle(20000) && idle;
}

void plugCamera(const QString& bsdName, const QString& volumePath, const QString& vendor,
                const QString& product) {
  platform::FakeDisks::share().addDisk(
      platform::FakeDisks::volumeDisk(bsdName, volumePath, vendor, product));
}

void unplugCamera(const QString& bsdName) { platform::FakeDisks::share().removeDisk(bsdName); }

QString mtsClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("camera-clip.mts"),
      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=1", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"});
}

QString mp4ClipRecordedAt(const QDateTime& when) {
  const QString stamp = when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  // The UTC time goes into the name, so each second gets a clip of its own: 3 January 2022, 08:00
  // UTC gives camera-clip-20220103080000.mp4.
  const QString name =
      QStringLiteral("camera-clip-%1.mp4").arg(when.toUTC().toString("yyyyMMddHHmmss"));
  return testsupport::ffmpegFixture(
      name, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "libx264",
             "-pix_fmt", "yuv420p", "-metadata", "creation_time=" + stamp + "Z", "-f", "mp4"});
}

QString newFolder(const QString& stem) {
  const QString path = testsupport::homeDir() + QLatin1Char('/') + stem + QLatin1Char('-') +
                       QUuid::createUuid().toString(QUuid::Id128).left(8);
  QDir().mkpath(path);
  return path;
}

QStringList makeAvchdCamera(const QString& root, int count) {
  const QString clip = mtsClip();
  if (clip.isEmpty()) return {};
  QDir().mkpath(root + QStringLiteral("/AVCHD/BDMV/PLAYLIST"));
  QDir().mkpath(root + QStringLiteral("/AVCHD/BDMV/CLIPINF"));
  const QString stream = root + QStringLiteral("/AVCHD/BDMV/STREAM");
  QDir().mkpath(stream);
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = stream + QStringLiteral("/%1.MTS").arg(i, 5, 10, QLatin1Char('0'));
    // QFile::copy does not overwrite, so a second call on the same root fails at 00000.MTS. A
    // failure returns an empty list, but clips already copied stay on disk.
    if (!QFile::copy(clip, path)) return {};
    paths << path;
  }
  return paths;
}

QStringList makeDcimCamera(const QString& root, const QList<QDateTime>& recordedAt) {
  const QString folder = root + QStringLiteral("/DCIM/100MEDIA");
  QDir().mkpath(folder);
  QStringList paths;
  int n = 1;
  for (const QDateTime& when : recordedAt) {
    const QString clip = mp4ClipRecordedAt(when);
    if (clip.isEmpty()) return {};
    // The name comes from the running number, not from the time, so equal recording times still
    // give separate files.
    const QString path = folder + QStringLiteral("/MAH%1.MP4").arg(n++, 5, 10, QLatin1Char('0'));
    if (!QFile::copy(clip, path)) return {};
    paths << path;
  }
  return paths;
}

}  // namespace camerafixtures
