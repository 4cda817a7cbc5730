/*
 * Writes subtitle files with known contents into a temporary folder and checks how IM_MediaItem
 * loads them: the charset it settles on, the text it holds, what it refuses and when it reads a
 * file again. The helpers at the top build cue text and turn it into bytes, so a test can compare
 * the loaded text with the string it started from. Text is looked up by path, while
 * externalSubtitle() is compared with the latest load, so the order of loads matters. The last
 * test passes text straight to SubtitleText::detectFormat.
 */
#include "IM_MediaItem.h"
#include "SubtitleText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unicode/ucnv.h>

#include <cstring>

namespace {

// Text in a legacy charset, through ICU (the reading side detects it).
QByteArray encoded(const QString& text, const char* charset) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(charset, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << charset;
  if (U_FAILURE(status)) return {};
  // Room for four bytes per UTF-16 unit, the longest GB18030 sequence, plus 16 spare: 10 units get
  // 56 bytes. The buffer is cut back to the bytes written after conversion.
  QByteArray out(text.size() * 4 + 16, '\0');
  // ICU's default callback replaces a character the charset lacks without reporting an error, so
  // sample text must fit its charset or the comparison with the loaded text fails later.
  const int32_t n = ucnv_fromUChars(cnv, out.data(), int32_t(out.size()),
                                    reinterpret_cast<const UChar*>(text.utf16()),
                                    int32_t(text.size()), &status);
  ucnv_close(cnv);
  EXPECT_TRUE(U_SUCCESS(status)) << charset;
  out.truncate(n);
  return out;
}

QByteArray utf16le(const QString& text, bool bom) {
  QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
  // Goes by code unit, so a surrogate pair comes out as two units in order. The low byte is first:
  // é, U+00E9, becomes E9 00.
  for (QChar c : text) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  return out;
}

// SubRip cues over the given lines.
QString srt(const QStringList& lines) {
  QString s;
  // Cue i starts at 3i seconds and ends at 3i + 2.5, so the second runs from 00:00:03,000 to
  // 00:00:05,500. The minutes stay 00, so beyond 20 lines the seconds would pass 59. The subtitle
  // line goes in last, so a %1 inside it is not taken for a placeholder.
  for (int i = 0; i < lines.size(); ++i)
    s += QStringLiteral("%1\r\n00:00:%2,000 --> 00:00:%3,500\r\n%4\r\n\r\n")
             .arg(i + 1)
             .arg(i * 3, 2, 10, QLatin1Char('0'))
             .arg(i * 3 + 2, 2, 10, QLatin1Char('0'))
             .arg(lines[i]);
  return s;
}

// The euro sign and the long dash exist in windows-1252 but not in ISO-8859-1, so decoding as the
// latter does not give this text back.
const QStringList kFrench{
    QStringLiteral("Café, crème brûlée et déjà vu."), QStringLiteral("« Où êtes-vous allés ? »"),
    QStringLiteral("Señor Müller a reçu une lettre."), QStringLiteral("Naïve façade — très élégant."),
    QStringLiteral("Noël à Genève, où l'été est doux."), QStringLiteral("Ça coûte cinq €, s'il vous plaît.")};

const QStringList kChinese{
    QStringLiteral("我们明天早上八点在火车站见面。"), QStringLiteral("这部电影讲的是一个普通家庭的故事。"),
    QStringLiteral("你知道他为什么没有来参加会议吗？"), QStringLiteral("今天的天气非常好，我们去公园散步吧。"),
    QStringLiteral("请把这份文件交给经理，谢谢你的帮助。"), QStringLiteral("他说这个问题需要更多的时间来解决。"),
    QStringLiteral("我们的生活因为这个决定而完全改变了。"), QStringLiteral("孩子们在学校里学习中文和数学。")};

const QStringList kJapanese{
    QStringLiteral("明日の朝、駅で待ち合わせしましょう。"), QStringLiteral("この映画はとても面白かったです。"),
    QStringLiteral("彼はどうして会議に来なかったのですか？"), QStringLiteral("今日はいい天気ですね、散歩に行きましょう。"),
    QStringLiteral("この書類を部長に渡してください。"), QStringLiteral("ありがとうございます、本当に助かりました。"),
    QStringLiteral("私たちの生活はその決定で変わりました。"), QStringLiteral("子供たちは学校で日本語を勉強しています。")};

// Each test gets its own fixture object and so its own empty folder, which QTemporaryDir deletes
// afterwards.
class SubtitleLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }

  // A failed write is recorded but the path is still returned and the test goes on. The same name
  // gives the same path, which lets a test replace a file it has already loaded.
  QString write(const QString& name, const QByteArray& data) {
    const QString path = tmp_.filePath(name);
    EXPECT_TRUE(testsupport::writeFile(path, data));
    return path;
  }

  QTemporaryDir tmp_;
};

