// The edit window over the real engine and real generated files: the tab of
// each edit type, the trim section of a fresh item, the one-second guard,
// switching items ("No" puts every record of the item left back, "Save"
// keeps and lists it), Cancel and its question, Apply to All, the font and
// colour panels, the overlay, a random sequence of edits over several items
// declined record for record, and closing while the preview still loads.

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDialog>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <cmath>

#include "CustomBox.h"
#include "EditBackgroundView.h"
#include "EditModuleWindows.h"
#include "EditingWindows.h"
#include "EffectWindowTestSupport.h"
#include "FSTabIndicator.h"
#include "FontColorPanels.h"
#include "InputTargets.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "PlayerCropBorder.h"
#include "PlayerProgressView.h"
#include "ScreenTestSupport.h"
#include "VuvavadorFunctions.h"

using namespace edittest;
using testsupport::waitFor;

namespace {

QWidget* panelOfTag(EffectWindowController* w, int tag) {
  switch (tag) {
    case 0:
      return w->cropViewCtrl();
    case 1:
      return w->effectViewCtrl();
    case 2:
      return w->watermarkViewCtrl();
    case 3:
      return w->subtitleViewCtrl();
    case 4:
      return w->audioViewCtrl();
    default:
      return nullptr;
  }
}

// Where `w` lies in the window's coordinates.
QRect inWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// 3 s 1280x720 with one key picture: red, green, blue and yellow quarters
// (left to right, top to bottom); a tone half a second longer.
QString quartersClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("edit-window-quarters2.mp4"),
      {"-f", "lavfi", "-i",
       "color=c=red:s=1280x720:r=30:d=3,drawbox=x=640:y=0:w=640:h=360:color=lime:t=fill,"
       "drawbox=x=0:y=360:w=640:h=360:color=blue:t=fill,"
       "drawbox=x=640:y=360:w=640:h=360:color=yellow:t=fill,format=yuv420p",
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3.5", "-ac", "2", "-c:v",
       "libx264", "-preset", "ultrafast", "-g", "250", "-c:a", "aac"});
}

// Whether the output pane's picture shows only red (the red quarter cropped
// out of the quarters clip): no green, blue or yellow in its picture region.
bool outputShowsOnlyRed(IM_EffectPlayer* engine) {
  const QImage pane = engine->outputImage();
  const QRect region = engine->getImageDisplayRegion(0).adjusted(4, 4, -4, -4);
  if (pane.isNull() || region.isEmpty()) return false;
  int red = 0, other = 0;
  for (int y = region.top(); y <= region.bottom(); y += 4)
    for (int x = region.left(); x <= region.right(); x += 4) {
      const QColor c = pane.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
        ++red;
      else if (c.green() > 150 || c.blue() > 150)
        ++other;
    }
  return red > 0 && other == 0;
}

// Clicks the row of `list` whose text is `text`; false when there is none.
bool clickRow(QListView* list, const QString& text) {
  QAbstractItemModel* model = list->model();
  for (int row = 0; model && row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    if (index.data().toString() != text) continue;
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return true;
  }
  return false;
}

// Types `text` into the window of `w` (through the window system, as the
// keyboard does), after selecting what the focused field holds; false when
// that window is not there.
bool typeIntoWindow(QWidget* w, const QString& text) {
  QWindow* window = testsupport::nativeWindowOf(w);
  if (!window) return false;
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
  for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
  return true;
}

// 2.5 s 320x180 at 25 fps whose pictures are flat grey with the luma
// 60 + 60 t, t the picture's time: a picture tells its time (and a black
// pane tells none).
constexpr double kRampBase = 60;
constexpr double kRampPerSecond = 60;
QString rampClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("edit-window-ramp2-320x180.mp4"),
      {"-f",
       "lavfi",
       "-i",
       "color=c=black:s=320x180:r=25:d=2.5,format=yuv420p,geq=lum='60+60*T':cb=128:cr=128",
       "-f",
       "lavfi",
       "-i",
       "sine=frequency=440:sample_rate=44100:duration=2.5",
       "-ac",
       "2",
       "-c:v",
       "libx264",
       "-preset",
       "ultrafast",
       "-g",
       "25",
       "-pix_fmt",
       "yuv420p",
       "-c:a",
       "aac",
       "-shortest"});
}

// The time a picture of the ramp clip shows, from the grey of a patch at its
// middle (limited-range luma shown as full-range grey); -1 without picture.
double rampTime(const QImage& picture) {
  if (picture.isNull() || picture.width() < 8 || picture.height() < 8) return -1;
  const QPoint c = picture.rect().center();
  double sum = 0;
  int n = 0;
  for (int y = c.y() - 3; y <= c.y() + 3; ++y)
    for (int x = c.x() - 3; x <= c.x() + 3; ++x, ++n) sum += picture.pixelColor(x, y).green();
  const double luma = sum / n * 219.0 / 255.0 + 16.0;
  return (luma - kRampBase) / kRampPerSecond;
}

