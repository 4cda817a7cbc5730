/*
 * Exercises the fitting of encode parameters to a source, from small pieces up to the full run:
 * range texts, conditions, the choice of a rule entry, then autoAdjustEncodeParam on a media item.
 * A run test installs a rule table, writes a source into the item with setSource, calls the fit
 * with a mask of fields and reads the result through record(). LogCapture gathers what was logged
 * on the way. The rule table is shared by the whole process, so the tests replace it and the
 * fixture resets it afterwards. The last two tests use the table and formats from the bundle.
 */
#include "SmartFit.h"

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "EncoderTable.h"
#include "IM_CheckEncodeParam.h"
#include "IM_Logger.h"
#include "MediaItemExtended.h"
#include "MediaTestItems.h"
#include "SmartFitPredicate.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cmath>
#include <cstring>

using namespace mediatest;

namespace {

// ---- log capture -------------------------------------------------------------------
// The engine log goes to a temporary file while a capture lives; warnings of
// the system log (Qt warnings) are collected.

QStringList& systemWarnings() {
  static QStringList list;
  return list;
}

void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Other message types are dropped while this handler is installed, since the previous handler is
  // not called.
  if (type == QtWarningMsg) systemWarnings().append(message);
}

// Captures follow one another and must not overlap: the handler, the log path and the warning list
// are process-wide, and a new capture clears the list for the one before it.
class LogCapture {
 public:
  LogCapture() {
    IM_Logger::share().setLogFilePath(dir_.filePath(QStringLiteral("engine.log")));
    systemWarnings().clear();
    previous_ = qInstallMessageHandler(collectWarning);
  }
  ~LogCapture() {
    // The body of a destructor runs before the members go, so the logger has been pointed away
    // from the file by the time QTemporaryDir removes its folder.
    qInstallMessageHandler(previous_);
    IM_Logger::share().setLogFilePath(QString());
  }
  QString engine() const {
    QFile f(dir_.filePath(QStringLiteral("engine.log")));
    // A file that cannot be opened gives an empty text, so a check that some line is absent passes
    // then too.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QStringList system() const { return systemWarnings(); }

 private:
  QTemporaryDir dir_;
  QtMessageHandler previous_ = nullptr;
};

// ---- a test format, its rule table and items ------------------------------------------

constexpr int kFitFormat = 9301;
// SetUp gives the format this formal title and ruleTable() files its rule under it; the two must
// match or the fit finds no rule.
const QString kRuleKey = QStringLiteral("Fit, Test");

QVariantMap ruleTable(const QVariantMap& video, const QVariantMap& audio, const QVariantMap& control = {}) {
  QVariantMap rule;
  // An empty side is left out rather than stored empty. ruleTable({}, {}) therefore still leads
  // from the key to the rule name Test, but to a rule with neither side.
  if (!video.isEmpty()) rule.insert(QStringLiteral("Video"), video);
  if (!audio.isEmpty()) rule.insert(QStringLiteral("Audio"), audio);
  QVariantMap table{{QStringLiteral("RuleKeyOfFileFormat"), QVariantMap{{kRuleKey, QStringLiteral("Test")}}},
                    {QStringLiteral("Rules"), QVariantMap{{QStringLiteral("Test"), rule}}}};
  if (!control.isEmpty()) table.insert(QStringLiteral("BitrateControlTable"), control);
  return table;
}

// One key with its entries in order of trial. In an entry the parts before the last semicolon are
// conditions and the last part is the value.
QVariantMap entries(const char* key, const QStringList& values) {
  return {{QString::fromLatin1(key), QVariant(values)}};
}

// The defaults repeat video stream 0 and audio stream 1 of makeProgram, so Source() describes the
// item as built.
struct Source {
  int width = 1920, height = 1080;
  double fps = 29.97;
  int videoBitrate = 8000000;
  int sampleRate = 48000, channels = 2, audioBitrate = 192000;
};

void setSource(IM_MediaItem& item, const Source& s) {
  tagMediaInfo* info = item.mediaInfo();
  // Sizes and rates are written twice, here and into the selected streams below, so that whichever
  // of them is read gives the same source.
  info->nWidth = info->nLosslessWidth = s.width;
  info->nHeight = info->nLosslessHeight = s.height;
  info->dFrameRate = info->dLosslessFrameRate = s.fps;
  info->nVideoBitrate = s.videoBitrate;
  info->nSampleRate = s.sampleRate;
  info->nChannels = s.channels;
  info->nAudioBitrate = s.audioBitrate;
  info->rcCrop = {0, 0, s.width, s.height};
  const ProgramInfoPtr program = item.programInfo();
  if (auto v = program->videoStreamInfos().itemWithID(item.iDOfSelectedVideoStream())) {
    v->setBitRate(s.videoBitrate);
    v->setVideoSrcInfo({s.width, s.height, s.fps});
  }
  if (auto a = program->audioStreamInfos().itemWithID(item.iDOfSelectedAudioStream())) {
    a->setBitRate(s.audioBitrate);
    a->setAudioInfo({s.sampleRate, s.channels});
  }
}

// Gives each test a fresh item whose format leads to kRuleKey, with a record that differs from the
// default source in size, frame rate and bit rates. A field left alone can thus be told from one
// taken from the source: 640 against 1920, 24 against 29.97.
class SmartFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EncFormatMgr& m = catalogue();
    auto f = makeFormat(kFitFormat, QStringLiteral("Fit Test"), QStringLiteral(".mp4"), 7);
    f->setFormalTitle(kRuleKey);
    f->setVideoEncList({QStringLiteral("H264")});
    f->setAudioEncList({QStringLiteral("AAC ")});
    m.registerFormatItem(f);
    item_ = makeItem();
    item_->setFormatId(kFitFormat);
    tagEncodeParamEx* p = item_->encodeParam();
    std::memset(p, 0, sizeof *p);
    p->dwFourCC = fourcc("MMP4");
    p->video.dwFourCC = fourcc("H264");
    p->video.nWidth = 640;
    p->video.nHeight = 360;
    p->video.dFrameRate = 24;
    p->video.nBitrate = 1000000;
    p->video.nResizeStyle = 1;
    p->audio.dwFourCC = fourcc("AAC ");
    p->audio.nSampleRate = 44100;
    p->audio.nChannels = 2;
    p->audio.nBitrate = 128000;
    // The six bits 2 to 64 (2+4+8+16+32+64). The tests pass the same number as a mask when video
    // and audio are to be fitted together.
    p->encAutoFlag = 126;
  }
  // An empty table makes the next reader load the one in the bundle, so the rules of one test do
  // not reach the next.
  void TearDown() override { setSmartFitRuleTable({}); }

  tagEncodeParamEx& record() { return *item_->encodeParam(); }

  IM_MediaItemPtr item_;
};

