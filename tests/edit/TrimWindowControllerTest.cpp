// The trim window driven for real offscreen: its time fields and their
// formatter, the states it opens in, the result codes of Save, Cancel and
// "No" putting back exactly the sections of the opening, and a source too
// short to trim.
#include <QElapsedTimer>
#include <QScrollArea>
#include <cmath>

#include "EditModuleWindows.h"
#include "GaCollectManager.h"
#include "OnlyIntegerValueFormatter2.h"
#include "PlayerProgressView.h"
#include "TimelineModelTestSupport.h"
#include "TrimWindowTestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

using trimtest::sectionsMs;
using trimtest::TrimDriver;

namespace {

using Ranges = std::vector<std::pair<qint64, qint64>>;

IM_MediaItemPtr rampItem() {
  IM_MediaItemPtr item = convtest::itemForFile(trimtest::rampClip());
  if (item) item->setDstTitle(QStringLiteral("ramp"));
  return item;
}

// Runs a trim window over the item; `act` drives it once it runs (it must
// end the run). Answers the run's code.
int runTrim(const IM_MediaItemPtr& item, const std::function<void(TrimDriver&)>& act,
            const QRect& parentRect = QRect(), bool isEditList = false) {
  TrimWindowController window;
  bool acted = false;
  trimtest::whenTrimWindowRuns([&](TrimWindowController* w) {
    TrimDriver d(w);
    act(d);
    acted = true;
  });
  const int code = window.runModalWithMediaItem(item, parentRect, isEditList);
  EXPECT_TRUE(acted);
  return code;
}

}  // namespace

TEST(OnlyIntegerValueFormatter2, TakesOnlyAWholeNumberInItsRangeAndLength) {
  OnlyIntegerValueFormatter2 f;
  f.setMaxLength(2);
  f.setMaxLength(0);  // ignored
  EXPECT_EQ(f.maxLength(), 2u);
  f.setMinimum(0);
  f.setMaximum(59);
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{"", true},     {"0", true},   {"07", true}, {"59", true},  {"60", false},
                        {"123", false}, {"5a", false}, {"a", false}, {"-1", false}, {"1.5", false},
                        {" 5", false},  {"+5", true},  {"-", false}};
  for (const Case& c : cases) {
    QString text = QString::fromLatin1(c.text);
    int pos = int(text.size());
    EXPECT_EQ(f.isPartialStringValid(text), c.valid) << c.text;
    EXPECT_EQ(f.validate(text, pos), c.valid ? QValidator::Acceptable : QValidator::Invalid)
        << c.text;
  }
  f.setFormat(QStringLiteral("00"));
  EXPECT_EQ(f.stringForValue(3), QStringLiteral("03"));
  // Refused input leaves the field as it was.
  QLineEdit field;
  auto* guard = new OnlyIntegerValueFormatter2(&field);
  guard->setMaxLength(2);
  guard->setMaximum(24);
  field.setValidator(guard);
  QTest::keyClicks(&field, QStringLiteral("2"));
  QTest::keyClicks(&field, QStringLiteral("7"));  // 27 > 24
  QTest::keyClicks(&field, QStringLiteral("x"));
  EXPECT_EQ(field.text(), QStringLiteral("2"));
  QTest::keyClicks(&field, QStringLiteral("4"));
  QTest::keyClicks(&field, QStringLiteral("0"));  // a third digit
  EXPECT_EQ(field.text(), QStringLiteral("24"));
}

