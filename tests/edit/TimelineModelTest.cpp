/*
 * Checks that the timeline's clips and the media item's trim sections stay in step through
 * splitting, trimming, deleting and dragging. resetMediaItem builds one clip per section, laid end
 * to end, and edits then act on the focused clips and change the item's sections with them. A drag
 * takes two calls: removeFocusClipsFromTimeline lifts the clips into movedClips, and
 * moveFocusClipsOffSetTime drops them. Ranges given to videoItem are start and duration, but
 * sectionRanges returns start and end, both in source milliseconds, while clip positions are
 * timeline milliseconds. After an edit, timelineIsSound compares the timeline with the item.
 */
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "TimelineModelTestSupport.h"

using namespace timelinetest;

namespace {

using Ranges = std::vector<std::pair<qint64, qint64>>;

// Returns a plain vector in track order, so a test can compare the whole layout at once and a
// failure prints all values.
std::vector<qint64> positions(const CommonClipList& clips) {
  std::vector<qint64> out;
  for (const auto& c : clips) out.push_back(c->position());
  return out;
}

std::vector<qint64> durations(const CommonClipList& clips) {
  std::vector<qint64> out;
  for (const auto& c : clips) out.push_back(c->duration());
  return out;
}

TEST_F(TimelineTest, SectionsBecomeClipsLaidEndToEnd) {
  auto item = videoItem(10.0);
  item->addTrimSection(TrimSection::initWithStart(0.0, 1.5));
  // 2.0004 s counts as 2000 ms. The third clip therefore starts at 1500 + 2000 = 3500, and the
  // total is 3750.
  item->addTrimSection(TrimSection::initWithStart(2.0, 2.0004));
  item->addTrimSection(TrimSection::initWithStart(5.0, 0.25));
  timeline.resetMediaItem(item);

  EXPECT_EQ(timeline.mediaTrackType(), CommonTrack::kTrackTypeVideo);
  EXPECT_EQ(positions(clips()), (std::vector<qint64>{0, 1500, 3500}));
  EXPECT_EQ(durations(clips()), (std::vector<qint64>{1500, 2000, 250}));
  EXPECT_EQ(timeline.timelineLength(), 3750);
  for (int i = 0; i < 3; ++i) {
    // Clip and item hold the same section object, not equal copies, which is how an edit of a clip
    // reaches the item.
    EXPECT_EQ(clips()[i]->trimSection(), item->trimSections()[i]);
    EXPECT_EQ(clips()[i]->clipType(), CommonClip::kClipTypeVideo);
    // After a reset the first clip alone has the focus. Several tests below build on this without
    // setting it.
    EXPECT_EQ(clips()[i]->focus(), i == 0);
  }
  EXPECT_EQ(timeline.selectedClip(), clips()[0]);
}

TEST_F(TimelineTest, AnItemWithoutSectionsGetsOneOverItsWholeLength) {
  auto item = videoItem(7.25);
  timeline.resetMediaItem(item);
  // The section is added to the item itself, not only to the timeline.
  ASSERT_EQ(item->numberOfTrimSections(), 1);
  EXPECT_EQ(sectionRanges(item), (Ranges{{0, 7250}}));
  ASSERT_EQ(clips().size(), 1);
  EXPECT_EQ(clips()[0]->position(), 0);
  EXPECT_TRUE(clips()[0]->focus());
  EXPECT_TRUE(timelineIsSound(timeline, item));
}

TEST_F(TimelineTest, TracksAndClipsAreFoundByIndexAndOwner) {
  auto item = videoItem(10.0, {{0, 1000}, {2000, 1000}});
  timeline.resetMediaItem(item);
  const auto track = timeline.mediaTrack();
  EXPECT_EQ(timeline.commonTrackByType(1, 0), track);  // the type is not looked at
  EXPECT_EQ(timeline.commonTrackByType(0, 1), track);
  EXPECT_FALSE(timeline.commonTrackByType(0, 2));
  EXPECT_EQ(timeline.allClipByTrackType(0, 1).size(), 2);
  EXPECT_TRUE(timeline.allClipByTrackType(0, 2).isEmpty());
  EXPECT_EQ(timeline.ownerOfClip(clips()[1]), track);
  EXPECT_EQ(CommonTimeline::firstClipOfArray(clips()), clips()[0]);
  EXPECT_EQ(CommonTimeline::lastClipOfArray(clips()), clips()[1]);
  EXPECT_FALSE(CommonTimeline::lastClipOfArray({}));
  EXPECT_EQ(track->indexOfClip(clips()[1]), 1);
  // Without a section no clip is made.
  EXPECT_FALSE(track->createClipWithMediaItem(item, nullptr));
  EXPECT_EQ(clips()[0]->name(), item->dstTitle());
  EXPECT_FALSE(clips()[0]->image().isNull());  // the video clip's badge

  // The last argument tells whether the other clips lose their focus. With false, clip 0 keeps the
  // focus it got from the reset, so both clips are focused.
  timeline.setIndexClipFocus(1, true, 0, 0, false);
  EXPECT_EQ(track->focusClips(), clips());
  timeline.setIndexClipFocus(0, false, 0, 5, true);  // no such track index: nothing
  EXPECT_EQ(track->focusClips().size(), 2);
  timeline.resetAllFocusClips();
  EXPECT_TRUE(track->focusClips().isEmpty());
  EXPECT_FALSE(timeline.selectedClip());
}

TEST_F(TimelineTest, ClearingDropsTrackAndAnswersEmpty) {
  timeline.resetMediaItem(videoItem(3.0));
  // Afterwards the queries must answer with null, 0, -1 or an empty list, and the edits must do
  // nothing.
  timeline.clearAllObjects();
  EXPECT_FALSE(timeline.mediaTrack());
  EXPECT_EQ(timeline.timelineLength(), 0);
  EXPECT_TRUE(timeline.allTrack().isEmpty());
  EXPECT_TRUE(timeline.allClipByTrackType(0, 0).isEmpty());
  EXPECT_FALSE(timeline.selectedClip());
  EXPECT_EQ(timeline.mediaTrackType(), -1);
  timeline.splitFocusClipsAtPosition(1000, false);  // nothing to split, still no crash
  timeline.deleteFocusClips();
  timeline.removeFocusClipsFromTimeline();
  timeline.moveFocusClipsOffSetTime(100, 0);
}

// Seconds written from whole milliseconds read back as the same millisecond:
// 1.001 s x 1000 is 1000.999..., which must not become 1000 ms, else every
// edit shortens the clip by one millisecond.
TEST(CommonClipTime, MillisecondsSurviveTheRoundTripThroughSeconds) {
  // Includes 0 and a value just under two hours, as the rounding error of a double grows with the
  // number.
  for (qint64 ms : {0LL, 1LL, 1001LL, 1015LL, 4035LL, 7199999LL}) {
    EXPECT_EQ(CommonClip::msFromSeconds(ms / 1000.0), ms) << ms;
  }
  // Anything further below a millisecond keeps the truncation.
  struct Case {
    double seconds;
    // The values bound the tolerance. 0.0009999 s is 0.9999 ms and must still give 0, so less than
    // 0.0001 ms may be forgiven. The cut goes towards zero: -1.5 ms becomes -1, not -2.
    qint64 ms;
  } cases[] = {{2.0004, 2000}, {0.0009999, 0}, {1.9999, 1999}, {-0.0015, -1}};
  for (const auto& c : cases) EXPECT_EQ(CommonClip::msFromSeconds(c.seconds), c.ms) << c.seconds;

  auto item = videoItem(10.0, {{0, 5000}});
  auto clip = std::make_shared<VideoClip>(item, item->trimSections()[0]);
  // A clip made by hand has no type, and its times read 0 until one is set.
  clip->setClipType(CommonClip::kClipTypeVideo);
  clip->setClipEndTime(1001);
  EXPECT_EQ(clip->clipEndTime(), 1001);
  EXPECT_EQ(clip->duration(), 1001);
  // Moving the start leaves the end where it is, so the duration shrinks to 1001 - 15 = 986.
  clip->setClipStartTime(15);
  EXPECT_EQ(clip->clipStartTime(), 15);
  EXPECT_EQ(clip->clipEndTime(), 1001);
  EXPECT_EQ(clip->duration(), 986);
}

TEST(CommonClipTime, LimitsAndCopy) {
  auto item = videoItem(10.0, {{2000, 3000}});
  auto clip = std::make_shared<VideoClip>(item, item->trimSections()[0]);
  EXPECT_EQ(clip->clipType(), CommonClip::kClipTypeNone);
  EXPECT_EQ(clip->clipStartTime(), 0);  // no type yet
  EXPECT_EQ(clip->minLeftTrim(), 0);
  EXPECT_EQ(clip->maxRightTrim(), 0);
  clip->setClipType(CommonClip::kClipTypeVideo);
  EXPECT_EQ(clip->clipStartTime(), 2000);
  EXPECT_EQ(clip->clipEndTime(), 5000);
  EXPECT_EQ(clip->clipOrignDuration(), 10000);
  // Trims are offsets from the present edges, and a clip keeps at least 40 ms. The section covers
  // 2000 to 5000 of a 10000 ms source. The left edge can go 3000 - 40 = 2960 to the right or 2000
  // back to the source start. The right edge can go 5000 on to the source end or 2960 back.
  EXPECT_EQ(clip->maxLeftTrim(), 2960);
  EXPECT_EQ(clip->minLeftTrim(), -2000);
  EXPECT_EQ(clip->maxRightTrim(), 5000);
  EXPECT_EQ(clip->minRightTrim(), -2960);
  // The answer does not follow the size passed in.
  EXPECT_EQ(clip->thumbnailRealSize(QSize(3, 3)), QSize(79, 49));
  EXPECT_EQ(clip->getOriginSize(), QSize(320, 240));

  clip->setPosition(700);
  clip->setFocus(true);
  const auto copy = clip->copy();
  // copy() is called through the base interface, so this makes sure that the copy keeps the
  // derived type.
  ASSERT_TRUE(std::dynamic_pointer_cast<VideoClip>(copy));
  // The copy has a section of its own, so trimming one clip leaves the other alone. The media item
  // is shared.
  EXPECT_NE(copy->trimSection(), clip->trimSection());
  EXPECT_EQ(copy->clipStartTime(), 2000);
  EXPECT_EQ(copy->duration(), 3000);
  EXPECT_EQ(copy->position(), 700);
  EXPECT_TRUE(copy->focus());
  EXPECT_EQ(copy->mediaItem(), item);
}

TEST(CommonClipCoding, TheClipArchivesItsMediaItem) {
  IM_MediaItem::registerArchiveClass();
  // The unarchiver makes objects by class name, so the name has to be registered before anything
  // is read. The factory starts from an empty clip and lets initWithCoder fill it.
  platform::KeyedUnarchiver::registerClass(
      QStringLiteral("VideoClip"), [](platform::KeyedUnarchiver& coder) -> platform::CodingPtr {
        auto clip = std::make_shared<VideoClip>(nullptr, nullptr);
        clip->initWithCoder(coder);
        return clip;
      });
  auto item = videoItem(10.0, {{0, 1000}});
  item->setMediaPath(QStringLiteral("/videos/Trip.mp4"));
  const auto clip = std::make_shared<VideoClip>(item, item->trimSections()[0]);
  // The clip is wrapped as the base pointer type because a QVariant gives back the type it was
  // given, and the code below asks for that base type.
  const QByteArray data =
      platform::KeyedArchiver::archivedData(QVariant::fromValue(platform::CodingPtr(clip)));
  ASSERT_FALSE(data.isEmpty());
  const auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(data);
  ASSERT_TRUE(root);
  const auto back = std::dynamic_pointer_cast<VideoClip>(root->value<platform::CodingPtr>());
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->mediaItem());
  EXPECT_EQ(back->mediaItem()->mediaPath(), QStringLiteral("/videos/Trip.mp4"));
  EXPECT_FALSE(back->trimSection());  // only the item is archived

