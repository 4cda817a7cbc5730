// The format catalogue: the shipped Format.pro, lookups, defaults, value
// lists, custom formats, the recent list and damaged files.

#include "EncFormatMgr.h"
#include "EncoderTable.h"
#include "FormatCategory.h"
#include "FormatItem.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"

#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Builds on the source tree path, so the tests read the catalogue in its resources folder.
QString shippedCatalogue() { return testsupport::sourceDir() + "/resources/Format.pro"; }

// The memset clears the padding bytes too, not just the members. That lets two records filled the
// same way be compared with memcmp, and lets a test see which fields a call left untouched.
std::unique_ptr<tagEncodeParamEx> zeroRecord() {
  auto r = std::make_unique<tagEncodeParamEx>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof(tagEncodeParamEx));
  return r;
}

// Each call hands out a fresh record that a test may edit without touching the format. The item is
// dereferenced unchecked, so assert that it was found before calling this.
std::unique_ptr<tagEncodeParamEx> defaultsOf(const FormatItemPtr& item) {
  auto r = zeroRecord();
  item->getDefaultSettings(r.get());
  return r;
}

// The catalogue is a tree of tabs, sub-categories and entries, so the tab is two steps up from an
// entry. The result is null when the entry has no category or its category has no parent. The item
// itself must not be null.
FormatCategoryPtr topOf(const FormatItemPtr& item) {
  FormatCategoryPtr sub = item->category();
  return sub ? sub->category() : nullptr;
}

// A title alone is ambiguous: "HD 1080P" exists under both MP4 and MKV. Tab id, sub-category title
// and entry title together select the entry, and the first match in catalogue order wins. Nothing
// found gives null, which callers assert against before they use the result.
FormatItemPtr entryIn(const EncFormatMgr& m, int topCID, const QString& subTitle, const QString& title) {
  for (const auto& top : m.formatCategorys()) {
    if (top->cID() != topCID) continue;
    for (const auto& sub : top->subCategories())
      if (sub->title() == subTitle)
        for (const auto& item : sub->formatItems())
          if (item->title() == title) return item;
  }
  return nullptr;
}

// A missing key yields an invalid QVariant and therefore an empty list, so a test sees an absent
// list and an empty one alike.
QStringList stringList(const QVariantMap& lists, const char* key) { return lists.value(key).toStringList(); }

// The list is taken by value, so dropping the Smart Fit label leaves the caller's list alone. The
// comparison is strict: "24", "25", "30" passes, while "24", "24" fails, so duplicates are caught
// as well. Lists with no or one remaining value pass.
bool ascending(QStringList list, const QString& smartFit) {
  list.removeAll(smartFit);
  for (int i = 1; i < list.size(); ++i)
    if (list[i - 1].toDouble() >= list[i].toDouble()) return false;
  return true;
}

// Each test works in a folder named after itself, with its own manager and custom-format file, so
// formats saved by one test do not show up in another. Tests change mgr_ and then call reload() to
// see what really reached the disk.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::homeDir() + "/catalogue-" +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder has to exist before a custom format or the recent list can be saved in it.
    QDir().mkpath(folder_);
    customFile_ = folder_ + "/CustomFormat2.pro";
    mgr_ = EncFormatMgr::loadManager(shippedCatalogue(), customFile_);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use mgr_ without
    // checking it again.
    ASSERT_TRUE(mgr_->isLoaded());
  }
  // Builds a second, independent manager from the same two paths. It holds its own item objects,
  // so compare its entries with those of mgr_ by id or content, not by pointer.
  std::unique_ptr<EncFormatMgr> reload() const { return EncFormatMgr::loadManager(shippedCatalogue(), customFile_); }

  QString folder_;
  QString customFile_;
  std::unique_ptr<EncFormatMgr> mgr_;
};

