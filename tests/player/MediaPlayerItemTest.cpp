/*
 * Checks the play request that the factory builds from a file path and an optional subtitle list:
 * its defaults, and that its subtitle list is its own.
 */
#include "MediaPlayerItem.h"

#include <gtest/gtest.h>

TEST(MediaPlayerItemTest, FactoryFillsDefaultsAndCopiesTheSubtitleList) {
  QStringList callers = {QStringLiteral("/subs/a.srt"), QStringLiteral("/subs/b.ass")};
  const MediaPlayerItemPtr item = MediaPlayerItem::playItemWithFilePath(QStringLiteral("/films/movie.mp4"), callers);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->filePath(), QStringLiteral("/films/movie.mp4"));
  EXPECT_EQ(item->externalSubtitles(), callers);
  // An id of -1 and an empty path together mean that no subtitle is chosen.
  EXPECT_EQ(item->selectedInnerSubtitleId(), -1);
  EXPECT_TRUE(item->selectedExternalSubtitle().isEmpty());
  EXPECT_EQ(item->sourceType(), 1);
  EXPECT_EQ(item->programID(), -1);
  EXPECT_EQ(item->audioStreamID(), -1);

  // The caller's later changes do not reach the request, nor the window's
  // additions the caller.
  callers.append(QStringLiteral("/subs/c.srt"));
  EXPECT_EQ(item->externalSubtitles().size(), 2);
  item->addExternalSubtitle(QStringLiteral("/subs/d.srt"));
  // A list shared by both sides would hold four entries here: the two given, c.srt and d.srt.
  EXPECT_EQ(callers.size(), 3);
  EXPECT_EQ(item->externalSubtitles().last(), QStringLiteral("/subs/d.srt"));
}

TEST(MediaPlayerItemTest, NoSubtitleListGivesAnEmptyOneThatStillTakesAdditions) {
  // Leaving the list out has to give a usable empty list, as the next call appends to it.
  const MediaPlayerItemPtr item = MediaPlayerItem::playItemWithFilePath(QStringLiteral("/films/movie.mp4"));
  EXPECT_TRUE(item->externalSubtitles().isEmpty());
  item->addExternalSubtitle(QStringLiteral("/subs/a.srt"));
  EXPECT_EQ(item->externalSubtitles(), QStringList{QStringLiteral("/subs/a.srt")});
}