  // A clip without an item must survive the round trip as well, and come back without one.
  const auto bare = std::make_shared<VideoClip>(nullptr, nullptr);
  const auto bareBack = platform::KeyedUnarchiver::unarchiveObjectWithData(
      platform::KeyedArchiver::archivedData(QVariant::fromValue(platform::CodingPtr(bare))));
  ASSERT_TRUE(bareBack);
  const auto bareClip =
      std::dynamic_pointer_cast<VideoClip>(bareBack->value<platform::CodingPtr>());
  ASSERT_TRUE(bareClip);
  EXPECT_FALSE(bareClip->mediaItem());
  EXPECT_FALSE(bareClip->isValid());
}

// A split at t on one focused clip over the source range [1000, 9000].
TEST_F(TimelineTest, SplitTable) {
  struct Case {
    // A timeline position. The clip lies at 0 and its source starts at 1000, so a split at 3000
    // cuts the source at 4000. Both parts need at least 40 ms: 7960 leaves exactly 40 of the 8000
    // behind it and is allowed, 7961 leaves 39 and is refused.
    qint64 t;
    bool focused;
    Ranges sections;
    std::vector<qint64> positions;
    // The part behind the cut takes the focus. A refused split leaves the focus as it was, and -1
    // means that no clip has it.
    int focusIndex;  // the focused clip after the split
  } cases[] = {
      {3000, true, {{1000, 4000}, {4000, 9000}}, {0, 3000}, 1},
      {40, true, {{1000, 1040}, {1040, 9000}}, {0, 40}, 1},
      {7960, true, {{1000, 8960}, {8960, 9000}}, {0, 7960}, 1},
      {0, true, {{1000, 9000}}, {0}, 0},       // at the start edge
      {8000, true, {{1000, 9000}}, {0}, 0},    // at the end edge
      {39, true, {{1000, 9000}}, {0}, 0},      // would leave 39 ms in front
      {7961, true, {{1000, 9000}}, {0}, 0},    // would leave 39 ms behind
      {3000, false, {{1000, 9000}}, {0}, -1},  // no focused clip there
      {9000, true, {{1000, 9000}}, {0}, 0},    // outside every clip
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "split at " << c.t << (c.focused ? "" : " unfocused"));
    auto item = videoItem(10.0, {{1000, 8000}});
    timeline.resetMediaItem(item);
    if (!c.focused) timeline.resetAllFocusClips();
    const auto before = clips()[0]->trimSection();
    // Drops the notices of the previous case, so exactly one is expected from this split.
    delegate.notices.clear();
    timeline.splitFocusClipsAtPosition(c.t, true);
    EXPECT_EQ(sectionRanges(item), c.sections);
    EXPECT_EQ(positions(clips()), c.positions);
    // The front part keeps the original section object, shortened in place; only the part behind
    // it is new.
    EXPECT_EQ(item->trimSections()[0], before);
    EXPECT_TRUE(timelineIsSound(timeline, item));
    // The notice comes even when the split is refused, and carries the flag passed to the call.
    EXPECT_EQ(delegate.notices, std::vector<bool>{true});
    // Goes through all clips instead of stopping at the first focused one, so a second one is
    // noticed.
    int focused = -1;
    for (int i = 0; i < clips().size(); ++i)
      if (clips()[i]->focus()) {
        EXPECT_EQ(focused, -1) << "more than one focused clip";
        focused = i;
      }
    EXPECT_EQ(focused, c.focusIndex);
  }
}

