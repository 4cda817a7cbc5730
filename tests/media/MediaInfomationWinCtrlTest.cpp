/*
 * Drives the media information window as a user would and checks what it shows, what it copies to
 * the clipboard and where it is placed. runWith opens the window modally and hands it to a
 * callback, which makes its checks while the window is up; afterwards the test looks at the
 * response and at what the controller still holds. Items come from a probed fixture file or are
 * made up in memory. Other checks use the stream panels and the placement directly, without
 * opening the window.
 */
#include "MediaInfomationWinCtrl.h"

#include "AudioStreamInfoViewCtrl.h"
#include "GolobFun.h"
#include "MGHoverButton.h"
#include "MediaFixtures.h"
#include "MediaInfomationView.h"
#include "MediaProbe.h"
#include "MediaTestItems.h"
#include "ModalWatch.h"
#include "SubtitleStreamInfoViewCtrl.h"
#include "TestSupport.h"
#include "VideoStreamInfoViewCtrl.h"
#include "WindowCommon.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

// Lets a failed comparison print readable text. googletest finds it by argument-dependent lookup
// in the global namespace, where QString lives, so it would not be found inside the unnamed
// namespace below.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

IM_MediaItemPtr probedItem(const QString& path) {
  const OVMediaFileInfoPtr info = ProbeMediaFile(path);
  // Null stands for a failed probe, an invalid result or a file without programs. The last check
  // also guards the access to program 0.
  if (!info || !info->isValid() || info->programInfos().count() == 0) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// Runs the window for the item; `inspect` sees it while it is up and must
// end it. Answers the modal response.
int runWith(MediaInfomationWinCtrl& ctrl, const IM_MediaItemPtr& item, const QRectF& parent,
            std::function<void(QDialog*)> inspect) {
  // Guards against a silent pass: if the window never came up, inspect would not run and none of
  // its checks could fail.
  bool seen = false;
  // Has to be registered before the modal call, which does not return until the window has ended.
  testsupport::whenModalShows<QDialog>([&](QDialog* window) {
    seen = true;
    EXPECT_EQ(window, ctrl.window());
    inspect(window);
    // An ASSERT that fails inside inspect returns from that callback only, possibly before it has
    // closed the window.
    if (window->isVisible()) window->done(0);  // a failed check must not hang the run
  });
  const int response = ctrl.runModalWithMediaItem(item, parent);
  EXPECT_TRUE(seen);
  return response;
}

// Collects by kind, in the order video, audio, subtitle. panelTops uses the same order, so equal
// indexes in the two lists mean the same panel.
QStringList headings(const MediaInfomationWinCtrl& ctrl) {
  QStringList out;
  for (const auto* c : ctrl.videoViewCtrls()) out << c->streamLabel()->text();
  for (const auto* c : ctrl.audioViewCtrls()) out << c->streamLabel()->text();
  for (const auto* c : ctrl.subtitleViewCtrls()) out << c->streamLabel()->text();
  return out;
}

// The y values are relative to each panel's parent widget, which is why they can be compared with
// the height of the base block.
QList<int> panelTops(const MediaInfomationWinCtrl& ctrl) {
  QList<int> out;
  for (const auto* c : ctrl.videoViewCtrls()) out << c->view()->geometry().y();
  for (const auto* c : ctrl.audioViewCtrls()) out << c->view()->geometry().y();
  for (const auto* c : ctrl.subtitleViewCtrls()) out << c->view()->geometry().y();
  return out;
}

}  // namespace

