#pragma once
// Driving the real trim window offscreen: a generated clip whose pictures
// carry their own time, the modal run acted on from timer callbacks, the
// gestures of the time fields, buttons and timeline, and reading a picture's
// time back from a converted file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <vector>

#include "../vododeveda/ConvertTaskTestSupport.h"
#include "ClipView.h"
#include "CommonClip.h"
#include "IM_EffectPlayer.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MediaFixtures.h"
#include "ModalWatch.h"
#include "PlayerViewController.h"
#include "ScaleAndVernierView.h"
#include "TestSupport.h"
#include "TimelineView.h"
#include "TimelineViewController.h"
#include "TimelineViewsTestSupport.h"
#include "TrimWindowController.h"

namespace trimtest {

// The luma of a picture of the ramp clip at time t (seconds): 16 + 50 t.
constexpr double kRampBase = 16;
constexpr double kRampPerSecond = 50;
constexpr double kRampSeconds = 4;

// A 4 s 160x120 H.264/AAC clip at 25 fps whose pictures are flat grey with
// the luma 16 + 50 t, t the picture's time: a picture tells its time.
inline QString rampClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("trim-ramp-160x120.mp4"),
      {"-f",
       "lavfi",
       "-i",
       "color=c=black:s=160x120:r=25:d=4,format=yuv420p,geq=lum='16+50*T':cb=128:cr=128",
       "-f",
       "lavfi",
       "-i",
       "sine=frequency=440:sample_rate=44100:duration=4",
       "-ac",
       "2",
       "-c:v",
       "libx264",
       "-preset",
       "ultrafast",
       "-g",
       "25",
       "-pix_fmt",
       "yuv420p",
       "-c:a",
       "aac",
       "-shortest"});
}