// ---- the range grammar -----------------------------------------------------------------

TEST(SmartFitRange, Grammar) {
  // Braces include an end and parentheses leave it out. Two bare numbers exclude both ends, while
  // a single number is a range from itself to itself with both included. A flag moves with its
  // number: in {30,24) the 30 is included, so after the exchange the upper end is the included
  // one.
  struct Row {
    const char* text;
    bool ok;
    double lower, upper;
    bool lowerInclusive, upperInclusive;
  } rows[] = {
      {"{23.976,60}", true, 23.976, 60, true, true},
      {"(0,30}", true, 0, 30, false, true},
      {"(0,30)", true, 0, 30, false, false},
      {"48000", true, 48000, 48000, true, true},
      {"30,24", true, 24, 30, false, false},
      {"{30,24)", true, 24, 30, false, true},  // ends exchanged with their flags
      {"", true, 0, 0, true, true},
      {"  {1,2}  ", true, 1, 2, true, true},
      {"{1.5}", true, 1.5, 1.5, true, true},
      {"1,2,3", false, 0, 0, false, false},
      {"-5", false, 0, 0, false, false},
      {"{1, 2}", false, 0, 0, false, false},
      {"2000 of 1280*720*30", false, 0, 0, false, false},
      {"{320,1920}*{240,1080}", false, 0, 0, false, false},
      {"abc", false, 0, 0, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    ParameterRange range{-1, -1, false, false};
    EXPECT_EQ(parameterRange(QString::fromLatin1(r.text), &range), r.ok);
    if (!r.ok) continue;
    EXPECT_DOUBLE_EQ(range.lower, r.lower);
    EXPECT_DOUBLE_EQ(range.upper, r.upper);
    EXPECT_EQ(range.lowerInclusive, r.lowerInclusive);
    EXPECT_EQ(range.upperInclusive, r.upperInclusive);
  }
  ParameterRange untouched{7, 8, false, false};
  EXPECT_FALSE(parameterRange(QString(), &untouched));
  EXPECT_FALSE(parameterRange(QStringLiteral("{1,2}"), nullptr));
  EXPECT_DOUBLE_EQ(untouched.lower, 7);
}

TEST(SmartFitRange, SwapValueExchangesBytes) {
  double a = 1.5, b = -2.25;
  swapValue(&a, &b, sizeof a);
  EXPECT_EQ(a, -2.25);
  EXPECT_EQ(b, 1.5);
  char x[3] = {'a', 'b', 'c'}, y[3] = {'x', 'y', 'z'};
  // The third argument counts bytes: with 2, the last character of each array stays, giving xyc
  // and abz.
  swapValue(x, y, 2);
  EXPECT_EQ(QByteArray(x, 3), QByteArray("xyc"));
  EXPECT_EQ(QByteArray(y, 3), QByteArray("abz"));
}

// ---- conditions --------------------------------------------------------------------------

TEST(SmartFitCondition, EvaluatesTheSevenKeysLive) {
  tagEncodeParamEx p{};
  p.video.nWidth = 1920;
  p.video.nHeight = 1080;
  p.video.dFrameRate = 29.97;
  p.video.nBitrate = 8000000;
  p.audio.nSampleRate = 48000;
  p.audio.nChannels = 6;
  p.audio.nBitrate = 384000;
  // Holds the address of p, so p must outlive it and later changes to p are seen.
  const EncodeParamWrapper w(&p);
  // Words are accepted beside symbols (AND and &&, OR and ||, NOT and !), with and and or also in
  // small letters, and =, =< and => beside ==, <= and >=. Rows with valid false also have value
  // false: an unreadable condition evaluates to false instead of failing.
  struct Row {
    const char* condition;
    bool valid, value;
  } rows[] = {
      {"width > 1280", true, true},
      {"width >= 1920 AND height <= 1080", true, true},
      {"width == 1920 && height == 720", true, false},
      {"width = 1920", true, true},
      {"width != 1920 OR channel == 6", true, true},
      {"width <> 1920 || channel =< 2", true, false},
      {"NOT (framerate > 30)", true, true},
      {"!(framerate < 30) or samplerate => 48000", true, true},
      {"videobitrate > 5000000 AND audiobitrate < 400000", true, true},
      {"1280 < width", true, true},
      {"width > height", true, true},
      {"framerate > 29.9 and framerate < 29.98", true, true},
      {"channel > -1", true, true},
      {"(width > 1280 AND (height > 720 OR framerate > 50)) AND NOT channel == 1", true, true},
      {"TRUEPREDICATE", true, true},
      {"FALSEPREDICATE OR width < 0", true, false},
      {"width >> 5", false, false},
      {"depth > 5", false, false},       // no such key
      {"width > ", false, false},
      {"(width > 5", false, false},
      {"width > 5 height < 3", false, false},
      {"width", false, false},
      {"", false, false},
      {"width > 5abc", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.condition);
    const SmartFitPredicate predicate = SmartFitPredicate::predicateWithFormat(QString::fromLatin1(r.condition));
    EXPECT_EQ(predicate.isValid(), r.valid) << predicate.errorString().toStdString();
    EXPECT_EQ(predicate.evaluateWithObject(w), r.value);
    if (!r.valid) {
      EXPECT_FALSE(predicate.errorString().isEmpty());
    }
  }
  // The wrapper reads the record live; without a record every key is 0.
  const SmartFitPredicate wide = SmartFitPredicate::predicateWithFormat(QStringLiteral("width > 1280"));
  // Neither the predicate nor the wrapper is rebuilt; 1280 is no longer greater than 1280.
  p.video.nWidth = 1280;
  EXPECT_FALSE(wide.evaluateWithObject(w));
  const EncodeParamWrapper empty;
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.framerate(), 0.0);
  EXPECT_TRUE(SmartFitPredicate::predicateWithFormat(QStringLiteral("width == 0 AND samplerate == 0"))
                  .evaluateWithObject(empty));
  // Deep nesting is refused rather than exhausting the stack.
  const QString deep = QString(10000, QLatin1Char('(')) + QStringLiteral("width > 1") + QString(10000, QLatin1Char(')'));
  EXPECT_FALSE(SmartFitPredicate::predicateWithFormat(deep).isValid());
}