// 6 s 320x180 H.264/AAC: long enough to be clicked at while it plays, on a
// busy machine too.
QString sixSecondClip() {
  return testsupport::ffmpegFixture(
      QStringLiteral("edit-window-6s-320x180.mp4"),
      {"-f",       "lavfi",     "-i",   "testsrc2=size=320x180:rate=25:duration=6",
       "-f",       "lavfi",     "-i",   "sine=frequency=440:sample_rate=44100:duration=6",
       "-ac",      "2",         "-c:v", "libx264",
       "-preset",  "ultrafast", "-g",   "25",
       "-pix_fmt", "yuv420p",   "-c:a", "aac",
       "-shortest"});
}

// The times the two panes show (output, source).
std::pair<double, double> paneTimes(EditDriver& d) {
  const double output = rampTime(d.engine()->outputImage());
  QWidget* source = d.engine()->sourcePlayerView();
  const double shown = source ? rampTime(source->grab().toImage()) : -1;
  return {output, shown};
}

// The play buttons of the strip and of the full-screen bar show the state
// of the engine: pictures and tool tips.
void expectPlayButtonsShowTheEngine(PlayerViewController* p, const char* when) {
  SCOPED_TRACE(when);
  const bool playing = p->effectPlayer()->isPlay();
  const QString strip = p->isTrim() ? (playing ? "Slice-picture-362_" : "Slice-picture-360_")
                                    : (playing ? "Slice-picture-378_" : "Slice-picture-374_");
  EXPECT_EQ(p->button(PlayerViewController::Button::Play)->normalSliceName().toStdString(),
            strip.toStdString())
      << (playing ? "playing" : "not playing");
  EXPECT_EQ(
      p->fullScreenButton(PlayerViewController::Button::Play)->normalSliceName().toStdString(),
      playing ? "Slice-picture-336_" : "Slice-picture-334_");
  EXPECT_EQ(p->button(PlayerViewController::Button::Play)->toolTip().toStdString(),
            playing ? "Pause" : "Play");
}

}  // namespace

TEST(EffectWindowController, ThePlayButtonsShowWhetherThePreviewPlays) {
  IM_MediaItemPtr item = playertest::withMp4Output(playertest::fileItem(sixSecondClip()));
  ASSERT_TRUE(item);
  runEditWindow(1, item, {item}, [&](EditDriver& d) {
    EffectWindowController* w = d.window();
    PlayerViewController* p = d.player();
    // The preview starts by itself; the strip is placed with its first
    // report.
    ASSERT_TRUE(waitFor([&] { return w->isPlayerInited() && p->isPlay(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return p->optionPlayerView()->isVisible(); }, 5000));
    QTest::qWait(300);
    ASSERT_TRUE(p->isPlay());
    expectPlayButtonsShowTheEngine(p, "on open");
    MGHoverButton* play = p->button(PlayerViewController::Button::Play);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 3000));
    expectPlayButtonsShowTheEngine(p, "paused by a click");
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 3000));
    QTest::qWait(200);
    expectPlayButtonsShowTheEngine(p, "played on by a click");
    d.selectTab(3);
    QTest::qWait(300);
    expectPlayButtonsShowTheEngine(p, "after a tab switch");
    // To the end: the engine stops and rests, paused.
    ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 20000));
    expectPlayButtonsShowTheEngine(p, "at the end");
    QTest::qWait(500);
    expectPlayButtonsShowTheEngine(p, "resting after the end");
    // A seek that plays afterwards (as the owners ask for it).
    p->seek(1.0, true);
    ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 3000));
    QTest::qWait(300);
    expectPlayButtonsShowTheEngine(p, "after a seek that plays");
    d.selectTab(0);
    QTest::qWait(300);
    expectPlayButtonsShowTheEngine(p, "after another tab switch");
    d.cancel();
  });
}

TEST(EffectWindowController, AtTheEndThePanesShowThePictureOfTheBarsPlace) {
  IM_MediaItemPtr item = playertest::withMp4Output(playertest::fileItem(rampClip()));
  ASSERT_TRUE(item);
  runEditWindow(1, item, {item}, [&](EditDriver& d) {
    ASSERT_TRUE(d.waitReady());
    PlayerViewController* p = d.player();
    p->playOrPause();
    ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 5000));
    ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 10000));
    QTest::qWait(1000);  // resting
    const auto agree = [&](const char* when) {
      SCOPED_TRACE(when);
      const double bar = double(p->progressBar()->pos()) / 1000.0;
      const double full = double(p->fullProgressBar()->pos()) / 1000.0;
      // Both panes draw the picture of the bars' place (within a few
      // pictures).
      EXPECT_TRUE(waitFor(
          [&] {
            const auto [output, source] = paneTimes(d);
            return std::abs(output - bar) < 0.2 && std::abs(source - bar) < 0.2;
          },
          5000));
      const auto [output, source] = paneTimes(d);
      EXPECT_NEAR(output, bar, 0.2) << "the output pane";
      EXPECT_NEAR(source, bar, 0.2) << "the source pane";
      EXPECT_EQ(full, bar) << "the full-screen bar";
    };
    agree("at the end");
    d.selectTab(3);
    QTest::qWait(500);
    agree("on the Subtitle tab");
    d.selectTab(0);
    d.dragCrop(0, 0, 160, 90);
    QTest::qWait(500);
    agree("after a crop");
    // From there the preview plays the clip again from that place.
    p->playOrPause();
    ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 5000));
    d.window()->cropViewCtrl()->resetAdjustToMediaItem();
    d.cancel();
  });
}

