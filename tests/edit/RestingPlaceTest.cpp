// When the preview stops playing (a pause, Cut pressed while it plays, a
// click on the time scale or on the preview's bar, the end of the clip),
// everything that shows a place shows the same picture: in the trim window
// the picture, the time fields, the play-head, the preview's bar and the
// place Cut cuts at; in the edit window both panes and the bars. The clip's
// pictures carry their own numbers, read back from the picture on show.

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <sstream>
#include <string>

#include "EditBackgroundView.h"
#include "EffectWindowTestSupport.h"
#include "FrameCounterTestSupport.h"
#include "PlayerProgressView.h"
#include "TrimWindowTestSupport.h"

using testsupport::waitFor;
using trimtest::TrimDriver;

namespace {

constexpr int kFrameMs = framecounter::kFrameMs;

// The picture of a place given in ms (the 40 ms unit it falls in).
int frameOf(qint64 ms) { return ms < 0 ? -1 : framecounter::frameAtMs(ms); }

// What the trim window shows, each as a picture number.
struct TrimPlace {
  int picture = -1;   // read from the picture on show
  int fields = -1;    // the four time fields
  int playHead = -1;  // the timeline's play-head
  int scale = -1;     // the time scale's knob
  int bar = -1;       // the preview's own bar

  bool agree() const {
    return picture >= 0 && fields == picture && playHead == picture && scale == picture &&
           bar == picture;
  }
  std::string text() const {
    std::ostringstream s;
    s << "picture " << picture << ", time fields " << fields << ", play-head " << playHead
      << ", time scale " << scale << ", bar " << bar;
    return s.str();
  }
};

TrimPlace trimPlace(TrimDriver& d) {
  TrimWindowController* w = d.window();
  TrimPlace p;
  p.picture = framecounter::frameNumber(d.player()->effectPlayer()->outputImage());
  const qint64 fieldsMs = w->hourField()->text().toLongLong() * 3600000 +
                          w->minuteField()->text().toLongLong() * 60000 +
                          w->secondField()->text().toLongLong() * 1000 +
                          w->frameField()->text().toLongLong() * kFrameMs;
  p.fields = frameOf(fieldsMs);
  p.playHead = frameOf(d.timeline()->curVernierTime());
  p.scale = frameOf(d.timeline()->scaleAndVernierView()->currentTime());
  p.bar = frameOf(d.player()->progressBar()->pos());
  return p;
}

// Waits until the player rests (no load or seek of it under way) and
// `read` finds every place on one picture; and again a moment later, when a
// picture the core had under way at the pause may have come up since.
// A cut reloads the preview: slow under a sanitizer and a busy machine.
template <typename Place, typename Read>
::testing::AssertionResult settles(IM_Player* player, Read read, Place* out) {
  Place p;
  bool resting = false;
  const auto settled = [&] {
    p = read();
    resting = player->isAtRest();
    return resting && p.agree();
  };
  if (waitFor(settled, 10000)) {
    QTest::qWait(300);
    waitFor(settled, 10000);
  }
  if (out) *out = p;
  if (resting && p.agree()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << p.text() << (resting ? "" : " (the player never rested)");
}

::testing::AssertionResult trimSettles(TrimDriver& d, TrimPlace* out = nullptr) {
  return settles<TrimPlace>(d.player()->effectPlayer(), [&] { return trimPlace(d); }, out);
}

// Whether a section of the item begins at `ms` exactly.
bool hasSectionStartingAt(const IM_MediaItemPtr& item, qint64 ms) {
  for (const auto& [start, length] : trimtest::sectionsMs(item))
    if (start == ms) return true;
  return false;
}

std::string sectionsText(const IM_MediaItemPtr& item) {
  std::ostringstream s;
  for (const auto& [start, length] : trimtest::sectionsMs(item))
    s << "[" << start << " +" << length << "] ";
  return s.str();
}

// Focuses the clip under the play-head (a click on it, when it is not
// focused yet: a click on a focused clip would move the play-head).
bool focusClipUnderPlayHead(TrimDriver& d) {
  const qint64 t = d.timeline()->curVernierTime();
  const auto sections = trimtest::sectionsMs(d.window()->mediaItem());
  for (int i = 0; i < int(sections.size()); ++i) {
    const auto [start, length] = sections[i];
    if (t < start || t >= start + length) continue;
    if (d.clips().at(i)->focus()) return true;
    const int before = int(d.timeline()->curVernierTime());
    if (!d.focusClip(i)) return false;
    return d.timeline()->curVernierTime() == before;
  }
  return false;
}

IM_MediaItemPtr counterItem() {
  IM_MediaItemPtr item = convtest::itemForFile(framecounter::clip());
  if (item) item->setDstTitle(QStringLiteral("counter"));
  return item;
}

// Plays on until the preview has moved about `ms` of the clip on from where
// it stands. Counted on the clip's clock, not the wall's: a loaded machine
// that starts the play late would otherwise pause it next to where it was,
// too near the last cut to cut again.
void playFor(PlayerViewController* p, int ms) {
  const double from = p->progressTime();
  if (!p->isPlay()) p->playOrPause();
  ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 5000));
  ASSERT_TRUE(waitFor([&] { return !p->isPlay() || p->progressTime() >= from + ms / 1000.0; },
                      30000))
      << "the play stood still at " << p->progressTime() << " s";
  ASSERT_TRUE(p->isPlay()) << "the clip ended too early";
}

