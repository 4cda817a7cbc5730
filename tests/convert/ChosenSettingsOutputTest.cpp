// What the user sets in a custom format reaches the file: a bit rate chosen
// below the source's, or a sample rate or channel count other than the
// source's, is encoded; values equal to or above the source's, automatic
// values and Smart-Fit leave the stream copied; that holds for sources whose
// container records no stream rate (Matroska, WebM) and for merges, whose
// parts all follow the merge's record. Custom formats made from "Mobile 360P"
// (and "Same as source WEBM") as the settings window makes them, applied by
// the list, converted by the engine and read back with ffprobe.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>

#include "../vododeveda/ConvertTaskTestSupport.h"
#include "ConvertingViewCtrl.h"
#include "EncodeParamAuto.h"
#include "MergeFixture.h"
#include "UserDefaultsKeys.h"

namespace {

constexpr int kMp4Mobile360 = 105;
constexpr int kMp4SameAsSource = 47;
constexpr int kWebmSameAsSource = 133;

struct Packet {
  double pts = 0, duration = 0;  // seconds
  qint64 size = 0;
};

struct StreamFacts {
  bool present = false;
  QString codec;
  qint64 bitRate = 0;  // the container's, else counted from the packets
  int sampleRate = 0, channels = 0;
  QByteArrayList packets;  // the MD5s of every packet's data, in order
  QList<Packet> timed;

  // Bits per second of the packets that start in [from, to).
  double rateBetween(double from, double to) const {
    qint64 bytes = 0;
    for (const Packet& p : timed)
      if (p.pts >= from && p.pts < to) bytes += p.size;
    return to > from ? double(bytes) * 8 / (to - from) : 0;
  }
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
    if (StreamFacts* s = byIndex.value(o.value(QLatin1String("stream_index")).toInt())) {
      s->packets += o.value(QLatin1String("data_hash")).toString().toLatin1();
      s->timed.append({o.value(QLatin1String("pts_time")).toString().toDouble(),
                       o.value(QLatin1String("duration_time")).toString().toDouble(),
                       o.value(QLatin1String("size")).toString().toLongLong()});
    }
  }
  // Matroska and WebM record no stream rate: count it.
  for (StreamFacts* s : {&f.video, &f.audio}) {
    if (s->bitRate > 0 || s->timed.isEmpty()) continue;
    double first = s->timed.first().pts, last = first;
    qint64 bytes = 0;
    for (const Packet& p : s->timed) {
      first = std::min(first, p.pts);
      last = std::max(last, p.pts + p.duration);
      bytes += p.size;
    }
    if (last > first) s->bitRate = qint64(double(bytes) * 8 / (last - first));
  }
  return f;
}

// The 360p clip's streams as they are in Matroska: no stream rate recorded.
QString clip360pMkv() {
  const QString mp4 = mergetest::clip360p();
  if (mp4.isEmpty()) return {};
  return testsupport::ffmpegFixture(QStringLiteral("clip-360p-760k.mkv"), {"-i", mp4, "-c", "copy"});
}

