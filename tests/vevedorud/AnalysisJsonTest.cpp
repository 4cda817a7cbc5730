// yt-dlp's JSON answer read by the engine, whatever the page made it say:
// nesting, long keys, repeated keys and long arrays are read (or refused)
// within a bound of processor time that grows with the text, not faster,
// and what is read is still the page's formats and subtitles in the page's
// order.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include "OVMediaDownloadTask.h"
#include "VDAnalysis.h"

namespace {

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// 100 ms of processor time for each 300 KB of text (at least 100 ms); the
// sanitizers make the same work many times slower.
double boundMs(qsizetype bytes) {
  double ms = 100.0 * std::max(1.0, double(bytes) / (300.0 * 1024));
#if defined(__SANITIZE_ADDRESS__)
  ms *= 20;
#endif
  return ms;
}

QByteArray repeat(const QByteArray& part, int count, const QByteArray& separator = ",") {
  QByteArray out;
  out.reserve((part.size() + separator.size()) * count);
  for (int i = 0; i < count; ++i) {
    if (i) out += separator;
    out += part;
  }
  return out;
}

QByteArray subtitle(const QByteArray& lang) {
  return "[{\"url\":\"https://media.example/s/" + lang + ".vtt\",\"ext\":\"vtt\"}]";
}

// Languages in an order QJsonObject does not keep (it sorts its keys).
const QByteArray kSubtitles = "\"subtitles\":{\"fr\":" + subtitle("fr") +
                              ",\"en\":" + subtitle("en") + ",\"de\":" + subtitle("de") + "}";
const QByteArray kCaptions =
    "\"automatic_captions\":{\"pt\":" + subtitle("pt") + ",\"ja\":" + subtitle("ja") + "}";

QByteArray format(const QByteArray& id, int height, bool video, bool audio) {
  return "{\"format_id\":\"" + id + "\",\"url\":\"https://media.example/f/" + id +
         "\",\"protocol\":\"https\",\"ext\":\"" + (video ? "mp4" : "m4a") +
         "\",\"height\":" + QByteArray::number(height) + ",\"vcodec\":\"" +
         (video ? "avc1" : "none") + "\",\"acodec\":\"" + (audio ? "mp4a" : "none") +
         "\",\"filesize\":1000}";
}

const QByteArray kFormats =
    "\"formats\":[" + format("v360", 360, true, true) + "," + format("a1", 0, false, true) + "]";

// A page with a title, two formats, subtitles and captions, and `extra`
// (members, with a comma after them) before them.
QByteArray page(const QByteArray& extra) {
  return "{\"title\":\"Page\"," + extra + kFormats + "," + kSubtitles + "," + kCaptions + "}";
}

QStringList langs(const QList<VDSubtitle>& list) {
  QStringList out;
  for (const VDSubtitle& s : list) out << s.lang;
  return out;
}

struct Row {
  const char* name;
  QByteArray json;
  bool read;  // false: refused as not being yt-dlp's JSON
  std::function<void(const VDAnalysis&)> check;
};

// The page of page(): its formats and its languages in its own order.
void pageRead(const VDAnalysis& a) {
  EXPECT_EQ(a.title, "Page");
  EXPECT_EQ(a.formats.size(), 2);
  EXPECT_EQ(langs(a.subtitles), QStringList({"fr", "en", "de"}));
  EXPECT_EQ(langs(a.automaticCaptions), QStringList({"pt", "ja"}));
}

QList<Row> rows() {
  QList<Row> out;
  out.append({"100,000 arrays deep",
              page("\"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + ","), false,
              nullptr});
  out.append({"50,000 objects deep",
              page("\"x\":" + repeat("{\"a\":", 50000, "") + "1" + QByteArray(50000, '}') + ","),
              false, nullptr});
  // Within QJsonDocument's own bound: read, and the languages after it keep
  // their order.
  out.append({"1,000 arrays deep before the subtitles",
              page("\"x\":" + QByteArray(1000, '[') + QByteArray(1000, ']') + ","), true,
              pageRead});
  {
    // 150 levels of 1,000-character keys over 75,000 numbers; the
    // subtitles' key written with an escape is the same key.
    const QByteArray key = "\"" + QByteArray(999, 'k') + "\\u0041\":";
    QByteArray deep =
        repeat("{" + key, 150, "") + "[" + repeat("1", 75000) + "]" + QByteArray(150, '}');
    QByteArray json = page("\"x\":" + deep + ",");
    json.replace("\"subtitles\"", "\"subtit\\u006ces\"");
    out.append({"long keys 150 deep over 75,000 numbers", json, true, pageRead});
  }
  {
    // One language given 25,000 times: QJsonObject keeps the last; it is one
    // language in the list, where it first came.
    QByteArray json = page("");
    json.replace("\"en\":" + subtitle("en") + ",", repeat("\"en\":" + subtitle("en"), 25000) + ",");
    out.append({"25,000 repeated keys in the subtitles", json, true, pageRead});
  }
  out.append({"25,000 repeated keys in the page",
              page(repeat("\"title\":\"Other\"", 25000) + ",\"title\":\"Page\","), true, pageRead});
  {
    QByteArray many;
    for (int i = 25000; i > 0; --i) {
      if (i < 25000) many += ',';
      const QByteArray lang = "l" + QByteArray::number(i);
      many += "\"" + lang + "\":[{\"url\":\"https://m.example/" + lang + "\"}]";
    }
    out.append({"25,000 languages",
                "{\"title\":\"Page\"," + kFormats + ",\"subtitles\":{" + many + "}}", true,
                [](const VDAnalysis& a) {
                  ASSERT_EQ(a.subtitles.size(), 25000);
                  EXPECT_EQ(a.subtitles.first().lang, "l25000");
                  EXPECT_EQ(a.subtitles.last().lang, "l1");
                }});
  }
  out.append({"150,000 numbers in one array", page("\"x\":[" + repeat("1", 150000) + "],"), true,
              pageRead});
  {
    // Qualities of picture only and sounds of their own: every quality is a
    // candidate joined with the best sound.
    QByteArray formats;
    for (int i = 1; i <= 2000; ++i) {
      if (i > 1) formats += ',';
      formats += format("v" + QByteArray::number(i), i, true, false) + "," +
                 format("a" + QByteArray::number(i), 0, false, true);
    }
    out.append({"2,000 qualities and 2,000 sounds",
                "{\"title\":\"Page\",\"formats\":[" + formats + "]}", true,
                [](const VDAnalysis& a) {
                  EXPECT_EQ(a.formats.size(), 4000);
                  const auto result = a.sniffingResult();
                  ASSERT_EQ(result->candidateMedias().size(), 2001);
                  EXPECT_EQ(result->candidateMedias().first()->mediaQuality(), 2000u);
                  EXPECT_EQ(result->candidateMedias().first()->formatID(), "v2000+a1");
                  const VDChoice c = a.choose(OVMediaDownloadTask::kContentVideo, 720, "");
                  EXPECT_TRUE(c.valid);
                  EXPECT_EQ(c.quality, 720u);
                  ASSERT_TRUE(c.audio.has_value());
                  EXPECT_EQ(c.audio->formatId, "a1");
                }});
  }
  {
    QByteArray entries;
    for (int i = 1; i <= 20000; ++i)
      entries += "{\"url\":\"https://m.example/w/" + QByteArray::number(i) + "\",\"title\":\"" +
                 QByteArray::number(i) + "\"},";
    // The last entry is resolved, with its own subtitles in its own order.
    entries += "{\"title\":\"Last\",\"webpage_url\":\"https://m.example/w/last\"," + kFormats +
               ",\"subtitles\":{\"it\":" + subtitle("it") + ",\"es\":" + subtitle("es") + "}}";
    out.append({"a playlist of 20,001 entries",
                "{\"_type\":\"playlist\",\"title\":\"List\",\"subtitles\":{\"zz\":" +
                    subtitle("zz") + "},\"entries\":[" + entries + "]}",
                true, [](const VDAnalysis& a) {
                  EXPECT_TRUE(a.isPlaylist);
                  ASSERT_EQ(a.entries.size(), 20001);
                  EXPECT_EQ(a.entries.first().title, "1");
                  const VDEntry& last = a.entries.last();
                  EXPECT_EQ(last.index, 20001);
                  ASSERT_TRUE(last.resolved);
                  EXPECT_EQ(langs(last.resolved->subtitles), QStringList({"it", "es"}));
                }});
  }
  return out;
}

}  // namespace

TEST(AnalysisJson, HostileShapesAreReadOrRefusedWithinTheirTime) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // The least of three runs: the first ones also pay for the memory the
    // process gets from the system.
    QString error;
    std::optional<VDAnalysis> a;
    double spent = 0;
    for (int run = 0; run < 3; ++run) {
      a.reset();
      const double start = threadCpuMs();
      a = VDAnalysis::fromYtDlpJson(row.json, &error);
      if (a) {
        // What the options window and the download ask of an analysis.
        (void)a->sniffingResult();
        (void)a->choose(OVMediaDownloadTask::kContentVideo, 0, QString());
      }
      const double ms = threadCpuMs() - start;
      spent = run == 0 ? ms : std::min(spent, ms);
    }
    std::printf("%-42s %8lld bytes %9.1f ms of processor time\n", row.name,
                static_cast<long long>(row.json.size()), spent);
    EXPECT_LE(spent, boundMs(row.json.size()));
    ASSERT_EQ(a.has_value(), row.read) << error.toStdString();
    if (a && row.check) row.check(*a);
    if (!a) {
      EXPECT_TRUE(error.contains("JSON")) << error.toStdString();
    }
  }
}