TEST(EffectWindowController, OpensOnTheTabOfItsEditType) {
  struct Case {
    int type;
    int tag;
  };
  const Case cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {0, 1}, {9, 1}, {-3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    IM_MediaItemPtr item = clipItem();
    ASSERT_TRUE(item);
    int code = -1;
    const QList<IM_MediaItemPtr> changed = runEditWindow(
        c.type, item, {item},
        [&](EditDriver& d) {
          EffectWindowController* w = d.window();
          EXPECT_EQ(w->eInitEditType(), c.type);
          EXPECT_EQ(w->selectedTag(), c.tag);
          EXPECT_EQ(w->editBoxContentView(), panelOfTag(w, c.tag));
          EXPECT_TRUE(panelOfTag(w, c.tag)->isVisible());
          for (int other = 0; other < 5; ++other)
            if (other != c.tag) {
              EXPECT_FALSE(panelOfTag(w, other)->isVisible());
            }
          EXPECT_EQ(w->tabIndicator()->optionIndex(), quint32(c.tag));
          EXPECT_EQ(w->sourcePreviLabel()->text(), QStringLiteral("Original Preview"));
          EXPECT_EQ(w->effectPreviLabel()->text(), QStringLiteral("Output Preview"));
          EXPECT_EQ(w->titleText()->text(), QStringLiteral("Edit - ") + item->dstTitle());
          ASSERT_TRUE(w->cropWindow());
          // The overlay shows its frame on the Crop tab only.
          EXPECT_EQ(w->cropWindow()->isOverlayHidden(), c.tag != 0);
          ASSERT_TRUE(d.waitReady());
          // Showing the Watermark tab applies its kind and counts as a change.
          EXPECT_EQ(w->isAnyTabChanged(), c.tag == 2);
          if (w->isAnyTabChanged()) answerQuestion(1, nullptr);  // "No"
          d.cancel();
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(changed.isEmpty());
  }
}

TEST(EffectWindowController, AnItemWithoutTrimSectionsGainsOneOverItsLength) {
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  ASSERT_EQ(item->numberOfTrimSections(), 0);
  int sectionsAtOpening = -1;
  runEditWindow(2, item, {item}, [&](EditDriver& d) {
    sectionsAtOpening = item->numberOfTrimSections();
    ASSERT_TRUE(d.waitReady());
    d.cancel();
  });
  EXPECT_EQ(sectionsAtOpening, 1);
  ASSERT_EQ(item->numberOfTrimSections(), 1);
  EXPECT_DOUBLE_EQ(item->trimSections().first()->start(), 0.0);
  EXPECT_DOUBLE_EQ(item->trimSections().first()->length(), item->length());
}

// Save, Cancel, the close box and the keys do nothing until the preview has
// had its second to start; then the keys drive it and Save keeps the edit.
TEST(EffectWindowController, NothingIsTakenBeforeThePreviewStarts) {
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  int boxes = 0;
  const QList<IM_MediaItemPtr> changed = runEditWindow(1, item, {item}, [&](EditDriver& d) {
    EffectWindowController* w = d.window();
    BoxCounter counter;
    EXPECT_FALSE(w->isPlayerInited());
    d.rotate(0);
    ASSERT_TRUE(w->cropViewCtrl()->isChanged());
    d.save();
    d.cancel();
    w->close();
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(d.player()->isPlay());
    ASSERT_TRUE(waitFor([&] { return w->isPlayerInited(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return d.player()->isPlay(); }, 10000));
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return !d.player()->isPlay(); }, 5000));
    boxes = counter.count();
    d.save();
    EXPECT_FALSE(w->isVisible());
  });
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(changed, QList<IM_MediaItemPtr>{item});
  EXPECT_EQ(item->rotation()->uRotateAngle, 90u);
}

