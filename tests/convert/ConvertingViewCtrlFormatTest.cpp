// Applying catalogue formats to the conversion list's rows.
#include <QTemporaryDir>
#include <cstring>

#include "CodecFourCC.h"
#include "ConvertingViewCtrl.h"
#include "EnCodecParamsManager.h"
#include "EncodeParamAuto.h"
#include "FormatSelector.h"
#include "MediaItemExtended.h"
#include "MergeFixture.h"
#include "NotificationCenter.h"

using namespace mergetest;

namespace {

// Builds small clips, adds them as rows of a conversion list, applies catalogue formats and reads
// back the item's format id, encode parameters, lossless flags and output name. A format reaches a
// row by four routes here: setConverterFormat, setDefaultFormatID, the shared picker, or the
// notification that a custom format was removed. Applying it also decides between copying the
// source's streams and re-encoding them, which shows as isSmartCovert on the row and
// bDecVideoStreamLossless on the item. The picker and the settings window factory are static and
// outlive a test's list.
constexpr int kMp4SameAsSource = 47;
constexpr int kMp4Mobile360 = 105;

// The encoding settings window as a user leaves it with OK: the video bit
// rate set to `kbps` (no longer "Smart Fit"), nothing else touched.
class VideoRateSettingsWindow : public EncodeSettingsWindow {
 public:
  explicit VideoRateSettingsWindow(int kbps) : kbps_(kbps) {
    // Gives encodeParam() defined contents before setFormatItem has copied a real record in. The
    // cast to void* marks the raw byte fill as intended.
    std::memset(static_cast<void*>(&record_), 0, sizeof record_);
  }
  // The delegate is dropped: the outcome travels through runModal's return code and the getters
  // that are read afterwards.
  void setDelegate(EncodeSettingsWindowDelegate*) override {}
  // Has to come before runModal, which edits the copied record in place. If either argument is
  // null, the earlier item and record stay as they were.
  void setFormatItem(const FormatItemPtr& item, const tagEncodeParamEx* param) override {
    if (!item || !param) return;
    item_ = item;
    record_ = *param;
  }
  // Returns at once, without an event loop, so the caller carries on as if the user had already
  // pressed OK. The automatic flag is cleared together with the rate, so that the number counts as
  // the user's choice: 384 becomes 384000 bit/s.
  int runModal() override {
    SetAutomaticOfEncParam(&record_, kEncAutoVideoBitrate, false);
    record_.video.nBitrate = kbps_ * 1000;
    return kStopCode;
  }
  bool hasCustomInput() const override { return false; }
  QString title() const override { return QStringLiteral("Mobile 360P-custom0"); }
  const tagEncodeParamEx* encodeParam() const override { return &record_; }
  // Null until setFormatItem has received both a format and a record.
  FormatItemPtr curFormatItem() const override { return item_; }

 private:
  // In kbit/s, while the record holds bit/s.
  int kbps_;
  tagEncodeParamEx record_;
  FormatItemPtr item_;
};

// A format of the catalogue that cannot hold an H.264 stream as it is.
FormatItemPtr formatWithoutH264() {
  // Takes the first match in catalogue order and returns null if there is none, so callers assert
  // the result before using its id.
  for (const FormatItemPtr& f : shippedCatalogue().formatItems()) {
    const QStringList video = f->getVideoEncList();
    // An empty encoder list would also lack H264, so it is ruled out first. Both category levels
    // are checked for null before the id is read.
    if (!video.isEmpty() && !video.contains(QStringLiteral("H264")) && !f->isCustomFormat() &&
        f->category() && f->category()->category() && f->category()->category()->cID() == 7)
      return f;
  }
  return nullptr;
}

class ConvertingViewCtrlFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { shippedCatalogue(); }

