#pragma once
// Camcorder contents for the camera tests: short real clips laid out as a
// camcorder stores them (AVCHD/BDMV/STREAM/*.MTS or DCIM/100MEDIA/*.MP4),
// copied into folders under the test's temporary HOME.

#include <QDateTime>
#include <QString>
#include <QStringList>

class CameraDeviceManager;

namespace camerafixtures {

// The process's camcorder manager, listening to the test's fake disks
// (platform::FakeDisks); the fake monitor is installed before first use.
CameraDeviceManager& fakeCameraManager();
// Unplugs every fake disk, drops folder cameras and waits (generously) until
// the manager lists no camera and the media loader is idle.
bool resetFakeCameras();
// Plugs in a fake USB disk whose volume is mounted at `volumePath`.
void plugCamera(const QString& bsdName, const QString& volumePath, const QString& vendor,
                const QString& product);
void unplugCamera(const QString& bsdName);

// A 1 s MPEG-2 clip in an MPEG transport stream (what AVCHD cameras write
// as .MTS); "" when ffmpeg could not make it.
QString mtsClip();
// A 1 s H.264 clip in MP4 whose container says it was recorded at `when`
// (UTC, whole seconds); "" when ffmpeg could not make it.
QString mp4ClipRecordedAt(const QDateTime& when);

// A new empty folder under HOME (a unique name starting with `stem`).
QString newFolder(const QString& stem);
// Lays out `count` .MTS clips in root/AVCHD/BDMV/STREAM (00000.MTS, ...),
// with the BDMV index folders a camera writes. Returns the clip paths.
QStringList makeAvchdCamera(const QString& root, int count);
// Lays out one MP4 per recording time in root/DCIM/100MEDIA (MAH00001.MP4,
// ...), in the given order. Returns the clip paths.
QStringList makeDcimCamera(const QString& root, const QList<QDateTime>& recordedAt);

}  // namespace camerafixtures