TEST(SmartFitCondition, FirstMatchingEntryWinsAndUnreadableConditionsFailOnlyTheirEntry) {
  tagEncodeParamEx p{};
  p.video.nWidth = 1920;
  p.video.nHeight = 1080;
  const EncodeParamWrapper w(&p);
  // For a width of 1920 and a height of 1080 the first entry fails on its condition, the second
  // cannot be read and is logged, the third fails at height < 1, and the fourth meets both
  // conditions and gives {7,8}. The last one has no condition and would match whatever remains.
  const QVariantMap rules = entries("BitRates", {"width > 5000;{1,2}", "width >> 5;{3,4}", "width > 1280;height < 1;{5,6}",
                                                 "width > 1280;width < 2000;{7,8}", "{9,10}"});
  LogCapture log;
  EXPECT_EQ(findRangeForKey(w, QStringLiteral("BitRates"), rules), QStringLiteral("{7,8}"));
  EXPECT_TRUE(log.engine().contains(QStringLiteral("width >> 5"))) << log.engine().toStdString();
  EXPECT_TRUE(findRangeForKey(w, QStringLiteral("FrameRates"), rules).isNull());
  p.video.nWidth = 100;
  EXPECT_EQ(findRangeForKey(w, QStringLiteral("BitRates"), rules), QStringLiteral("{9,10}"));
  EXPECT_TRUE(findRangeForKey(w, QStringLiteral("BitRates"), entries("BitRates", {"width > 5000;{1,2}"})).isNull());
}

// ---- the run ----------------------------------------------------------------------------

TEST_F(SmartFitTest, FrameRatesPulledIntoTheRange) {
  setSmartFitRuleTable(ruleTable(entries("FrameRates", {"{23.976,30}"}), {}));
  // The first element names std::pair and fixes the type of the list; the bare braces after it
  // convert to that type. 59.94 is pulled down to the upper end, 20 up to the lower, and 25 lies
  // inside and stays.
  for (auto [source, expected] : {std::pair{59.94, 30.0}, {20.0, 23.976}, {25.0, 25.0}}) {
    SCOPED_TRACE(source);
    Source s;
    s.fps = source;
    setSource(*item_, s);
    // Clears the result of the round before; the fit starts from the source's frame rate, not from
    // this 1.
    record().video.dFrameRate = 1;
    autoAdjustEncodeParam(*item_, kEncAutoFrameRate);
    EXPECT_DOUBLE_EQ(record().video.dFrameRate, expected);
    EXPECT_EQ(record().video.nWidth, 640) << "the size is not in the mask";
  }
}

TEST_F(SmartFitTest, ResolutionsKeepTheShapeAndEndOnMultiplesOfFour) {
  // Candidates set lower width, upper width, lower height and upper height in turn and scale the
  // other side along. For 1000x1000 the first gives 320x320 and the fourth 720x720; the other two,
  // 1280x1280 and 240x240, leave the area. Sides then go to the nearest multiple of four, a tie
  // going down: 1282 to 1280, 1283 to 1284.
  struct Row {
    const char* rule;
    int w, h, ew, eh;
  } rows[] = {
      {"{320,1280}*{240,720}", 1920, 1080, 1280, 720},  // second and fourth candidate tie: the second
      {"{320,1280}*{240,720}", 1000, 1000, 720, 720},   // the fourth, nearer than the first
      {"{320,1280}*{240,720}", 640, 480, 640, 480},     // inside
      {"{128,2000}*{96,2000}", 1282, 722, 1280, 720},
      {"{128,2000}*{96,2000}", 1283, 723, 1284, 724},
      {"{128,2000}*{96,2000}", 1281, 721, 1280, 720},
      {"{320,1280}*{240,720}", 1281, 720, 1280, 720},   // below upper + 1 counts as inside
      {"{1000,1000}*{1000,1000}", 1920, 1080, 1920, 1080},  // no candidate fits: kept, then rounded
      {"{320,1280}", 1920, 1080, 1920, 1080},            // not two ranges: nothing happens
      {"1280x720", 1921, 1081, 1921, 1081},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.rule << " " << r.w << "x" << r.h);
    setSmartFitRuleTable(ruleTable(entries("Resolutions", {QString::fromLatin1(r.rule)}), {}));
    Source s;
    s.width = r.w;
    s.height = r.h;
    setSource(*item_, s);
    LogCapture log;
    autoAdjustEncodeParam(*item_, kEncAutoResolution);
    EXPECT_EQ(record().video.nWidth, r.ew);
    EXPECT_EQ(record().video.nHeight, r.eh);
    // No size of shape 16:9 fits the single point 1000x1000: a width of 1000 gives a height of
    // 562.5, and a height of 1000 a width of about 1778.
    if (QString::fromLatin1(r.rule).startsWith(QStringLiteral("{1000"))) {
      EXPECT_TRUE(log.system().contains(QStringLiteral(
          "warning:can not find suitable point for (1920,1080) in area (1000.00,1000.00)~(1000.00,1000.00)")))
          << log.system().join('\n').toStdString();
    }
  }
}