// Pins ids, titles and places in the tree that other code may look up by number. A renumbered or
// moved entry fails here.
TEST_F(CatalogueTest, FixedIdsTitlesAndCategories) {
  QList<int> topIds;
  for (const auto& top : mgr_->formatCategorys()) {
    topIds << top->cID();
    // A tab has no parent. This null is what tells a tab from a sub-category when walking upwards.
    EXPECT_EQ(top->category(), nullptr);
  }
  // Compares lists, not sets, so the order of the tabs counts as well as their ids.
  EXPECT_EQ(topIds, (QList<int>{7, 8, 1, 5}));

  const FormatItemPtr video = mgr_->formatItemForID(47);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(mgr_->defaultFormatItem(), video);
  EXPECT_EQ(video->category()->title(), "MP4");
  EXPECT_EQ(topOf(video)->cID(), 7);
  EXPECT_EQ(video->categoryid(), 7);
  EXPECT_EQ(video->formatExt(), ".mp4");
  EXPECT_EQ(video->getVideoEncList().value(0), "H264");
  // Codec codes are four characters long, and shorter names are padded with a space: "AAC " here,
  // "MP3 " and "AC3 " further down. Comparing without the space would fail.
  EXPECT_EQ(video->getAudioEncList().value(0), "AAC ");

  const FormatItemPtr audio = mgr_->formatItemForID(69);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->category()->title(), "MP3");
  EXPECT_EQ(topOf(audio)->cID(), 8);
  EXPECT_TRUE(audio->getVideoEncList().isEmpty());
  EXPECT_TRUE(audio->attributes().value("DisableVideo").toBool());
  EXPECT_FALSE(video->attributes().value("DisableVideo").toBool());

  // Sharing sites: the base entry and the three qualities in each site's sub-category.
  struct Site { const char* title; int base; int q0, q1, q2; };
  // The three quality ids are listed by rising height, not by rising number. For YouTube, 100063
  // is the 480 line entry, 100061 the 720 and 100062 the 1080 one.
  for (const Site& s : {Site{"YouTube", 84, 100063, 100061, 100062}, Site{"Facebook", 85, 100066, 100064, 100065},
                        Site{"Vimeo", 86, 100069, 100067, 100068}}) {
    SCOPED_TRACE(s.title);
    const FormatItemPtr base = mgr_->formatItemForID(s.base);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->title(), s.title);
    EXPECT_EQ(topOf(base)->cID(), 5);
    QMap<int, int> heights{{s.q0, 480}, {s.q1, 720}, {s.q2, 1080}};
    for (auto it = heights.begin(); it != heights.end(); ++it) {
      const FormatItemPtr q = mgr_->formatItemForID(it.key());
      // Fatal, because the next checks dereference the entry. It ends the whole test, so the sites
      // after a missing id are not examined.
      ASSERT_NE(q, nullptr) << it.key();
      EXPECT_EQ(q->category(), base->category());
      EXPECT_EQ(q->height(), it.value());
      EXPECT_EQ(q->formatExt(), ".mp4");
    }
  }

  for (const char* title : {"HD MP4", "MP4", "YouTube", "Facebook", "Vimeo"})
    EXPECT_NE(mgr_->formatItemForTitle(title), nullptr) << title;
  EXPECT_EQ(mgr_->formatItemForTitle("No such format"), nullptr);
  EXPECT_EQ(mgr_->formatItemForID(-1), nullptr);
  EXPECT_EQ(mgr_->formatItemForID(987654), nullptr);

  const FormatItemPtr vive = mgr_->formatItemForTitle("HTC Vive");
  ASSERT_NE(vive, nullptr);
  EXPECT_TRUE(vive->isVR());
  EXPECT_TRUE(vive->shouldAddVRSuffix());
  EXPECT_EQ(vive->categoryid(), 1);

  // Collects the device ids while checking that every entry carrying one lies in tab 1 and has a
  // formal title. The set is then searched for the ids that must exist.
  QSet<QString> devices;
  for (const auto& item : mgr_->formatItems())
    if (!item->deviceId().isEmpty()) {
      devices.insert(item->deviceId());
      EXPECT_EQ(item->categoryid(), 1) << item->title().toStdString();
      EXPECT_FALSE(item->formalTitle().isEmpty()) << item->title().toStdString();
    }
  for (const char* id : {"appletv", "appletv2", "thenewappletv"}) EXPECT_TRUE(devices.contains(id)) << id;
}