TEST(TrimWindowController, TimeFieldsShowHoursMinutesSecondsAndFortyMillisecondUnits) {
  TrimWindowController w;
  struct Case {
    double seconds;
    QStringList shown;
  };
  const Case cases[] = {{3723.6, {"01", "02", "03", "15"}},
                        {0.0, {"00", "00", "00", "00"}},
                        {59.999, {"00", "00", "59", "24"}},
                        {0.039, {"00", "00", "00", "00"}},
                        {7200.04, {"02", "00", "00", "01"}}};
  for (const Case& c : cases) {
    w.updateTrimTimeText(c.seconds);
    EXPECT_EQ((QStringList{w.hourField()->text(), w.minuteField()->text(), w.secondField()->text(),
                           w.frameField()->text()}),
              c.shown)
        << c.seconds;
  }
  // Each field refuses what its range does not hold.
  EXPECT_EQ(
      qobject_cast<const OnlyIntegerValueFormatter2*>(w.minuteField()->validator())->maximum(), 59);
  EXPECT_EQ(qobject_cast<const OnlyIntegerValueFormatter2*>(w.frameField()->validator())->maximum(),
            24);
  EXPECT_EQ(qobject_cast<const OnlyIntegerValueFormatter2*>(w.hourField()->validator())->maximum(),
            99);
}