TEST_F(SubtitleLoadTest, DetectsAndDecodesTheTextEncoding) {
  const QString french = srt(kFrench);
  const QString chinese = srt(kChinese);
  const QString japanese = srt(kJapanese);
  const QString vtt = QStringLiteral("WEBVTT\n\n00:00:01.000 --> 00:00:02.500\n") + kFrench.join("\n\n00:00:03.000 --> 00:00:04.000\n") + "\n";
  const QString ass = QStringLiteral(
      "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,Grüße aus Köln, schöne Straße\n"
      "Dialogue: 0,0:00:04.00,0:00:06.00,Default,,0,0,0,,Ça va très bien, merci !\n");
  struct Case {
    const char* name;
    QByteArray bytes;
    // Holds no byte order mark, so a mark left in the decoded text makes the comparison fail.
    QString text;            // what the file holds
    // GBK bytes may be reported as GB18030, which decodes them to the same text.
    QStringList charsets;    // acceptable answers (a superset is fine)
    SubtitleText::Format format;
  };
  const Case cases[] = {
      {"utf8-bom.srt", QByteArray("\xEF\xBB\xBF") + french.toUtf8(), french, {"UTF-8"},
       SubtitleText::Format::SubRip},
      {"utf8.vtt", vtt.toUtf8(), vtt, {"UTF-8"}, SubtitleText::Format::WebVTT},
      {"utf16le-bom.srt", utf16le(french, true), french, {"UTF-16LE"}, SubtitleText::Format::SubRip},
      {"utf16le.ass", utf16le(ass, false), ass, {"UTF-16LE"}, SubtitleText::Format::ASS},
      {"latin.srt", encoded(french, "windows-1252"), french, {"windows-1252"},
       SubtitleText::Format::SubRip},
      {"gbk.srt", encoded(chinese, "GBK"), chinese, {"GB18030", "GBK"}, SubtitleText::Format::SubRip},
      {"sjis.srt", encoded(japanese, "Shift_JIS"), japanese, {"Shift_JIS"},
       SubtitleText::Format::SubRip},
  };
  // One item serves all the cases, so the path list grows through the loop and its size and first
  // entry can be checked after it.
  IM_MediaItem item;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write(c.name, c.bytes);
    QString error;
    ASSERT_TRUE(item.loadExternalSubtitle(path, "", "", false, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(item.externalSubtitleText(path), c.text);
    EXPECT_TRUE(c.charsets.contains(item.externalSubtitleCharset(path), Qt::CaseInsensitive))
        << item.externalSubtitleCharset(path).toStdString();
    EXPECT_STREQ(item.externalSubtitle()->szCharset, item.externalSubtitleCharset(path).toLatin1().constData());
    EXPECT_EQ(SubtitleText::detectFormat(c.text), c.format);
  }
  ASSERT_EQ(item.externalSubtitlePathArray().size(), qsizetype(std::size(cases)));
  EXPECT_EQ(item.externalSubtitlePathArray().first(), tmp_.filePath("utf8-bom.srt"));
}

TEST_F(SubtitleLoadTest, ANamedEncodingIsHonoured) {
  const QString russian = srt({QStringLiteral("Привет, как дела?"), QStringLiteral("Всё хорошо, спасибо.")});
  const QByteArray cp1251 = encoded(russian, "windows-1251");
  const QString path = write("ru.srt", cp1251);

  IM_MediaItem item;
  ASSERT_TRUE(item.loadExternalSubtitle(path, "windows-1251", "", false));
  EXPECT_EQ(item.externalSubtitleText(path), russian);
  EXPECT_EQ(item.externalSubtitleCharset(path), "windows-1251");
  EXPECT_STREQ(item.externalSubtitle()->szCharset, "windows-1251");

  // A different named encoding is used as named, even where it is wrong, and
  // replaces the earlier reading of the same file without a reload.
  ASSERT_TRUE(item.loadExternalSubtitle(path, "KOI8-R", "", false));
  // KOI8-R gives a character to each byte value, so the windows-1251 bytes still decode without
  // failure, only to other characters.
  EXPECT_EQ(item.externalSubtitleCharset(path), "KOI8-R");
  EXPECT_NE(item.externalSubtitleText(path), russian);
  EXPECT_EQ(item.externalSubtitlePathArray(), QStringList{path});

  // UTF-8 read as windows-1252 is what the user asked for.
  const QString utf8Path = write("fr.srt", srt(kFrench).toUtf8());
  ASSERT_TRUE(item.loadExternalSubtitle(utf8Path, "windows-1252", "", false));
  // é is C3 A9 in UTF-8, and windows-1252 reads those two bytes as Ã and ©.
  EXPECT_TRUE(item.externalSubtitleText(utf8Path).contains(QStringLiteral("CafÃ©")));

  QString error;
  // This file is already loaded under another charset; an unknown name must still fail, not fall
  // back to detection or to the text held.
  EXPECT_FALSE(item.loadExternalSubtitle(utf8Path, "no-such-charset", "", true, &error));
  EXPECT_TRUE(error.contains("no-such-charset")) << error.toStdString();
}

TEST_F(SubtitleLoadTest, RefusesFilesWithoutCues) {
  // Starts with valid cues and is then extended to one byte past the limit, so size is the only
  // ground for refusing it. The inner block closes the file before it is loaded.
  const QString huge = tmp_.filePath("huge.srt");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.write(srt(kFrench).toUtf8()) > 0);
    ASSERT_TRUE(f.resize(SubtitleText::kMaxFileSize + 1));
  }
  struct Case {
    QString path;
    const char* reason;  // a word the message must hold
  };
  // The write() calls run while the array is built, so those files exist before the loop. The last
  // entry is the folder itself, which must get the same answer as a missing file.
  const Case cases[] = {
      {write("notes.srt", "Just some prose about subtitles.\n12:00 lunch --> 13:00\n"), "no subtitles"},
      {write("image.srt", QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000010")), "no subtitles"},
      {write("header-only.vtt", "WEBVTT\n\nNOTE nothing here\n"), "no subtitles"},
      {write("no-events.ass", "[Script Info]\nTitle: x\n\n[V4+ Styles]\nStyle: Default,Arial\n"),
       "no subtitles"},
      {write("empty.srt", ""), "empty"},
      {huge, "too large"},
      {tmp_.filePath("missing.srt"), "does not exist"},
      {tmp_.path(), "does not exist"},
  };
  IM_MediaItem item;
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(item.loadExternalSubtitle(c.path, "", "", false, &error)) << c.path.toStdString();
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    EXPECT_TRUE(item.externalSubtitleText(c.path).isEmpty());
  }
  EXPECT_TRUE(item.externalSubtitlePathArray().isEmpty());
  EXPECT_STREQ(item.externalSubtitle()->szCharset, "");
}