// Switching to the next item with changes asks; "No" puts back every record
// of the item left (the sound choice too) and does not list it, "Save"
// keeps its edits (and stores its sound choice) and lists it. The window
// always lands on the Effect tab.
TEST(EffectWindowController, SwitchingItemsWithNoRestoresAndWithSaveKeeps) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  IM_MediaItemPtr a = clipItem(), b = clipItem(), c = clipItem();
  ASSERT_TRUE(a && b && c);
  const QString mp3 = replacementMp3();
  ASSERT_FALSE(mp3.isEmpty());
  ASSERT_TRUE(a->loadExternalSubtitle(subtitleFile(folder.path()), QString(), QString(), false));
  a->setExternalSubtitlePathIndexInArray(0);
  const auto openingA = Records::of(*a);
  QString askA, askB;
  const QList<IM_MediaItemPtr> changed = runEditWindow(1, a, {a, b, c}, [&](EditDriver& d) {
    EffectWindowController* w = d.window();
    ASSERT_TRUE(d.waitReady());
    // Every tab changes something of a.
    d.rotate(1);
    d.aspect(3);
    d.dragCrop(10, 10, 200, 150);
    d.selectTab(1);
    d.brightness(40);
    d.preset(1);
    d.selectTab(2);
    d.textWatermark(QStringLiteral("Holiday"));
    d.watermarkTransparency(30);
    d.selectTab(3);
    d.subtitleTransparency(40);
    d.subtitlePosition(50);
    d.selectTab(4);
    d.volume(150);
    d.replaceAudio(mp3);
    ASSERT_TRUE(waitFor([&] { return !w->audioViewCtrl()->isAsyncPlay(); }, 10000));
    const auto editedA = Records::of(*a);
    EXPECT_EQ(editedA->differences(*openingA),
              "crop, rotation, aspect, effect, watermark, external subtitle");
    answerQuestion(2, &askA);  // "No"
    ASSERT_TRUE(d.next(b));
    EXPECT_EQ(Records::of(*a)->differences(*openingA), "");
    EXPECT_EQ(w->selectedTag(), 1);
    EXPECT_EQ(w->editBoxContentView(), w->effectViewCtrl());

    // b: brightness and a replacement sound, kept with "Save".
    ASSERT_TRUE(d.waitReady());
    d.brightness(-25);
    d.selectTab(4);
    d.replaceAudio(mp3);
    ASSERT_TRUE(waitFor([&] { return !w->audioViewCtrl()->isAsyncPlay(); }, 10000));
    answerQuestion(1, &askB);  // "Save"
    ASSERT_TRUE(d.next(c));
    EXPECT_EQ(w->changedMediaItemArray(), QList<IM_MediaItemPtr>{b});
    ASSERT_TRUE(d.waitReady());
    d.cancel();  // c unchanged: closes at once
  });
  EXPECT_EQ(askA, QStringLiteral("Do you want to save the changes you have made?"));
  EXPECT_EQ(askB, askA);
  EXPECT_EQ(changed, QList<IM_MediaItemPtr>{b});
  EXPECT_EQ(Records::of(*a)->differences(*openingA), "");
  EXPECT_EQ(b->effect()->nBrightness, -25);
  EXPECT_EQ(b->mediaInfo()->bKeepOriginalAudio, 0);
  EXPECT_EQ(WCharToString(b->mediaInfo()->szReplaceAudioPath), mp3);
}

// Cancel with changes asks "Do you want to save the changes before you
// cancel?": "No" puts the records back and closes, "Save" keeps and lists
// the item and closes, a box closed without an answer leaves the window open
// with the edits.
TEST(EffectWindowController, CancelAsksAndEachAnswerDoesWhatItSays) {
  for (int answer : {1, 2, 0}) {
    SCOPED_TRACE(answer);
    IM_MediaItemPtr item = clipItem();
    ASSERT_TRUE(item);
    const auto opening = Records::of(*item);
    QString ask;
    bool openAfterClosedBox = false;
    const QList<IM_MediaItemPtr> changed = runEditWindow(2, item, {item}, [&](EditDriver& d) {
      ASSERT_TRUE(d.waitReady());
      d.contrast(35);
      d.deinterlace(2);
      d.selectTab(2);
      d.textWatermark(QStringLiteral("Mark"));
      answerQuestion(answer, &ask);
      d.cancel();
      if (answer == 0) {
        openAfterClosedBox = d.window()->isVisible();
        EXPECT_EQ(item->effect()->nContrast, 35);
        answerQuestion(1, nullptr);  // then "No"
        d.cancel();
      }
    });
    EXPECT_EQ(ask, QStringLiteral("Do you want to save the changes before you cancel?"));
    if (answer == 2) {
      EXPECT_EQ(changed, QList<IM_MediaItemPtr>{item});
      EXPECT_EQ(item->effect()->nContrast, 35);
      EXPECT_EQ(item->effect()->nDeinterlaceStyle, 2);
      EXPECT_EQ(item->watermarkText(), QStringLiteral("Mark"));
    } else {
      EXPECT_TRUE(changed.isEmpty());
      EXPECT_EQ(Records::of(*item)->differences(*opening), "");
    }
    if (answer == 0) {
      EXPECT_TRUE(openAfterClosedBox);
    }
  }
}