TEST_F(TimelineTest, SplitTheSecondOfThreeInsertsRightAfterIt) {
  auto item = videoItem(10.0, {{0, 1000}, {2000, 2000}, {5000, 1000}});
  timeline.resetMediaItem(item);
  focusOnly(1);
  // The second clip covers 1000 to 3000 on the timeline, so 1600 is 600 ms into it and cuts the
  // source at 2000 + 600 = 2600.
  timeline.splitFocusClipsAtPosition(1600, false);
  EXPECT_EQ(sectionRanges(item), (Ranges{{0, 1000}, {2000, 2600}, {2600, 4000}, {5000, 6000}}));
  EXPECT_TRUE(timelineIsSound(timeline, item));
  EXPECT_EQ(timeline.selectedClip(), clips()[2]);
  EXPECT_EQ(delegate.notices, std::vector<bool>{false});
}

// Ripple trims of the middle clip [3000, 6000] of three over a 10 s source.
TEST_F(TimelineTest, TrimTable) {
  // The limits are the source's ends and the 40 ms minimum, not the neighbours' ranges: the middle
  // clip may grow to 10000 although the third section already uses 8000 to 10000. An offset beyond
  // a limit is cut back to it, not refused.
  struct Case {
    bool left;
    qint64 offset;
    std::pair<qint64, qint64> middle;  // its section afterwards
  } cases[] = {
      {true, 500, {3500, 6000}},    {true, -500, {2500, 6000}},
      {true, 2960, {5960, 6000}},   {true, 5000, {5960, 6000}},  // leaves exactly 40 ms
      {true, -3000, {0, 6000}},     {true, -9000, {0, 6000}},    // stops at the source start
      {false, -500, {3000, 5500}},  {false, 700, {3000, 6700}},
      {false, -2960, {3000, 3040}}, {false, -9000, {3000, 3040}},  // 40 ms
      {false, 4000, {3000, 10000}}, {false, 9000, {3000, 10000}},  // stops at the item's end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.left ? "left " : "right ") << c.offset);
    auto item = videoItem(10.0, {{0, 1000}, {3000, 3000}, {8000, 2000}});
    timeline.resetMediaItem(item);
    delegate.notices.clear();
    // Held by pointer, so the checks below look at the very clip that was trimmed.
    const auto middle = clips()[1];
    if (c.left)
      timeline.leftTrimClip(middle, c.offset);
    else
      timeline.rightTrimClip(middle, c.offset);
    EXPECT_EQ(sectionRanges(item), (Ranges{{0, 1000}, c.middle, {8000, 10000}}));
    // Even a left trim leaves the clip's position alone: the source start moves, and the clips
    // after it shift to close or make room.
    EXPECT_EQ(middle->position(), 1000);
    EXPECT_TRUE(timelineIsSound(timeline, item));
    // Unlike a split or a delete, a trim does not notify the delegate.
    EXPECT_TRUE(delegate.notices.empty());
  }
}