TEST_F(SubtitleLoadTest, ListsAFileOnceAndReloadsOnRequest) {
  const QString path = write("movie.srt", srt({"first version"}).toUtf8());
  IM_MediaItem item;
  ASSERT_TRUE(item.loadExternalSubtitle(path, "", "", false));
  ASSERT_TRUE(write("movie.srt", srt({"second version"}).toUtf8()) == path);

  // With the last argument false, a listed file is not read again even when the language differs;
  // true forces the read.
  ASSERT_TRUE(item.loadExternalSubtitle(path, "", "eng", false));
  EXPECT_TRUE(item.externalSubtitleText(path).contains("first version"));
  ASSERT_TRUE(item.loadExternalSubtitle(path, "", "", true));
  EXPECT_TRUE(item.externalSubtitleText(path).contains("second version"));
  EXPECT_EQ(item.externalSubtitlePathArray(), QStringList{path});

  // A reload that fails keeps the text read before.
  ASSERT_TRUE(write("movie.srt", "not a subtitle any more") == path);
  EXPECT_FALSE(item.loadExternalSubtitle(path, "", "", true));
  EXPECT_TRUE(item.externalSubtitleText(path).contains("second version"));
  EXPECT_EQ(item.externalSubtitlePathArray(), QStringList{path});
}