// The source time a picture of `path` at `at` seconds shows (decoded with
// the ffmpeg program, scaled down: the pictures are flat); -1 when it cannot
// be read.
inline double pictureTime(const QString& path, double at) {
  QByteArray out;
  const int rc = testsupport::runProgram(
      QStringLiteral("ffmpeg"),
      {"-v", "error", "-nostdin", "-ss", QString::number(at, 'f', 3), "-i", path, "-frames:v", "1",
       "-vf", "scale=16:16", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
      &out);
  constexpr qsizetype kLumaBytes = 16 * 16;
  if (rc != 0 || out.size() < kLumaBytes) return -1;
  double sum = 0;
  for (qsizetype i = 0; i < kLumaBytes; ++i) sum += quint8(out[i]);
  return (sum / double(kLumaBytes) - kRampBase) / kRampPerSecond;
}

// (start, length) of each of the item's sections in ms.
inline std::vector<std::pair<qint64, qint64>> sectionsMs(const IM_MediaItemPtr& item) {
  std::vector<std::pair<qint64, qint64>> out;
  for (const TrimSectionPtr& s : item->trimSections())
    out.emplace_back(std::llround(s->start() * 1000.0), std::llround(s->length() * 1000.0));
  return out;
}

// Acts on the trim window once it runs modally.
inline void whenTrimWindowRuns(std::function<void(TrimWindowController*)> action) {
  testsupport::whenModalShows<TrimWindowController>(std::move(action));
}

// One trim window seen from a test: its parts and gestures.
class TrimDriver {
 public:
  explicit TrimDriver(TrimWindowController* w) : w_(w) {}

  TrimWindowController* window() const { return w_; }
  TimelineViewController* timeline() const { return w_->timelineViewCtrl(); }
  TimelineView* canvas() const { return timeline()->timelineView(); }
  PlayerViewController* player() const { return w_->playerViewCtrl(); }

  // Waits out the delayed start of the preview, then pauses it.
  bool waitReady() {
    if (!testsupport::waitFor([&] { return w_->isPlayerInited(); }, 10000)) return false;
    if (!testsupport::waitFor([&] { return !player()->isLoadingMedia(); }, 10000)) return false;
    if (player()->isPlay()) timelinetest::key(w_, Qt::Key_Space);
    return testsupport::waitFor([&] { return !player()->isPlay(); }, 5000);
  }

  QList<ClipView*> clips() const { return timeline()->clipViews(); }

  // The canvas point at the middle of clip i, `dx` from its left edge when
  // given.
  QPoint clipPoint(int i, int dx = -1) const {
    ClipView* v = clips().at(i);
    const int x = dx < 0 ? v->width() / 2 : dx;
    return v->mapTo(canvas(), QPoint(x, v->height() / 2));
  }

  // A click on clip i alone: it becomes the only focused clip.
  bool focusClip(int i) {
    const QPoint p = clipPoint(i);
    timelinetest::press(canvas(), p);
    timelinetest::release(canvas(), p);
    QApplication::processEvents();
    const QList<ClipView*> views = clips();
    for (int k = 0; k < views.size(); ++k)
      if (views[k]->focus() != (k == i)) return false;
    return true;
  }

  // Puts a time into the four fields (the last one typed; Return applies
  // them all) and waits until the play-head stands there.
  bool seekWithFields(qint64 ms) {
    const qint64 s = ms / 1000;
    w_->hourField()->setText(QString::asprintf("%02d", int(s / 3600)));
    w_->minuteField()->setText(QString::asprintf("%02d", int((s % 3600) / 60)));
    w_->secondField()->setText(QString::asprintf("%02d", int(s % 60)));
    QLineEdit* frame = w_->frameField();
    frame->setFocus();
    frame->selectAll();
    QTest::keyClicks(frame, QString::asprintf("%02d", int((ms % 1000) / 40)));
    QTest::keyClick(frame, Qt::Key_Return);
    // The player reports the time it reached: within one frame.
    return testsupport::waitFor([&] { return std::abs(timeline()->curVernierTime() - ms) < 40; },
                                5000);
  }

  // Cuts the clip at `ms` (on the timeline): focuses the clip there, moves
  // the play-head with the time fields and presses Cut.
  bool cutAt(qint64 ms, int clipIndex) {
    const int before = w_->mediaItem()->numberOfTrimSections();
    if (!focusClip(clipIndex) || !seekWithFields(ms)) return false;
    if (!testsupport::waitFor([&] { return w_->cutButton()->isEnabled(); }, 3000)) return false;
    QTest::mouseClick(w_->cutButton(), Qt::LeftButton);
    return testsupport::waitFor(
        [&] {
          return w_->mediaItem()->numberOfTrimSections() == before + 1 &&
                 clips().size() == before + 1;
        },
        3000);
  }

  bool deleteClip(int i) {
    const int before = w_->mediaItem()->numberOfTrimSections();
    if (!focusClip(i) || !w_->deleteButton()->isEnabled()) return false;
    QTest::mouseClick(w_->deleteButton(), Qt::LeftButton);
    return testsupport::waitFor(
        [&] {
          return w_->mediaItem()->numberOfTrimSections() == before - 1 &&
                 clips().size() == before - 1;
        },
        3000);
  }

  // Drags the right edge of clip i by dx pixels.
  bool dragRightEdge(int i, int dx) {
    if (!focusClip(i)) return false;
    ClipView* v = clips().at(i);
    const QPoint from = clipPoint(i, v->width() - 3);
    timelinetest::hover(canvas(), from);
    timelinetest::press(canvas(), from);
    const int steps = 6;
    for (int k = 1; k <= steps; ++k) timelinetest::drag(canvas(), from + QPoint(dx * k / steps, 0));
    timelinetest::release(canvas(), from + QPoint(dx, 0));
    QApplication::processEvents();
    return true;
  }

  // Drags the body of clip i by dx pixels and drops it.
  bool dragBody(int i, int dx) {
    if (!focusClip(i)) return false;
    const QPoint from = clipPoint(i);
    timelinetest::hover(canvas(), from);
    timelinetest::press(canvas(), from);
    const int steps = 8;
    for (int k = 1; k <= steps; ++k) timelinetest::drag(canvas(), from + QPoint(dx * k / steps, 0));
    timelinetest::release(canvas(), from + QPoint(dx, 0));
    QApplication::processEvents();
    return true;
  }

  void setMerge(bool on) {
    if ((w_->mergeCheckButton()->state() == 1) != on)
      QTest::mouseClick(w_->mergeCheckButton(), Qt::LeftButton);
  }

  void save() { QTest::mouseClick(w_->saveButton(), Qt::LeftButton); }
  void cancel() { QTest::mouseClick(w_->cancelButton(), Qt::LeftButton); }

 private:
  TrimWindowController* w_;
};

// Answers the next question box with its default ("No", 1) or other
// ("Save", 2) button and keeps its message.
inline void answerQuestion(bool defaultButton, QString* message) {
  testsupport::whenModalShows<MGMessageBox>([defaultButton, message](MGMessageBox* box) {
    if (message) *message = box->messageTextField()->text();
    box->clickButton(defaultButton ? box->defaultButtion() : box->otherButton());
  });
}

}  // namespace trimtest