// Walks the whole catalogue and checks each entry against the encoder and container tables, so an
// entry that could be picked but not converted is found here and not by a user.
TEST_F(CatalogueTest, EveryEntryIsUsableWithThisFFmpeg) {
  QSet<int> ids;
  QSet<QString> ruleKeys;
  const QList<FormatItemPtr> items = mgr_->formatItems();
  // Guards the loop below, which would pass without checking anything if the catalogue came back
  // nearly empty.
  ASSERT_GT(items.size(), 100);
  for (const FormatItemPtr& item : items) {
    const std::string name = item->title().toStdString() + " (" + std::to_string(item->iD()) + ")";
    SCOPED_TRACE(name);
    EXPECT_GE(item->iD(), 0);
    // Built-in ids stay below the first custom id, so a format the user saves cannot collide with
    // a shipped one.
    EXPECT_LT(item->iD(), EncFormatMgr::kFirstCustomFormatID);
    EXPECT_FALSE(ids.contains(item->iD())) << "id used twice";
    ids.insert(item->iD());
    // The rule key is the formal title, or the plain title where there is no formal one. It must
    // be unique over the whole catalogue, so two entries may share a title only if their formal
    // titles tell them apart.
    const QString key = item->formalTitle().isEmpty() ? item->title() : item->formalTitle();
    EXPECT_FALSE(ruleKeys.contains(key)) << "rule key used twice: " << key.toStdString();
    ruleKeys.insert(key);
    ASSERT_NE(topOf(item), nullptr) << "every entry sits in a sub-category of a tab";
    EXPECT_TRUE(item->category()->formatItems().contains(item));
    EXPECT_TRUE(item->formatExt().startsWith('.'));
    EXPECT_FALSE(item->getAudioEncList().isEmpty());
    for (const QString& code : item->getVideoEncList())
      EXPECT_TRUE(HasVideoEncoder(StringToFourCC(code))) << "no video encoder for " << code.toStdString();
    for (const QString& code : item->getAudioEncList())
      EXPECT_TRUE(HasAudioEncoder(StringToFourCC(code))) << "no audio encoder for " << code.toStdString();
    const uint32_t container = item->target().container;
    EXPECT_FALSE(MuxerForContainer(container).isEmpty()) << FourCCToString(container).toStdString();
    // An encoder being present is not enough: the entry's container must also be able to carry
    // every video and audio codec it offers.
    for (const QString& code : item->getVideoEncList() + item->getAudioEncList())
      EXPECT_TRUE(ContainerAccepts(container, StringToFourCC(code)))
          << FourCCToString(container).toStdString() << " cannot carry " << code.toStdString();

    auto r = defaultsOf(item);
    EXPECT_EQ(r->video.nResizeStyle, 1);
    EXPECT_EQ(r->video.nInterpolation, 0);
    EXPECT_NE(r->dwFourCC, 0u);
    EXPECT_NE(r->audio.dwFourCC, 0u);
    EXPECT_EQ(r->bAudioDisable, 0);
    // 0x7E is 126, that is bits 1 to 6. Flags such as 126 or 64 leave nothing after the mask,
    // while 1 or 128 would leave a bit and fail.
    EXPECT_EQ(r->encAutoFlag & ~0x7E, 0);
    EXPECT_GT(r->audio.nSampleRate, 0);
    EXPECT_TRUE(r->audio.nChannels == 1 || r->audio.nChannels == 2 || r->audio.nChannels == 6);
    // Whether an entry is audio only is told in four places: its tab, its empty video codec list,
    // the record's disable flag and the DisableVideo attribute. The checks below require them all
    // to agree.
    const bool audioOnly = topOf(item)->cID() == 8;
    EXPECT_EQ(item->getVideoEncList().isEmpty(), audioOnly);
    EXPECT_EQ(r->bVideoDisable != 0, audioOnly);
    EXPECT_EQ(item->attributes().value("DisableVideo").toBool(), audioOnly);
    if (!audioOnly) {
      EXPECT_GT(r->video.nWidth, 0);
      EXPECT_GT(r->video.nHeight, 0);
      EXPECT_GT(r->video.dFrameRate, 0);
      EXPECT_GT(r->video.nBitrate, 0);
      EXPECT_NE(r->video.dwFourCC, 0u);
      EXPECT_EQ(item->defaultVideoEncoders().isEmpty(), false);
    }
    // A missing attribute converts to 0, so only entries explicitly marked as same-as-source have
    // to have all six automatic bits set.
    if (item->attributes().value("sameAsSource").toInt() == 1) {
      EXPECT_EQ(r->encAutoFlag, 126);
    }
    // The defaults are choices the settings window offers: conforming changes nothing.
    auto conformed = defaultsOf(item);
    // Works on the record in place, so a second copy of the defaults is used and r stays as the
    // reference.
    item->conformEncodeParam(conformed.get());
    // A byte-wise comparison catches a change in any field, even one this test does not name. It
    // relies on both records starting from zeroed memory, padding included.
    EXPECT_EQ(std::memcmp(conformed.get(), r.get(), sizeof(tagEncodeParamEx)), 0) << "defaults off the lists";
  }

  // Video and audio sub-categories named after an extension start with the same-as-source entry.
  for (const auto& top : mgr_->formatCategorys()) {
    if (top->cID() != 7 && top->cID() != 8) continue;
    for (const auto& sub : top->subCategories()) {
      const auto entries = sub->formatItems();
      ASSERT_FALSE(entries.isEmpty());
      // Strips the dot and raises the case, so ".mp4" becomes "MP4". Sub-categories named after a
      // codec or a purpose do not match their extension and are skipped.
      if (entries.first()->formatExt().mid(1).toUpper() != sub->title()) continue;
      EXPECT_EQ(entries.first()->attributes().value("sameAsSource").toInt(), 1) << sub->title().toStdString();
    }
  }
  for (const char* ext : {"MP4", "MKV", "MOV", "AVI", "WMV", "WEBM", "MPG", "FLV", "3GP", "TS", "M4V", "OGV",
                          "MP3", "AAC", "M4A", "WAV", "FLAC", "OGG", "AIFF", "OPUS", "WMA", "AC3"}) {
    bool found = false;
    for (const auto& top : mgr_->formatCategorys())
      for (const auto& sub : top->subCategories())
        if ((top->cID() == 7 || top->cID() == 8) && sub->title() == ext) found = true;
    EXPECT_TRUE(found) << ext;
  }
}

