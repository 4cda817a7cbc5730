#pragma once
// What the IM_Player and IM_EffectPlayer tests share: a delegate that
// records every report (and the player's times at that moment), media items
// over real files, and the colour of a point of the picture view.

#include "IM_MediaItem.h"
#include "IM_Player.h"
#include "IM_PlayerDelegate.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "OVIFOFileInfo.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <functional>
#include <memory>

namespace playertest {

class Recorder : public IM_PlayerDelegate {
 public:
  struct Event {
    QString name;  // "start", "progress", "stop", "recreate"
    double real = 0;
    double virt = 0;
    IM_Player* player = nullptr;
  };
  QList<Event> events;
  int offMainThread = 0;
  std::function<void(const Event&)> onEvent;

  QStringList names() const {
    QStringList out;
    for (const Event& e : events) out << e.name;
    return out;
  }
  int count(const QString& name) const {
    int n = 0;
    for (const Event& e : events) n += e.name == name;
    return n;
  }
  bool has(const QString& name) const { return count(name) > 0; }
  std::string trace() const { return names().join(QLatin1Char(' ')).toStdString(); }

  void playerDidStartPlay(IM_Player* p) override { add(QStringLiteral("start"), p); }
  void playerDidChangedProgress(IM_Player* p) override { add(QStringLiteral("progress"), p); }
  void playerDidStop(IM_Player* p) override { add(QStringLiteral("stop"), p); }
  void playerViewDidRecreate(IM_Player* p) override { add(QStringLiteral("recreate"), p); }

 private:
  void add(const QString& name, IM_Player* p) {
    if (QThread::currentThread() != qApp->thread()) ++offMainThread;
    events.append({name, p->realProgressTime(), p->virtualProgressTime(), p});
    if (onEvent) onEvent(events.last());
  }
};

// An item for the first program of a media file.
inline IM_MediaItemPtr fileItem(const QString& path) {
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// Gives an item an MP4 (H.264, AAC) output at the source's own size, as the
// conversion list does; returns the item.
inline IM_MediaItemPtr withMp4Output(const IM_MediaItemPtr& item) {
  if (!item) return item;
  auto p = std::make_unique<tagEncodeParamEx>();
  *p = tagEncodeParamEx{};
  p->dwFourCC = StringToFourCC(QStringLiteral("MMP4"));
  p->video.dwFourCC = StringToFourCC(QStringLiteral("H264"));
  p->audio.dwFourCC = StringToFourCC(QStringLiteral("AAC "));
  item->setEncodeParam(p.get());
  return item;
}

// The first title of a DVD (folder or image).
inline IM_MediaItemPtr dvdTitleItem(const QString& dvd) {
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(dvd);
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initDVDItemWithTitleInfo(info->programInfos().itemAtIndex(0), info);
}

// 4 s at 25 fps, 160x120, one plain colour a second: red, lime, blue, white;
// a key picture only every 2 s, so cuts inside a second are exact or wrong.
// With a sine for sound.
inline QString colourSequenceMp4() {
  return testsupport::ffmpegFixture(
      QStringLiteral("spoolview-colour-seq.mp4"),
      {"-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=1", "-f", "lavfi", "-i", "color=c=lime:s=160x120:r=25:d=1",
       "-f", "lavfi", "-i", "color=c=blue:s=160x120:r=25:d=1", "-f", "lavfi", "-i", "color=c=white:s=160x120:r=25:d=1",
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-filter_complex",
       "[0:v][1:v][2:v][3:v]concat=n=4:v=1:a=0,format=yuv420p[v]", "-map", "[v]", "-map", "4:a", "-c:v", "libx264",
       "-preset", "ultrafast", "-g", "50", "-bf", "0", "-c:a", "aac", "-shortest"});
}

// The colour of a picture point, named: 'r', 'g' (lime), 'b', 'w', 'k'
// (black), 'y' (yellow), or '?' for anything between.
inline char colourName(QRgb c) {
  const int r = qRed(c), g = qGreen(c), b = qBlue(c);
  auto hi = [](int v) { return v > 170; };
  auto lo = [](int v) { return v < 85; };
  if (hi(r) && hi(g) && hi(b)) return 'w';
  if (lo(r) && lo(g) && lo(b)) return 'k';
  if (hi(r) && lo(g) && lo(b)) return 'r';
  if (lo(r) && hi(g) && lo(b)) return 'g';
  if (lo(r) && lo(g) && hi(b)) return 'b';
  if (hi(r) && hi(g) && lo(b)) return 'y';
  return '?';
}

// The colour the view shows at (fx, fy) in fractions of its size.
inline char viewColour(QWidget* view, double fx = 0.5, double fy = 0.5) {
  if (!view) return 0;
  const QImage image = view->grab().toImage();
  if (image.isNull()) return 0;
  return colourName(image.pixel(int(fx * (image.width() - 1)), int(fy * (image.height() - 1))));
}

// Waits until the view shows `colour` at the point.
inline bool waitForColour(QWidget* view, char colour, double fx = 0.5, double fy = 0.5, int timeoutMs = 15000) {
  return testsupport::waitFor([&] { return viewColour(view, fx, fy) == colour; }, timeoutMs);
}

}  // namespace playertest
