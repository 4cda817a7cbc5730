#pragma once
// Driving the real edit window offscreen over generated files and the real
// engine: the fixtures (a clip, a replacement MP3, a subtitle file, a
// watermark picture), the modal run acted on from timer callbacks, the
// gestures of the five tabs, and every record of an item that the window may
// change, copied byte for byte.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <string>

#include "../spoolview/IM_PlayerTestKit.h"
#include "AudioViewController.h"
#include "CropViewController.h"
#include "CropWindow.h"
#include "CustomSlider.h"
#include "EffectViewController.h"
#include "EffectWindowController.h"
#include "IM_EffectPlayer.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "MediaFixtures.h"
#include "ModalWatch.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "PlayerViewController.h"
#include "SubtitleViewController.h"
#include "TestSupport.h"
#include "WatermarkViewController.h"

namespace edittest {

// A 3 s 320x180 H.264/AAC clip (moving test pattern with a tone).
inline QString clip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("edit-window-320x180.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=3", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2", "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// A 2 s MP3 tone: a replacement sound track.
inline QString replacementMp3() {
  return testsupport::ffmpegFixture(
      QStringLiteral("edit-window-replacement.mp3"),
      {"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=2", "-c:a", "libmp3lame",
       "-b:a", "64k"});
}

// A two-cue SubRip file in `folder`.
inline QString subtitleFile(const QString& folder) {
  const QString path = QDir(folder).filePath(QStringLiteral("cues.srt"));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly))
    f.write(
        "1\n00:00:00,000 --> 00:00:01,500\nFirst cue\n\n2\n00:00:01,500 --> "
        "00:00:03,000\nSecond cue\n");
  return path;
}

// A 64x32 PNG in `folder`: a watermark picture.
inline QString watermarkPicture(const QString& folder) {
  const QString path = QDir(folder).filePath(QStringLiteral("mark.png"));
  QImage image(64, 32, QImage::Format_ARGB32);
  image.fill(QColor(255, 0, 0, 200));
  QPainter(&image).fillRect(16, 8, 32, 16, Qt::yellow);
  image.save(path);
  return path;
}

// A new item over the clip (each call a separate object).
inline IM_MediaItemPtr clipItem() {
  return playertest::withMp4Output(playertest::fileItem(clip()));
}

// Every record of an item the edit window may change, copied whole (padding
// bytes too: the window puts back whole copies).
struct Records {
  tagRECT crop{};
  tagRotationData rotation{};
  int32_t resizeModel = 0;
  tagEffectData effect{};
  tagWatermarkEffect watermark{};
  tagExternalSubtitle subtitle{};
  uint8_t keepOriginalAudio = 0;
  char32_t replaceAudioPath[1024]{};
  QString externalSubtitlePath;
  QStringList externalSubtitlePaths;
  int selectedSubtitle = -1;

  static std::unique_ptr<Records> of(IM_MediaItem& item) {
    auto r = std::make_unique<Records>();
    std::memcpy(&r->crop, item.cropRect(), sizeof r->crop);
    std::memcpy(&r->rotation, item.rotation(), sizeof r->rotation);
    r->resizeModel = item.imageResizeModel();
    std::memcpy(&r->effect, item.effect(), sizeof r->effect);
    std::memcpy(&r->watermark, item.watermarkEffect(), sizeof r->watermark);
    std::memcpy(&r->subtitle, item.externalSubtitle(), sizeof r->subtitle);
    r->keepOriginalAudio = item.mediaInfo()->bKeepOriginalAudio;
    std::memcpy(r->replaceAudioPath, item.mediaInfo()->szReplaceAudioPath,
                sizeof r->replaceAudioPath);
    r->externalSubtitlePath = item.externalSubtitlePath();
    r->externalSubtitlePaths = item.externalSubtitlePathArray();
    r->selectedSubtitle = item.indexOfSelectedSubtitle();
    return r;
  }