TEST(TrimWindowController, OpensByTheSectionCountAndSavesZeroOnlyWhenNothingChanged) {
  struct Case {
    const char* label;
    Ranges sections;        // ms
    qint64 mergeDefault;    // "TrimMergeCheckBtnState"
    int uncheckBeforeSave;  // -1 leave, 0 uncheck, 1 check
    int wantMerge;
    bool wantDelete;
    Ranges wantSections;
    int wantCode;
  };
  const Case cases[] = {
      {"no sections", {}, 0, -1, 0, false, {{0, 4000}}, 0},
      {"one section, remembered merge", {{500, 2000}}, 1, -1, 1, false, {{500, 2000}}, 1},
      {"three sections",
       {{0, 800}, {1200, 800}, {2400, 1000}},
       0,
       -1,
       1,
       true,
       {{0, 800}, {1200, 800}, {2400, 1000}},
       0},
      {"three sections unchecked",
       {{0, 800}, {1200, 800}, {2400, 1000}},
       1,
       0,
       1,
       true,
       {{0, 800}, {1200, 800}, {2400, 1000}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::UserDefaults::standard().setInteger(c.mergeDefault, KUDKeyTrimMergeCheckBtnState);
    IM_MediaItemPtr item = rampItem();
    ASSERT_TRUE(item);
    for (const auto& [start, length] : c.sections)
      item->addTrimSection(TrimSection::initWithStart(start / 1000.0, length / 1000.0));
    int merge = -1;
    bool deleteEnabled = false;
    QString title;
    const int code = runTrim(item, [&](TrimDriver& d) {
      merge = d.window()->mergeCheckButton()->state();
      deleteEnabled = d.window()->deleteButton()->isEnabled();
      title = d.window()->titleText()->text();
      // Nothing is taken before the preview runs.
      d.save();
      EXPECT_TRUE(d.window()->isVisible());
      ASSERT_TRUE(d.waitReady());
      EXPECT_EQ(d.clips().size(), int(c.wantSections.size()));
      // The whole timeline fills the width, after zooming in and Fit too.
      const auto filled = [&] {
        const ClipView* last = d.clips().last();
        const int right =
            last->mapTo(d.timeline()->scrollView()->viewport(), QPoint(last->width(), 0)).x();
        const int width = d.timeline()->scrollView()->viewport()->width();
        return right <= width && right >= width * 8 / 10;
      };
      EXPECT_TRUE(filled());
      // Wider than the whole timeline is not offered.
      const double fitted = d.timeline()->timelineScaleValue();
      QTest::mouseClick(d.window()->zoomOutButton(), Qt::LeftButton);
      EXPECT_DOUBLE_EQ(d.timeline()->timelineScaleValue(), fitted);
      EXPECT_DOUBLE_EQ(d.window()->sliderMinScaleValue(), std::round(fitted * 1000) / 1000);
      QTest::mouseClick(d.window()->zoomInButton(), Qt::LeftButton);
      QTest::mouseClick(d.window()->zoomInButton(), Qt::LeftButton);
      EXPECT_FALSE(filled());
      EXPECT_NEAR(d.timeline()->timelineScaleValue(), fitted + 2, 1e-9);
      EXPECT_NEAR(d.window()->sliderScaleValue(), d.timeline()->timelineScaleValue(), 0.001);
      QTest::mouseClick(d.window()->fitButton(), Qt::LeftButton);
      EXPECT_TRUE(filled());
      if (c.uncheckBeforeSave >= 0) d.setMerge(c.uncheckBeforeSave == 1);
      d.save();
    });
    EXPECT_EQ(merge, c.wantMerge);
    EXPECT_EQ(deleteEnabled, c.wantDelete);
    EXPECT_EQ(title, QStringLiteral("Clip - ramp"));
    EXPECT_EQ(sectionsMs(item), c.wantSections);
    EXPECT_EQ(code, c.wantCode);
  }
  // A changed box is remembered.
  EXPECT_EQ(platform::UserDefaults::standard().integerForKey(KUDKeyTrimMergeCheckBtnState), 0);
}

// A sequence of cuts, trims and moves, then Cancel (or the close box, or
// Escape) and "No": the item has exactly the opening sections again, as
// objects of its own that nothing edited in the window can reach.
TEST(TrimWindowController, CancelAndNoPutBackExactlyTheOpeningSections) {
  const Ranges opening = {{200, 1000}, {2000, 1600}, {1300, 500}};
  for (const char* way : {"Cancel", "close box", "Escape"}) {
    SCOPED_TRACE(way);
    IM_MediaItemPtr item = rampItem();
    ASSERT_TRUE(item);
    for (const auto& [start, length] : opening)
      item->addTrimSection(TrimSection::initWithStart(start / 1000.0, length / 1000.0));
    const QList<TrimSectionPtr> openingObjects = item->trimSections();
    QList<TrimSectionPtr> editedObjects;
    QString question;
    const int code = runTrim(item, [&](TrimDriver& d) {
      ASSERT_TRUE(d.waitReady());
      // Timeline: 0-1000, 1000-2600, 2600-3100.
      ASSERT_TRUE(d.cutAt(1600, 1));
      ASSERT_TRUE(d.cutAt(400, 0));
      EXPECT_EQ(item->numberOfTrimSections(), 5);
      EXPECT_EQ(sectionsMs(item),
                (Ranges{{200, 400}, {600, 600}, {2000, 600}, {2600, 1000}, {1300, 500}}));
      ASSERT_TRUE(d.dragRightEdge(0, -20));
      const Ranges trimmed = sectionsMs(item);
      ASSERT_EQ(trimmed.size(), 5u);
      EXPECT_LT(trimmed[0].second, 400);
      ASSERT_TRUE(d.dragBody(3, -d.clips().at(3)->x() - 20));
      EXPECT_EQ(sectionsMs(item).front(), (std::pair<qint64, qint64>{2600, 1000}));
      ASSERT_TRUE(d.deleteClip(1));
      ASSERT_TRUE(d.cutAt(d.timeline()->timelineLength() - 200, d.clips().size() - 1));
      EXPECT_NE(sectionsMs(item), opening);
      EXPECT_TRUE(d.window()->isChanged());
      editedObjects = item->trimSections();
      bool stayedUnderTheQuestion = true;
      if (QLatin1String(way) == QLatin1String("Escape")) {
        // Escape again while the question is up is the question's, not the window's.
        testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
          question = box->messageTextField()->text();
          QTest::keyClick(d.window()->windowHandle(), Qt::Key_Escape);
          stayedUnderTheQuestion = d.window()->isVisible() && box->isVisible();
          box->clickButton(box->defaultButtion());
        });
      } else {
        trimtest::answerQuestion(true, &question);
      }
      if (QLatin1String(way) == QLatin1String("close box"))
        d.window()->close();
      else if (QLatin1String(way) == QLatin1String("Escape"))
        QTest::keyClick(d.window()->windowHandle(), Qt::Key_Escape);
      else
        d.cancel();
      EXPECT_TRUE(stayedUnderTheQuestion);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(question, QStringLiteral("Do you want to save the changes before you cancel?"));
    EXPECT_EQ(sectionsMs(item), opening);
    for (const TrimSectionPtr& s : item->trimSections()) {
      EXPECT_FALSE(editedObjects.contains(s));
      EXPECT_FALSE(openingObjects.contains(s));
    }
    // What the window edited cannot reach the item any more.
    for (const TrimSectionPtr& s : editedObjects) s->setStart(s->start() + 0.5);
    for (const TrimSectionPtr& s : openingObjects) s->setLength(0.04);
    EXPECT_EQ(sectionsMs(item), opening);
  }
}

TEST(TrimWindowController, ResetThenCancelNeedsNoQuestionAndAnUnansweredQuestionKeepsTheWindow) {
  platform::UserDefaults::standard().setInteger(0, KUDKeyTrimMergeCheckBtnState);
  IM_MediaItemPtr item = rampItem();
  ASSERT_TRUE(item);
  item->addTrimSection(TrimSection::initWithStart(0.5, 3.0));
  int boxes = 0;
  const int code = runTrim(item, [&](TrimDriver& d) {
    ASSERT_TRUE(d.waitReady());
    ASSERT_TRUE(d.cutAt(1000, 0));
    // The question closed without an answer: the window stays with the edit.
    testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
      ++boxes;
      box->orderOutAndStopModal();
    });
    d.cancel();
    EXPECT_TRUE(d.window()->isVisible());
    EXPECT_EQ(item->numberOfTrimSections(), 2);
    QTest::mouseClick(d.window()->resetButton(), Qt::LeftButton);
    EXPECT_EQ(sectionsMs(item), (Ranges{{500, 3000}}));
    EXPECT_FALSE(d.window()->deleteButton()->isEnabled());
    ASSERT_TRUE(d.waitReady());
    d.cancel();  // nothing to ask
  });
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sectionsMs(item), (Ranges{{500, 3000}}));
}