TEST_F(SmartFitTest, VideoBitRatesByRangeAndByBaseRule) {
  // Rule values are in kbit/s, record values in bit/s. A base rule scales by picture area and
  // frame rate and ignores the source's bit rate: 1920*1080 is 2.25 times 1280*720, so 2000
  // becomes 4500000; at 1280*720 and 15 fps half of 2000 remains, 1000000. A range clamps the
  // source's bit rate instead.
  struct Row {
    const char* value;
    int width, height;
    double fps;
    int source, expected;
  } rows[] = {
      {"2000 of 1280*720*30", 1920, 1080, 30, 1, 4500000},
      {"  2000 of 1280*720*30 ", 1280, 720, 15, 1, 1000000},
      {"{1000,4000}", 1920, 1080, 30, 8000000, 4000000},
      {"{1000,4000}", 1920, 1080, 30, 500000, 1000000},
      {"{1000,4000}", 1920, 1080, 30, 2500000, 2500000},
      {"{1000.9,4000.9}", 1920, 1080, 30, 8000000, 4000000},  // the ends are truncated
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    setSmartFitRuleTable(ruleTable(entries("BitRates", {QString::fromLatin1(r.value)}), {}));
    Source s;
    s.width = r.width;
    s.height = r.height;
    s.fps = r.fps;
    s.videoBitrate = r.source;
    setSource(*item_, s);
    // Size and frame rate are in the mask so that the record takes them from the source; the
    // record's own 640x360 at 24 fps would not suit the figures in the rows.
    autoAdjustEncodeParam(*item_, kEncAutoResolution | kEncAutoFrameRate | kEncAutoVideoBitrate);
    EXPECT_EQ(record().video.nBitrate, r.expected);
  }
}

TEST_F(SmartFitTest, AConditionSeesTheResolutionStepsResult) {
  // The source is 1920 wide. The first size range keeps that, the condition holds and the limit is
  // 8000; the second brings the width to 1280, the condition fails and the next entry limits to
  // 4000.
  const QStringList bitRates = {"width > 1280;{2000,8000}", "{1000,4000}"};
  for (auto [resolutions, expected] : {std::pair{"{320,1920}*{240,1080}", 8000000}, {"{320,1280}*{240,720}", 4000000}}) {
    SCOPED_TRACE(resolutions);
    QVariantMap video = entries("BitRates", bitRates);
    video.insert(QStringLiteral("Resolutions"), QStringList{QString::fromLatin1(resolutions)});
    setSmartFitRuleTable(ruleTable(video, {}));
    Source s;
    // Above both limits, so the result shows which entry was chosen.
    s.videoBitrate = 10000000;
    setSource(*item_, s);
    autoAdjustEncodeParam(*item_, 126);
    EXPECT_EQ(record().video.nBitrate, expected);
  }
}