// 4 s of 640x360 VP9 at about 500 kbit/s with Opus stereo in WebM, which
// records no stream rate either. A clean picture, so that an encoder keeps a
// lower rate closely.
QString clip360pWebm() {
  return testsupport::ffmpegFixture(
      QStringLiteral("clip-360p-vp9-opus.webm"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4", "-f", "lavfi",
       "-i", "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=4", "-ac", "2", "-c:v",
       "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "600k", "-pix_fmt", "yuv420p",
       "-c:a", "libopus", "-b:a", "96k", "-shortest"});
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

  // Two rows of the file, the first with `first` and the second with
  // `second` format, merged by the list into one file in a folder of its
  // own; the output's path, "" on failure.
  QString merge(const QString& path, int first, int second, const QString& name) {
    const QString folder = dir_.path() + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder)) return {};
    platform::UserDefaults& d = platform::UserDefaults::standard();
    d.setObject(folder, QStringLiteral("convertedPath"));
    d.setBool(false, KUDKeyConvertSameAsSource);
    d.setBool(false, KUDKeyConvertRemoveSrcFileItem);
    mergetest::RecordingPage page;
    ConvertingViewCtrl list;
    list.setDelegate(&page);
    const IM_MediaItemPtr a = mergetest::itemForFile(path);
    const IM_MediaItemPtr b = mergetest::itemForFile(path);
    if (!a || !b) return {};
    list.addMediaFiles({a, b});
    list.setConverterFormat(list.getMediaNodeArray().at(0).get(), first);
    list.setConverterFormat(list.getMediaNodeArray().at(1).get(), second);
    list.setMergerAll(true);
    list.startConverterAll();
    const IM_ConvertTaskPtr task = list.mergerTask();
    const bool ended =
        task && testsupport::waitFor([&] { return task->isStop() && !list.isConvertingOrBurn(); }, 180000);
    list.setDelegate(nullptr);
    EXPECT_TRUE(ended);
    if (!ended) return {};
    EXPECT_EQ(task->state(), unsigned(kConvertTaskFinished)) << task->lastErrorString().toStdString();
    const QStringList files = mergetest::filesIn(folder);
    EXPECT_EQ(files.size(), 1) << files.join(", ").toStdString();
    return task->state() == unsigned(kConvertTaskFinished) && files.size() == 1
               ? folder + QLatin1Char('/') + files.first()
               : QString();
  }

  QTemporaryDir dir_;
  ConvertingViewCtrl list_;
};