TEST(SubtitleFormats, RecognisesEachFormatByItsCues) {
  struct Case {
    const char* text;
    SubtitleText::Format format;
    int cues;
  };
  // SubRip is expected to take a dot and fractions of one or two digits as well as the comma,
  // while WebVTT with commas is refused. The {1}{1} line that carries a number counts as a cue
  // like the others, hence 3.
  const Case cases[] = {
      {"1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\n00:00:03.5 --> 00:00:04.25\nYo\n",
       SubtitleText::Format::SubRip, 2},
      {"WEBVTT - film\n\n00:01.000 --> 00:02.000\nHi\n\nid\n01:00:03.000 --> 01:00:04.000 align:start\nYo\n",
       SubtitleText::Format::WebVTT, 2},
      {"WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.000\r\nHi\r\n", SubtitleText::Format::WebVTT, 1},
      {"[Script Info]\nScriptType: v4.00\n[V4 Styles]\n[Events]\n"
       "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi\n",
       SubtitleText::Format::SSA, 1},
      {"{0}{25}Hello|world\n{30}{60}{y:i}Again\n{1}{1}23.976\n", SubtitleText::Format::MicroDVD, 3},
      {"<SAMI><BODY>\n<SYNC Start=1000><P Class=ENCC>Hi\n<sync start=\"2500\"><p>Yo\n</BODY></SAMI>",
       SubtitleText::Format::SAMI, 2},
      // Near misses.
      {"1\n00:00:01 --> 00:00:02\nno milliseconds\n", SubtitleText::Format::None, 0},
      {"WEBVTT\n\n00:00:01,000 --> 00:00:02,000\ncommas are SubRip's\n", SubtitleText::Format::None, 0},
      {"[Script Info]\n[Events]\nComment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x\n",
       SubtitleText::Format::None, 0},
      {"<SAMI><BODY></BODY></SAMI>", SubtitleText::Format::None, 0},
      {"{a}{b}text\n", SubtitleText::Format::None, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1, so a near miss passes only if detectFormat itself writes 0.
    int cues = -1;
    EXPECT_EQ(SubtitleText::detectFormat(QString::fromUtf8(c.text), &cues), c.format) << c.text;
    EXPECT_EQ(cues, c.cues) << c.text;
  }
  const QStringList ext = IM_MediaItem::arrayOfSupportedExternalSubtitleExtensions();
  for (const char* e : {"srt", "vtt", "ass", "ssa", "sub", "smi"}) EXPECT_TRUE(ext.contains(e)) << e;
  for (const QString& e : ext) EXPECT_EQ(e, e.toLower());
}

}  // namespace
