// What the user sets in a custom format reaches the file: a bit rate chosen
// below the source's, or a sample rate or channel count other than the
// source's, is encoded; values equal to or above the source's, automatic
// values and Smart-Fit leave the stream copied. Custom formats made from
// "Mobile 360P" as the settings window makes them, applied by the list,
// converted by the engine and read back with ffprobe.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include "../vododeveda/ConvertTaskTestSupport.h"
#include "ConvertingViewCtrl.h"
#include "EncodeParamAuto.h"
#include "MergeFixture.h"

namespace {

constexpr int kMp4Mobile360 = 105;
constexpr int kMp4SameAsSource = 47;

struct StreamFacts {
  bool present = false;
  QString codec;
  qint64 bitRate = 0;
  int sampleRate = 0, channels = 0;
  QByteArray packets;  // the MD5s of every packet's data, in order
};

struct FileFacts {
  StreamFacts video, audio;
};

FileFacts probe(const QString& path) {
  FileFacts f;
  QByteArray out;
  if (testsupport::runProgram(QStringLiteral("ffprobe"),
                              {"-v", "error", "-show_streams", "-show_packets", "-show_data_hash",
                               "MD5", "-of", "json", path},
                              &out, nullptr, 120000) != 0)
    return f;
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  QHash<int, StreamFacts*> byIndex;
  for (const QJsonValue& v : root.value(QLatin1String("streams")).toArray()) {
    const QJsonObject o = v.toObject();
    const QString type = o.value(QLatin1String("codec_type")).toString();
    StreamFacts* s = type == QLatin1String("video")   ? &f.video
                     : type == QLatin1String("audio") ? &f.audio
                                                      : nullptr;
    if (!s || s->present) continue;
    s->present = true;
    s->codec = o.value(QLatin1String("codec_name")).toString();
    s->bitRate = o.value(QLatin1String("bit_rate")).toString().toLongLong();
    s->sampleRate = o.value(QLatin1String("sample_rate")).toString().toInt();
    s->channels = o.value(QLatin1String("channels")).toInt();
    byIndex.insert(o.value(QLatin1String("index")).toInt(), s);
  }
  for (const QJsonValue& v : root.value(QLatin1String("packets")).toArray()) {
    const QJsonObject o = v.toObject();
    if (StreamFacts* s = byIndex.value(o.value(QLatin1String("stream_index")).toInt()))
      s->packets += o.value(QLatin1String("data_hash")).toString().toLatin1() + ' ';
  }
  return f;
}

class ChosenSettingsOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mergetest::shippedCatalogue();
    ASSERT_TRUE(dir_.isValid());
  }

  // Converts the item with the engine; the output's path, "" on failure.
  QString convert(const IM_MediaItemPtr& item, const QString& name) {
    return convtest::convertItem(item, dir_.path() + QLatin1Char('/') + name);
  }

  QTemporaryDir dir_;
  ConvertingViewCtrl list_;
};