TEST(MediaInfomationWinCtrlTest, ProbedFileIsShownAndCopiedAsPlainText) {
  const QString file = testsupport::fixtureMkv();
  ASSERT_FALSE(file.isEmpty());
  const IM_MediaItemPtr item = probedItem(file);
  ASSERT_TRUE(item);

  MediaInfomationWinCtrl ctrl;
  QString copied;
  const int response = runWith(ctrl, item, QRectF(), [&](QDialog* window) {
    const int base = ctrl.baseView()->height();
    EXPECT_EQ(base, MediaInfomationWinCtrl::kBaseHeight);
    EXPECT_EQ(headings(ctrl), (QStringList{"Video Stream#1", "Audio Stream#1", "Audio Stream#2",
                                           "Subtitle Stream#1"}));
    // Each top is the sum of the heights above it. A video panel takes 220 and an audio panel 180,
    // so the tops after the base are 220, 400 and 580.
    EXPECT_EQ(panelTops(ctrl), (QList<int>{base, base + 220, base + 400, base + 580}));
    // The subtitle panel adds 150 to the two audio panels' 360, and the view ends right below it.
    EXPECT_EQ(ctrl.infoView()->height(), base + 220 + 360 + 150);
    EXPECT_EQ(ctrl.mediaItem(), item);

    EXPECT_EQ(ctrl.nameValue()->text(), QFileInfo(file).completeBaseName());
    EXPECT_EQ(ctrl.formatValue()->text(), "mkv");
    EXPECT_EQ(ctrl.durationValue()->text(), "00:00:03");
    EXPECT_EQ(ctrl.filesizeValue()->text(), GolobFun::convertSizeToString(QFileInfo(file).size()));
    EXPECT_EQ(ctrl.videoCountValue()->text(), "1");
    EXPECT_EQ(ctrl.audioCountValue()->text(), "2");
    EXPECT_EQ(ctrl.subtitleCountValue()->text(), "1");
    const VideoStreamInfoViewCtrl* video = ctrl.videoViewCtrls().value(0);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->resolutionValue()->text(), "640 X 360");
    // 640 / 360 is 1.777..., rounded to two decimals.
    EXPECT_EQ(video->aspectRatioValue()->text(), "1.78 : 1");
    EXPECT_EQ(video->frameRateValue()->text(), "30 fps");
    EXPECT_FALSE(video->encoderValue()->text().isEmpty());
    const AudioStreamInfoViewCtrl* french = ctrl.audioViewCtrls().value(1);
    ASSERT_TRUE(french);
    EXPECT_EQ(french->channelValue()->text(), "1");
    EXPECT_EQ(french->sampleRateValue()->text(), "48000");

    // The window paints its blue title strip and grey content.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(9, 141, 255));
    EXPECT_EQ(shot.pixelColor(4, 60), QColor(221, 221, 221));

    // Puts known text on the clipboard first, so that a copy button that does nothing cannot pass
    // on text left from before.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::mouseClick(ctrl.copyBtn(), Qt::LeftButton);
    // Kept outside the callback, because the panels are gone once the window has closed and the
    // lines are checked after that.
    copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, ctrl.contentText());
    // Must stay the last action, as it ends the modal run.
    QTest::mouseClick(ctrl.closeBtn(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
  });
  EXPECT_EQ(response, 0);

  // One line per label and value, in the window's order.
  const QStringList lines = copied.split(QLatin1Char('\n'));
  // The base block gives 8 lines, the video stream 6, each audio stream 5 and the subtitle stream
  // 3: 8 + 6 + 10 + 3 = 27. Splitting at the final newline adds one empty entry, and asserting the
  // count first keeps the indexes below in range.
  ASSERT_EQ(lines.size(), 28) << copied.toStdString();  // 27 lines and the final newline
  EXPECT_EQ(lines.last(), "");
  EXPECT_EQ(lines.at(0), "Name: " + QFileInfo(file).completeBaseName());
  EXPECT_EQ(lines.at(1), "Format: mkv");
  EXPECT_EQ(lines.at(2), "Duration: 00:00:03");
  // Only the label is compared here and in similar lines, where the value depends on the fixture
  // file or the probe.
  EXPECT_TRUE(lines.at(3).startsWith("Bit Rate: ")) << lines.at(3).toStdString();
  EXPECT_TRUE(lines.at(4).startsWith("Size: ")) << lines.at(4).toStdString();
  EXPECT_EQ(lines.mid(5, 3), (QStringList{"Video Stream: 1", "Audio Stream: 2", "Subtitle Stream: 1"}));
  EXPECT_EQ(lines.at(8), "Video Stream#1");
  EXPECT_TRUE(lines.at(9).startsWith("Encoder: "));
  EXPECT_EQ(lines.at(11), "Resolution: 640 X 360");
  EXPECT_EQ(lines.at(12), "Aspect Ratio: 1.78 : 1");
  EXPECT_EQ(lines.at(13), "Frame Rate: 30 fps");
  EXPECT_EQ(lines.at(14), "Audio Stream#1");
  // The item is still usable here because the test holds its own pointer; the controller has
  // dropped its one by now.
  EXPECT_EQ(lines.at(16), "Bit Rate: " + GolobFun::speed(item->programInfo()->audioStreamInfos().itemAtIndex(0)->bitRate()));
  EXPECT_EQ(lines.at(17), "Channel: 2");
  EXPECT_EQ(lines.at(18), "Sample Rate: 48000");
  EXPECT_EQ(lines.at(19), "Audio Stream#2");
  EXPECT_EQ(lines.at(24), "Subtitle Stream#1");
  EXPECT_TRUE(lines.at(25).startsWith("Encoder: "));
  EXPECT_TRUE(lines.at(26).startsWith("Language: "));

  // Closing let the item and the panels go; the controller is reused.
  EXPECT_FALSE(ctrl.mediaItem());
  EXPECT_TRUE(ctrl.videoViewCtrls().isEmpty());
  EXPECT_TRUE(ctrl.audioViewCtrls().isEmpty());
  EXPECT_TRUE(ctrl.subtitleViewCtrls().isEmpty());
}