// Escape is Cancel: it asks the same question, and "No" puts every record
// back and closes the window.
TEST(EffectWindowController, EscapeIsCancel) {
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  const auto opening = Records::of(*item);
  QString ask;
  const QList<IM_MediaItemPtr> changed = runEditWindow(2, item, {item}, [&](EditDriver& d) {
    ASSERT_TRUE(d.waitReady());
    d.contrast(35);
    d.deinterlace(2);
    answerQuestion(1, &ask);  // "No"
    QTest::keyClick(d.window()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(d.window()->isVisible());
  });
  EXPECT_EQ(ask, QStringLiteral("Do you want to save the changes before you cancel?"));
  EXPECT_TRUE(changed.isEmpty());
  EXPECT_EQ(Records::of(*item)->differences(*opening), "");
}

// Apply to All lists the other items at once; a later "No" for the item on
// show does not undo what was applied to them.
TEST(EffectWindowController, ApplyToAllListsTheOtherItemsAndNoLeavesThem) {
  IM_MediaItemPtr a = clipItem(), b = clipItem(), c = clipItem();
  ASSERT_TRUE(a && b && c);
  const auto openingA = Records::of(*a);
  const QList<IM_MediaItemPtr> changed = runEditWindow(2, a, {a, b, c}, [&](EditDriver& d) {
    ASSERT_TRUE(d.waitReady());
    d.brightness(30);
    answerQuestion(1, nullptr);  // "OK"
    d.window()->effectViewCtrl()->clickApplyEffectToAllBtn();
    EXPECT_EQ(d.window()->changedMediaItemArray(), (QList<IM_MediaItemPtr>{b, c}));
    answerQuestion(1, nullptr);  // "No"
    d.cancel();
  });
  EXPECT_EQ(changed, (QList<IM_MediaItemPtr>{b, c}));
  EXPECT_EQ(b->effect()->nBrightness, 30);
  EXPECT_EQ(c->effect()->nBrightness, 30);
  EXPECT_EQ(Records::of(*a)->differences(*openingA), "");
}

// The shared font and colour panels reach the Watermark tab while it is on
// show, and nothing else.
TEST(EffectWindowController, FontAndColourPanelsReachTheTabOnShow) {
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  QColor onEffectTab, onWatermarkTab;
  runEditWindow(3, item, {item}, [&](EditDriver& d) {
    ASSERT_TRUE(d.waitReady());
    d.textWatermark(QStringLiteral("Colour"));
    d.window()->showFontPanelWithFont(QFont(), QColor());
    EXPECT_TRUE(FontColorPanels::fontPanel()->isVisible());
    FontColorPanels::colorPanel()->setCurrentColor(QColor(0, 0, 255));
    onWatermarkTab = item->watermarkTextColor();
    d.selectTab(1);
    FontColorPanels::colorPanel()->setCurrentColor(QColor(0, 255, 0));
    onEffectTab = item->watermarkTextColor();
    answerQuestion(2, nullptr);  // "Save"
    d.cancel();
  });
  EXPECT_EQ(onWatermarkTab.rgb(), QColor(0, 0, 255).rgb());
  EXPECT_EQ(onEffectTab.rgb(), QColor(0, 0, 255).rgb());
  EXPECT_FALSE(FontColorPanels::fontPanel()->isVisible());
}

// The font panel of the Watermark tab's "A" button while the window runs
// modally (as the conversion list runs it): it stands beside the window on
// the screen, clear of the tabs and the panel; it takes clicks and keys
// (family, style and size reach the watermark, and the frame on show
// follows the text); its "Colors…" button opens the colour panel beside
// both, which takes keys too; Escape and "Close" close them.
TEST(EffectWindowController, FontPanelWorksBesideTheModalWindow) {
  if (edittest::runOnScreen(1440, 900)) return;
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  runEditWindow(3, item, {item}, [&](EditDriver& d) {
    ASSERT_TRUE(d.waitReady());
    EffectWindowController* w = d.window();
    ASSERT_EQ(QApplication::activeModalWidget(), w);
    d.textWatermark(QStringLiteral("Styled"));
    QTest::mouseClick(w->watermarkViewCtrl()->fontButton(), Qt::LeftButton);
    QFontDialog* fonts = FontColorPanels::fontPanel();
    ASSERT_TRUE(fonts->isVisible());
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(fonts->frameGeometry()))
        << fonts->frameGeometry().x() << "," << fonts->frameGeometry().y();
    EXPECT_FALSE(fonts->frameGeometry().intersects(w->controlsOnScreen()));

    // Clicks: family, style, size: the panel's own lists (Qt 6.8 also makes
    // the list of its writing-system box's popup up front).
    const QList<QListView*> lists = fonts->findChildren<QListView*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(lists.size(), 3);
    ASSERT_TRUE(clickRow(lists.at(0), QStringLiteral("DejaVu Serif")));
    ASSERT_TRUE(clickRow(lists.at(1), QStringLiteral("Bold")));
    ASSERT_TRUE(clickRow(lists.at(2), QStringLiteral("36")));
    EXPECT_EQ(item->watermarkTextFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(item->watermarkEffect()->textItem.nFontStyle & 2, 2);
    EXPECT_EQ(item->watermarkTextFontSize(), 36u);
    // Keys: a size typed into its field.
    QLineEdit* sizeField = nullptr;
    for (QLineEdit* f : fonts->findChildren<QLineEdit*>())
      if (f->text() == QLatin1String("36")) sizeField = f;
    ASSERT_TRUE(sizeField);
    QTest::mouseClick(sizeField, Qt::LeftButton);
    ASSERT_TRUE(typeIntoWindow(sizeField, QStringLiteral("20")));
    EXPECT_EQ(item->watermarkTextFontSize(), 20u);
    // The frame on show is the text's.
    int l = 0, t = 0, r = 0, b = 0;
    CropWindow* overlay = w->cropWindow();
    ASSERT_TRUE(overlay->pixelRectForFrame(overlay->masterCropView()->cropFrame(), &l, &t, &r, &b));
    const tagRECT mark = d.engine()->rcWatermarkRealRect();
    EXPECT_NEAR(l, mark.left, 1);
    EXPECT_NEAR(t, mark.top, 1);
    EXPECT_NEAR(r, mark.right, 1);
    EXPECT_NEAR(b, mark.bottom, 1);

    // The colour panel, beside the window and the font panel.
    auto* colorsButton = fonts->findChild<QPushButton*>(QStringLiteral("showColorsButton"));
    ASSERT_TRUE(colorsButton);
    QTest::mouseClick(colorsButton, Qt::LeftButton);
    QColorDialog* colours = FontColorPanels::colorPanel();
    ASSERT_TRUE(colours->isVisible());
    EXPECT_TRUE(screen.contains(colours->frameGeometry()));
    EXPECT_FALSE(colours->frameGeometry().intersects(w->controlsOnScreen()));
    EXPECT_FALSE(colours->frameGeometry().intersects(fonts->frameGeometry()));
    QLineEdit* html = nullptr;
    for (QLineEdit* f : colours->findChildren<QLineEdit*>())
      if (f->text().startsWith(QLatin1Char('#'))) html = f;
    ASSERT_TRUE(html);
    QTest::mouseClick(html, Qt::LeftButton);
    ASSERT_TRUE(typeIntoWindow(html, QStringLiteral("#ff0000")));
    QTest::keyClick(colours->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(item->watermarkTextColor().rgb(), QColor(255, 0, 0).rgb());

    // Escape closes the colour panel, "Close" the font panel.
    QTest::keyClick(colours->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(colours->isVisible());
    auto* close = fonts->findChild<QPushButton*>(QStringLiteral("closePanelButton"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(fonts->isVisible());
    EXPECT_TRUE(w->isVisible());
    answerQuestion(2, nullptr);  // "Save"
    d.cancel();
  });
  EXPECT_EQ(item->watermarkTextFontName(), QStringLiteral("DejaVu Serif"));
}

// A crop dragged while the preview rests at the very end of the clip shows
// in the output pane at once: after playing to the end, and after the
// progress bar is pulled to the end while paused.
TEST(EffectWindowController, ACropAtTheEndOfTheClipRedrawsTheOutputPane) {
  for (const bool played : {true, false}) {
    SCOPED_TRACE(played ? "played to the end" : "sought to the end");
    IM_MediaItemPtr item = playertest::withMp4Output(playertest::fileItem(quartersClip()));
    ASSERT_TRUE(item);
    runEditWindow(1, item, {item}, [&](EditDriver& d) {
      ASSERT_TRUE(d.waitReady());
      PlayerViewController* p = d.player();
      if (played) {
        p->playOrPause();
        ASSERT_TRUE(waitFor([&] { return p->isPlay(); }, 5000));
        ASSERT_TRUE(waitFor([&] { return !p->isPlay(); }, 10000));
      } else {
        p->seek(p->length(), false);  // as the progress bar pulled to its end
      }
      QTest::qWait(1000);  // resting
      ASSERT_FALSE(p->isPlay());
      ASSERT_FALSE(outputShowsOnlyRed(d.engine()));
      d.dragCrop(0, 0, 640, 360);
      // Resting at the end, the core shows no new picture for a new graph:
      // the pane waits for the still of the end, decoded afresh from the
      // clip's one key picture through all 90. Under a sanitizer at load
      // 30 that took up to 5.5 s, after the picture asked before it had
      // been given up (1.3 s).
      EXPECT_TRUE(waitFor([&] { return outputShowsOnlyRed(d.engine()); }, 20000));
      // A drag's steps, back to the red quarter.
      for (int k = 1; k <= 3; ++k) {
        d.dragCrop(0, 0, 640 + 100 * k, 360);
        QTest::qWait(100);
      }
      d.dragCrop(0, 0, 640, 360);
      EXPECT_TRUE(waitFor([&] { return outputShowsOnlyRed(d.engine()); }, 5000));
      EXPECT_FALSE(p->isPlay());
      d.window()->cropViewCtrl()->resetAdjustToMediaItem();
      d.cancel();
    });
  }
}

// On a screen lower than the window, the window fits the screen's free area
// with Cancel and Save on it: the previews get lower (1366 x 768) and, when
// that is not enough, the part between the title strip and the buttons
// scrolls (1024 x 600); the panel's controls can be scrolled to. On a
// desktop screen the window keeps its full size.
TEST(EffectWindowController, CancelAndSaveStayOnALowScreen) {
  const QSize screens[] = {{1366, 768}, {1024, 600}, {1440, 900}};
  for (const QSize& size : screens) {
    if (edittest::runOnScreen(size.width(), size.height())) continue;
    IM_MediaItemPtr item = clipItem();
    ASSERT_TRUE(item);
    runEditWindow(3, item, {item}, [&](EditDriver& d) {
      ASSERT_TRUE(d.waitReady());
      EffectWindowController* w = d.window();
      const QRect screen = w->screen()->availableGeometry();
      ASSERT_EQ(screen.size(), size);
      EXPECT_TRUE(screen.contains(w->frameGeometry()));
      for (MGHoverButton* b : {w->saveButton(), w->cancelButton()}) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            << b->title().toStdString();
      }
      QScrollArea* middle = w->middleScrollArea();
      const QRect shown(middle->viewport()->mapToGlobal(QPoint(0, 0)), middle->viewport()->size());
      const auto onShow = [&](QWidget* v) {
        return shown.contains(QRect(v->mapToGlobal(QPoint(0, 0)), v->size()));
      };
      if (size.height() >= 900) {
        EXPECT_EQ(w->size(), QSize(920, 813));
        EXPECT_EQ(w->sourcePlayerHost()->size(), QSize(436, 275));
      } else if (size.height() >= 768) {
        // Lower previews, nothing to scroll.
        EXPECT_LT(w->sourcePlayerHost()->height(), 275);
        EXPECT_FALSE(middle->verticalScrollBar()->isVisible());
        EXPECT_TRUE(onShow(w->effectToolBar()));
        EXPECT_TRUE(onShow(w->editBox()));
      } else {
        EXPECT_TRUE(middle->verticalScrollBar()->isVisible());
        middle->ensureWidgetVisible(w->watermarkViewCtrl()->fontButton());
        EXPECT_TRUE(onShow(w->watermarkViewCtrl()->fontButton()));
      }
      // The previews still show the picture where the overlay is.
      const QRect region = d.engine()->getImageDisplayRegion(0);
      EXPECT_FALSE(region.isEmpty());
      EXPECT_LE(region.bottom(), w->effectPlayerHost()->height());
      BoxCounter boxes;  // "Do you want to save the changes…" closes unanswered
      d.cancel();
      w->done(0);
    });
  }
}

// The overlay lies over the source picture on Crop and over the output
// picture on Watermark; dragging its frame crops the item; with an automatic
// output size (0 in the encode record) it maps watermark rectangles with the
// size the engine writes.
TEST(EffectWindowController, TheOverlayFollowsThePanelAndCropsTheItem) {
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->encodeParam());
  item->encodeParam()->video.nWidth = 0;
  item->encodeParam()->video.nHeight = 0;
  item->cropRect()->left = 0;
  item->cropRect()->top = 0;
  item->cropRect()->right = 320;
  item->cropRect()->bottom = 180;
  runEditWindow(1, item, {item}, [&](EditDriver& d) {
    EffectWindowController* w = d.window();
    ASSERT_TRUE(d.waitReady());
    CropWindow* overlay = w->cropWindow();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(inWindow(overlay), inWindow(d.engine()->sourcePlayerView()));
    EXPECT_FALSE(overlay->isOverlayHidden());

    // Drag the frame's bottom-right handle up and left.
    PlayerCropBorder* border = overlay->masterCropView();
    const QPoint from(border->width() - 4, border->height() - 4);
    QTest::mousePress(border, Qt::LeftButton, Qt::NoModifier, from);
    for (int k = 1; k <= 5; ++k) {
      QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(8 * k, 6 * k)),
                       border->mapToGlobal(QPointF(from - QPoint(8 * k, 6 * k))), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(border, &move);
    }
    QTest::mouseRelease(border, Qt::LeftButton, Qt::NoModifier, from - QPoint(40, 30));
    const tagRECT crop = *item->cropRect();
    EXPECT_EQ(crop.left, 0);
    EXPECT_EQ(crop.top, 0);
    EXPECT_LT(crop.right, 320);
    EXPECT_LT(crop.bottom, 180);
    EXPECT_EQ(w->cropViewCtrl()->txtCropWidth()->text(), QString::number(crop.right - crop.left));
    EXPECT_TRUE(w->cropViewCtrl()->isChanged());

    d.selectTab(2);
    d.textWatermark(QStringLiteral("Mark"));
    EXPECT_EQ(inWindow(overlay), inWindow(d.engine()->effectPlayerView()));
    EXPECT_FALSE(overlay->isOverlayHidden());
    EXPECT_EQ(overlay->cropMode(), CropWindow::kWatermarkMode);
    const QSize output = d.engine()->outputPictureSize();
    EXPECT_FALSE(output.isEmpty());
    EXPECT_EQ(overlay->desVideoSize(), QSizeF(output));
    d.selectTab(1);
    EXPECT_TRUE(overlay->isOverlayHidden());
    answerQuestion(1, nullptr);  // "No"
    d.cancel();
  });
  EXPECT_EQ(item->cropRect()->right, 320);
  EXPECT_EQ(item->cropRect()->bottom, 180);
}

// A random sequence of edits on every tab over three items, each item left
// with "No" and the last one cancelled with "No": every record of every item
// is back byte for byte and no item is listed.
TEST(EffectWindowController, RandomEditsOverSeveralItemsDeclinedPutEveryRecordBack) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString mp3 = replacementMp3();
  const QString png = watermarkPicture(folder.path());
  const QString srt = subtitleFile(folder.path());
  QList<IM_MediaItemPtr> items;
  for (int i = 0; i < 3; ++i) items << clipItem();
  for (const IM_MediaItemPtr& item : items) ASSERT_TRUE(item);
  // The second item starts with edits of its own.
  ASSERT_TRUE(items[1]->loadExternalSubtitle(srt, QString(), QString(), false));
  items[1]->setExternalSubtitlePathIndexInArray(0);
  items[1]->effect()->nVolume = 80;
  items[1]->effect()->nSaturation = 12;
  items[1]->cropRect()->right = 300;
  items[1]->cropRect()->bottom = 170;
  QList<std::shared_ptr<Records>> opening;
  for (const IM_MediaItemPtr& item : items) opening << Records::of(*item);

  QRandomGenerator random(26);
  int edits = 0;
  const QList<IM_MediaItemPtr> changed = runEditWindow(1, items[0], items, [&](EditDriver& d) {
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(d.waitReady());
      for (int step = 0; step < 10; ++step, ++edits) {
        const int v = int(random.bounded(1, 90));
        switch (random.bounded(15)) {
          case 0:
            d.selectTab(0);
            d.rotate(int(random.bounded(4)));
            break;
          case 1:
            d.selectTab(0);
            d.aspect(int(random.bounded(6)));
            break;
          case 2:
            d.selectTab(0);
            d.dragCrop(v / 4, v / 8, 160 + v, 100 + v / 2);
            break;
          case 3:
            d.selectTab(0);
            d.typeCropWidth(50 + v);
            break;
          case 4:
            d.selectTab(1);
            d.brightness(v - 45);
            break;
          case 5:
            d.selectTab(1);
            d.preset(int(random.bounded(1, 4)));
            break;
          case 6:
            d.selectTab(1);
            d.deinterlace(int(random.bounded(5)));
            break;
          case 7:
            d.selectTab(2);
            d.textWatermark(QStringLiteral("text %1").arg(v));
            break;
          case 8:
            d.selectTab(2);
            d.imageWatermark(png);
            break;
          case 9:
            d.selectTab(2);
            d.watermarkTransparency(v);
            break;
          case 10:
            d.selectTab(3);
            d.subtitleTransparency(v);
            break;
          case 11:
            d.selectTab(3);
            d.subtitlePosition(v);
            d.subtitleBigger();
            break;
          case 12:
            d.selectTab(3);
            d.subtitleReset();
            break;
          case 13:
            d.selectTab(4);
            d.volume(v * 2);
            break;
          default:
            d.selectTab(4);
            d.replaceAudio(mp3);
            ASSERT_TRUE(
                waitFor([&] { return !d.window()->audioViewCtrl()->isAsyncPlay(); }, 10000));
            break;
        }
      }
      ASSERT_TRUE(d.window()->isAnyTabChanged());
      answerQuestion(round < 2 ? 2 : 1, nullptr);  // switching: "No" (2); Cancel: "No" (1)
      if (round < 2) {
        ASSERT_TRUE(d.next(items[round + 1]));
        EXPECT_EQ(Records::of(*items[round])->differences(*opening[round]), "");
      } else {
        d.cancel();
      }
    }
  });
  EXPECT_EQ(edits, 30);
  EXPECT_TRUE(changed.isEmpty());
  for (int i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Records::of(*items[i])->differences(*opening[i]), "");
  }
}

