// The picker's codec check: QuickTime formats whose encoder this ffmpeg
// lacks (4097 ProRes, 4098 DNxHD, 4099 Apple Intermediate) and formats with
// a patent risk are refused with the warning box; a refused click closes the
// picker only after its handler has returned.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "Bundle.h"
#include "FFmpegEncoderList.h"
#include "FormatItemFormatSelector.h"
#include "FormatPickerHarness.h"
#include "LocalizedResources.h"
#include "OVTextFieldURL.h"
#include "OVWarningBox.h"
#include "Vododeveda.h"

namespace {

using pickertest::FormatPickerHarness;
using pickertest::selector;

// An ffmpeg stand-in whose encoder list has H.264 and AAC only.
const char kPoorFFmpeg[] =
    "#!/bin/sh\n"
    "cat <<'LIST'\n"
    "Encoders:\n"
    " V..... = Video\n"
    " A..... = Audio\n"
    " S..... = Subtitle\n"
    " ------\n"
    " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC\n"
    " A....D aac                  AAC (Advanced Audio Coding)\n"
    "LIST\n";

class FormatSelectorCheckTest : public FormatPickerHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormatPickerHarness::SetUp());
    FFmpegEncoderList::shared().forget();
  }
  void TearDown() override {
    if (OVWarningBox* box = OVWarningBox::shared()) box->hide();
    Vododeveda::setFFmpegProgram(QString());
    FFmpegEncoderList::shared().forget();
    FormatPickerHarness::TearDown();
  }
  void usePoorFFmpeg() {
    const QString path = folder_ + "/ffmpeg";
    ASSERT_TRUE(testsupport::writeFile(path, kPoorFFmpeg));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Vododeveda::setFFmpegProgram(path);
    FFmpegEncoderList::shared().forget();
  }
  // A QuickTime entry of the ProRes sub-category using the video code `code`.
  FormatItemPtr quickTimeEntry(int id, const QString& code, bool showOptions = false) {
    const FormatItemPtr base = catalogue_->formatItemForID(151);
    auto item = std::make_shared<FormatItem>(*base);
    item->setID(id);
    item->setTitle(QStringLiteral("QuickTime %1").arg(code));
    item->setVideoEncList({code});
    FormatTarget target = item->target();
    target.quickTime = true;
    target.showQuickTimeOptions = showOptions;
    item->setTarget(target);
    base->category()->addFormatItem(item);
    catalogue_->registerFormatItem(item);
    return item;
  }
  // Clicks the format and lets the picker react.
  void choose(int formatId) {
    FormatSelectViewCtrl* v = open(formatId);
    ASSERT_NE(v, nullptr);
    const int row = rowOfFormat(formatId);
    ASSERT_GE(row, 0);
    clickRow(v->tblvFormatList(), row);
    settle();
  }
  static QString infoValue(const char* key) {
    return platform::Bundle::main().objectForInfoDictionaryKey(QString::fromLatin1(key)).toString();
  }
};

TEST_F(FormatSelectorCheckTest, MissingQuickTimeCodecsAreRefusedWithTheirOwnAdvice) {
  ASSERT_NO_FATAL_FAILURE(usePoorFFmpeg());
  quickTimeEntry(9401, "icod");
  quickTimeEntry(9402, "APCN", /*showOptions=*/true);  // the check is skipped for it
  struct Case {
    int id;
    const char* header;
    const char* link;
    const char* urlKey;
  };
  const Case cases[] = {
      {151, "The Apple ProRes Codec is missing.1.Install Finall Cut Pro/Compressor to get the codes.",
       "2.Click here to download the codec package from Apple.", "ProresCodecSupportURL"},
      {153, "The  Avid DNxHD Codec is missing.1.Install Avid Media Composer to get the codes.",
       "2.Click here to download the codec package from Avid.", "AvidCodecSupportURL"},
      {9401, "The Apple Intermediate Codec is missing.1.Install iMovie to get the codes.",
       "2.Click here to download the codec package from Apple.", "ProresCodecSupportURL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    delegate_.calls.clear();
    ASSERT_NO_FATAL_FAILURE(choose(c.id));
    OVWarningBox* box = OVWarningBox::shared();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->headerField()->text(), QString::fromLatin1(c.header));
    EXPECT_EQ(box->textCField()->text(), QString::fromLatin1(c.link));
    EXPECT_EQ(box->textCField()->url(), infoValue(c.urlKey));
    EXPECT_FALSE(box->textCField()->url().isEmpty());
    EXPECT_EQ(box->parameter().position_y, 0.62f);
    EXPECT_TRUE(box->parameter().bResignClose);
    // The picker closed as on any loss of focus; nothing was chosen.
    ASSERT_TRUE(testsupport::waitFor([] { return !selector().isShowing(); }, 3000));
    EXPECT_EQ(delegate_.calls, (QStringList{"will dismiss", "did close"}));
    EXPECT_EQ(recentIds(), QList<int>{}) << "a refused format is not remembered";
    box->hide();
  }

  // The same formats with this machine's real ffmpeg, which writes ProRes
  // and DNxHD, are chosen; so is the format the check skips.
  for (int id : {9402}) {
    delegate_.calls.clear();
    ASSERT_NO_FATAL_FAILURE(choose(id));
    EXPECT_EQ(delegate_.calls.value(0), QStringLiteral("select %1").arg(id));
  }
  Vododeveda::setFFmpegProgram(QString());
  FFmpegEncoderList::shared().forget();
  ASSERT_TRUE(FFmpegEncoderList::shared().hasEncoder("prores_ks") || FFmpegEncoderList::shared().hasEncoder("prores"));
  for (int id : {151, 153}) {
    delegate_.calls.clear();
    ASSERT_NO_FATAL_FAILURE(choose(id));
    EXPECT_EQ(delegate_.calls.value(0), QStringLiteral("select %1").arg(id));
  }
  delegate_.calls.clear();
  ASSERT_NO_FATAL_FAILURE(choose(9401));
  EXPECT_EQ(delegate_.calls.value(0), "will dismiss") << "no ffmpeg writes Apple Intermediate";
}