// "Save" in the question keeps the edit and answers as Save would.
TEST(TrimWindowController, SaveInTheQuestionKeepsTheEdit) {
  platform::UserDefaults::standard().setInteger(0, KUDKeyTrimMergeCheckBtnState);
  IM_MediaItemPtr item = rampItem();
  ASSERT_TRUE(item);
  item->addTrimSection(TrimSection::initWithStart(0.5, 3.0));
  const QRect parent(101, 51, 1301, 901);
  QRect frame;
  const int code = runTrim(
      item,
      [&](TrimDriver& d) {
        frame = d.window()->frameGeometry();
        ASSERT_TRUE(d.waitReady());
        ASSERT_TRUE(d.cutAt(1000, 0));
        trimtest::answerQuestion(false, nullptr);
        d.cancel();
      },
      parent);
  // Centred over the parent's frame, odd halves truncated.
  EXPECT_EQ(frame.topLeft(),
            QPoint(101 + (1301 - frame.width()) / 2, 51 + (901 - frame.height()) / 2));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(sectionsMs(item), (Ranges{{500, 1000}, {1500, 2000}}));
}

// Opening, Delete and Save are counted, under "Edit" for the edit list.
TEST(TrimWindowController, OpeningDeleteAndSaveAreCounted) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  GaCollectManager& client = GaCollectManager::shareGaCollectManager();
  // Complete a batch so that nothing waits (no service: it goes nowhere).
  GaEventList filler;
  for (qsizetype i = client.waitingEvents().size(); i < 10; ++i)
    filler << GaCollectManager::getDicWith(QStringLiteral("Filler"), QStringLiteral("Filler"));
  if (!client.waitingEvents().isEmpty()) client.sendAnalyticsWithEvents(filler);
  client.waitForPosts();
  ASSERT_TRUE(client.waitingEvents().isEmpty());

  IM_MediaItemPtr item = rampItem();
  ASSERT_TRUE(item);
  const int code = runTrim(
      item,
      [&](TrimDriver& d) {
        ASSERT_TRUE(d.waitReady());
        ASSERT_TRUE(d.cutAt(1000, 0));
        ASSERT_TRUE(d.cutAt(2000, 1));
        ASSERT_TRUE(d.deleteClip(1));
        d.setMerge(false);
        d.save();
      },
      QRect(), true);
  EXPECT_EQ(code, 2);
  QStringList seen;
  for (const GaEvent& e : client.waitingEvents())
    seen << QStringLiteral("%1/%2/%3")
                .arg(e.value("ec").toString(), e.value("ea").toString(), e.value("el").toString());
  const QStringList expected = {"Edit/Trim_File_Format/mp4",
                                "Edit/Trim_File_Format/" + QString::asprintf("%f", item->length()),
                                "Edit/Trim_Segment_Delete/nil",
                                "Edit/Trim_Saved/nil",
                                "Edit/Trim_Segment_Num/2",
                                "Edit/Trim_Segment_Merge/FALSE"};
  EXPECT_EQ(seen.join(' ').toStdString(), expected.join(' ').toStdString());
}