// Runs a trim window over the item; `act` drives it. The window is closed
// afterwards whatever happened (a failed assertion leaves `act` early).
void runTrimWindow(const IM_MediaItemPtr& item, const std::function<void(TrimDriver&)>& act) {
  TrimWindowController window;
  bool acted = false;
  trimtest::whenTrimWindowRuns([&](TrimWindowController* w) {
    TrimDriver d(w);
    act(d);
    acted = true;
    if (w->isVisible()) w->done(0);
  });
  window.runModalWithMediaItem(item, QRect(), false);
  EXPECT_TRUE(acted);
}

}  // namespace

TEST(TrimWindowController, WhenPlayingStopsThePictureTimesPlayHeadAndCutAreOnePicture) {
  IM_MediaItemPtr item = counterItem();
  ASSERT_TRUE(item);
  runTrimWindow(item, [&](TrimDriver& d) {
    TrimWindowController* w = d.window();
    PlayerViewController* p = d.player();
    ASSERT_TRUE(d.waitReady());
    ASSERT_TRUE(trimSettles(d)) << "opened";

    // Paused with the space key at a few moments, each cut there.
    for (const int ms : {1130, 770, 950}) {
      SCOPED_TRACE("a pause after " + std::to_string(ms) + " ms of play");
      ASSERT_NO_FATAL_FAILURE(playFor(p, ms));
      timelinetest::key(w, Qt::Key_Space);
      ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 3000));
      TrimPlace at;
      ASSERT_TRUE(trimSettles(d, &at));
      ASSERT_TRUE(focusClipUnderPlayHead(d));
      ASSERT_TRUE(waitFor([&] { return w->cutButton()->isEnabled(); }, 3000)) << at.text();
      QTest::mouseClick(w->cutButton(), Qt::LeftButton);
      ASSERT_TRUE(waitFor(
          [&] { return hasSectionStartingAt(w->mediaItem(), qint64(at.picture) * kFrameMs); },
          3000))
          << "no part starts at the picture on show, " << at.text() << "; parts "
          << sectionsText(w->mediaItem());
      ASSERT_TRUE(trimSettles(d)) << "after the cut";
    }

    // Cut pressed while the preview plays: it stops, and cuts at the picture
    // it stopped on.
    {
      SCOPED_TRACE("Cut while playing");
      ASSERT_TRUE(focusClipUnderPlayHead(d));
      ASSERT_NO_FATAL_FAILURE(playFor(p, 1010));
      ASSERT_TRUE(w->cutButton()->isEnabled());
      const int parts = w->mediaItem()->numberOfTrimSections();
      QTest::mouseClick(w->cutButton(), Qt::LeftButton);
      ASSERT_TRUE(
          waitFor([&] { return w->mediaItem()->numberOfTrimSections() == parts + 1; }, 3000));
      EXPECT_FALSE(p->isPlay());
      TrimPlace at;
      ASSERT_TRUE(trimSettles(d, &at));
      EXPECT_TRUE(hasSectionStartingAt(w->mediaItem(), qint64(at.picture) * kFrameMs))
          << "no part starts at the picture on show, " << at.text() << "; parts "
          << sectionsText(w->mediaItem());
    }

    // A click on the time scale, away from its knob.
    {
      SCOPED_TRACE("a click on the time scale");
      ScaleAndVernierView* scale = d.timeline()->scaleAndVernierView();
      const qint64 target = 7 * 1000 + 13 * kFrameMs + 17;
      const QPoint at(d.timeline()->timeToPixel(target) + scale->leftOrRightMargin(),
                      scale->height() / 2);
      QTest::mouseClick(scale, Qt::LeftButton, {}, at);
      ASSERT_TRUE(
          waitFor([&] { return std::llabs(d.timeline()->curVernierTime() - target) < 500; }, 3000));
      ASSERT_TRUE(trimSettles(d));
    }

    // A click on the preview's own bar.
    {
      SCOPED_TRACE("a click on the bar");
      PlayerProgressView* bar = p->progressBar();
      const QPoint at(int(bar->pointXFromTime(4 * 1000 + 7 * kFrameMs + 23)), bar->height() / 2);
      QTest::mouseClick(bar, Qt::LeftButton, {}, at);
      ASSERT_TRUE(waitFor([&] { return std::llabs(bar->pos() - 4300) < 600; }, 3000));
      ASSERT_TRUE(trimSettles(d));
    }

    // The end of the clip: the preview rests at the start, and so does
    // everything else.
    {
      SCOPED_TRACE("the end");
      ASSERT_TRUE(d.seekWithFields(11 * 1000 + 12 * kFrameMs));
      p->playOrPause();
      ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 5000));
      ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 10000));
      TrimPlace at;
      ASSERT_TRUE(trimSettles(d, &at));
      EXPECT_EQ(at.picture, 0);
    }
    trimtest::answerQuestion(true, nullptr);
    d.cancel();
  });
}