TEST_F(TimelineTest, DeleteClosesTheGapsAndNotifies) {
  auto item = videoItem(10.0, {{0, 1000}, {2000, 2000}, {5000, 1000}, {7000, 500}});
  timeline.resetMediaItem(item);
  // Passing true takes the focus from clip 0, which would otherwise be deleted as well.
  timeline.setIndexClipFocus(1, true, 0, 0, true);
  timeline.setIndexClipFocus(3, true, 0, 0, false);
  timeline.setIndexClipFocus(9, true, 0, 0, true);  // out of range: nothing
  EXPECT_FALSE(timeline.selectedClip());            // two are focused
  timeline.deleteFocusClips();
  EXPECT_EQ(sectionRanges(item), (Ranges{{0, 1000}, {5000, 6000}}));
  EXPECT_EQ(positions(clips()), (std::vector<qint64>{0, 1000}));
  // Deleted clips are gone for good; they do not wait among the lifted ones for a drop.
  EXPECT_TRUE(timeline.movedClips().isEmpty());
  EXPECT_TRUE(timelineIsSound(timeline, item));
  EXPECT_EQ(delegate.notices, std::vector<bool>{false});

  timeline.setDisableNoteChanged(true);
  focusOnly(0);
  // With the focused clip deleted, the split that follows has nothing to cut. It would still send
  // a notice, as a refused split does, so the unchanged count shows that the switch works for both
  // calls.
  timeline.deleteFocusClips();
  timeline.splitFocusClipsAtPosition(500, true);
  EXPECT_EQ(delegate.notices.size(), 1u);  // nothing while notices are off
  EXPECT_EQ(sectionRanges(item), (Ranges{{5000, 6000}}));
}