TEST_F(FormatSelectorCheckTest, ARefusedClickClosesThePickerOnlyAfterItsHandler) {
  ASSERT_NO_FATAL_FAILURE(usePoorFFmpeg());
  FormatSelectViewCtrl* v = open(151);
  ASSERT_NE(v, nullptr);
  // As the warning box comes up, the picker loses the focus at once (as a
  // window system may tell it inside the click): the close must wait.
  QWidget* picker = selector().window();
  QStringList callsDuringClick;
  bool pickerAliveDuringClick = false;
  struct Watch : QObject {
    std::function<void()> onShow;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show && onShow) onShow();
      return false;
    }
  } watch;
  watch.onShow = [&] {
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(picker, &deactivate);
    callsDuringClick = delegate_.calls;
    pickerAliveDuringClick = selector().window() == picker && selector().isShowing();
  };
  OVWarningBox* box = OVWarningBox::shared();
  std::unique_ptr<OVWarningBox> own;
  if (!box) {
    own = std::make_unique<OVWarningBox>();
    box = own.get();
  }
  box->installEventFilter(&watch);

  const int row = rowOfFormat(151);
  QTest::mouseClick(v->tblvFormatList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    rowPoint(v->tblvFormatList(), row));
  box->removeEventFilter(&watch);
  EXPECT_TRUE(callsDuringClick.isEmpty()) << "nothing closed inside the click";
  EXPECT_TRUE(pickerAliveDuringClick);
  EXPECT_NE(v->tblvFormatList()->selectedRow(), row) << "the refused row is not left selected";
  settle();
  EXPECT_FALSE(selector().isShowing());
  EXPECT_EQ(delegate_.calls, (QStringList{"will dismiss", "did close"}));
  EXPECT_TRUE(box->isVisible()) << "the warning stays in front of the page";
}