// One controller serves both runs, so the empty second item also shows that no panel of the first
// is left over.
TEST(MediaInfomationWinCtrlTest, PanelsFollowTheBaseBlockAndAnEmptyItemCopiesEightLines) {
  MediaInfomationWinCtrl ctrl;
  // One video and two audio streams, no subtitle stream; ended by the close control.
  const IM_MediaItemPtr item = mediatest::makeItem(QStringLiteral("/media/films/clip.final.mov"));
  runWith(ctrl, item, QRectF(), [&](QDialog* window) {
    const int base = ctrl.baseView()->height();
    EXPECT_EQ(headings(ctrl), (QStringList{"Video Stream#1", "Audio Stream#1", "Audio Stream#2"}));
    EXPECT_EQ(panelTops(ctrl), (QList<int>{base, base + 220, base + 400}));
    // Without a subtitle stream no space is kept for one: 220 for the video and twice 180 for the
    // audio.
    EXPECT_EQ(ctrl.infoView()->height(), base + 220 + 360);
    // Only the part after the last dot counts as the extension, so the inner dot stays in the
    // name.
    EXPECT_EQ(ctrl.nameValue()->text(), "clip.final");
    EXPECT_EQ(ctrl.formatValue()->text(), "mov");
    EXPECT_EQ(ctrl.filesizeValue()->text(), GolobFun::convertSizeToString(0)) << "no such file";
    EXPECT_EQ(ctrl.videoViewCtrls().value(0)->encoderValue()->text(), "H264");
    // The four-character code is shown with its trailing space, not trimmed.
    EXPECT_EQ(ctrl.audioViewCtrls().value(1)->encoderValue()->text(), "MP3 ");
    window->close();
  });
  EXPECT_FALSE(ctrl.mediaItem());
  EXPECT_TRUE(ctrl.audioViewCtrls().isEmpty());

  // No streams at all: exactly the eight lines of the base block; Escape ends it.
  mediatest::SourceFacts facts;
  // A path without an extension, which is why the format line in the copied text has a label and
  // no value.
  facts.path = QStringLiteral("/media/films/empty");
  facts.video = false;
  facts.audio = false;
  const IM_MediaItemPtr empty = mediatest::makeItem(facts);
  QString copied;
  runWith(ctrl, empty, QRectF(), [&](QDialog* window) {
    EXPECT_TRUE(headings(ctrl).isEmpty());
    EXPECT_EQ(ctrl.infoView()->height(), ctrl.baseView()->height());
    QTest::mouseClick(ctrl.copyBtn(), Qt::LeftButton);
    copied = QGuiApplication::clipboard()->text();
    // Copying has to come first, since Escape rejects the dialog and ends the run.
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_EQ(copied, QStringLiteral("Name: empty\nFormat: \nDuration: 00:01:00\nBit Rate: 0 KB/S\n"
                                   "Size: %1\nVideo Stream: 0\nAudio Stream: 0\nSubtitle Stream: 0\n")
                        .arg(GolobFun::convertSizeToString(0)));
}

TEST(MediaInfomationWinCtrlTest, VideoValuesForOddCodesAndSizes) {
  struct Case {
    uint32_t code;
    QString encoder;
  };
  // The last non-zero code reads 32, 36, 34 and 01 in hexadecimal from its lowest byte up. The
  // first three are the characters 2, 6 and 4; the last is a control character and appears as a
  // question mark.
  const Case cases[] = {
      {mediatest::fourcc("H264"), "H264"},
      {0x00787678u, "xvx"},   // read from the lowest byte up, ending at the zero
      {0x00343600u, "64"},    // a zero lowest byte is skipped
      {0x01343632u, "264?"},
      {0u, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VideoStreamInfoViewCtrl::encoderText(c.code), c.encoder) << std::hex << c.code;

  VideoStreamInfoViewCtrl panel(400);
  EXPECT_EQ(panel.fixedHeight(), 220);
  EXPECT_EQ(panel.view()->height(), 220);
  auto stream = std::make_shared<IM_VideoStreamInfo>();
  stream->setFourCC(0);
  stream->setBitRate(8000000);
  // A height of zero has to leave the ratio empty, as there is nothing to divide by, while the
  // resolution is still written out.
  stream->setVideoSrcInfo({720, 0, 23.976});
  // The index counts from zero and the heading from one, so 2 becomes "Video Stream#3".
  panel.setStreamInfoIndex(2);
  panel.setStreamInfo(stream);
  EXPECT_EQ(panel.encoderValue()->text(), "") << "no code: the field stays empty";
  EXPECT_EQ(panel.resolutionValue()->text(), "720 X 0");
  EXPECT_EQ(panel.aspectRatioValue()->text(), "") << "no height, no ratio";
  EXPECT_EQ(panel.frameRateValue()->text(), "23.976 fps");
  // An empty value keeps its labelled line, so the text has six lines whatever is known about the
  // stream.
  EXPECT_EQ(panel.getStreamInfo(), QStringLiteral("Video Stream#3\nEncoder: \nBit Rate: %1\nResolution: 720 X 0\n"
                                                  "Aspect Ratio: \nFrame Rate: 23.976 fps\n")
                                       .arg(GolobFun::speed(8000000)));

  SubtitleStreamInfoViewCtrl subtitle(400);
  auto sub = std::make_shared<IM_SubPicStreamInfo>();
  sub->setFourCC(mediatest::fourcc("SRT "));
  sub->setStreamDescription(QStringLiteral("Commentary"));
  // With just a code and a description set, the panel shows those two. Once a stream name and a
  // language are present, they take precedence.
  subtitle.setStreamInfo(sub);
  EXPECT_EQ(subtitle.encodeValue()->text(), "SRT ");
  EXPECT_EQ(subtitle.languageValue()->text(), "Commentary");
  sub->setStreamName(QStringLiteral("Director"));
  sub->setLanguageDesc(QStringLiteral("German"));
  // The same object is passed in again after the change, so the panel must read it anew and not
  // keep the first texts.
  subtitle.setStreamInfo(sub);
  EXPECT_EQ(subtitle.encodeValue()->text(), "Director");
  EXPECT_EQ(subtitle.languageValue()->text(), "German");
  EXPECT_EQ(subtitle.fixedHeight(), 150);
}

TEST(MediaInfomationWinCtrlTest, TheWindowIsCentredOverItsParent) {
  MediaInfomationWinCtrl ctrl;
  const QSize size = ctrl.window()->size();
  // The corners below are worked out by hand for a window of 480x540, so a different size stops
  // the test here.
  ASSERT_EQ(size, QSize(MediaInfomationWinCtrl::kWindowWidth, MediaInfomationWinCtrl::kWindowHeight));
  const QRectF parent(100, 100, 1000, 700);
  ctrl.placeWindowOverParentRect(parent);
  // dx = 520 and dy = 160 halve to 260 and 80.
  EXPECT_EQ(windowFrame(ctrl.window()).topLeft(), QPointF(360, 180));
  const QRectF odd(100, 100, 1001, 701);
  // The differences are now 521 and 161. Their halves, 260.5 and 80.5, lose the fraction, so the
  // corner is the same as before.
  ctrl.placeWindowOverParentRect(odd);
  EXPECT_EQ(windowFrame(ctrl.window()).topLeft(), QPointF(360, 180)) << "odd points go to the right and top";

  // The zero rectangle centres it on the screen.
  runWith(ctrl, mediatest::makeItem(), QRectF(), [&](QDialog* window) {
    const QRect screen = window->screen()->availableGeometry();
    const QPoint centre = window->geometry().center();
    // One pixel of leeway, because QRect::center works in whole numbers and an even side has no
    // middle pixel.
    EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1);
  });
}