// The first of three 2 s clips (a, b, c) is lifted; b and c close up to
// [0, 2000) and [2000, 4000); the drop wants a at its old start 0 + offset.
TEST_F(TimelineTest, DropTable) {
  struct Case {
    // Added to the lifted clip's old start, which is 0 here, so it equals the wanted position. The
    // middle of the clip found there decides: b spans 0 to 2000 with its middle at 1000, so 999
    // goes before it and 1000 after it.
    qint64 offset;
    std::string order;
  } cases[] = {
      {0, "abc"},    {999, "abc"},     // first half of b: before it
      {1000, "bac"}, {1999, "bac"},    // its middle or second half: after it
      {2999, "bac"},                   // first half of c: before it
      {3000, "bca"},                   // middle of the last clip: appended
      {4000, "bca"},                   // at the end of the last clip
      {4001, "bca"}, {90000, "bca"},   // beyond the end: appended
      {-1, "abc"},   {-90000, "abc"},  // before the start: in front, at 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset);
    auto item = videoItem(10.0, {{0, 2000}, {3000, 2000}, {6000, 2000}});
    // The sections are remembered by pointer to tell the clips apart after the move. Lifting takes
    // a section out of the item, and dropping has to put the same object back, else the order
    // string would show "?".
    const auto a = item->trimSections()[0], b = item->trimSections()[1],
               cc = item->trimSections()[2];
    timeline.resetMediaItem(item);
    focusOnly(0);
    timeline.removeFocusClipsFromTimeline();
    ASSERT_EQ(timeline.movedClips().size(), 1);
    // A lifted clip keeps its old position, which the drop offset is measured from.
    EXPECT_EQ(timeline.movedClips()[0]->position(), 0);
    EXPECT_TRUE(timelineIsSound(timeline, item));
    timeline.moveFocusClipsOffSetTime(c.offset, 0);
    EXPECT_TRUE(timeline.movedClips().isEmpty());
    std::string order;
    for (const auto& s : item->trimSections())
      order += s == a ? 'a' : s == b ? 'b' : s == cc ? 'c' : '?';
    EXPECT_EQ(order, c.order);
    EXPECT_TRUE(timelineIsSound(timeline, item));
    // The dropped clip is the only focused one afterwards, so the user can go on working with it.
    ASSERT_TRUE(timeline.selectedClip());
    EXPECT_EQ(timeline.selectedClip()->trimSection(), a);
  }
  // Covers all cases together, since the list is never cleared here: resetting, lifting and
  // dropping send no notice.
  EXPECT_TRUE(delegate.notices.empty());
}