TEST_F(CatalogueTest, ValueListsFollowTheRecordAndAreOrdered) {
  const QString smart = "Smart Fit";
  const FormatItemPtr mp4 = mgr_->formatItemForID(47);
  auto r = defaultsOf(mp4);
  // Passed as a pointer to const: the lists are built for the record as it stands. The change-code
  // test below passes a writable pointer instead, because there the record is meant to be
  // adjusted.
  const QVariantMap lists = mp4->getSettingsListsWithEncoderParam(static_cast<const tagEncodeParamEx*>(r.get()));
  QStringList codes;
  for (const QVariant& e : lists.value("VideoEncoders").toList()) {
    codes << e.toMap().value("fourcc").toString();
    EXPECT_FALSE(e.toMap().value("name").toString().isEmpty());
  }
  // The order is checked too, since the settings window would show the codecs in the order of this
  // list.
  EXPECT_EQ(codes, (QStringList{"H264", "HEVC", "MP4V"}));
  EXPECT_EQ(lists.value("AudioEncoders").toList().value(0).toMap().value("name").toString(), "AAC");
  for (const char* key : {"Resolution", "FrameRate", "VideoBitrate", "Channel", "SampleRate", "AudioBitrate"}) {
    const QStringList list = stringList(lists, key);
    ASSERT_FALSE(list.isEmpty()) << key;
    EXPECT_EQ(list.first(), smart) << key;
    EXPECT_EQ(list.count(smart), 1) << key;
    // Sizes such as "1920*1080" do not convert to a number and would all count as 0, so the strict
    // ordering check cannot be applied to them.
    if (QByteArray(key) != "Resolution") {
      EXPECT_TRUE(ascending(list, smart)) << key;
    }
  }
  EXPECT_TRUE(stringList(lists, "Resolution").contains("1920*1080"));
  EXPECT_TRUE(stringList(lists, "Resolution").contains("3840*2160")) << "an open 4K format offers 4K";
  EXPECT_TRUE(stringList(lists, "FrameRate").contains("29.97"));
  EXPECT_EQ(stringList(lists, "Channel"), (QStringList{smart, "1", "2", "6"}));
  for (const char* key : {"customResolution", "customFrameRate", "customVideoBitrate", "customAudioBitrate"})
    EXPECT_TRUE(lists.value(key).toBool()) << key;

  const FormatItemPtr hd = entryIn(*mgr_, 7, "MP4", "HD 1080P");
  ASSERT_NE(hd, nullptr);
  auto hdRecord = defaultsOf(hd);
  const QVariantMap hdLists = hd->getSettingsListsWithEncoderParam(static_cast<const tagEncodeParamEx*>(hdRecord.get()));
  EXPECT_FALSE(stringList(hdLists, "Resolution").contains("3840*2160"));
  EXPECT_TRUE(stringList(hdLists, "VideoBitrate").contains(QString::number(hd->videoBitrate())));

  // Switching the record's audio codec changes the audio lists: MP3 has no 5.1.
  hdRecord->audio.dwFourCC = StringToFourCC("MP3 ");
  // Only the audio codec differs from the call before, so any change in the lists comes from the
  // record and not from the format's own defaults.
  const QVariantMap mp3Lists = hd->getSettingsListsWithEncoderParam(static_cast<const tagEncodeParamEx*>(hdRecord.get()));
  EXPECT_EQ(stringList(mp3Lists, "Channel"), (QStringList{smart, "1", "2"}));
  EXPECT_FALSE(mp3Lists.value("customAudioBitrate").toBool());

  // An audio-only format has no video lists; a lossless one no bit-rate choice.
  const FormatItemPtr mp3 = mgr_->formatItemForID(69);
  // Without a record the lists can only come from the entry itself.
  const QVariantMap audioLists = mp3->getSettingsListsWithEncoderParam(static_cast<const tagEncodeParamEx*>(nullptr));
  EXPECT_TRUE(audioLists.value("VideoEncoders").toList().isEmpty());
  EXPECT_TRUE(stringList(audioLists, "Resolution").isEmpty());
  EXPECT_FALSE(audioLists.value("customResolution").toBool());
  // The lists give audio rates in kbps while the record holds bits per second: 320 here
  // corresponds to 320000 in a record.
  EXPECT_EQ(stringList(audioLists, "AudioBitrate").last(), "320");
  const FormatItemPtr flac = entryIn(*mgr_, 8, "FLAC", "Lossless Quality");
  ASSERT_NE(flac, nullptr);
  const QVariantMap flacLists = flac->getSettingsListsWithEncoderParam(static_cast<const tagEncodeParamEx*>(nullptr));
  EXPECT_TRUE(stringList(flacLists, "AudioBitrate").isEmpty());
  EXPECT_FALSE(flacLists.value("customAudioBitrate").toBool());
  EXPECT_EQ(flac->attributes().value("lossless").toInt(), 1);

  // Fixed-size codecs offer no typed size; device limits cut the lists.
  const FormatItemPtr dv = entryIn(*mgr_, 7, "DV", "DV PAL");
  ASSERT_NE(dv, nullptr);
  const QVariantMap dvLists = dv->getSettingsListsWithEncoderParam(static_cast<const tagEncodeParamEx*>(nullptr));
  // Both DV sizes are offered although the entry is the PAL one. The frame rate list has just 25,
  // because it follows the current height, which the next test switches.
  EXPECT_EQ(stringList(dvLists, "Resolution"), (QStringList{smart, "720*480", "720*576"}));
  EXPECT_EQ(stringList(dvLists, "FrameRate"), (QStringList{smart, "25"}));
  EXPECT_FALSE(dvLists.value("customResolution").toBool());
  const FormatItemPtr appleTV = mgr_->formatItemForTitle("Apple TV");
  ASSERT_NE(appleTV, nullptr);
  const QStringList tvSizes = stringList(appleTV->getSettingsListsWithEncoderParam(
      static_cast<const tagEncodeParamEx*>(nullptr)), "Resolution");
  EXPECT_EQ(tvSizes.last(), "1280*720");
}