// The step buttons move the play-head by 0.05 s up and 0.03 s down, or by
// a second with the second field being edited; a time past the end is
// replaced by the end; the arrow keys step frames and space plays.
TEST(TrimWindowController, StepButtonsTimeFieldsAndKeysMoveThePlayHead) {
  IM_MediaItemPtr item = rampItem();
  ASSERT_TRUE(item);
  item->addTrimSection(TrimSection::initWithStart(0.0, 3.0));
  const int code = runTrim(item, [&](TrimDriver& d) {
    ASSERT_TRUE(d.waitReady());
    TrimWindowController* w = d.window();
    IM_EffectPlayer* engine = d.player()->effectPlayer();
    ASSERT_TRUE(d.seekWithFields(1000));
    const auto at = [&](double seconds) {
      return testsupport::waitFor(
          [&] { return std::fabs(engine->virtualProgressTime() - seconds) < 0.002; }, 3000);
    };
    ASSERT_TRUE(at(1.0));
    w->setFocus();  // no field being edited
    QTest::mouseClick(w->stepUpButton(), Qt::LeftButton);
    EXPECT_TRUE(at(1.05));
    QTest::mouseClick(w->stepDownButton(), Qt::LeftButton);
    EXPECT_TRUE(at(1.02));
    w->secondField()->setFocus();
    QTest::mouseClick(w->stepUpButton(), Qt::LeftButton);
    EXPECT_TRUE(at(2.02));
    EXPECT_EQ(w->secondField()->text(), QStringLiteral("02"));
    // Past the end: the end.
    w->secondField()->selectAll();
    QTest::keyClicks(w->secondField(), QStringLiteral("09"));
    QTest::keyClick(w->secondField(), Qt::Key_Return);
    EXPECT_EQ(w->secondField()->text(), QStringLiteral("03"));
    EXPECT_EQ(w->frameField()->text(), QStringLiteral("00"));
    ASSERT_TRUE(d.seekWithFields(1000));
    // Right arrow: one frame on; left: back (wherever the focus is in the
    // window); space: play, again: pause.
    d.canvas()->setFocus();
    timelinetest::key(d.canvas(), Qt::Key_Right);
    EXPECT_TRUE(at(1.04));
    timelinetest::key(d.canvas(), Qt::Key_Left);
    EXPECT_TRUE(at(1.0));
    timelinetest::key(d.canvas(), Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitFor([&] { return d.player()->isPlay(); }, 3000));
    timelinetest::key(d.canvas(), Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitFor([&] { return !d.player()->isPlay(); }, 3000));
    d.save();
  });
  EXPECT_EQ(code, 0);
}