TEST_F(TimelineTest, DraggingPastTheNextClipsMiddleSwapsThem) {
  auto item = videoItem(10.0, {{0, 1000}, {2000, 1000}, {4000, 1000}});
  timeline.resetMediaItem(item);
  focusOnly(0);
  timeline.removeFocusClipsFromTimeline();
  // The clips left behind close up to 0 to 1000 and 1000 to 2000. The drop at 600 is past the
  // first one's middle at 500, so the lifted clip goes after it.
  timeline.moveFocusClipsOffSetTime(600, 0);
  EXPECT_EQ(sectionRanges(item), (Ranges{{2000, 3000}, {0, 1000}, {4000, 5000}}));
  EXPECT_TRUE(timelineIsSound(timeline, item));

  // The last clip dragged back before the middle of the first.
  focusOnly(2);
  timeline.removeFocusClipsFromTimeline();
  // The last clip started at 2000, so it is dropped at 300, before the first clip's middle at 500,
  // and goes to the front.
  timeline.moveFocusClipsOffSetTime(-1700, 0);
  EXPECT_EQ(sectionRanges(item), (Ranges{{4000, 5000}, {2000, 3000}, {0, 1000}}));
  EXPECT_TRUE(timelineIsSound(timeline, item));
}

TEST_F(TimelineTest, ClipsLiftedApartDropBackToBack) {
  auto item = videoItem(10.0, {{0, 1000}, {2000, 1000}, {4000, 1000}, {6000, 1000}});
  timeline.resetMediaItem(item);
  timeline.setIndexClipFocus(0, true, 0, 0, true);
  timeline.setIndexClipFocus(2, true, 0, 0, false);
  timeline.removeFocusClipsFromTimeline();
  EXPECT_EQ(timeline.movedClips().size(), 2);
  // The offset counts from the first lifted clip's start at 0. At 1500 it hits the middle of the
  // second remaining clip, so both go behind that one, in their old order and without the 1000 ms
  // that lay between them.
  timeline.moveFocusClipsOffSetTime(1500, 0);  // after the second of the two left
  EXPECT_EQ(sectionRanges(item), (Ranges{{2000, 3000}, {6000, 7000}, {0, 1000}, {4000, 5000}}));
  EXPECT_TRUE(timelineIsSound(timeline, item));
}