// The change code names the field the user has just altered. The next list call with a writable
// record then moves the fields that depend on it onto values the new choice allows, and clears the
// code.
TEST_F(CatalogueTest, ChangeCodeMovesDependentFieldsOntoOfferedValues) {
  // DV: the frame rate follows the picture height.
  const FormatItemPtr dv = entryIn(*mgr_, 7, "DV", "DV PAL");
  ASSERT_NE(dv, nullptr);
  auto r = defaultsOf(dv);
  EXPECT_DOUBLE_EQ(r->video.dFrameRate, 25.0);
  r->video.nHeight = 480;  // the user picked 720*480
  dv->setChangeItemType(FormatItem::kChangeResolution);
  const QVariantMap lists = dv->getSettingsListsWithEncoderParam(r.get());
  // 480 lines go with 29.97 fps and 576 lines with 25, so the old rate of 25 is no longer valid
  // and is replaced in the caller's record.
  EXPECT_DOUBLE_EQ(r->video.dFrameRate, 29.97);
  EXPECT_EQ(lists.value("FrameRate").toStringList().last(), "29.97");
  // The code works once and falls back to -1, so it has to be set again before every call that
  // should adjust the record.
  EXPECT_EQ(dv->changeItemType(), -1);

  // An encoder change: AC-3 5.1 at 448 kbps onto MP3 becomes stereo at 320 kbps.
  const FormatItemPtr mkv = entryIn(*mgr_, 7, "MKV", "HD 1080P");
  ASSERT_NE(mkv, nullptr);
  auto m = defaultsOf(mkv);
  m->audio.dwFourCC = StringToFourCC("AC3 ");
  m->audio.nChannels = 6;
  m->audio.nBitrate = 448000;
  m->audio.nSampleRate = 48000;
  // Kept to show later that an audio change does not spill over into the picture settings.
  auto before = std::make_unique<tagEncodeParamEx>(*m);
  m->audio.dwFourCC = StringToFourCC("MP3 ");
  // Without a change code the window's record is left alone.
  mkv->getSettingsListsWithEncoderParam(m.get());
  EXPECT_EQ(m->audio.nChannels, 6);
  mkv->setChangeItemType(FormatItem::kChangeAudioEncoder);
  mkv->getSettingsListsWithEncoderParam(m.get());
  // Six channels drop to two and 448000 to 320000, the most MP3 offers. The 48000 Hz rate is valid
  // for MP3 and therefore stays.
  EXPECT_EQ(m->audio.nChannels, 2);
  EXPECT_EQ(m->audio.nBitrate, 320000);
  EXPECT_EQ(m->audio.nSampleRate, 48000);
  EXPECT_EQ(m->video.nWidth, before->video.nWidth);

  // Opus only runs at 48 kHz; H.263 only at its own sizes; automatic fields stay as they are.
  m->audio.dwFourCC = StringToFourCC("OPUS");
  m->audio.nSampleRate = 44100;
  mkv->setChangeItemType(FormatItem::kChangeAudioEncoder);
  mkv->getSettingsListsWithEncoderParam(m.get());
  EXPECT_EQ(m->audio.nSampleRate, 48000);

  const FormatItemPtr gp = entryIn(*mgr_, 7, "3GP", "H.264 480P");
  ASSERT_NE(gp, nullptr);
  auto g = defaultsOf(gp);
  g->video.dwFourCC = StringToFourCC("H263");
  gp->setChangeItemType(FormatItem::kChangeVideoEncoder);
  gp->getSettingsListsWithEncoderParam(g.get());
  // H.263 allows a few fixed picture sizes, so the 480 line picture of this entry cannot stay and
  // is moved to 704x576.
  EXPECT_EQ(g->video.nWidth, 704);
  EXPECT_EQ(g->video.nHeight, 576);
  EXPECT_DOUBLE_EQ(g->video.dFrameRate, 30.0) << "the frame rate is automatic here";
  // An encoder the entry does not offer falls back to its default one.
  g->video.dwFourCC = StringToFourCC("WMV2");
  gp->setChangeItemType(FormatItem::kChangeVideoEncoder);
  gp->getSettingsListsWithEncoderParam(g.get());
  EXPECT_EQ(FourCCToString(g->video.dwFourCC), "H264");
}