  // The names of the records that differ ("" when none does).
  std::string differences(const Records& o) const {
    std::string out;
    const auto check = [&](const char* name, const void* a, const void* b, size_t n) {
      if (std::memcmp(a, b, n) != 0) out += std::string(out.empty() ? "" : ", ") + name;
    };
    check("crop", &crop, &o.crop, sizeof crop);
    check("rotation", &rotation, &o.rotation, sizeof rotation);
    check("aspect", &resizeModel, &o.resizeModel, sizeof resizeModel);
    check("effect", &effect, &o.effect, sizeof effect);
    check("watermark", &watermark, &o.watermark, sizeof watermark);
    check("external subtitle", &subtitle, &o.subtitle, sizeof subtitle);
    check("replacement flag", &keepOriginalAudio, &o.keepOriginalAudio, sizeof keepOriginalAudio);
    check("replacement path", replaceAudioPath, o.replaceAudioPath, sizeof replaceAudioPath);
    if (externalSubtitlePath != o.externalSubtitlePath ||
        externalSubtitlePaths != o.externalSubtitlePaths || selectedSubtitle != o.selectedSubtitle)
      out += std::string(out.empty() ? "" : ", ") + "subtitle choice";
    return out;
  }
};

// One edit window seen from a test: its parts and the gestures of its tabs.
class EditDriver {
 public:
  explicit EditDriver(EffectWindowController* w) : w_(w) {}

  EffectWindowController* window() const { return w_; }
  PlayerViewController* player() const { return w_->playerViewCtrl(); }
  IM_EffectPlayer* engine() const { return player()->effectPlayer(); }
  IM_MediaItemPtr item() const { return w_->mediaItem(); }

  // Waits out the delayed start of the preview, then pauses it.
  bool waitReady() {
    if (!testsupport::waitFor([&] { return w_->isPlayerInited(); }, 10000)) return false;
    if (!testsupport::waitFor(
            [&] { return !player()->isLoadingMedia() && !w_->audioViewCtrl()->isAsyncPlay(); },
            10000))
      return false;
    if (player()->isPlay()) player()->playOrPause();
    return testsupport::waitFor([&] { return !player()->isPlay(); }, 5000);
  }

  // Selects a tab as a click on the row would.
  void selectTab(int tag) {
    OVToolBar* bar = w_->effectToolBar();
    OVToolBarItem* item = bar->toolBarItemWithTag(tag);
    ASSERT_TRUE(item);
    ASSERT_TRUE(w_->toolBarShouldSelectItem(bar, item));
    bar->selectItemWithTag(tag);
    w_->toolBarItemChanged(item);
  }

  // ---- Crop ----
  void rotate(int which) {  // 0 clockwise, 1 anticlockwise, 2 flip horizontal, 3 vertical
    CropViewController* c = w_->cropViewCtrl();
    MGHoverButton* b[] = {c->btnLeftRotate(), c->btnRightRotate(), c->btnFlip(), c->btnVertical()};
    QTest::mouseClick(b[which % 4], Qt::LeftButton);
  }
  void aspect(int index) {
    CropViewController* c = w_->cropViewCtrl();
    c->btnAspectRatio()->selectItemAtIndex(index);
    c->clickAspectBtn(nullptr);
  }
  // A drag of the overlay as the overlay reports it (picture pixels).
  void dragCrop(int left, int top, int right, int bottom) {
    w_->cropRectDidChange(left, top, right, bottom);
  }
  void typeCropWidth(int width) {
    QLineEdit* f = w_->cropViewCtrl()->txtCropWidth();
    f->setText(QString::number(width));
    w_->cropViewCtrl()->controlTextDidChange(f);
  }

  // ---- Effect ----
  void brightness(int v) {
    EffectViewController* e = w_->effectViewCtrl();
    e->brightnessSlider()->setValue(v);
    e->clickBrightnessSlider();
  }
  void contrast(int v) {
    EffectViewController* e = w_->effectViewCtrl();
    e->contrastSlider()->setValue(v);
    e->clickContrastSlider();
  }
  void preset(int index) { w_->effectViewCtrl()->changeEffectIndex(index); }
  void deinterlace(int style) {
    EffectViewController* e = w_->effectViewCtrl();
    e->deinterlaceButton()->selectItemAtIndex(style);
    e->setDinterlace();
  }

  // ---- Watermark ----
  void textWatermark(const QString& text) {
    WatermarkViewController* m = w_->watermarkViewCtrl();
    QTest::mouseClick(m->textRadio(), Qt::LeftButton);
    m->textField()->setText(text);
    m->controlTextDidChange(m->textField());
  }
  void imageWatermark(const QString& path) {
    WatermarkViewController* m = w_->watermarkViewCtrl();
    QTest::mouseClick(m->imageRadio(), Qt::LeftButton);
    // What the chooser does with the chosen file.
    engine()->setWatermarkImagePath(path);
    m->imagePathField()->setText(path);
    m->controlTextDidChange(m->imagePathField());
  }
  void watermarkTransparency(int t) {
    WatermarkViewController* m = w_->watermarkViewCtrl();
    m->transparencySlider()->setValue(t);
    m->clickWatermarkTransparencySlider();
  }