TEST_F(TimelineTest, ADropIntoAnEmptyTrackStartsAtZero) {
  auto item = videoItem(10.0, {{0, 1000}, {2000, 1000}});
  timeline.resetMediaItem(item);
  // Clip 0 is still focused from the reset and false leaves it so, which means both clips are
  // lifted and the track is empty.
  timeline.setIndexClipFocus(1, true, 0, 0, false);
  timeline.removeFocusClipsFromTimeline();
  EXPECT_TRUE(clips().isEmpty());
  EXPECT_EQ(item->numberOfTrimSections(), 0);
  // With no clip to compare against, the offset of 5000 leaves no gap in front: the clips start at
  // 0 again.
  timeline.moveFocusClipsOffSetTime(5000, 0);
  EXPECT_EQ(sectionRanges(item), (Ranges{{0, 1000}, {2000, 3000}}));
  EXPECT_TRUE(timelineIsSound(timeline, item));
}

TEST_F(TimelineTest, AudioClipsShareTheTracksWaveform) {
  const QString wav = testsupport::fixtureWav();
  ASSERT_FALSE(wav.isEmpty());
  auto item = std::make_shared<IM_MediaItem>();
  item->setMediaPath(wav);
  item->setLength(1.5);
  item->addTrimSection(TrimSection::initWithStart(0.0, 0.5));
  item->addTrimSection(TrimSection::initWithStart(1.0, 0.5));
  timeline.resetMediaItem(item);
  ASSERT_EQ(timeline.mediaTrackType(), CommonTrack::kTrackTypeAudio);
  // The plot belongs to the track, and each clip must point to that same one.
  const auto plot = timeline.mediaTrack()->waveformPlot();
  ASSERT_TRUE(plot);
  ASSERT_EQ(clips().size(), 2);
  for (const auto& clip : clips()) {
    const auto audio = std::dynamic_pointer_cast<AudioClip>(clip);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->clipType(), CommonClip::kClipTypeAudio);
    EXPECT_EQ(audio->waveformPlot(), plot);
  }
  // The plot is filled some time after the reset, so the levels may be read only once it has
  // finished.
  ASSERT_TRUE(testsupport::waitFor([&] { return plot->isFinished(); }, 20000));
  const auto audio = std::dynamic_pointer_cast<AudioClip>(clips()[1]);
  // The second section covers 1000 to 1500 of the source, and the 200 ms asked for give 20 levels,
  // one for every 10 ms.
  const QList<int> levels = audio->audioSampleDataFromStartTime(1000, 1200);
  ASSERT_EQ(levels.size(), 20);
  for (int v : levels) EXPECT_NEAR(v, 32, 1);  // the fixture's sine peaks at 1/8
  EXPECT_TRUE(audio->audioSampleDataFromStartTime(1200, 1000).isEmpty());
  const auto copy = std::dynamic_pointer_cast<AudioClip>(audio->copy());
  ASSERT_TRUE(copy);
  // The copy shares the finished plot, so the sound need not be read a second time.
  EXPECT_EQ(copy->waveformPlot(), plot);

  // 250 lies in the middle of the first clip, which has the focus since the reset. The new part
  // must be an audio clip too.
  timeline.splitFocusClipsAtPosition(250, false);
  EXPECT_TRUE(timelineIsSound(timeline, item));
  EXPECT_TRUE(std::dynamic_pointer_cast<AudioClip>(clips()[1]));
}

TEST_F(TimelineTest, VideoClipsGetTheirPicturesFromTheSnapshotStreams) {
  const QString mp4 = testsupport::fixtureMp4();
  ASSERT_FALSE(mp4.isEmpty());
  auto item = videoItem(2.0);
  // Set before the reset, so the clip is built on an item that already points to a real video.
  item->setMediaPath(mp4);
  timeline.resetMediaItem(item);
  const auto clip = std::dynamic_pointer_cast<VideoClip>(clips()[0]);
  ASSERT_TRUE(clip);
  QImage picture;
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        // The picture may not be ready on the first call, so the same request is repeated until it
        // gives one or 20 seconds have passed.
        picture = clip->thumbnailOfTime(1000, QSize(79, 49), 200, true);
        return !picture.isNull();
      },
      20000));
  EXPECT_FALSE(picture.isNull());
  clip->UninitThumbDecode();
}

}  // namespace