// Follows a user format through its life: create, save, read back in a new manager, derive another
// from it, delete. What counts as correct after a reload is the same as before it.
TEST_F(CatalogueTest, CustomFormatsArePersistedAndDeleted) {
  const FormatItemPtr base = entryIn(*mgr_, 7, "MP4", "HD 1080P");
  ASSERT_NE(base, nullptr);
  auto record = defaultsOf(base);
  record->video.nWidth = 1280;
  record->video.nHeight = 720;
  record->video.nBitrate = 3300000;
  // About 29.97003. The value must survive the file with practically full double precision, so
  // storing a rounded 29.97 would fail the check below.
  record->video.dFrameRate = 30000.0 / 1001;
  record->audio.dwFourCC = StringToFourCC("AC3 ");
  // A single automatic bit, unlike the 126 of the same-as-source entries, so a flag reset to that
  // value on saving would show up.
  record->encAutoFlag = 64;
  StringToWChar("not stored", record->metaDataInfo.szTitle, 256);

  const FormatItemPtr added = mgr_->addCustomFormatFromItem(base, "MP4-custom0", record.get(), QVariant());
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->isCustomFormat());
  EXPECT_GE(added->iD(), EncFormatMgr::kFirstCustomFormatID);
  EXPECT_EQ(added->category(), base->category());
  EXPECT_EQ(base->category()->formatItems().last(), added);
  EXPECT_EQ(mgr_->formatItemForTitle("MP4-custom0"), added);
  EXPECT_EQ(added->width(), 1280);
  EXPECT_EQ(added->defaultAudioEncoders(), "AC-3");
  EXPECT_EQ(added->attributes().value("sameAsSource").toInt(), 0);
  ASSERT_TRUE(QFileInfo::exists(customFile_));

  // Run on the live entry and again on the reloaded one. The record starts zeroed, so an empty
  // title afterwards means that nothing was written to it.
  auto check = [&](const FormatItemPtr& item) {
    auto out = zeroRecord();
    item->getDefaultSettings(out.get());
    EXPECT_EQ(out->video.nWidth, 1280);
    EXPECT_EQ(out->video.nBitrate, 3300000);
    EXPECT_DOUBLE_EQ(out->video.dFrameRate, 30000.0 / 1001);
    EXPECT_EQ(FourCCToString(out->audio.dwFourCC), "AC3 ");
    EXPECT_EQ(out->encAutoFlag, 64);
    EXPECT_EQ(out->video.nResizeStyle, 1);
    EXPECT_EQ(out->metaDataInfo.szTitle[0], U'\0') << "the metadata block is not part of a format";
  };
  check(added);

  // A second custom one made from the first goes to the same sub-category with a new id.
  const FormatItemPtr second = mgr_->addCustomFormatFromItem(added, "MP4-custom1", record.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->iD(), added->iD() + 1);
  // The base is the built-in format, not the custom one it was copied from. The second format
  // therefore still loads after the first is deleted, which the end of this test confirms.
  EXPECT_EQ(second->baseID(), base->iD());

  {
    auto fresh = reload();
    const FormatItemPtr again = fresh->formatItemForID(added->iD());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->title(), "MP4-custom0");
    EXPECT_TRUE(again->isCustomFormat());
    EXPECT_EQ(again->category()->title(), "MP4");
    EXPECT_EQ(topOf(again)->cID(), 7);
    check(again);
    const auto list = again->category()->formatItems();
    // The last two entries of the sub-category, in the order they were created: custom formats
    // follow the built-in ones after a reload as well.
    EXPECT_EQ(list.mid(list.size() - 2), (QList<FormatItemPtr>{again, fresh->formatItemForID(second->iD())}));
    EXPECT_EQ(fresh->formatItems().last()->iD(), second->iD());
  }

  EXPECT_FALSE(mgr_->deleteCustomFormatWithId(base->iD())) << "built-in formats stay";
  EXPECT_FALSE(mgr_->deleteCustomFormatWithId(424242));
  // Put on the recent list first, so that the deletion has to remove it from there as well.
  // Otherwise the list would point to an id that no longer exists.
  mgr_->setRecentlyFormatForID(added->iD());
  EXPECT_TRUE(mgr_->deleteCustomFormatWithId(added->iD()));
  EXPECT_EQ(mgr_->formatItemForID(added->iD()), nullptr);
  EXPECT_FALSE(base->category()->formatItems().contains(added));
  EXPECT_TRUE(mgr_->recently().isEmpty());
  auto fresh = reload();
  EXPECT_EQ(fresh->formatItemForID(added->iD()), nullptr);
  EXPECT_NE(fresh->formatItemForID(second->iD()), nullptr);
  EXPECT_TRUE(fresh->recently().isEmpty());

  // Refused without a base, a title or settings; nothing is written then.
  EXPECT_EQ(mgr_->addCustomFormatFromItem(nullptr, "x", record.get()), nullptr);
  EXPECT_EQ(mgr_->addCustomFormatFromItem(base, "", record.get()), nullptr);
  EXPECT_EQ(mgr_->addCustomFormatFromItem(base, "y", nullptr), nullptr);
}