  // ---- Subtitle ----
  void subtitleTransparency(int t) {
    SubtitleViewController* s = w_->subtitleViewCtrl();
    s->transparencySlider()->setValue(t);
    s->clickSubtitleTranSlider();
  }
  void subtitlePosition(int p) {
    SubtitleViewController* s = w_->subtitleViewCtrl();
    s->positionSlider()->setValue(p);
    s->clickSubtitlePostionSlider();
  }
  void subtitleBigger() { w_->subtitleViewCtrl()->clickIncFontSize(); }
  void subtitleReset() { w_->subtitleViewCtrl()->clickReset(); }

  // ---- Audio ----
  void volume(int v) {
    AudioViewController* a = w_->audioViewCtrl();
    a->volumeSlider()->setValue(v);
    a->clickVolumeSlider();
  }
  // Ticks "Replace the Original audio" with `path` in the path field.
  void replaceAudio(const QString& path) {
    AudioViewController* a = w_->audioViewCtrl();
    a->audioFilePathField()->setText(path);
    if (a->audioCheckButton()->state() != 1)
      QTest::mouseClick(a->audioCheckButton(), Qt::LeftButton);
    else
      a->clickCheckAudio();
  }

  // ---- the window ----
  void save() { QTest::mouseClick(w_->saveButton(), Qt::LeftButton); }
  void cancel() { QTest::mouseClick(w_->cancelButton(), Qt::LeftButton); }
  // The next item of the list, as the player's "next" button asks for it;
  // true when the window switched to `to`.
  bool next(const IM_MediaItemPtr& to) {
    if (!testsupport::waitFor([&] { return !player()->isLoadingMedia(); }, 10000)) return false;
    player()->next();
    return item() == to;
  }

 private:
  EffectWindowController* w_;
};

// Answers the next question box with its default (1) or other (2) button, or
// closes it without an answer (0); keeps its message.
inline void answerQuestion(int code, QString* message) {
  testsupport::whenModalShows<MGMessageBox>([code, message](MGMessageBox* box) {
    if (message) *message = box->messageTextField()->text();
    if (code == 1)
      box->clickButton(box->defaultButtion());
    else if (code == 2)
      box->clickButton(box->otherButton());
    else
      box->orderOutAndStopModal();
  });
}

// Counts and closes (without an answer) every message box that comes up
// while it lives.
class BoxCounter {
 public:
  BoxCounter() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      ++count_;
      box->orderOutAndStopModal();
    });
    timer_.start();
  }
  int count() const { return count_; }

 private:
  QTimer timer_;
  int count_ = 0;
};

// A test that waits for something that never comes fails instead of
// hanging: after `ms` an open message box is closed, then the window.
class Watchdog {
 public:
  explicit Watchdog(QDialog* window, int ms = 120000) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [window, ms] {
      ADD_FAILURE() << "the edit window still runs after " << ms << " ms";
      if (auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget()))
        box->orderOutAndStopModal();
      window->done(0);
    });
    timer_.start(ms);
  }

 private:
  QTimer timer_;
};

// Runs a new window of `type` over `item` (stepping through `items`), acting
// once it runs; answers the changed items.
inline QList<IM_MediaItemPtr> runEditWindow(int type, const IM_MediaItemPtr& item,
                                            const QList<IM_MediaItemPtr>& items,
                                            const std::function<void(EditDriver&)>& act,
                                            int* code = nullptr) {
  EffectWindowController window(type);
  window.resetMediaItemArray(items);
  bool acted = false;
  testsupport::whenModalShows<EffectWindowController>([&](EffectWindowController* w) {
    EditDriver d(w);
    act(d);
    acted = true;
    // A test that stopped early (a failed assertion) must not leave the run.
    if (w->isVisible()) w->done(0);
  });
  Watchdog watchdog(&window);
  const int result = window.runModalWithMediaItem(item, type, QRect(), false);
  if (code) *code = result;
  EXPECT_TRUE(acted);
  return window.changedMediaItemArray();
}

}  // namespace edittest