TEST_F(SmartFitTest, BitRateControlTableWhenNoEntryMatches) {
  // The encoder's fourcc leads to a codec key and the key to base bit rates, written as
  // width*height*rate;kbit/s. Entries of another form, here "bad" and "1*2;3", are passed over.
  // The entry nearest to the target is scaled to it: 50 fps is nearer to 60 than to 30, so 12000 *
  // 50 / 60 gives 10000000.
  const QVariantMap control{
      {QStringLiteral("FourCCTable"), QVariantMap{{QStringLiteral("H264"), QStringLiteral("AVC")}}},
      {QStringLiteral("ResolutionTable"),
       QVariantMap{{QStringLiteral("AVC"), QStringList{"bad", "1*2;3", "1280*720*30;4000", "1920*1080*30;8000",
                                                        "1920*1080*60;12000", "1920*1080*30;1"}}}}};
  struct Row {
    int w, h;
    double fps;
    int expected;
  } rows[] = {{1920, 1080, 30, 8000000},   // the first of two equal entries
              {1280, 720, 25, 3333333},    // 4000 kbit/s scaled by 25/30
              {1920, 1080, 50, 10000000}}; // nearer to the 60 fps base
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << "@" << r.fps);
    // No width here exceeds 5000, so the entry does not match and the control table decides.
    setSmartFitRuleTable(ruleTable(entries("BitRates", {"width > 5000;{1,2}"}), {}, control));
    Source s;
    s.width = r.w;
    s.height = r.h;
    s.fps = r.fps;
    s.videoBitrate = 0;
    setSource(*item_, s);
    autoAdjustEncodeParam(*item_, 126);
    EXPECT_EQ(record().video.nBitrate, r.expected);
  }

  // What goes wrong is logged and leaves the bit rate as the source gave it.
  struct Broken {
    QVariantMap control;
    const char* fourcc;
    const char* line;
    // Says where to look: true for the Qt warnings, false for the engine log.
    bool system;
  } broken[] = {
      {{}, "H264", nullptr, false},
      {control, "VP90", "warning:can not find codec key of fourcc:VP90", false},
      {{{QStringLiteral("FourCCTable"), QVariantMap{{QStringLiteral("H264"), QStringLiteral("AVC")}}}}, "H264",
       "warning:can not find base bitrates of codec key:AVC", false},
      {{{QStringLiteral("FourCCTable"), QVariantMap{{QStringLiteral("H264"), QStringLiteral("AVC")}}},
        {QStringLiteral("ResolutionTable"), QVariantMap{{QStringLiteral("AVC"), QStringList{"1280*720;4000"}}}}},
       "H264", "error:can not find min distance base bitrate", true},
      {control, "\x01\x02\x03\x04", "error:can not creat destination video encoder fourcc", false},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.line ? b.line : "no table");
    setSmartFitRuleTable(ruleTable(entries("BitRates", {"width > 5000;{1,2}"}),
                                   entries("Channels", {"2"}), b.control));
    Source s;
    s.videoBitrate = 7654321;
    setSource(*item_, s);
    record().video.dwFourCC = fourcc(b.fourcc);
    LogCapture log;
    autoAdjustEncodeParam(*item_, 126);
    EXPECT_EQ(record().video.nBitrate, 7654321);
    if (b.line) {
      if (b.system)
        EXPECT_TRUE(log.system().contains(QString::fromLatin1(b.line))) << log.system().join('\n').toStdString();
      else
        EXPECT_TRUE(log.engine().contains(QString::fromLatin1(b.line))) << log.engine().toStdString();
    }
  }
}

TEST_F(SmartFitTest, AudioValuesAreSingleNumbers) {
  // An audio value is read as one number. A range gives its lower end with a warning, so the
  // sample rate becomes 22050, and 128.5 loses its fraction and gives 128000. The source's 5
  // channels miss the first entry and take the second, whose 5 is not supported and turns into 2.
  QVariantMap audio = entries("SampleRates", {"{22050,48000}"});
  audio.insert(QStringLiteral("Channels"), QStringList{"channel == 6;6", "5"});
  audio.insert(QStringLiteral("BitRates"), QStringList{"channel == 6;384", "{128.5,129}"});
  setSmartFitRuleTable(ruleTable({}, audio));
  Source s;
  s.channels = 5;
  setSource(*item_, s);
  {
    LogCapture log;
    autoAdjustEncodeParam(*item_, 126);
    EXPECT_EQ(record().audio.nSampleRate, 22050);
    EXPECT_EQ(record().audio.nChannels, 2);
    EXPECT_EQ(record().audio.nBitrate, 128000);
    EXPECT_TRUE(log.system().contains(QStringLiteral("warning:sample rate is not a integer")));
    const QString engine = log.engine();
    EXPECT_TRUE(engine.contains(QStringLiteral(
        "warning:rule want to use 5 as channles count, but we only support 1,2,6; we set 2 as default")));
    EXPECT_TRUE(engine.contains(QStringLiteral("warning:audio bitrate is not a integer")));
    EXPECT_FALSE(engine.contains(QStringLiteral("warning:channle count is not a integer")));
    // Video fields follow the source (no video rule: those steps are skipped).
    EXPECT_EQ(record().video.nWidth, 1920);
    EXPECT_EQ(record().video.nBitrate, 8000000);
  }
  // Now the first entry of both lists matches: 6 channels are supported and kept, and 384 kbit/s
  // becomes 384000.
  s.channels = 6;
  setSource(*item_, s);
  LogCapture log;
  autoAdjustEncodeParam(*item_, 126);
  EXPECT_EQ(record().audio.nChannels, 6);
  EXPECT_EQ(record().audio.nBitrate, 384000);
  EXPECT_FALSE(log.engine().contains(QStringLiteral("channles count")));
}

TEST_F(SmartFitTest, OnlyTheMaskedFieldsChangeAndTheRecordIsCopiedWhole) {
  QVariantMap video = entries("FrameRates", {"{1,24}"});
  video.insert(QStringLiteral("Resolutions"), QStringList{"{128,1280}*{96,720}"});
  video.insert(QStringLiteral("BitRates"), QStringList{"{100,2000}"});
  QVariantMap audio = entries("SampleRates", {"44100"});
  audio.insert(QStringLiteral("Channels"), QStringList{"1"});
  audio.insert(QStringLiteral("BitRates"), QStringList{"64"});
  setSmartFitRuleTable(ruleTable(video, audio));
  setSource(*item_, Source());
  record().bUse2Dto3D = 0;
  record().offset2Dto3D = 17;
  autoAdjustEncodeParam(*item_, kEncAutoSampleRate);
  EXPECT_EQ(record().audio.nSampleRate, 44100);
  EXPECT_EQ(record().video.nWidth, 640);
  EXPECT_EQ(record().video.dFrameRate, 24);
  EXPECT_EQ(record().video.nBitrate, 1000000);
  EXPECT_EQ(record().audio.nChannels, 2);
  EXPECT_EQ(record().audio.nBitrate, 128000);
  EXPECT_EQ(record().offset2Dto3D, 17);
  EXPECT_EQ(record().encAutoFlag, 126);

  // 112 is 16 + 32 + 64, the audio half of 126, so the video fields still hold the values from
  // SetUp.
  autoAdjustEncodeParam(*item_, 112);
  EXPECT_EQ(record().audio.nChannels, 1);
  EXPECT_EQ(record().audio.nBitrate, 64000);
  EXPECT_EQ(record().video.nWidth, 640);

  autoAdjustEncodeParam(*item_, 126);
  EXPECT_EQ(record().video.nWidth, 1280);
  EXPECT_EQ(record().video.nHeight, 720);
  EXPECT_DOUBLE_EQ(record().video.dFrameRate, 24);
  EXPECT_EQ(record().video.nBitrate, 2000000);
}