// Covers three kinds of bad input: an unusable built-in catalogue, an unreadable custom file, and
// a readable custom file with entries that do not fit. In the last two the user's data must remain
// on disk.
TEST_F(CatalogueTest, DamagedFilesNeverCrashOrLoseTheUsersFormats) {
  // A damaged built-in catalogue: empty, no default, nothing found.
  const QString broken = folder_ + "/Broken.pro";
  ASSERT_TRUE(testsupport::writeFile(broken, "<?xml version=\"1.0\"?><plist><dict><key>Categ"));
  auto empty = EncFormatMgr::loadManager(broken, QString());
  EXPECT_FALSE(empty->isLoaded());
  EXPECT_TRUE(empty->formatCategorys().isEmpty());
  EXPECT_EQ(empty->defaultFormatItem(), nullptr);
  EXPECT_EQ(empty->formatItemForID(47), nullptr);
  auto missing = EncFormatMgr::loadManager(folder_ + "/none.pro", QString());
  EXPECT_TRUE(missing->formatItems().isEmpty());
  // A property list of the wrong shape is refused as a whole.
  ASSERT_TRUE(platform::PropertyList::writeFile(broken, QVariantList{1, 2}, platform::PropertyList::Format::Xml));
  EXPECT_FALSE(EncFormatMgr::loadManager(broken, QString())->isLoaded());

  // A damaged custom file is moved aside; the catalogue stays whole and saves anew.
  const QByteArray garbage = "\x00\x01 not a property list";
  ASSERT_TRUE(testsupport::writeFile(customFile_, garbage));
  auto m = reload();
  EXPECT_NE(m->formatItemForID(47), nullptr);
  EXPECT_EQ(testsupport::readFile(customFile_ + ".corrupt"), garbage);
  // The unreadable file is renamed, not copied, so its name is free for the next save.
  EXPECT_FALSE(QFileInfo::exists(customFile_));
  auto record = defaultsOf(m->formatItemForID(47));
  ASSERT_NE(m->addCustomFormatFromItem(m->formatItemForID(47), "Mine", record.get()), nullptr);
  EXPECT_TRUE(QFileInfo::exists(customFile_));
  EXPECT_EQ(testsupport::readFile(customFile_ + ".corrupt"), garbage);
  ASSERT_TRUE(testsupport::writeFile(customFile_, garbage));
  // The returned manager is not needed: loading alone moves the damaged file aside. As ".corrupt"
  // is already taken, the new copy gets a number.
  reload();
  EXPECT_EQ(testsupport::readFile(customFile_ + ".corrupt.1"), garbage) << "an older copy is not overwritten";

  // Entries this catalogue cannot place (base gone, bad id) are written back as they were.
  QVariantMap orphan{{"ID", 1000500}, {"Title", "Old one"}, {"BaseID", 31337}, {"Record", QVariantMap{{"Width", 320}}}};
  QVariantMap noId{{"Title", "No id"}, {"BaseID", 47}};
  ASSERT_TRUE(platform::PropertyList::writeFile(
      customFile_, QVariantMap{{"FormatVersion", 1}, {"Formats", QVariantList{orphan, noId}}},
      platform::PropertyList::Format::Xml));
  auto withOrphans = reload();
  EXPECT_EQ(withOrphans->formatItemForID(1000500), nullptr);
  const FormatItemPtr added = withOrphans->addCustomFormatFromItem(withOrphans->formatItemForID(69), "Mine", record.get());
  ASSERT_NE(added, nullptr);
  // The entry with id 1000500 is not visible as a format but is still in the file. Reusing its
  // number would leave two entries with one id.
  EXPECT_GT(added->iD(), 1000500) << "ids of kept entries are not reused";
  const auto stored = platform::PropertyList::readFile(customFile_);
  ASSERT_TRUE(stored);
  const QVariantList formats = stored->toMap().value("Formats").toList();
  ASSERT_EQ(formats.size(), 3);
  // Compares the whole map by value, the nested record included, so a kept entry that lost or
  // changed a key would not be found.
  EXPECT_TRUE(formats.contains(orphan));
  EXPECT_TRUE(formats.contains(noId));
  EXPECT_TRUE(withOrphans->deleteCustomFormatWithId(added->iD()));
  // The two kept entries plus the added one made three. Deleting the added one leaves the two, so
  // a deletion rewrites the file without dropping them.
  EXPECT_EQ(platform::PropertyList::readFile(customFile_)->toMap().value("Formats").toList().size(), 2);
}