// A source whose length is unknown, zero or under one frame opens with an
// empty timeline, keeps its (absent) sections and answers 0.
TEST(TrimWindowController, ASourceTooShortToTrimOpensEmptyAndChangesNothing) {
  struct Case {
    const char* label;
    double length;
    bool realFile;
  };
  const Case cases[] = {{"unknown length", 0.0, true},
                        {"zero, no file", 0.0, false},
                        {"under one frame", 0.02, false},
                        {"not a number", std::nan(""), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    IM_MediaItemPtr item = c.realFile ? rampItem() : timelinetest::videoItem(1.0);
    ASSERT_TRUE(item);
    item->setLength(c.length);
    bool cutEnabled = true, deleteEnabled = true;
    int clipCount = -1;
    QString total;
    const int code = runTrim(item, [&](TrimDriver& d) {
      ASSERT_TRUE(testsupport::waitFor([&] { return d.window()->isPlayerInited(); }, 10000));
      cutEnabled = d.window()->cutButton()->isEnabled();
      deleteEnabled = d.window()->deleteButton()->isEnabled();
      clipCount = int(d.clips().size());
      total = d.window()->totalTimeLabel()->text();
      QTest::mouseClick(d.window()->fitButton(), Qt::LeftButton);
      QTest::mouseClick(d.window()->zoomInButton(), Qt::LeftButton);
      QTest::mouseClick(d.window()->stepUpButton(), Qt::LeftButton);
      d.window()->resize(d.window()->width() + 40, d.window()->height());
      d.save();
    });
    EXPECT_FALSE(cutEnabled);
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(clipCount, 0);
    EXPECT_EQ(total, QStringLiteral("/ 00:00:00"));
    EXPECT_EQ(item->numberOfTrimSections(), 0);
    EXPECT_EQ(code, 0);
  }
}

TEST(EditModuleWindows, RegistersItselfWithTheEditingWindows) {
  EditModuleWindows::registerInApplication();
  EXPECT_EQ(EditingWindows::registered(), &EditModuleWindows::share());
  // The edit window's run is tested with the window (EffectWindowControllerTest).
  EditingWindows::registerWindows(nullptr);
}

// While the preview plays, the time fields follow the play-head (the time
// they show moves on with it and stays near the player's own time), also
// after a time was typed into them and applied with Return, the field still
// holding the keyboard.
TEST(TrimWindowController, TimeFieldsFollowThePlayHeadWhilePlaying) {
  IM_MediaItemPtr item = rampItem();
  ASSERT_TRUE(item);
  runTrim(item, [](TrimDriver& d) {
    TrimWindowController* w = d.window();
    ASSERT_TRUE(d.waitReady());
    ASSERT_TRUE(d.seekWithFields(520));
    ASSERT_TRUE(w->frameField()->hasFocus());
    const auto shown = [w] {
      return w->hourField()->text().toInt() * 3600.0 + w->minuteField()->text().toInt() * 60.0 +
             w->secondField()->text().toInt() + w->frameField()->text().toInt() * 0.04;
    };
    d.player()->playOrPause();
    ASSERT_TRUE(testsupport::waitFor([&] { return d.player()->isPlay(); }, 5000));
    QList<double> seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000 && d.player()->isPlay()) {
      QTest::qWait(250);
      if (!d.player()->isPlay()) break;
      const double player = d.player()->effectPlayer()->virtualProgressTime();
      seen << shown();
      EXPECT_NEAR(seen.last(), player, 0.5);
    }
    ASSERT_GE(seen.size(), 4);
    EXPECT_GT(seen.last(), seen.first() + 0.8) << "the fields stood still while playing";
    d.cancel();
  });
}

// The time the preview's picture of the ramp clip shows, from the grey of a
// patch at its middle (limited-range luma shown as full-range grey); -1
// without picture.
static double shownPictureTime(IM_EffectPlayer* engine) {
  const QImage picture = engine->outputImage();
  if (picture.isNull() || picture.width() < 8 || picture.height() < 8) return -1;
  const QPoint c = picture.rect().center();
  double sum = 0;
  int n = 0;
  for (int y = c.y() - 3; y <= c.y() + 3; ++y)
    for (int x = c.x() - 3; x <= c.x() + 3; ++x, ++n) sum += picture.pixelColor(x, y).green();
  const double luma = sum / n * 219.0 / 255.0 + 16.0;
  return (luma - trimtest::kRampBase) / trimtest::kRampPerSecond;
}

