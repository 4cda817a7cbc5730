// The virtual time line of the kept trim sections: lengths, both mappings
// and the libmpv address that plays them.

#include "TrimTimeLine.h"

#include "IM_MediaItem.h"

#include <gtest/gtest.h>

namespace {

TrimTimeLine twoParts() {
  // Kept: 2..5 and 8..9.5 of a 10 s item (virtual 0..3 and 3..4.5).
  return TrimTimeLine::fromSections({{2.0, 3.0}, {8.0, 1.5}}, 10.0);
}

TEST(IM_TrimTimeLine, KeptSectionsMakeOneTimeLine) {
  const TrimTimeLine line = twoParts();
  EXPECT_FALSE(line.isWhole());
  ASSERT_EQ(line.parts().size(), 2);
  EXPECT_DOUBLE_EQ(line.virtualLength(), 4.5);
  EXPECT_DOUBLE_EQ(line.parts()[1].virtualStart, 3.0);

  struct Case {
    double real;
    double virt;
  };
  // Inside a part, on its edges, between parts (next part's start), before
  // the first and after the last.
  const Case toVirtual[] = {{2.0, 0.0}, {3.5, 1.5}, {4.999, 2.999}, {5.0, 3.0}, {6.5, 3.0},
                            {8.0, 3.0}, {9.0, 4.0}, {0.0, 0.0},     {9.7, 4.5}, {12.0, 4.5}};
  for (const Case& c : toVirtual) EXPECT_NEAR(line.realToVirtual(c.real), c.virt, 1e-9) << "real " << c.real;

  // The seam belongs to the later part; the ends are clamped.
  const Case toReal[] = {{2.0, 0.0}, {3.5, 1.5}, {8.0, 3.0}, {9.0, 4.0}, {9.5, 4.5}, {2.0, -1.0}, {9.5, 99.0}};
  for (const Case& c : toReal) EXPECT_NEAR(line.virtualToReal(c.virt), c.real, 1e-9) << "virtual " << c.virt;
}

TEST(IM_TrimTimeLine, SectionsAreClippedAndEmptyOnesDropped) {
  // Past the end, before the start, of no length, not a number.
  const TrimTimeLine line =
      TrimTimeLine::fromSections({{-1.0, 2.0}, {4.0, 0.0}, {std::nan(""), 1.0}, {9.0, 5.0}}, 10.0);
  ASSERT_EQ(line.parts().size(), 2);
  EXPECT_DOUBLE_EQ(line.parts()[0].realStart, 0.0);
  EXPECT_DOUBLE_EQ(line.parts()[0].length, 1.0);
  EXPECT_DOUBLE_EQ(line.parts()[1].length, 1.0);
  EXPECT_DOUBLE_EQ(line.virtualLength(), 2.0);

  // Nothing kept at all: the whole item plays.
  const TrimTimeLine none = TrimTimeLine::fromSections({{3.0, 0.0}}, 10.0);
  EXPECT_TRUE(none.isWhole());
  EXPECT_DOUBLE_EQ(none.virtualLength(), 10.0);
  // One section over the whole item is the whole item.
  EXPECT_TRUE(TrimTimeLine::fromSections({{0.0, 10.0}}, 10.0).isWhole());
}

TEST(IM_TrimTimeLine, FollowsTheItemAndTheTrimsMode) {
  IM_MediaItem item;
  item.setLength(6.0);
  item.addTrimSection(TrimSection::initWithStart(1.0, 1.0));
  item.addTrimSection(TrimSection::initWithStart(4.0, 1.0));
  EXPECT_DOUBLE_EQ(TrimTimeLine(item, true).virtualLength(), 2.0);
  const TrimTimeLine whole(item, false);
  EXPECT_TRUE(whole.isWhole());
  EXPECT_DOUBLE_EQ(whole.virtualLength(), 6.0);
  EXPECT_DOUBLE_EQ(whole.virtualToReal(2.5), 2.5);
}

TEST(IM_TrimTimeLine, PlayAddressIsTheMediaOrAnEdl) {
  const QString media = QStringLiteral("/films/a,b;c.mp4");
  const TrimTimeLine whole = TrimTimeLine::fromSections({}, 10.0);
  EXPECT_EQ(whole.playUrl(media), media);

  // The name holds EDL separators: it goes with its length in bytes.
  const QString edl = twoParts().playUrl(media);
  const QString name = QStringLiteral("%16%/films/a,b;c.mp4");
  EXPECT_EQ(edl, QStringLiteral("edl://!no_chapters;") + name +
                     QStringLiteral(",start=2.000000,length=3.000000;") + name +
                     QStringLiteral(",start=8.000000,length=1.500000"));

  // A chapter 30 s into its title: the whole chapter is one segment there.
  EXPECT_EQ(whole.playUrl(QStringLiteral("t"), 30.0),
            QStringLiteral("edl://!no_chapters;%1%t,start=30.000000,length=10.000000"));
  // Times in the media's own time stamps when these do not start at 0; the
  // whole media is still played directly.
  EXPECT_EQ(twoParts().playUrl(QStringLiteral("t"), 0, 0.5),
            QStringLiteral("edl://!no_chapters;%1%t,start=2.500000,length=3.000000;%1%t,start=8.500000,length=1.500000"));
  EXPECT_EQ(whole.playUrl(QStringLiteral("t"), 0, 0.5), QStringLiteral("t"));
  // Bytes, not characters.
  EXPECT_EQ(TrimTimeLine::edlValue(QStringLiteral("é")), QStringLiteral("%2%é"));
}

}  // namespace