// Closing the window while the preview (and a replacement sound) still
// loads frees it all: nothing fires into the window afterwards.
TEST(EffectWindowController, ClosingWhileThePreviewLoadsFreesEverything) {
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  const QString mp3 = replacementMp3();
  item->mediaInfo()->bKeepOriginalAudio = 0;
  StringToWChar(mp3, item->mediaInfo()->szReplaceAudioPath,
                std::size(item->mediaInfo()->szReplaceAudioPath));
  QPointer<QWidget> overlay, audio, player;
  {
    EffectWindowController window(5);
    window.resetMediaItemArray({item});
    testsupport::whenModalShows<EffectWindowController>([&](EffectWindowController* w) {
      overlay = w->cropWindow();
      audio = w->audioViewCtrl();
      player = w->playerViewCtrl();
      EXPECT_FALSE(w->isPlayerInited());
      w->done(0);  // as when the application closes it
    });
    Watchdog watchdog(&window, 30000);
    window.runModalWithMediaItem(item, 5, QRect(), false);
    EXPECT_FALSE(window.playerViewCtrl()->mediaItem());
  }
  EXPECT_FALSE(overlay);
  EXPECT_FALSE(audio);
  EXPECT_FALSE(player);
  // The delayed start and the engine's reports would land now.
  QTest::qWait(1500);
  // The item keeps its stored sound choice.
  EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 0);
  EXPECT_EQ(WCharToString(item->mediaInfo()->szReplaceAudioPath), mp3);
}