TEST_F(ChosenSettingsOutputTest, ChosenValuesACopyWouldNotKeepAreEncoded) {
  const QString path = mergetest::clip360p();
  ASSERT_FALSE(path.isEmpty());
  const FileFacts src = probe(path);
  ASSERT_TRUE(src.video.present && src.audio.present);
  ASSERT_EQ(src.audio.sampleRate, 48000);
  ASSERT_EQ(src.audio.channels, 2);
  // The fixture is what the report describes: about 760 kbit/s of picture.
  ASSERT_GT(src.video.bitRate, 600000);
  ASSERT_LT(src.video.bitRate, 900000);
  // The rates as the settings window offers them: whole kbit/s.
  const int videoKbps = int(src.video.bitRate / 1000);
  const int audioKbps = int(src.audio.bitRate / 1000);

  const FormatItemPtr mobile = mergetest::shippedCatalogue().formatItemForID(kMp4Mobile360);
  ASSERT_TRUE(mobile);
  ASSERT_EQ(mobile->title(), QStringLiteral("Mobile 360P"));

  using Edit = std::function<void(tagEncodeParamEx&)>;
  auto videoRate = [](int kbps) -> Edit { return [kbps](tagEncodeParamEx& r) { r.video.nBitrate = kbps * 1000; }; };
  auto audioRate = [](int kbps) -> Edit { return [kbps](tagEncodeParamEx& r) { r.audio.nBitrate = kbps * 1000; }; };
  auto sampleRate = [](int hz) -> Edit { return [hz](tagEncodeParamEx& r) { r.audio.nSampleRate = hz; }; };
  auto channels = [](int n) -> Edit { return [n](tagEncodeParamEx& r) { r.audio.nChannels = n; }; };
  const Edit smartFit = [](tagEncodeParamEx& r) {
    for (int bit : {kEncAutoResolution, kEncAutoFrameRate, kEncAutoVideoBitrate, kEncAutoSampleRate,
                    kEncAutoChannels, kEncAutoAudioBitrate})
      SetAutomaticOfEncParam(&r, bit, true);
    // What the record held before: Smart-Fit fits the values, they are no choice.
    r.video.nBitrate = 384000;
    r.audio.nBitrate = 64000;
    r.audio.nSampleRate = 44100;
    r.audio.nChannels = 1;
  };

  struct Row {
    const char* what;
    int baseFormat;  // the format the settings start from
    Edit edit;       // the user's change; none: the format's own values
    bool videoCopied, audioCopied;
    int videoKbps;   // an encoded picture's rate
    int audioKbps;   // an encoded sound's rate
    int sampleRate, channels;  // of the output's sound
  };
  const Row rows[] = {
      {"video bit rate below the source's", kMp4Mobile360, videoRate(384), false, true, 384, 0, 48000, 2},
      {"video bit rate equal to the source's", kMp4Mobile360, videoRate(videoKbps), true, true, 0, 0, 48000, 2},
      {"video bit rate above the source's", kMp4Mobile360, videoRate(2 * videoKbps), true, true, 0, 0, 48000, 2},
      {"audio bit rate below the source's", kMp4Mobile360, audioRate(64), true, false, 0, 64, 48000, 2},
      {"audio bit rate equal to the source's", kMp4Mobile360, audioRate(audioKbps), true, true, 0, 0, 48000, 2},
      {"audio bit rate above the source's", kMp4Mobile360, audioRate(192), true, true, 0, 0, 48000, 2},
      {"sample rate below the source's", kMp4Mobile360, sampleRate(44100), true, false, 0, audioKbps, 44100, 2},
      {"sample rate of the source", kMp4Mobile360, sampleRate(48000), true, true, 0, 0, 48000, 2},
      {"sample rate above the source's", kMp4Mobile360, sampleRate(96000), true, false, 0, audioKbps, 96000, 2},
      {"fewer channels than the source", kMp4Mobile360, channels(1), true, false, 0, audioKbps, 48000, 1},
      {"the source's channels", kMp4Mobile360, channels(2), true, true, 0, 0, 48000, 2},
      {"more channels than the source", kMp4Mobile360, channels(6), true, false, 0, audioKbps, 48000, 6},
      {"automatic values of the format", kMp4SameAsSource, nullptr, true, true, 0, 0, 48000, 2},
      {"Smart Fit chosen for every value", kMp4Mobile360, smartFit, true, true, 0, 0, 48000, 2},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ++n;
    // The settings window's record: the base format's settings with the
    // source's own sound chosen (so that only the row's change counts).
    const FormatItemPtr base = mergetest::shippedCatalogue().formatItemForID(row.baseFormat);
    ASSERT_TRUE(base);
    tagEncodeParamEx record;
    std::memset(&record, 0, sizeof record);
    base->getDefaultSettings(&record);
    int formatID = row.baseFormat;
    if (row.edit) {
      record.video.nBitrate = videoKbps * 1000;
      record.audio.nBitrate = audioKbps * 1000;
      record.audio.nSampleRate = 48000;
      record.audio.nChannels = 2;
      row.edit(record);
      const FormatItemPtr custom = mergetest::shippedCatalogue().addCustomFormatFromItem(
          base, QStringLiteral("Mobile 360P-custom%1").arg(n), &record, QVariant());
      ASSERT_TRUE(custom);
      formatID = custom->iD();
    }

    const IM_MediaItemPtr item = mergetest::itemForFile(path);
    ASSERT_TRUE(item);
    list_.addMediaFiles({item});
    list_.setConverterFormat(list_.getMediaNodeArray().last().get(), formatID);
    ASSERT_EQ(item->formatId(), formatID);

    const QString output = convert(item, QStringLiteral("out%1.mp4").arg(n));
    ASSERT_FALSE(output.isEmpty());
    const FileFacts out = probe(output);
    ASSERT_TRUE(out.video.present && out.audio.present);
    EXPECT_EQ(out.video.codec, QStringLiteral("h264"));
    EXPECT_EQ(out.audio.codec, QStringLiteral("aac"));
    // A copied stream carries the source's packets unchanged.
    EXPECT_EQ(out.video.packets == src.video.packets, row.videoCopied)
        << "video " << out.video.bitRate << " bit/s";
    EXPECT_EQ(out.audio.packets == src.audio.packets, row.audioCopied)
        << "audio " << out.audio.bitRate << " bit/s";
    // An encoded stream is made at the rate chosen.
    if (!row.videoCopied) {
      EXPECT_NEAR(double(out.video.bitRate), row.videoKbps * 1000.0, row.videoKbps * 250.0);
    }
    if (!row.audioCopied) {
      EXPECT_NEAR(double(out.audio.bitRate), row.audioKbps * 1000.0, row.audioKbps * 250.0);
    }
    EXPECT_EQ(out.audio.sampleRate, row.sampleRate);
    EXPECT_EQ(out.audio.channels, row.channels);
  }
}

}  // namespace