namespace {

// What the edit window shows, each as a picture number.
struct EditPlace {
  int output = -1;   // the output pane's picture
  int source = -1;   // the source pane's picture
  int bar = -1;      // the strip's bar
  int fullBar = -1;  // the full-screen bar

  bool agree() const {
    return output >= 0 && source == output && bar == output && fullBar == output;
  }
  std::string text() const {
    std::ostringstream s;
    s << "output pane " << output << ", source pane " << source << ", bar " << bar
      << ", full-screen bar " << fullBar;
    return s.str();
  }
};

EditPlace editPlace(edittest::EditDriver& d) {
  EditPlace p;
  p.output = framecounter::frameNumber(d.engine()->outputImage());
  if (QWidget* source = d.engine()->sourcePlayerView())
    p.source = framecounter::frameNumber(source->grab().toImage());
  p.bar = frameOf(d.player()->progressBar()->pos());
  p.fullBar = frameOf(d.player()->fullProgressBar()->pos());
  return p;
}

::testing::AssertionResult editSettles(edittest::EditDriver& d, EditPlace* out = nullptr) {
  return settles<EditPlace>(d.engine(), [&] { return editPlace(d); }, out);
}

}  // namespace

TEST(EffectWindowController, WhenPlayingStopsBothPanesAndTheBarsAreOnePicture) {
  IM_MediaItemPtr item = playertest::withMp4Output(playertest::fileItem(framecounter::clip()));
  ASSERT_TRUE(item);
  edittest::runEditWindow(2, item, {item}, [&](edittest::EditDriver& d) {
    PlayerViewController* p = d.player();
    ASSERT_TRUE(d.waitReady());
    ASSERT_TRUE(editSettles(d)) << "opened";
    for (const int ms : {1130, 770, 950}) {
      SCOPED_TRACE("a pause after " + std::to_string(ms) + " ms of play");
      ASSERT_NO_FATAL_FAILURE(playFor(p, ms));
      QTest::mouseClick(p->button(PlayerViewController::Button::Play), Qt::LeftButton);
      ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 3000));
      ASSERT_TRUE(editSettles(d));
    }
    {
      SCOPED_TRACE("a click on the bar");
      PlayerProgressView* bar = p->progressBar();
      const QPoint at(int(bar->pointXFromTime(6 * 1000 + 11 * kFrameMs + 9)), bar->height() / 2);
      QTest::mouseClick(bar, Qt::LeftButton, {}, at);
      ASSERT_TRUE(waitFor([&] { return std::llabs(bar->pos() - 6440) < 600; }, 3000));
      ASSERT_TRUE(editSettles(d));
    }
    {
      SCOPED_TRACE("the end");
      PlayerProgressView* bar = p->progressBar();
      const QPoint at(int(bar->pointXFromTime(11 * 1000 + 12 * kFrameMs + 9)), bar->height() / 2);
      QTest::mouseClick(bar, Qt::LeftButton, {}, at);
      ASSERT_TRUE(waitFor([&] { return std::llabs(bar->pos() - 11480) < 600; }, 3000));
      ASSERT_TRUE(editSettles(d)) << "engine at " << p->progressTime();
      p->playOrPause();
      ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 5000));
      ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 10000));
      EditPlace end;
      ASSERT_TRUE(editSettles(d, &end));
      EXPECT_EQ(end.output, 0);
    }
    d.cancel();
  });
}