// Centred over a parent lower than itself, the window still starts on the
// screen: its title bar and previews are not above the screen's top.
TEST(EffectWindowController, StaysOnTheScreenOverALowParent) {
  IM_MediaItemPtr item = clipItem();
  ASSERT_TRUE(item);
  EffectWindowController window(5);
  window.resetMediaItemArray({item});
  QRect frame, avail;
  testsupport::whenModalShows<EffectWindowController>([&](EffectWindowController* w) {
    frame = w->frameGeometry();
    avail = w->screen()->availableGeometry();
    w->done(0);
  });
  Watchdog watchdog(&window, 30000);
  const QRect low(0, 0, 640, 120);
  window.runModalWithMediaItem(item, 5, low, false);
  ASSERT_FALSE(frame.isNull());
  EXPECT_GE(frame.top(), avail.top());
  EXPECT_GE(frame.left(), avail.left());
}

// The conversion list reaches the real window through EditingWindows.
TEST(EditModuleWindows, RunsTheEditWindowAndAnswersTheChangedItems) {
  EditModuleWindows::registerInApplication();
  ASSERT_EQ(EditingWindows::registered(), &EditModuleWindows::share());
  IM_MediaItemPtr a = clipItem(), b = clipItem();
  ASSERT_TRUE(a && b);
  testsupport::whenModalShows<EffectWindowController>([&](EffectWindowController* w) {
    EditDriver d(w);
    EXPECT_EQ(w->selectedTag(), 0);
    ASSERT_TRUE(d.waitReady());
    d.rotate(0);
    d.save();
  });
  const QList<std::shared_ptr<IM_MediaItem>> changed =
      EditingWindows::registered()->runEffectWindow(1, {a, b}, a, QRect(), false);
  EXPECT_EQ(changed, QList<std::shared_ptr<IM_MediaItem>>{a});
  EXPECT_EQ(a->rotation()->uRotateAngle, 90u);
  EditingWindows::registerWindows(nullptr);
}
