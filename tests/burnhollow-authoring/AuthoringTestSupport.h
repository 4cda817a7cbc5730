#pragma once
// Shared fixtures of the DVD authoring tests: small clips made with ffmpeg
// (cached in the build tree), media items loaded from them by the real
// media loader, menu pages with real pictures, a recorder of what the
// authoring engine tells its delegate, and ffprobe questions.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "IM_MediaItem.h"
#include "MediaDVDCreaterDelegate.h"
#include "MediaFixtures.h"
#include "MenuPage.h"
#include "OVMediaLoader.h"
#include "TestSupport.h"

namespace authoringtest {

// A clip of `seconds` at 320x240 25 fps (a moving test pattern) with a
// stereo tone, H.264 + AAC in MP4; cached by name.
inline QString clip(const QString& name, double seconds, const QString& size = "320x240") {
  const QString len = QString::number(seconds, 'f', 2);
  return testsupport::ffmpegFixture(
      name, {"-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size, len), "-f", "lavfi",
             "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(len),
             "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
             "aac", "-shortest"});
}

// Items for the files, made by the media loader (full probe); empty when
// the load fails or takes longer than the time limit.
class LoadedItems : public OVMediaLoaderDelegate {
 public:
  ~LoadedItems() override { OVMediaLoader::defaultMediaLoader().detachDelegate(this); }
  void mediaLoaderDidEndLoad(const platform::Notification& n) override {
    items = n.userInfo.value(kLoadedItemsKey).value<IM_MediaItemList>();
    done = true;
  }
  IM_MediaItemList items;
  bool done = false;
};

inline IM_MediaItemList loadItems(const QStringList& files) {
  LoadedItems loaded;
  OVMediaLoader::defaultMediaLoader().loadFiles(files, 0, &loaded);
  if (!testsupport::waitFor([&] { return loaded.done; }, 120000)) return {};
  return loaded.items;
}

// A PNG of one colour (and a white square in its middle, so scaling shows).
inline QString picture(const QString& path, const QSize& size, const QColor& colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  p.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2),
             Qt::white);
  p.end();
  QDir().mkpath(QFileInfo(path).absolutePath());
  return image.save(path) ? path : QString();
}

// A frame picture of 120 x 90: a black border around a transparent middle,
// where the preview movie shows.
inline QString framePictureFile(const QString& path) {
  QImage image(120, 90, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRect(10, 7, 100, 76), Qt::transparent);
  p.end();
  QDir().mkpath(QFileInfo(path).absolutePath());
  return image.save(path, "PNG") ? path : QString();
}

// One menu page of the given type, one frame per item token, a background
// picture and plain button pictures, made in `folder`.
inline MenuPagePtr makePage(const QString& folder, int frames, int firstToken, int pageType) {
  auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 0);
  page->setBkgImagePath(picture(folder + "/bg.png", QSize(640, 480), QColor(20, 40, 160)));
  const QString button = picture(folder + "/button.png", QSize(50, 50), QColor(200, 30, 30));
  const QString framePicture = framePictureFile(folder + "/frame.png");
  for (int i = 0; i < frames; ++i) {
    page->addFrameWithItem(QVariant::fromValue(static_cast<quintptr>(firstToken + i)));
    page->frames().last().insert(kMenuFrameImageFileKey, framePicture);
  }
  page->setMenuPageType(pageType);
  QVariantMap play = page->btnPlay();
  play.insert(kMenuButtonImageKey, button);
  page->setBtnPlay(play);
  if (auto pre = page->btnPre()) {
    pre->insert(kMenuButtonImageKey, button);
    page->setBtnPre(pre);
  }
  if (auto next = page->btnNext()) {
    next->insert(kMenuButtonImageKey, button);
    page->setBtnNext(next);
  }
  return page;
}

// What the engine told its delegate, from whatever thread.
class CreaterRecorder : public MediaDVDCreaterDelegate {
 public:
  void mediaDVDPrepareVideosProgress(int percent) override {
    std::lock_guard lock(mutex_);
    progress_.push_back(percent);
  }
  void mediaDVDPrepareVideoDidFinished() override { ++finished; }
  void mediaDVDEncodeVideoDidFailed() override { ++failed; }
  void mediaDVDGenerateDVDMenuFile() override { ++menuFile; }
  std::vector<int> progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  std::atomic<int> finished{0};
  std::atomic<int> failed{0};
  std::atomic<int> menuFile{0};

 private:
  mutable std::mutex mutex_;
  std::vector<int> progress_;
};

// ffprobe's view of the first video stream and of the format, as JSON.
inline QJsonObject probe(const QString& file) {
  QByteArray out;
  if (testsupport::runProgram(
          "ffprobe",
          {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", file},
          &out) != 0)
    return {};
  return QJsonDocument::fromJson(out).object();
}

inline QJsonObject videoStream(const QJsonObject& probed) {
  for (const QJsonValue& s : probed.value("streams").toArray())
    if (s.toObject().value("codec_type").toString() == "video") return s.toObject();
  return {};
}

inline bool hasAudio(const QJsonObject& probed) {
  for (const QJsonValue& s : probed.value("streams").toArray())
    if (s.toObject().value("codec_type").toString() == "audio") return true;
  return false;
}

}  // namespace authoringtest