  // Makes the clip, probes it and adds it as a row. A failed probe is recorded and gives null, but
  // the test keeps running, so callers assert the returned row.
  MediaItemViewCtrPtr addClip(const QString& name, double seconds = 1.0) {
    const QString path = clip(name, seconds, 500);
    EXPECT_FALSE(path.isEmpty());
    IM_MediaItemPtr item = itemForFile(path);
    EXPECT_TRUE(item);
    if (!item) return nullptr;
    list_.addMediaFiles({item});
    // Relies on addMediaFiles having appended the row by the time it returns; last() needs a
    // non-empty array.
    return list_.getMediaNodeArray().last();
  }

  ConvertingViewCtrl list_;
};

// Format and crop together decide whether the H.264 stream is copied. A copy cannot be cropped, so
// the same format that copies the plain clip must re-encode the cropped one.
TEST_F(ConvertingViewCtrlFormatTest, StreamCopyDecisionForANeutralH264Source) {
  const FormatItemPtr reencode = formatWithoutH264();
  ASSERT_TRUE(reencode);
  struct Case {
    const char* what;
    int formatID;
    bool crop;
    bool lossless;
  };
  const Case cases[] = {
      {"same-as-source MP4", kMp4SameAsSource, false, true},
      {"same-as-source MP4 with a crop", kMp4SameAsSource, true, false},
      {"a format without H.264", reencode->iD(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new row and item for each case, so that a crop or a lossless flag from the previous case
    // cannot leak into this one.
    MediaItemViewCtrPtr row = addClip(QStringLiteral("neutral.mp4"));
    ASSERT_TRUE(row);
    IM_MediaItemPtr item = row->mediaItem();
    // Set before the format is applied, because the choice between copying and re-encoding is made
    // at that moment.
    if (c.crop) *item->cropRect() = tagRECT{10, 10, 200, 150};
    list_.setConverterFormat(row.get(), c.formatID);

    EXPECT_EQ(item->formatId(), c.formatID);
    // The row's answer and the item's flag must agree, since they are read from two different
    // objects.
    EXPECT_EQ(row->isSmartCovert(), c.lossless);
    EXPECT_EQ(item->mediaInfo()->bDecVideoStreamLossless != 0, c.lossless);
    // The crop is the item's own and survives the format's defaults.
    if (c.crop) {
      EXPECT_EQ(item->cropRect()->right, 200);
    }
    // The extension carries its own dot, so title and extension are simply joined: "neutral" and
    // ".mp4" would give "neutral.mp4".
    const QString ext = shippedCatalogue().formatItemForID(c.formatID)->formatExt();
    EXPECT_EQ(item->dstName(), item->dstTitle() + ext);
    if (c.lossless) {
      // A copied stream must be described by the source's own codec and its size of 320x180, not
      // by values from the format.
      EXPECT_EQ(item->encodeParam()->video.dwFourCC, MakeFourCC("H264"));
      EXPECT_EQ(item->encodeParam()->video.nWidth, 320);
      EXPECT_EQ(item->encodeParam()->video.nHeight, 180);
    } else {
      // Re-encoded: Smart-Fit filled the automatic size from the source.
      EXPECT_GT(item->encodeParam()->video.nWidth, 0);
      EXPECT_GT(item->encodeParam()->video.nHeight, 0);
    }
  }
}

TEST_F(ConvertingViewCtrlFormatTest, AppleTVNeverCopiesASixChannelSource) {
  FormatItemPtr appleTV;
  // The device id is compared without regard to case. The loop does not stop at a match, so with
  // several matching formats the last one is used.
  for (const FormatItemPtr& f : shippedCatalogue().formatItems())
    if (f->deviceId().toLower() == QLatin1String("appletv")) appleTV = f;
  ASSERT_TRUE(appleTV);
  // The option -ac 6 spreads the generated tone over six channels, while the video stays plain
  // H.264. That leaves the channel count as the reason for refusing a copy.
  const QString surround = testsupport::ffmpegFixture(
      QStringLiteral("surround-h264.mp4"),
      {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1", "-f", "lavfi", "-i",
       "sine=frequency=300:sample_rate=48000:duration=1", "-ac", "6", "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  ASSERT_FALSE(surround.isEmpty());
  // The stereo clip is the counter-check: with the same format it must not get the audio codec
  // value expected for six channels.
  for (const bool sixChannels : {false, true}) {
    SCOPED_TRACE(sixChannels);
    IM_MediaItemPtr item =
        itemForFile(sixChannels ? surround : clip(QStringLiteral("stereo.mp4"), 1.0, 300));
    ASSERT_TRUE(item);
    // Confirms what the probe saw. If the surround clip were read as stereo, the checks below
    // would test the wrong case.
    ASSERT_EQ(item->mediaInfo()->nChannels, sixChannels ? 6 : 2);
    list_.addMediaFiles({item});
    MediaItemViewCtr* row = list_.getMediaNodeArray().last().get();
    list_.setConverterFormat(row, appleTV->iD());
    EXPECT_EQ(item->formatId(), appleTV->iD());
    if (sixChannels) {
      EXPECT_FALSE(row->isSmartCovert());
      // Both streams lose their lossless flag, so the sound is not converted beside a copied
      // picture.
      EXPECT_FALSE(item->mediaInfo()->bDecVideoStreamLossless);
      EXPECT_FALSE(item->mediaInfo()->bDecAudioStreamLossless);
      EXPECT_EQ(item->encodeParam()->audio.dwFourCC, 0x43414145u);
    } else {
      EXPECT_NE(item->encodeParam()->audio.dwFourCC, 0x43414145u);
    }
  }
}

// A source of 959/40 is 23.975 frames per second, and the item must end up with 23.97602397, which
// is 24000/1001. A rate of 25 must come through unchanged.
TEST_F(ConvertingViewCtrlFormatTest, CopiedStreamKeepsTheExactNtscFrameRate) {
  struct Case {
    const char* rate;
    double expected;
  };
  for (const Case& c : {Case{"959/40", 23.97602397}, Case{"25", 25.0}}) {
    SCOPED_TRACE(c.rate);
    // The slash of the rate would split the file name into folders, so "959/40" gives
    // rate-959-40.mp4. The ffmpeg argument keeps the fraction.
    const QString path = testsupport::ffmpegFixture(
        QStringLiteral("rate-%1.mp4").arg(QString::fromLatin1(c.rate).replace('/', '-')),
        {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=320x180:rate=%1:duration=1").arg(c.rate),
         "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=1", "-ac", "2", "-c:v",
         "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    ASSERT_FALSE(path.isEmpty());
    IM_MediaItemPtr item = itemForFile(path);
    ASSERT_TRUE(item);
    list_.addMediaFiles({item});
    MediaItemViewCtr* row = list_.getMediaNodeArray().last().get();
    list_.setConverterFormat(row, kMp4SameAsSource);
    // The frame rate below is a claim about copied streams, so a re-encoded row would make it
    // meaningless.
    ASSERT_TRUE(row->isSmartCovert());
    // The tolerance is far below the gap between 23.975 and 23.97602397, about 0.001, so an
    // uncorrected rate fails here.
    EXPECT_NEAR(item->encodeParam()->video.dFrameRate, c.expected, 1e-7);
  }
}

TEST_F(ConvertingViewCtrlFormatTest, NewDefaultReachesEveryRowButTheBusyOnes) {
  const FormatItemPtr other = formatWithoutH264();
  ASSERT_TRUE(other);
  MediaItemViewCtrPtr ready = addClip(QStringLiteral("d1.mp4"));
  MediaItemViewCtrPtr waiting = addClip(QStringLiteral("d2.mp4"));
  MediaItemViewCtrPtr failed = addClip(QStringLiteral("d3.mp4"));
  ASSERT_TRUE(ready && waiting && failed);
  const int before = waiting->mediaItem()->formatId();
  // If the new format equalled the old one, the waiting row would look untouched even when it had
  // been changed.
  ASSERT_NE(before, other->iD());
  // The states are set by hand; no conversion runs in this test.
  waiting->setConverterStatus(MediaItemViewCtr::kStatusWaiting);
  failed->setConverterStatus(MediaItemViewCtr::kStatusFailed);

  // Setting the default also rewrites rows already in the list. The waiting row keeps the format
  // it was queued with, while the ready and the failed row take the new one, output extension
  // included.
  list_.setDefaultFormatID(other->iD());

  EXPECT_EQ(ready->mediaItem()->formatId(), other->iD());
  EXPECT_EQ(failed->mediaItem()->formatId(), other->iD());
  EXPECT_TRUE(ready->mediaItem()->dstName().endsWith(other->formatExt()));
  EXPECT_EQ(waiting->mediaItem()->formatId(), before);
  EXPECT_EQ(list_.getDefaultFormatID(), other->iD());
}

TEST_F(ConvertingViewCtrlFormatTest, PickingForOneRowSetsTheDefaultOnlyWhenAllRowsAgree) {
  const FormatItemPtr other = formatWithoutH264();
  ASSERT_TRUE(other);
  list_.setDefaultFormatID(kMp4SameAsSource);
  MediaItemViewCtrPtr first = addClip(QStringLiteral("p1.mp4"));
  MediaItemViewCtrPtr second = addClip(QStringLiteral("p2.mp4"));
  ASSERT_TRUE(first && second);

  // Opens the picker for this row and remembers the row in the static seleteItemCtrl(). The
  // selection callback that follows acts on the remembered row.
  list_.changeConverterFormatWithFormat(first.get());
  EXPECT_EQ(ConvertingViewCtrl::seleteItemCtrl(), first.get());
  list_.formatSelectorDidSelectItem(other->iD());
  EXPECT_EQ(first->mediaItem()->formatId(), other->iD());
  EXPECT_EQ(second->mediaItem()->formatId(), kMp4SameAsSource);
  // One row now has the new format and the other still has the old, so the default must not move.
  // It follows below, once the second row gets the same format.
  EXPECT_EQ(list_.getDefaultFormatID(), kMp4SameAsSource);

  // An id the catalogue does not know changes nothing.
  list_.formatSelectorDidSelectItem(987654321);
  EXPECT_EQ(first->mediaItem()->formatId(), other->iD());

  list_.changeConverterFormatWithFormat(second.get());
  list_.formatSelectorDidSelectItem(other->iD());
  EXPECT_EQ(list_.getDefaultFormatID(), other->iD());

  // The remembered row is a static raw pointer that would outlive the list, so dismissing has to
  // clear it.
  list_.formatSelectorWillDismiss();
  EXPECT_EQ(ConvertingViewCtrl::seleteItemCtrl(), nullptr);
  FormatSelector::sharedFormatSelector().dismiss();
}

// OK in the settings window opened from the picker: the row the picker was
// opened for (or, from the list's picker, every row and the rows added
// later) takes the format with those settings, shows what they make and
// keeps them when its format is applied again; choosing the format in the
// picker gives its own settings back.
TEST_F(ConvertingViewCtrlFormatTest, OkInTheSettingsWindowReachesTheRows) {
  EnCodecParamsManager::setSettingsWindowFactory(
      [] { return std::make_unique<VideoRateSettingsWindow>(384); });
  // Clears the factory on leaving the test, also when a failed ASSERT returns early, so that later
  // tests do not get this window.
  struct WindowBack {
    ~WindowBack() { EnCodecParamsManager::setSettingsWindowFactory(nullptr); }
  } windowBack;
  FormatSelector& picker = FormatSelector::sharedFormatSelector();
  FormatSelector::setFadeOutDuration(0);
  // Set before the rows are added, so that both start in this format without a separate call.
  list_.setDefaultFormatID(kMp4Mobile360);
  const QString path = clip360p();
  ASSERT_FALSE(path.isEmpty());
  // The rows share one file, which makes their sizes comparable. EXPECT is used because ASSERT
  // cannot return from a lambda that yields a value.
  auto addRow = [&] {
    IM_MediaItemPtr item = itemForFile(path);
    EXPECT_TRUE(item);
    list_.addMediaFiles({item});
    return list_.getMediaNodeArray().last();
  };
  const MediaItemViewCtrPtr first = addRow();
  const MediaItemViewCtrPtr second = addRow();
  ASSERT_TRUE(first && second && first->mediaItem() && second->mediaItem());
  // "Mobile 360P" copies this clip as it is.
  ASSERT_TRUE(first->isSmartCovert());
  // The baseline is taken while the row is still a copy; the edited row is measured against it
  // later.
  const QString copiedSize = first->viewState().targetSize.text;
  const double copiedEstimate = estimatedSize(*first->mediaItem());
  const int sourceRate = first->mediaItem()->mediaInfo()->nVideoBitrate;
  // Keeps the size check meaningful: 384000 is at most 64 percent of this rate. With 128 kbit/s of
  // sound on both sides that would be 512 to 728, about 70 percent, still under the 0.75 limit.
  ASSERT_GT(sourceRate, 600000);

  // Checks that settings and display agree: the rate is stored, the copy is given up, and the size
  // text matches the new estimate.
  auto showsTheSettings = [&](const MediaItemViewCtrPtr& row) {
    SCOPED_TRACE(row == first ? "first row" : "another row");
    const IM_MediaItem& item = *row->mediaItem();
    EXPECT_EQ(item.formatId(), kMp4Mobile360);
    EXPECT_EQ(item.encodeParam()->video.nBitrate, 384000);
    EXPECT_FALSE(item.mediaInfo()->bDecVideoStreamLossless) << "a copy keeps the source's rate";
    EXPECT_FALSE(row->isSmartCovert());
    // The row's size follows the new rate: well below the copy's.
    EXPECT_EQ(row->viewState().targetSize.text, dstSize(item));
    EXPECT_LT(estimatedSize(item), copiedEstimate * 0.75);
    EXPECT_NE(row->viewState().targetSize.text, copiedSize);
  };

  // The picker of the first row, its settings of "Mobile 360P", OK.
  list_.changeConverterFormatWithFormat(first.get());
  ASSERT_TRUE(picker.isShowing());
  // The substitute window returns from runModal at once, so the row can be checked right after
  // this call.
  picker.editSubCategoryItemID(kMp4Mobile360, false);
  showsTheSettings(first);
  EXPECT_TRUE(second->isSmartCovert()) << "the other row keeps its own settings";
  EXPECT_EQ(second->viewState().targetSize.text, copiedSize);
  EXPECT_TRUE(testsupport::waitFor([&] { return !picker.isShowing(); })) << "the picker closes as after a choice";
  EXPECT_EQ(ConvertingViewCtrl::seleteItemCtrl(), nullptr);

  // Applied again after an edit (a trim, a crop, a subtitle): still the settings.
  list_.setConverterFormat(first.get(), kMp4Mobile360);
  showsTheSettings(first);

  // Chosen in the picker: the format's own settings again.
  list_.changeConverterFormatWithFormat(first.get());
  // Calls the list's callback directly instead of clicking in the picker, so the picker has to be
  // dismissed by hand.
  list_.formatSelectorDidSelectItem(kMp4Mobile360);
  picker.dismiss();
  EXPECT_TRUE(first->isSmartCovert());
  EXPECT_EQ(first->viewState().targetSize.text, copiedSize);

  // The list's picker: every row, and rows added later in that format.
  list_.changeAllItemFormat();
  ASSERT_TRUE(picker.isShowing());
  picker.editSubCategoryItemID(kMp4Mobile360, false);
  EXPECT_TRUE(testsupport::waitFor([&] { return !picker.isShowing(); }));
  showsTheSettings(first);
  // Added after OK, so it can have the 384000 rate only if the settings were kept with the default
  // format.
  const MediaItemViewCtrPtr third = addRow();
  ASSERT_TRUE(third);
  showsTheSettings(third);
  EXPECT_EQ(list_.getDefaultFormatID(), kMp4Mobile360);
}

TEST_F(ConvertingViewCtrlFormatTest, RemovedCustomFormatIsReplacedOnTheRowsAndAsDefault) {
  EncFormatMgr& catalogue = shippedCatalogue();
  const FormatItemPtr base = catalogue.formatItemForID(kMp4SameAsSource);
  ASSERT_TRUE(base);
  // An MKV base makes the replacement visible in the file name, from .mkv to .mp4. The lambda's
  // return type is spelled out because it returns both a format pointer and nullptr.
  const FormatItemPtr mkvBase = [&]() -> FormatItemPtr {
    for (const FormatItemPtr& f : catalogue.formatItems())
      if (f->formatExt() == QLatin1String(".mkv") && !f->isCustomFormat()) return f;
    return nullptr;
  }();
  ASSERT_TRUE(mkvBase);
  tagEncodeParamEx record;
  std::memset(&record, 0, sizeof record);
  mkvBase->getDefaultSettings(&record);
  const FormatItemPtr custom =
      catalogue.addCustomFormatFromItem(mkvBase, QStringLiteral("My MKV"), &record);
  ASSERT_TRUE(custom);

  MediaItemViewCtrPtr a = addClip(QStringLiteral("c1.mp4"));
  MediaItemViewCtrPtr b = addClip(QStringLiteral("c2.mp4"));
  ASSERT_TRUE(a && b);
  list_.setDefaultFormatID(custom->iD());
  ASSERT_EQ(a->mediaItem()->formatId(), custom->iD());
  ASSERT_TRUE(a->mediaItem()->dstName().endsWith(QStringLiteral(".mkv")));

  // The format leaves the catalogue before the notification goes out, so listeners can no longer
  // look it up. The message therefore carries the removed id and the id to use instead.
  ASSERT_TRUE(catalogue.deleteCustomFormatWithId(custom->iD()));
  platform::NotificationCenter::defaultCenter().postNotificationName(
      CustomFormatItemDidRemoveNotification, QVariant(),
      {{KeyRemovedFormatItemID, custom->iD()}, {KeyDefaultFormatItemID, kMp4SameAsSource}});

  for (const MediaItemViewCtrPtr& row : {a, b}) {
    EXPECT_EQ(row->mediaItem()->formatId(), kMp4SameAsSource);
    EXPECT_TRUE(row->mediaItem()->dstName().endsWith(QStringLiteral(".mp4")));
    // The replacement has to be applied in full, with the copy decision made again, rather than
    // just swapping the id.
    EXPECT_TRUE(row->isSmartCovert());
  }
  EXPECT_EQ(list_.getDefaultFormatID(), kMp4SameAsSource);
}

TEST_F(ConvertingViewCtrlFormatTest, SmartFitFindsTheSameAsSourceFormatOfTheExtension) {
  struct Case {
    QString file;
    bool found;
  };
  // The upper-case extension checks that matching ignores case.
  const QString mkv = clip(QStringLiteral("smartfit.MKV"), 1.0, 300);
  ASSERT_FALSE(mkv.isEmpty());
  QTemporaryDir dir;
  // Real MP4 contents under an unknown extension: the probe succeeds, so the -1 comes from the
  // extension and not from an unreadable file.
  const QString odd = dir.filePath(QStringLiteral("smartfit.zzq"));
  ASSERT_TRUE(QFile::copy(clip(QStringLiteral("smartfit.mp4"), 1.0, 300), odd));
  for (const Case& c : {Case{mkv, true}, Case{odd, false}}) {
    SCOPED_TRACE(c.file.toStdString());
    IM_MediaItemPtr item = itemForFile(c.file);
    ASSERT_TRUE(item);
    // This row is never added to the list; smartFitFormatID works from the row it is given.
    MediaItemViewCtr row(item);
    const int id = list_.smartFitFormatID(&row);
    if (!c.found) {
      EXPECT_EQ(id, -1);
      continue;
    }
    const FormatItemPtr format = shippedCatalogue().formatItemForID(id);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->category()->title().toUpper(), QStringLiteral("MKV"));
    EXPECT_EQ(format->category()->category()->cID(), 7);
    EXPECT_EQ(format->attributes().value(QStringLiteral("sameAsSource")).toInt(), 1);
  }
  // A row without a media item must also give -1.
  MediaItemViewCtr empty;
  EXPECT_EQ(list_.smartFitFormatID(&empty), -1);
}

}  // namespace