TEST_F(ChosenSettingsOutputTest, ChosenValuesACopyWouldNotKeepAreEncoded) {
  enum Source { kMp4, kMkv, kWebm };
  const QString paths[] = {mergetest::clip360p(), clip360pMkv(), clip360pWebm()};
  FileFacts sources[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(paths[i].isEmpty()) << i;
    sources[i] = probe(paths[i]);
    ASSERT_TRUE(sources[i].video.present && sources[i].audio.present) << i;
    ASSERT_EQ(sources[i].audio.sampleRate, 48000) << i;
    ASSERT_EQ(sources[i].audio.channels, 2) << i;
  }
  // The fixture is what the report describes: about 760 kbit/s of picture.
  const FileFacts& mp4 = sources[kMp4];
  ASSERT_GT(mp4.video.bitRate, 600000);
  ASSERT_LT(mp4.video.bitRate, 900000);
  // The Matroska copy holds the same packets, and records no stream rate.
  ASSERT_EQ(sources[kMkv].video.packets, mp4.video.packets);
  ASSERT_EQ(sources[kMkv].audio.packets, mp4.audio.packets);
  for (const Source unrecorded : {kMkv, kWebm}) {
    QByteArray rates;
    ASSERT_EQ(testsupport::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=bit_rate", "-of",
                                                  "default=nw=1:nk=1", paths[unrecorded]},
                                      &rates),
              0);
    EXPECT_EQ(QString::fromLatin1(rates).split('\n', Qt::SkipEmptyParts),
              QStringList(2, QStringLiteral("N/A")));
  }

  const FormatItemPtr mobile = mergetest::shippedCatalogue().formatItemForID(kMp4Mobile360);
  ASSERT_TRUE(mobile);
  ASSERT_EQ(mobile->title(), QStringLiteral("Mobile 360P"));

  using Edit = std::function<void(tagEncodeParamEx&)>;
  // A rate typed in the settings: its automatic bit is cleared.
  auto videoRate = [](int kbps) -> Edit {
    return [kbps](tagEncodeParamEx& r) {
      r.video.nBitrate = kbps * 1000;
      SetAutomaticOfEncParam(&r, kEncAutoVideoBitrate, false);
    };
  };
  auto audioRate = [](int kbps) -> Edit {
    return [kbps](tagEncodeParamEx& r) {
      r.audio.nBitrate = kbps * 1000;
      SetAutomaticOfEncParam(&r, kEncAutoAudioBitrate, false);
    };
  };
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

  const int videoKbps = int(mp4.video.bitRate / 1000);
  const int audioKbps = int(mp4.audio.bitRate / 1000);
  struct Row {
    const char* what;
    Source source;
    int baseFormat;  // the format the settings start from
    Edit edit;       // the user's change; none: the format's own values
    bool videoCopied, audioCopied;
    int videoKbps;   // an encoded picture's rate
    int audioKbps;   // an encoded sound's rate
    int sampleRate, channels;  // of the output's sound
    // A merge: the second row's format (the first row is the row above);
    // the merged file holds the source twice. 0: no merge.
    int mergedWith = 0;
  };
  const Row rows[] = {
      {"video bit rate below the source's", kMp4, kMp4Mobile360, videoRate(384), false, true, 384, 0, 48000, 2},
      {"video bit rate equal to the source's", kMp4, kMp4Mobile360, videoRate(videoKbps), true, true, 0, 0, 48000, 2},
      {"video bit rate above the source's", kMp4, kMp4Mobile360, videoRate(2 * videoKbps), true, true, 0, 0, 48000, 2},
      {"audio bit rate below the source's", kMp4, kMp4Mobile360, audioRate(64), true, false, 0, 64, 48000, 2},
      {"audio bit rate equal to the source's", kMp4, kMp4Mobile360, audioRate(audioKbps), true, true, 0, 0, 48000, 2},
      {"audio bit rate above the source's", kMp4, kMp4Mobile360, audioRate(192), true, true, 0, 0, 48000, 2},
      {"sample rate below the source's", kMp4, kMp4Mobile360, sampleRate(44100), true, false, 0, audioKbps, 44100, 2},
      {"sample rate of the source", kMp4, kMp4Mobile360, sampleRate(48000), true, true, 0, 0, 48000, 2},
      {"sample rate above the source's", kMp4, kMp4Mobile360, sampleRate(96000), true, false, 0, audioKbps, 96000, 2},
      {"fewer channels than the source", kMp4, kMp4Mobile360, channels(1), true, false, 0, audioKbps, 48000, 1},
      {"the source's channels", kMp4, kMp4Mobile360, channels(2), true, true, 0, 0, 48000, 2},
      {"more channels than the source", kMp4, kMp4Mobile360, channels(6), true, false, 0, audioKbps, 48000, 6},
      {"automatic values of the format", kMp4, kMp4SameAsSource, nullptr, true, true, 0, 0, 48000, 2},
      {"Smart Fit chosen for every value", kMp4, kMp4Mobile360, smartFit, true, true, 0, 0, 48000, 2},
      // Sources whose container records no stream rate: it is learned.
      {"Matroska audio without a rate, a lower one chosen", kMkv, kMp4Mobile360, audioRate(32), true, false, 0, 32,
       48000, 2},
      {"Matroska audio without a rate, automatic values", kMkv, kMp4SameAsSource, nullptr, true, true, 0, 0, 48000,
       2},
      {"WebM video without a rate, a lower one chosen", kWebm, kWebmSameAsSource, videoRate(200), false, true, 200, 0,
       48000, 2},
      {"WebM video without a rate, automatic values", kWebm, kWebmSameAsSource, nullptr, true, true, 0, 0, 48000, 2},
      // Merges: every part follows the merge's record, the first row's.
      {"merge whose record holds a chosen audio rate", kMp4, kMp4Mobile360, audioRate(40), false, false, videoKbps,
       40, 48000, 2, kMp4SameAsSource},
      {"merge whose record holds automatic values", kMp4, kMp4SameAsSource, nullptr, true, true, 0, 0, 48000, 2,
       kMp4SameAsSource},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ++n;
    const QString path = paths[row.source];
    const FileFacts& src = sources[row.source];
    // The settings window's record: the base format's settings with the
    // source's own sound chosen (so that only the row's change counts). A
    // rate counted from packets may round up where the engine's rounds
    // down: the picture's is kept a little above it there.
    const FormatItemPtr base = mergetest::shippedCatalogue().formatItemForID(row.baseFormat);
    ASSERT_TRUE(base);
    tagEncodeParamEx record;
    std::memset(&record, 0, sizeof record);
    base->getDefaultSettings(&record);
    int formatID = row.baseFormat;
    if (row.edit) {
      record.video.nBitrate = (row.source == kMp4 ? videoKbps : int(src.video.bitRate / 1000) + 10) * 1000;
      record.audio.nBitrate = (row.source == kMp4 ? audioKbps : int(src.audio.bitRate / 1000) + 10) * 1000;
      record.audio.nSampleRate = 48000;
      record.audio.nChannels = 2;
      row.edit(record);
      const FormatItemPtr custom = mergetest::shippedCatalogue().addCustomFormatFromItem(
          base, QStringLiteral("%1-custom%2").arg(base->title()).arg(n), &record, QVariant());
      ASSERT_TRUE(custom);
      formatID = custom->iD();
    }

    QString output;
    if (!row.mergedWith) {
      const IM_MediaItemPtr item = mergetest::itemForFile(path);
      ASSERT_TRUE(item);
      list_.addMediaFiles({item});
      list_.setConverterFormat(list_.getMediaNodeArray().last().get(), formatID);
      ASSERT_EQ(item->formatId(), formatID);
      output = convert(item, QStringLiteral("out%1.%2").arg(n).arg(QFileInfo(path).suffix() == "webm" ? "webm" : "mp4"));
    } else {
      output = merge(path, formatID, row.mergedWith, QStringLiteral("merge%1").arg(n));
    }
    ASSERT_FALSE(output.isEmpty());
    const FileFacts out = probe(output);
    ASSERT_TRUE(out.video.present && out.audio.present);
    EXPECT_EQ(out.video.codec, src.video.codec);
    EXPECT_EQ(out.audio.codec, src.audio.codec);
    // A copied stream carries the source's packets unchanged; a merge's
    // twice over, but for the picture's first packet of each part, which
    // the join gives the parameter sets in front.
    const auto copied = [&](const QByteArrayList& got, const QByteArrayList& own, bool picture) {
      if (!row.mergedWith) return got == own;
      if (got.size() != 2 * own.size()) return false;
      for (qsizetype i = 0; i < got.size(); ++i)
        if (got[i] != own[i % own.size()] && !(picture && i % own.size() == 0)) return false;
      return true;
    };
    EXPECT_EQ(copied(out.video.packets, src.video.packets, true), row.videoCopied)
        << "video " << out.video.bitRate << " bit/s";
    EXPECT_EQ(copied(out.audio.packets, src.audio.packets, false), row.audioCopied)
        << "audio " << out.audio.bitRate << " bit/s";
    // An encoded stream is made at the rate chosen, in each part of a merge.
    const double length = row.mergedWith ? 8.0 : 4.0;
    for (double from = 0; from < length; from += 4.0) {
      SCOPED_TRACE(testing::Message() << "from " << from << " s");
      if (!row.videoCopied) {
        EXPECT_NEAR(out.video.rateBetween(from, from + 4.0), row.videoKbps * 1000.0, row.videoKbps * 250.0);
      }
      if (!row.audioCopied) {
        EXPECT_NEAR(out.audio.rateBetween(from, from + 4.0), row.audioKbps * 1000.0, row.audioKbps * 250.0);
      }
    }
    EXPECT_EQ(out.audio.sampleRate, row.sampleRate);
    EXPECT_EQ(out.audio.channels, row.channels);
  }
}

}  // namespace