TEST(TrimWindowController, AtTheEndThePictureAndTheTimesShownAgree) {
  IM_MediaItemPtr item = rampItem();
  ASSERT_TRUE(item);
  runTrim(item, [](TrimDriver& d) {
    TrimWindowController* w = d.window();
    PlayerViewController* p = d.player();
    ASSERT_TRUE(d.waitReady());
    ASSERT_TRUE(d.seekWithFields(2000));
    p->playOrPause();
    ASSERT_TRUE(testsupport::waitFor([&] { return p->isPlay(); }, 5000));
    ASSERT_TRUE(testsupport::waitFor([&] { return !p->isPlay(); }, 10000));
    QTest::qWait(1000);  // resting
    const double bar = double(p->progressBar()->pos()) / 1000.0;
    const double fields = w->hourField()->text().toInt() * 3600.0 +
                          w->minuteField()->text().toInt() * 60.0 +
                          w->secondField()->text().toInt() + w->frameField()->text().toInt() * 0.04;
    const double playHead = double(d.timeline()->curVernierTime()) / 1000.0;
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return std::abs(shownPictureTime(p->effectPlayer()) - bar) < 0.2; }, 5000));
    EXPECT_NEAR(shownPictureTime(p->effectPlayer()), bar, 0.2) << "the picture and the bar";
    EXPECT_NEAR(fields, bar, 0.05) << "the time fields and the bar";
    EXPECT_NEAR(playHead, bar, 0.05) << "the play-head and the bar";
    EXPECT_FALSE(p->isPlay());
    // Played again, the clip plays from where all of them stand, and the
    // picture moves on with the times.
    const double from = shownPictureTime(p->effectPlayer());
    p->playOrPause();
    ASSERT_TRUE(testsupport::waitFor([&] { return p->isPlay(); }, 5000));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return shownPictureTime(p->effectPlayer()) > from + 0.4; }, 5000));
    d.cancel();
  });
}

// The picture strip of a part shows pictures of that part only: the sliver
// left of an unfocused part's first whole picture (its grid starts at the
// focus border) is the part's first picture, not one from before the part.
TEST(TrimWindowController, APartsPictureStripShowsNothingFromBeforeThePart) {
  IM_MediaItemPtr item = rampItem();
  ASSERT_TRUE(item);
  runTrim(item, [](TrimDriver& d) {
    ASSERT_TRUE(d.waitReady());
    ASSERT_TRUE(d.cutAt(2000, 0));
    ASSERT_TRUE(d.focusClip(0));
    ClipView* part = d.clips().at(1);
    ASSERT_FALSE(part->focus());
    // The ramp's time at x of the part's strip; -1 where no ramp picture is.
    const auto timeAt = [part](int x) {
      const QImage strip = part->grab().toImage();
      const QColor c = strip.pixelColor(x, strip.height() - 12 - 24);
      if (std::abs(c.red() - c.green()) > 6 || std::abs(c.blue() - c.green()) > 6) return -1.0;
      return (c.green() * 219.0 / 255.0 + 16.0 - trimtest::kRampBase) / trimtest::kRampPerSecond;
    };
    // Once the pictures are drawn: the first whole one lies in the part.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          part->update();
          const double first = timeAt(8 + 20);
          return first >= 2.0 - 0.05 && first < 3.0 && timeAt(3) >= 0;
        },
        10000));
    EXPECT_NEAR(timeAt(3), 2.0, 0.05) << "the sliver shows a picture outside the part";
    trimtest::answerQuestion(true, nullptr);
    d.cancel();
  });
}