TEST_F(SmartFitTest, LogLinesBeforeAndAfter) {
  setSmartFitRuleTable(ruleTable(entries("FrameRates", {"{1,25}"}), entries("Channels", {"1"})));
  setSource(*item_, Source());
  LogCapture log;
  // 0x24 is 32 + 4, which covers frame rate and channels. The mask is logged in hexadecimal, as
  // 24. The line written before the fit already shows the source's 29.97 fps instead of the
  // record's 24, because masked fields are filled from the source first; size and bit rates are
  // outside the mask and keep the record's values.
  autoAdjustEncodeParam(*item_, 0x24);
  const QString engine = log.engine();
  for (const char* line :
       {"调整之前视频参数--H264 640*360, 29.970000 fps, 1000000 bps",
        "调整之前音频参数--AAC  2 channels, 44100 samplerate, 128000 bps", "调整标志位:24",
        "调整之后视频参数--H264 640*360, 25.000000 fps, 1000000 bps",
        "调整之后音频参数--AAC  1 channels, 44100 samplerate, 128000 bps"})
    EXPECT_TRUE(engine.contains(QString::fromUtf8(line))) << line << "\n" << engine.toStdString();
}

TEST_F(SmartFitTest, NoRuleLeavesTheRecordUntouched) {
  setSource(*item_, Source());
  const tagEncodeParamEx before = record();
  struct Row {
    QVariantMap table;
    const char* line;
  } rows[] = {
      {QVariantMap{}, "Can not find rule for format:Fit, Test"},
      {ruleTable({}, {}), "Can not find video rule and audio rule for format:Fit, Test"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    // An empty table would bring in the one from the bundle, so a table with no format keys is
    // used to have no rule.
    setSmartFitRuleTable(r.table.isEmpty() ? QVariantMap{{QStringLiteral("RuleKeyOfFileFormat"), QVariantMap{}}}
                                           : r.table);
    LogCapture log;
    autoAdjustEncodeParam(*item_, 126);
    // Compares the whole record: without a rule not even the source's values are filled in.
    EXPECT_EQ(std::memcmp(&before, item_->encodeParam(), sizeof before), 0);
    EXPECT_TRUE(log.engine().contains(QString::fromLatin1(r.line))) << log.engine().toStdString();
  }
}

// The engine follows the source for every automatic field not fitted to
// it; what Smart-Fit has fitted is marked on the item so that it is kept.
TEST_F(SmartFitTest, FittedFieldsAreMarkedForTheEngine) {
  setSource(*item_, Source());
  EXPECT_EQ(item_->fittedAutoMask(), 0);
  setSmartFitRuleTable(QVariantMap{{QStringLiteral("RuleKeyOfFileFormat"), QVariantMap{}}});
  autoAdjustEncodeParam(*item_, 126);
  EXPECT_EQ(item_->fittedAutoMask(), 0) << "nothing was fitted without a rule";

  setSmartFitRuleTable(ruleTable(entries("FrameRates", {"{1,24}"}), entries("Channels", {"1"})));
  autoAdjustEncodeParam(*item_, 112);
  EXPECT_EQ(item_->fittedAutoMask(), 112);
  autoAdjustEncodeParam(*item_, 126);
  EXPECT_EQ(item_->fittedAutoMask(), 126);

  // A field turned to "set by hand" and back is fitted anew; the others keep their mark.
  setEncParam(*item_, kEncAutoResolution, false);
  // Switching to manual drops the mark of that field; switching back does not restore it, since a
  // new fit has to do that.
  EXPECT_EQ(item_->fittedAutoMask(), 126 & ~kEncAutoResolution);
  setEncParam(*item_, kEncAutoResolution, true);
  EXPECT_EQ(item_->fittedAutoMask(), 126 & ~kEncAutoResolution);
  setEncParam(*item_, kEncAutoFrameRate, true);  // already automatic: still fitted
  EXPECT_EQ(item_->fittedAutoMask(), 126 & ~kEncAutoResolution);
  // Setting the flags as a whole drops the mark of the field it turns off, here channels;
  // resolution, though on in the new flags, stays unmarked.
  setEncAutoFlag(*item_, 126 & ~kEncAutoChannels);
  EXPECT_EQ(item_->fittedAutoMask(), 126 & ~kEncAutoResolution & ~kEncAutoChannels);

  // A copy keeps the mark; a record set anew or taken from another item has none.
  EXPECT_EQ(item_->copy()->fittedAutoMask(), item_->fittedAutoMask());
  const IM_MediaItemPtr other = makeItem();
  other->setFittedAutoMask(126);
  other->applyEncSettingOfMediaItem(*item_);
  EXPECT_EQ(other->fittedAutoMask(), 0);
  // The values are the same as before; setting them is enough to clear the marks.
  const tagEncodeParamEx same = record();
  item_->setEncodeParam(&same);
  EXPECT_EQ(item_->fittedAutoMask(), 0);
}

TEST_F(SmartFitTest, ZeroBasesAndZeroSizesDivideByNothing) {
  // Bases that hold a zero, lack the frame rate or are not a base at all, and a picture of size
  // 0x0. In these cases the bit rate keeps the source's value and the problem is logged as a Qt
  // warning.
  struct Row {
    const char* rule;
    Source source;
    const char* logged;
  } rows[] = {
      {"2000 of 0*720*30", Source(), "adjust video bitrate exception:"},
      {"2000 of 1280*720*0", Source(), "adjust video bitrate exception:"},
      {"2000 of 1280*720", Source(), "adjust video bitrate exception:"},
      {"fast", Source(), "adjust video bitrate exception:"},
      {"2000 of 1280*720*30", Source{0, 0, 30, 7654321}, "adjust video bitrate exception:"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    QVariantMap video = entries("BitRates", {QString::fromLatin1(r.rule)});
    // A size rule is present so that the 0x0 source also reaches the step that fits the
    // resolution, which logs and leaves it.
    video.insert(QStringLiteral("Resolutions"), QStringList{"{320,1280}*{240,720}"});
    setSmartFitRuleTable(ruleTable(video, {}));
    Source s = r.source;
    s.videoBitrate = 7654321;
    setSource(*item_, s);
    LogCapture log;
    autoAdjustEncodeParam(*item_, 126);
    EXPECT_EQ(record().video.nBitrate, 7654321);
    bool found = false;
    for (const QString& line : log.system()) found = found || line.startsWith(QString::fromLatin1(r.logged));
    EXPECT_TRUE(found) << log.system().join('\n').toStdString();
    if (s.width == 0) {
      EXPECT_EQ(record().video.nWidth, 0);
      EXPECT_TRUE(log.engine().contains(QStringLiteral("warning:can not fit resolution (0,0)")));
    }
  }
  // A zero base in the control table is skipped the same way.
  const QVariantMap control{
      {QStringLiteral("FourCCTable"), QVariantMap{{QStringLiteral("H264"), QStringLiteral("AVC")}}},
      {QStringLiteral("ResolutionTable"), QVariantMap{{QStringLiteral("AVC"), QStringList{"0*0*0;4000"}}}}};
  setSmartFitRuleTable(ruleTable(entries("FrameRates", {"{1,60}"}), {}, control));
  Source s;
  s.videoBitrate = 0;
  setSource(*item_, s);
  record().video.nBitrate = 0;
  LogCapture log;
  autoAdjustEncodeParam(*item_, 126);
  EXPECT_EQ(record().video.nBitrate, 0);
  EXPECT_EQ(log.system().filter(QStringLiteral("adjust video bitrate exception:")).size(), 1);
}

// ---- the shipped rule table ----------------------------------------------------------------

TEST(SmartFitRuleTable, LoadedFromTheBundleOnceAndCoveringEveryFormat) {
  setSmartFitRuleTable({});
  const QVariantMap table = smartFitRuleTable();
  ASSERT_FALSE(table.isEmpty()) << "ParamterRules_Std.plist in " << platform::Bundle::main().resourcePath().toStdString();
  const QString formatFile = platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro"));
  ASSERT_FALSE(formatFile.isEmpty());
  QTemporaryDir dir;
  // A manager of its own, read from the real format file, with its custom file in a folder that
  // goes away after the test. The local name hides catalogue() here.
  const auto catalogue = EncFormatMgr::loadManager(formatFile, dir.filePath(QStringLiteral("CustomFormat2.pro")));
  ASSERT_TRUE(catalogue);
  const QList<FormatItemPtr> items = catalogue->formatItems();
  ASSERT_GT(items.size(), 100);
  const QVariantMap keys = table.value(QStringLiteral("RuleKeyOfFileFormat")).toMap();
  for (const FormatItemPtr& f : items) {
    // The rule key is the formal title, or the title where the formal one is empty.
    const QString key = f->formalTitle().isEmpty() ? f->title() : f->formalTitle();
    SCOPED_TRACE(key.toStdString());
    const QString name = keys.value(key).toString();
    ASSERT_FALSE(name.isEmpty());
    const QVariant video = valueForKeyPath(table, QStringLiteral("Rules.%1.Video").arg(name));
    const QVariant audio = valueForKeyPath(table, QStringLiteral("Rules.%1.Audio").arg(name));
    // A side has to exist exactly when the format uses it: a missing side and a superfluous one
    // both fail.
    EXPECT_EQ(video.isValid(), !f->isVideoDisabled());
    EXPECT_EQ(audio.isValid(), !f->getAudioEncList().isEmpty());
    // Every value in it parses and every condition reads.
    for (const QVariant& side : {video, audio}) {
      const QVariantMap rule = side.toMap();
      for (auto it = rule.constBegin(); it != rule.constEnd(); ++it) {
        ASSERT_FALSE(it.value().toList().isEmpty()) << it.key().toStdString();
        for (const QVariant& entry : it.value().toList()) {
          const QStringList parts = entry.toString().split(QLatin1Char(';'));
          // Stops before the last part, which is the value: "a;b;{1,2}" has two conditions.
          for (int i = 0; i + 1 < parts.size(); ++i)
            EXPECT_TRUE(SmartFitPredicate::predicateWithFormat(parts.at(i)).isValid()) << parts.at(i).toStdString();
          ParameterRange range;
          const QString value = parts.last();
          // Resolutions need two ranges joined by *, width then height; other keys take one range
          // or a base rule with " of ".
          const bool resolution = it.key() == QLatin1String("Resolutions");
          const bool ok = resolution ? value.split(QLatin1Char('*')).size() == 2 &&
                                           parameterRange(value.split(QLatin1Char('*')).at(0), &range) &&
                                           parameterRange(value.split(QLatin1Char('*')).at(1), &range)
                                     : parameterRange(value, &range) || value.contains(QStringLiteral(" of "));
          EXPECT_TRUE(ok) << it.key().toStdString() << ": " << value.toStdString();
        }
      }
    }
  }
  // Loaded once: replacing it is what a later call sees.
  setSmartFitRuleTable(ruleTable({}, entries("Channels", {"1"})));
  EXPECT_TRUE(smartFitRuleTable().contains(QStringLiteral("Rules")));
  EXPECT_FALSE(smartFitRuleTable().contains(QStringLiteral("BitrateControlTable")));
  setSmartFitRuleTable({});
  EXPECT_TRUE(smartFitRuleTable().contains(QStringLiteral("BitrateControlTable")));
}

TEST(SmartFitRuleTable, FittedRecordsOfEveryFormatNeedNoCorrection) {
  setSmartFitRuleTable({});
  const QString formatFile = platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro"));
  QTemporaryDir dir;
  const auto real = EncFormatMgr::loadManager(formatFile, dir.filePath(QStringLiteral("CustomFormat2.pro")));
  ASSERT_TRUE(real);
  EncFormatMgr& shared = catalogue();
  // The item below gets just a format id, so the formats have to be in the shared manager too, not
  // only in the one loaded here.
  for (const FormatItemPtr& f : real->formatItems()) shared.registerFormatItem(f);

  const Source sources[] = {
      Source(),                                          // 1080p29.97, stereo 48 kHz
      {3840, 2160, 60, 40000000, 48000, 6, 640000},      // 4K60, 5.1
      {640, 480, 15, 0, 22050, 1, 0},                    // rates unknown
      {1080, 1920, 30, 6000000, 44100, 2, 128000},       // portrait
      {176, 144, 10, 64000, 8000, 1, 12000},
      {1282, 718, 23.976, 3000000, 96000, 8, 2000000},
      {720, 576, 0, 0, 0, 0, 0},                         // nothing known but the size
  };
  IM_MediaItemPtr item = makeItem();
  LogCapture quiet;  // keeps the many log lines out of the test output
  int checked = 0;
  for (const FormatItemPtr& f : real->formatItems()) {
    const bool video = !f->isVideoDisabled();
    tagEncodeParamEx defaults{};
    f->getDefaultSettings(&defaults);
    if ((video && !HasVideoEncoder(defaults.video.dwFourCC)) || !HasAudioEncoder(defaults.audio.dwFourCC))
      continue;  // this FFmpeg lacks the encoder
    for (const Source& s : sources) {
      SCOPED_TRACE(testing::Message() << f->formalTitle().toStdString() << " from " << s.width << "x" << s.height
                                      << "@" << s.fps << " " << s.sampleRate << " Hz " << s.channels << " ch");
      item->setFormatId(f->iD());
      // One item serves the whole loop, so the record is reset before each fit; setting it also
      // clears the marks of fitted fields.
      item->setEncodeParam(&defaults);
      setSource(*item, s);
      autoAdjustEncodeParam(*item, defaults.encAutoFlag & 126);
      const tagEncodeParamEx fitted = *item->encodeParam();
      // The checker corrects the record it is given, so it gets a copy and the fitted one stays
      // for comparison.
      tagEncodeParamEx checkedRecord = fitted;
      const int answer = IM_CheckEncodeParam::defaultCheckEncodeParam().checkInputParamforUserInputParamEX(&checkedRecord);
      EXPECT_EQ(answer, 0x101);
      // The rules already give what the encoders take: sizes only move onto
      // the fixed pictures of DV and H.263, rates onto the exact NTSC values.
      const uint32_t codec = fitted.video.dwFourCC;
      const bool fixedSizes = codec == fourcc("DVSD") || codec == fourcc("H263");
      if (video && !fixedSizes) {
        EXPECT_EQ(checkedRecord.video.nWidth, fitted.video.nWidth);
        EXPECT_EQ(checkedRecord.video.nHeight, fitted.video.nHeight);
      }
      if (video && codec != fourcc("DVSD")) {
        // The tolerance admits 29.97 against 30000/1001 (about 29.97003) but not against 30.
        EXPECT_NEAR(checkedRecord.video.dFrameRate, fitted.video.dFrameRate, 0.01);
        EXPECT_EQ(checkedRecord.video.nBitrate, fitted.video.nBitrate);
      }
      EXPECT_EQ(checkedRecord.audio.nSampleRate, fitted.audio.nSampleRate);
      EXPECT_EQ(checkedRecord.audio.nChannels, fitted.audio.nChannels);
      EXPECT_EQ(checkedRecord.audio.nBitrate, fitted.audio.nBitrate);
      // Automatic fields hold values now.
      if (defaults.encAutoFlag & kEncAutoResolution) {
        EXPECT_GT(fitted.video.nWidth, 0);
      }
      if (defaults.encAutoFlag & kEncAutoSampleRate) {
        EXPECT_GT(fitted.audio.nSampleRate, 0);
      }
      if (video && (defaults.encAutoFlag & kEncAutoFrameRate)) {
        // A source of 0 fps says nothing about its rate, so the fit has to supply a normal one;
        // 23.9 lets 23.976 pass.
        EXPECT_GE(fitted.video.dFrameRate, s.fps > 0 ? 1.0 : 23.9);
      }
      ++checked;
    }
  }
  // Seven sources per format, so this needs at least 72 formats with usable encoders (72 * 7 =
  // 504).
  EXPECT_GT(checked, 500);
}

}  // namespace