TEST_F(CatalogueTest, RecentListIsNewestFirstBoundedAndStored) {
  EXPECT_TRUE(mgr_->recently().isEmpty());
  EXPECT_EQ(mgr_->setRecentlyFormatForID(47), mgr_->formatItemForID(47));
  mgr_->setRecentlyFormatForID(69);
  // Using 47 again moves it to the front instead of listing it twice: 47, 69, 47 ends as 47, 69.
  mgr_->setRecentlyFormatForID(47);
  auto ids = [](const QList<FormatItemPtr>& items) {
    QList<int> out;
    for (const auto& i : items) out << i->iD();
    return out;
  };
  EXPECT_EQ(ids(mgr_->recently()), (QList<int>{47, 69}));
  EXPECT_EQ(mgr_->setRecentlyFormatForID(-5), nullptr);
  EXPECT_EQ(mgr_->setRecentlyFormatForID(999999), nullptr);
  EXPECT_EQ(ids(mgr_->recently()), (QList<int>{47, 69}));

  QList<int> expected;
  const QList<FormatItemPtr> all = mgr_->formatItems();
  // Twelve uses against a limit of ten: the last ten remain, from all[11] down to all[2], and the
  // first two drop out together with older uses.
  for (int i = 0; i < 12; ++i) {
    mgr_->setRecentlyFormatForID(all[i]->iD());
    expected.prepend(all[i]->iD());
  }
  expected = expected.mid(0, 10);
  EXPECT_EQ(ids(mgr_->recently()), expected);
  EXPECT_EQ(ids(reload()->recently()), expected) << "stored beside the custom formats";
  ASSERT_TRUE(QFileInfo::exists(mgr_->recentFile()));
  EXPECT_EQ(QFileInfo(mgr_->recentFile()).absolutePath(), QFileInfo(customFile_).absolutePath());

  mgr_->deleteRecentlyFormatWithId(expected.first());
  EXPECT_EQ(ids(reload()->recently()), expected.mid(1));

  // A damaged recent file costs just the list itself. The manager starts with an empty one and the
  // next use writes a readable file again.
  ASSERT_TRUE(testsupport::writeFile(mgr_->recentFile(), "garbage"));
  auto damaged = reload();
  EXPECT_TRUE(damaged->recently().isEmpty());
  EXPECT_NE(damaged->setRecentlyFormatForID(47), nullptr);
  EXPECT_EQ(ids(reload()->recently()), (QList<int>{47}));
}

TEST_F(CatalogueTest, CodecCheckAndPatentRisk) {
  const FormatItemPtr prores = entryIn(*mgr_, 7, "ProRes", "ProRes 1080P");
  const FormatItemPtr dnxhd = entryIn(*mgr_, 7, "DNxHD", "DNxHD 1080P");
  ASSERT_NE(prores, nullptr);
  ASSERT_NE(dnxhd, nullptr);
  EXPECT_TRUE(prores->isQuickTimeFormat());
  EXPECT_FALSE(prores->isShowQuickTimeOptions());
  // checkCodec gives 0 when the needed encoder is there, and otherwise a code that names the kind:
  // 4097 for ProRes, 4098 for DNxHD. The expectation asks the encoder table, so it holds for
  // either build of FFmpeg.
  EXPECT_EQ(prores->checkCodec(), HasVideoEncoder(StringToFourCC("APCN")) ? 0 : 4097);
  EXPECT_EQ(dnxhd->checkCodec(), HasVideoEncoder(StringToFourCC("AVDN")) ? 0 : 4098);
  EXPECT_EQ(prores->checkCodec(), 0) << "Debian's FFmpeg has prores_ks";

  // Built by hand without a manager. A QuickTime target together with the codec "icod" is enough
  // to get the third code, 4099.
  FormatItem intermediate;
  FormatTarget target;
  target.quickTime = true;
  intermediate.setTarget(target);
  intermediate.setVideoEncList({"icod"});
  EXPECT_EQ(intermediate.checkCodec(), 4099);
  EXPECT_EQ(mgr_->formatItemForID(47)->checkCodec(), 0);

  const FormatItemPtr hevc = entryIn(*mgr_, 7, "MP4", "HEVC 1080P");
  ASSERT_NE(hevc, nullptr);
  EXPECT_TRUE(hevc->exitLegalRisk(hevc->attributes().value("defaultVideoEncoders")));
  const FormatItemPtr h264 = mgr_->formatItemForID(47);
  EXPECT_FALSE(h264->exitLegalRisk(h264->attributes().value("defaultVideoEncoders")));
  // An invalid variant, as a missing attribute would give, counts as no risk.
  EXPECT_FALSE(h264->exitLegalRisk(QVariant()));
}

}  // namespace
