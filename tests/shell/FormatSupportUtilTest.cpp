/*
 * Pins down the file-extension tables of FormatSupportUtil and the predicates that test a single
 * name against them. The first test fixes the contents of the short tables and the size of the
 * longer ones. The second fixes which predicates ignore case and where one accepts more or less
 * than its platform's table. The calls are static and the tests share no state, so their order
 * does not matter.
 */
#include "FormatSupportUtil.h"

#include <gtest/gtest.h>

using F = FormatSupportUtil;

TEST(FormatSupportUtil, ListsInTheirOrder) {
  EXPECT_EQ(F::AndroidAudioSupportTypes(), QStringList({"mp3", "aac", "ogg", "m4a", "flac", "m4b"}));
  EXPECT_EQ(F::AndroidVideoSupportTypes(), QStringList({"mp4", "3gp", "m4v", "m4p"}));
  EXPECT_EQ(F::iOSAudioSupportTypes(), QStringList({"mp3", "m4a", "m4b", "m4r", "aac", "wav", "aif"}));
  EXPECT_EQ(F::iOSVideoSupportTypes(), QStringList({"mp4", "3gp", "m4v", "mov", "m4p"}));
  EXPECT_EQ(F::supportArtworkTypes(), QStringList({"jpg", "jpeg", "png"}));
  EXPECT_EQ(F::convertAudioSupportTypes().size(), 17);
  EXPECT_EQ(F::convertAudioSupportTypes().first(), "ac3");
  EXPECT_EQ(F::convertAudioSupportTypes().last(), "m4p");
  EXPECT_EQ(F::convertVideoSupportTypes().size(), 26);
  EXPECT_EQ(F::convertVideoSupportTypes().first(), "avi");
  EXPECT_EQ(F::convertVideoSupportTypes().last(), "webm");
  EXPECT_EQ(F::iTunesSupportTypes().size(), 12);
  EXPECT_EQ(F::mediaInfoSupportTypes().size(), 20);
  // Only the first four of the twenty entries are compared, so a change of order further down goes
  // unnoticed here.
  EXPECT_EQ(F::mediaInfoSupportTypes().mid(0, 4), QStringList({"mp3", "aif", "flac", "it"}));
  // Every list is lower case without dots, with no duplicates.
  for (const QStringList& list : {F::convertAudioSupportTypes(), F::convertVideoSupportTypes(),
                                  F::iTunesSupportTypes(), F::mediaInfoSupportTypes()}) {
    for (const QString& ext : list) {
      EXPECT_EQ(ext, ext.toLower());
      EXPECT_FALSE(ext.contains('.'));
    }
    // removeDuplicates works in place and returns how many entries it dropped, so it runs on a
    // copy; 0 means that each entry was unique.
    EXPECT_EQ(QStringList(list).removeDuplicates(), 0);
  }
}

TEST(FormatSupportUtil, MembershipRules) {
  // Membership tests lower-case their argument...
  EXPECT_TRUE(F::isiOSAudioSupportType("MP3"));
  EXPECT_TRUE(F::isiOSAudioSupportType("aiff"));   // extra beyond the iOS list
  EXPECT_TRUE(F::isiOSAudioSupportType("M4P"));
  EXPECT_FALSE(F::isiOSAudioSupportType("flac"));
  EXPECT_TRUE(F::isAndroidAudioSupportType("m4p"));  // not in AndroidAudioSupportTypes, still accepted
  EXPECT_FALSE(F::AndroidAudioSupportTypes().contains("m4p"));
  EXPECT_FALSE(F::isAndroidAudioSupportType("wav"));
  EXPECT_TRUE(F::isAndroidVideoSupportType("3GP"));
  EXPECT_FALSE(F::isAndroidVideoSupportType("mov"));
  EXPECT_TRUE(F::isiOSVideoSupportType("MoV"));
  EXPECT_FALSE(F::isiOSVideoSupportType("mkv"));
  EXPECT_TRUE(F::isCarAudioSupportType("WAV"));
  EXPECT_FALSE(F::isCarAudioSupportType("aac"));
  EXPECT_TRUE(F::isiTunesAudioSupportType("Aiff"));
  EXPECT_FALSE(F::isiTunesAudioSupportType("m4r"));  // in iTunesSupportTypes, but not an iTunes audio type
  EXPECT_TRUE(F::isiTunesVideoSupportType("MPG"));
  EXPECT_TRUE(F::isiTunesVideoSupportType("3gp"));
  EXPECT_FALSE(F::isiTunesVideoSupportType("avi"));
  EXPECT_FALSE(F::isCarAudioSupportType(""));
  // An extension is passed without its dot: the predicate does not strip one.
  EXPECT_FALSE(F::isCarAudioSupportType(".mp3"));

  // ...isAudiofile does not.
  EXPECT_TRUE(F::isAudiofile("mp3"));
  EXPECT_FALSE(F::isAudiofile("MP3"));
  EXPECT_TRUE(F::isAudiofile("ape"));
  EXPECT_FALSE(F::isAudiofile("mp4"));
  // A null string is an ordinary miss, so callers need no check of their own.
  EXPECT_FALSE(F::isAudiofile(QString()));
}
