// A long random sequence of the trim window's edits on a fixed seed; the
// timeline must stay a sound ripple layout of the item's sections after
// every single step.

#include <random>

#include "TimelineModelTestSupport.h"

using namespace timelinetest;

namespace {

TEST_F(TimelineTest, RandomEditsKeepEveryInvariant) {
  std::mt19937 rng(20261212);
  auto uniform = [&](qint64 lo, qint64 hi) {
    return std::uniform_int_distribution<qint64>(lo, hi)(rng);
  };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };

  // A 10 minute source with sections on the 40 ms grid, all at least 40 ms.
  auto item = videoItem(600.0, {{0, 40000}, {60000, 120000}, {200000, 40}, {300000, 250000}});
  timeline.resetMediaItem(item);
  ASSERT_TRUE(timelineIsSound(timeline, item));

  auto focusRandomSet = [&](double p) {
    timeline.resetAllFocusClips();
    const int n = int(clips().size());
    for (int i = 0; i < n; ++i)
      if (chance(p)) timeline.setIndexClipFocus(i, true, 0, 0, false);
  };

  int counts[6] = {};
  for (int step = 0; step < 4000; ++step) {
    const int n = int(clips().size());
    const qint64 length = timeline.timelineLength();
    const int op = int(uniform(0, 9));
    std::string what;
    if (n == 0) {
      // A delete took everything: the next opening makes a whole-length clip.
      what = "reopen";
      timeline.resetMediaItem(item);
    } else if (op <= 2) {
      what = "split";
      ++counts[0];
      const int i = int(uniform(0, n - 1));
      timeline.setIndexClipFocus(i, true, 0, 0, true);
      const auto clip = clips()[i];
      const qint64 t =
          chance(0.8) ? clip->position() + uniform(0, clip->duration()) : uniform(0, length);
      timeline.splitFocusClipsAtPosition(t / 40 * 40, false);
    } else if (op == 3) {
      what = "delete";
      ++counts[1];
      focusRandomSet(n > 3 ? 0.2 : 0.1);
      if (timeline.mediaTrack()->focusClips().size() == n && chance(0.9))
        timeline.setIndexClipFocus(int(uniform(0, n - 1)), false, 0, 0, false);
      timeline.deleteFocusClips();
    } else if (op <= 5) {
      what = "left trim";
      ++counts[2];
      const auto clip = clips()[int(uniform(0, n - 1))];
      timeline.leftTrimClip(
          clip, chance(0.5) ? uniform(-5000, 5000) / 40 * 40 : uniform(-400000, 400000));
    } else if (op <= 7) {
      what = "right trim";
      ++counts[3];
      const auto clip = clips()[int(uniform(0, n - 1))];
      timeline.rightTrimClip(
          clip, chance(0.5) ? uniform(-5000, 5000) / 40 * 40 : uniform(-400000, 400000));
    } else {
      what = "lift and drop";
      ++counts[4];
      if (chance(0.7))
        timeline.setIndexClipFocus(int(uniform(0, n - 1)), true, 0, 0, true);
      else
        focusRandomSet(0.3);
      timeline.removeFocusClipsFromTimeline();
      ASSERT_TRUE(timelineIsSound(timeline, item)) << "step " << step << " lifted";
      const qint64 offset =
          chance(0.2) ? uniform(-3 * length - 1000, 3 * length + 1000) : uniform(-length, length);
      if (!timeline.movedClips().isEmpty()) ++counts[5];
      timeline.moveFocusClipsOffSetTime(offset, 0);
    }
    ASSERT_TRUE(timelineIsSound(timeline, item)) << "step " << step << " after " << what;
    ASSERT_TRUE(timeline.movedClips().isEmpty());
  }
  // The sequence really did each kind of edit many times.
  for (int c : counts) EXPECT_GT(c, 300);
  EXPECT_GT(item->numberOfTrimSections(), 1);
}

}  // namespace