TEST_F(FormatSelectorCheckTest, PatentRiskFormatsNeedTheSwitchOffOrAnEncoderOfThisFFmpeg) {
  const FormatItemPtr hevc = catalogue_->formatItemForID(115);  // MKV, HEVC 1080P
  ASSERT_NE(hevc, nullptr);
  ASSERT_EQ(hevc->title(), "HEVC 1080P");
  ASSERT_TRUE(exitLegalRisk(*hevc));
  ASSERT_TRUE(exitLegalRisk(*catalogue_->formatItemForID(166)));  // TS, HEVC 1080P
  ASSERT_FALSE(exitLegalRisk(*catalogue_->formatItemForID(164)));

  QByteArray info = testsupport::readFile(platform::Bundle::main().resourcePath() + "/Info.plist");
  ASSERT_FALSE(info.isEmpty());
  const auto withAddress = [&](const QString& address) {
    QString text = QString::fromUtf8(info);
    text.replace(QRegularExpression("(<key>AvoidPatentRiskURL</key>\\s*<string>)[^<]*(</string>)"),
                 QStringLiteral("\\1%1\\2").arg(address));
    return text.toUtf8();
  };

  {
    // No address: the switch is off without a question; allowed even where
    // ffmpeg could not write it.
    ASSERT_NO_FATAL_FAILURE(usePoorFFmpeg());
    testsupport::LocalizedResources resources;
    ASSERT_NO_FATAL_FAILURE(resources.make("en", {{"Info.plist", withAddress(QString())}}));
    ASSERT_TRUE(infoValue("AvoidPatentRiskURL").isEmpty());
    ASSERT_NO_FATAL_FAILURE(choose(166));
    EXPECT_EQ(delegate_.calls.value(0), "select 166");
  }
  testsupport::LocalizedResources resources;
  ASSERT_NO_FATAL_FAILURE(
      resources.make("en", {{"Info.plist", withAddress("http://127.0.0.1:1/switch")}}));
  {
    // The switch cannot be read: this machine's ffmpeg, which lists
    // libx265, writes the format, so it is chosen.
    Vododeveda::setFFmpegProgram(QString());
    FFmpegEncoderList::shared().forget();
    QByteArray listing;
    ASSERT_EQ(testsupport::runProgram("ffmpeg", {"-hide_banner", "-encoders"}, &listing), 0);
    if (!FFmpegEncoderList::parseEncoders(listing).contains("libx265"))
      GTEST_SKIP() << "this machine's ffmpeg has no libx265";
    EXPECT_EQ(FFmpegEncoderList::shared().videoEncodersForCode("HEVC"), QStringList{"libx265"});
    EXPECT_EQ(FFmpegEncoderList::shared().videoEncodersForCode("H.265"), QStringList{"libx265"});
    delegate_.calls.clear();
    ASSERT_NO_FATAL_FAILURE(choose(115));
    EXPECT_EQ(delegate_.calls.value(0), "select 115");
    EXPECT_FALSE(OVWarningBox::shared() && OVWarningBox::shared()->isVisible());
  }
  {
    // An ffmpeg without an HEVC encoder: refused, saying what is missing.
    ASSERT_NO_FATAL_FAILURE(usePoorFFmpeg());
    EXPECT_TRUE(FFmpegEncoderList::shared().videoEncodersForCode("HEVC").isEmpty());
    delegate_.calls.clear();
    ASSERT_NO_FATAL_FAILURE(choose(115));
    ASSERT_TRUE(testsupport::waitFor([] { return !selector().isShowing(); }, 3000));
    EXPECT_EQ(delegate_.calls, (QStringList{"will dismiss", "did close"}));
    OVWarningBox* box = OVWarningBox::shared();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->headerField()->text(),
              "Zidivuv Razodev does not support this type of codec.1.Install FFmpeg with libx265.");
    EXPECT_EQ(box->textCField()->url(), infoValue("VlcPlayerSupportURL"));
    // Whole on the page's screen, and closed with its own control.
    const QRect screen = page_->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box->frameGeometry()));
    ASSERT_NE(box->closeControl(), nullptr);
    ASSERT_TRUE(box->closeControl()->isVisible());
    QTest::mouseClick(box->closeControl(), Qt::LeftButton, {},
                      box->closeControl()->rect().center());
    EXPECT_FALSE(box->isVisible());
  }
}

TEST(FFmpegEncoderListTest, ReadsTheEncoderTableOfThisFFmpeg) {
  // The real listing of Debian's ffmpeg.
  QByteArray out;
  ASSERT_EQ(testsupport::runProgram("ffmpeg", {"-hide_banner", "-encoders"}, &out), 0);
  const QSet<QString> names = FFmpegEncoderList::parseEncoders(out);
  for (const char* name : {"libx264", "aac", "prores_ks", "dnxhd", "mpeg4", "pcm_s16le", "subrip"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
  // The legend above the table is no encoder.
  for (const char* legend : {"=", "Video", "Audio", "Frame-level", "------"})
    EXPECT_FALSE(names.contains(QString::fromLatin1(legend))) << legend;

  // Only lines after the separator, with six flag letters of a kind.
  EXPECT_EQ(FFmpegEncoderList::parseEncoders(" V....D beforetable x\n ------\n V....D a desc\n"
                                             " X....D odd desc\n V.. short desc\n A..... b\n\n"),
            (QSet<QString>{"a", "b"}));
  EXPECT_TRUE(FFmpegEncoderList::parseEncoders("no table here\n").isEmpty());

  // A program that cannot run gives an unknown, empty list (not a crash).
  Vododeveda::setFFmpegProgram("/nonexistent/ffmpeg");
  FFmpegEncoderList::shared().forget();
  EXPECT_FALSE(FFmpegEncoderList::shared().isKnown());
  EXPECT_TRUE(FFmpegEncoderList::shared().encoders().isEmpty());
  Vododeveda::setFFmpegProgram(QString());
  EXPECT_TRUE(FFmpegEncoderList::shared().isKnown()) << "another program is read anew";
  FFmpegEncoderList::shared().forget();
}

}  // namespace
