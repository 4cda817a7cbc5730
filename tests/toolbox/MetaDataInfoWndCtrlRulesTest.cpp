// The metadata editor's rules and small kits: names, DVD titles, definition
// tags, genres, kinds, result rows, the whole-number formatter, the growing
// field, the menus and the Save button before a file is loaded.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "CustomComboCell.h"
#include "CustomTokenFieldCell.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "MTMetaDataConfig.h"
#include "MaxLengthFormatter.h"
#include "MetaDataInfoWndCtrl.h"
#include "OnlyNumberFormatter.h"
#include "TSTTextGrowth.h"
#include "TestSupport.h"

namespace {

// A name with a "_Title_" part loses that part, the number after it and the component before it,
// and the remaining underscores become spaces: "A_B_C_Title_3" gives "A B". "One_Title_2" has
// nothing left and gives a null string. A name without that part only has its underscores
// replaced.
TEST(MetaDataInfoWndCtrlRules, FilterDVDTitle) {
  struct Case {
    const char* in;
    QString out;
  } cases[] = {
      {"A_B_C_Title_3", QStringLiteral("A B")},
      {"One_Title_2", QString()},
      {"a_b", QStringLiteral("a b")},
      {"plain", QStringLiteral("plain")},
  };
  for (const Case& c : cases) {
    const QString got = MetaDataInfoWndCtrl::filterDVDTitle(QString::fromLatin1(c.in));
    EXPECT_EQ(got, c.out) << c.in;
    // Null and empty strings compare equal, so the check above cannot tell them apart; the null
    // result needs its own check.
    EXPECT_EQ(got.isNull(), c.out.isNull()) << c.in;
  }
}

// Both sides count: 1920*719 is tag 0 and 1280*1080 is only tag 1, while 3840*2160 stays at the
// top tag 2. Text that is not two numbers joined by "*", such as "1920x1080" or an empty string,
// gives the default back. Where a size is recognised, the default in the table differs from the
// expected tag, so a size that was not parsed would show.
TEST(MetaDataInfoWndCtrlRules, TagForResolutionString) {
  struct Case {
    const char* in;
    int defaultTag;
    int tag;
  } cases[] = {
      {"1920*1080", 0, 2}, {"1280*720", 0, 1}, {"1920*719", 1, 0}, {"3840*2160", 0, 2},
      {"1920x1080", 1, 1}, {"", 1, 1},         {"1*2*3", 0, 0},    {"1280*1080", 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MetaDataInfoWndCtrl::tagForResolutionString(QString::fromLatin1(c.in), c.defaultTag),
              c.tag)
        << c.in;
}

// Components are split at "|" and blank ones are skipped, but the chosen one is not trimmed: " |
// Drama|Comedy" gives " Drama" with its space. If all are blank the result is null.
TEST(MetaDataInfoWndCtrlRules, LocalizedGenreTakesTheFirstComponentThatIsNotBlank) {
  EXPECT_EQ(MetaDataInfoWndCtrl::getLocalizedGenre(QStringLiteral(" | Drama|Comedy")),
            QStringLiteral(" Drama"));
  EXPECT_EQ(MetaDataInfoWndCtrl::getLocalizedGenre(QStringLiteral("Comedy")),
            QStringLiteral("Comedy"));
  EXPECT_TRUE(MetaDataInfoWndCtrl::getLocalizedGenre(QStringLiteral(" |  | ")).isNull());
  EXPECT_TRUE(MetaDataInfoWndCtrl::getLocalizedGenre(QString()).isNull());
}

// The menu tag and the record's type are different numbers: tag 100 is type 1, and a tag without a
// type of its own, such as 7, falls to 25.
TEST(MetaDataInfoWndCtrlRules, KindsAndRecordTypes) {
  struct Case {
    int tag, metaType;
  } toMeta[] = {{9, 9}, {10, 10}, {100, 1}, {0, 25}, {7, 25}};
  for (const Case& c : toMeta)
    EXPECT_EQ(MetaDataInfoWndCtrl::mediaMetaTypeForVKind(c.tag), c.metaType) << c.tag;
  // On the way back the file type matters only when the record's type settles nothing: type 0
  // gives 100 for file type 1 but 9 for file type 2, and type 3 with file type 0 gives 9 as well.
  struct Back {
    int metaType, fileType, tag;
  } back[] = {{1, 2, 100}, {25, 2, 0}, {10, 2, 10}, {9, 2, 9}, {0, 1, 100}, {0, 2, 9}, {3, 0, 9}};
  for (const Back& c : back)
    EXPECT_EQ(MetaDataInfoWndCtrl::tagForMediaMetaType(c.metaType, c.fileType), c.tag)
        << c.metaType << "/" << c.fileType;
}

// The year is the leading part of the release date, so "2004-05-01" and a bare "2011" both work,
// and an empty date leaves out the brackets. A show's row is headed by tvname, not by the
// episode's title.
TEST(MetaDataInfoWndCtrlRules, ResultRowShowsTheYearAfterTheTitle) {
  auto movie = std::make_shared<VideoMediaMetaData>();
  movie->mediaType = 9;
  movie->title = QStringLiteral("Title");
  movie->releaseDate = QStringLiteral("2004-05-01");
  EXPECT_EQ(MetaDataInfoWndCtrl::resultTitle(movie), QStringLiteral("Title(2004)"));
  movie->releaseDate.clear();
  EXPECT_EQ(MetaDataInfoWndCtrl::resultTitle(movie), QStringLiteral("Title"));
  auto show = std::make_shared<VideoMediaMetaData>();
  show->mediaType = 10;
  show->title = QStringLiteral("Episode");
  show->tvname = QStringLiteral("Show");
  show->releaseDate = QStringLiteral("2011");
  EXPECT_EQ(MetaDataInfoWndCtrl::resultTitle(show), QStringLiteral("Show(2011)"));
}

TEST(MetaDataInfoWndCtrlRules, LanguagesAndKindTitles) {
  const QStringList titles{"English", "French", "Italian", "Portuguese",
                           "Spanish", "German", "Japanese"};
  const QStringList codes{"en", "fr", "it", "pt", "es", "de", "ja"};
  // This has to stop the test on a wrong size, because the loop below reads the dictionary by
  // index. The index also fixes the order of the languages.
  ASSERT_EQ(MTMetaDataConfig::languageDictionary().size(), 7);
  for (int i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(MTMetaDataConfig::languageDictionary().at(i).first, titles[i]);
    EXPECT_EQ(MTMetaDataConfig::getMetadataLangurateWithString(titles[i]), codes[i]);
  }
  // An unknown language gives a null string, not a default code.
  EXPECT_TRUE(MTMetaDataConfig::getMetadataLangurateWithString(QStringLiteral("Klingon")).isNull());
  EXPECT_EQ(MTMetaDataConfig::typeForMovie(), QStringLiteral("Movies"));
  EXPECT_EQ(MTMetaDataConfig::typeForTVShow(), QStringLiteral("TV Shows"));
  EXPECT_EQ(MTMetaDataConfig::typeForHomeVideos(), QStringLiteral("Home Videos"));
  EXPECT_EQ(MTMetaDataConfig::typeForMusic(), QStringLiteral("Music"));
}

// Replaces the sound with a counter, so a refusal can be counted without being heard.
class CountingNumberFormatter : public OnlyNumberFormatter {
 public:
  // beep() is const in the base class, so the counter has to be mutable.
  mutable int beeps = 0;

 protected:
  void beep() const override { ++beeps; }
};

TEST(MetaDataInfoWndCtrlRules, OnlyNumberFormatterTakesEmptyOrOneInteger) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"", true},    {"12", true},   {"-3", true},  {"1a", false},
               {" 1", false}, {"abc", false}, {"1.5", false}};
  for (const Case& c : cases) {
    // A new formatter for each text starts the count at 0, so one refusal must make exactly one
    // beep.
    CountingNumberFormatter f;
    QString text = QString::fromLatin1(c.text);
    // validate() takes the text and the position by non-const reference, so both have to be
    // variables.
    int pos = 0;
    EXPECT_EQ(f.validate(text, pos) == QValidator::Acceptable, c.ok) << c.text;
    EXPECT_EQ(f.beeps, c.ok ? 0 : 1) << c.text;
  }
}

TEST(MetaDataInfoWndCtrlRules, GrowingFieldGrowsAndKeepsItsLimit) {
  QWidget host;
  host.resize(400, 400);
  TSTTextGrowth field(&host);
  field.setGeometry(10, 10, 200, 40);
  // Called after setGeometry(), with the height of 40 in place; that height is the floor the field
  // returns to below.
  field.awakeFromNib();
  host.show();
  int grown = 0;
  // Adds up the reported changes, so the check holds whether the field grows in one step or in
  // several.
  QObject::connect(&field, &TSTTextGrowth::frameHeightChanged, [&](int d) { grown += d; });
  field.setStringValue(QString(40, QLatin1Char('w'))
                           .append(QStringLiteral(" long words wrap over lines "))
                           .repeated(4));
  EXPECT_GT(field.height(), 40);
  EXPECT_EQ(field.y(), 10);  // direction 0 keeps the top edge
  EXPECT_EQ(grown, field.height() - 40);
  field.setStringValue(QStringLiteral("x"));
  EXPECT_EQ(field.height(), 40);  // never below the laid-out size

  MaxLengthFormatter limit;
  limit.setMaximumLength(10);
  field.setFormatter(&limit);
  field.setFocus();
  // The field still holds "x". With a limit of 10 there is room for nine more characters, so
  // "123456789" fits and "abc" is refused.
  field.moveCursor(QTextCursor::End);
  QTest::keyClicks(&field, QStringLiteral("123456789abc"));
  EXPECT_EQ(field.stringValue().size(), 10);
}

TEST(MetaDataInfoWndCtrlRules, MenusOfTheWindow) {
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  EXPECT_EQ(wnd.windowTitle(), QStringLiteral("Fix Video Metadata"));
  EXPECT_EQ(wnd.pdbLanguage()->titleOfSelectedItem(), QStringLiteral("English"));
  EXPECT_EQ(wnd.pdbType()->itemTitles(),
            (QStringList{"Movies", "TV Shows", "Home Videos", "Music"}));
  EXPECT_EQ(wnd.pdbDefinition()->itemTitles(), (QStringList{"SD", "HD"}));
  EXPECT_EQ(wnd.pdbContentRating()->itemTitles(),
            (QStringList{"NO rated", "G", "PG", "PG-13", "R", "NC-17", "Unrated"}));
  EXPECT_EQ(wnd.genreTitles().size(), 24);
  // TV Shows: the TV ratings, season and episode shown.
  wnd.show();
  // Choosing a kind also replaces the rating menu. The window is shown first because isVisible()
  // is false for every child of a hidden window.
  ASSERT_TRUE(wnd.pdbType()->selectItemWithTag(MetaDataInfoWndCtrl::kKindTVShow));
  EXPECT_EQ(
      wnd.pdbContentRating()->itemTitles(),
      (QStringList{"NO rated", "TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA", "Unrated"}));
  EXPECT_TRUE(wnd.seasonField()->isVisible());
  // Home videos: no search.
  ASSERT_TRUE(wnd.pdbType()->selectItemWithTag(MetaDataInfoWndCtrl::kKindHomeVideo));
  EXPECT_FALSE(wnd.btnSearch()->isEnabled());
  EXPECT_FALSE(wnd.seasonField()->isVisible());
  // Music shows the audio panel.
  ASSERT_TRUE(wnd.pdbType()->selectItemWithTag(MetaDataInfoWndCtrl::kKindMusic));
  EXPECT_TRUE(wnd.audioPanel()->isVisible());
  EXPECT_FALSE(wnd.videoPanel()->isVisible());
  // The search button was off for home videos, so this also shows that a later change of kind
  // turns it on again.
  EXPECT_TRUE(wnd.btnSearch()->isEnabled());
  EXPECT_EQ(wnd.btnOK()->text(), QStringLiteral("Save"));
  EXPECT_TRUE(wnd.fileRow()->isVisible());
  wnd.hide();
}

// An edit marks the metadata as changed, but in file mode that is not enough: with no file loaded
// there is nothing to save to.
TEST(MetaDataInfoWndCtrlRules, SaveStaysDisabledUntilAFileHasLoaded) {
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  QTest::keyClicks(wnd.nameField(), QStringLiteral("Edited"));
  EXPECT_TRUE(wnd.metaDataChanged());
  EXPECT_FALSE(wnd.btnOK()->isEnabled());
  wnd.hide();
}

TEST(MetaDataInfoWndCtrlRules, KeywordOfSpacesBeepsAndSearchesNothing) {
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  QTest::keyClicks(wnd.nameField(), QStringLiteral("   "));
  QTest::mouseClick(wnd.btnSearch(), Qt::LeftButton);
  EXPECT_EQ(wnd.beepCount(), 1);
  EXPECT_FALSE(wnd.isMaskShown());
  // A refused keyword is not remembered as a search, and neither is its kind.
  EXPECT_TRUE(wnd.lastSearchKeyWord().isEmpty());
  EXPECT_TRUE(wnd.lastSearchKind().isEmpty());
  wnd.hide();
}

TEST(MetaDataInfoWndCtrlRules, CellsDrawTheirBackgroundPictureStretched) {
  QImage background(2, 2, QImage::Format_ARGB32);
  background.fill(QColor(0, 200, 0));
  // Paints on a fresh white canvas and returns it. The painter is ended before the return because
  // an image must not be handed on while it is being painted.
  const auto drawn = [](const std::function<void(QPainter*, const QRectF&)>& draw) {
    QImage canvas(60, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    draw(&painter, QRectF(0, 0, 60, 20));
    painter.end();
    return canvas;
  };
  CustomTokenFieldCell token;
  CustomComboCell combo;
  // The plain pictures are taken before the background is set, as the comparison for the last two
  // checks.
  const QImage plainToken = drawn([&](QPainter* p, const QRectF& r) { token.drawWithFrame(p, r); });
  const QImage plainCombo = drawn([&](QPainter* p, const QRectF& r) {
    combo.drawWithFrame(p, r, QString(), QFont(), Qt::black);
  });
  token.setBackgroundImg(background);
  combo.setBackgroundImg(background);
  const QImage pictureToken =
      drawn([&](QPainter* p, const QRectF& r) { token.drawWithFrame(p, r); });
  const QImage pictureCombo = drawn([&](QPainter* p, const QRectF& r) {
    combo.drawWithFrame(p, r, QString(), QFont(), Qt::black);
  });
  for (const QImage* img : {&pictureToken, &pictureCombo}) {
    // The two points are near opposite corners. Drawn at its own size of 2 by 2, the picture would
    // cover (1,1) but never reach (58,18).
    EXPECT_EQ(img->pixelColor(1, 1), QColor(0, 200, 0));
    EXPECT_EQ(img->pixelColor(58, 18), QColor(0, 200, 0));
  }
  EXPECT_NE(plainToken.pixelColor(30, 10), QColor(0, 200, 0));
  EXPECT_NE(plainCombo.pixelColor(30, 10), QColor(0, 200, 0));
}

TEST(MetaDataInfoWndCtrlRules, RunsCentredOnTheFrameOrOnTheScreenWithoutOne) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  struct Case {
    const char* name;
    QRect frame;
    QRect centreOn;
  } cases[] = {
      {"main window frame", QRect(200, 150, 1000, 700), QRect(200, 150, 1000, 700)},
      {"zero rectangle", QRect(), screen->availableGeometry()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
    // A position off both expected centres, so a window that was not moved is noticed.
    wnd.move(3, 7);
    QPoint shownAt(-1, -1);
    // runModalCenteredOn() does not return until the window closes, so the timer is set first. It
    // fires inside that event loop, notes the position and closes the window to end the loop.
    QTimer::singleShot(0, &wnd, [&] {
      shownAt = wnd.pos();
      wnd.closeSheetWindow();
    });
    wnd.runModalCenteredOn(c.frame);
    // QRect::center() rounds down: for the first frame it is (699, 499), and the window's top left
    // corner lies half its width and height before that.
    EXPECT_EQ(shownAt, c.centreOn.center() - QPoint(wnd.width() / 2, wnd.height() / 2));
  }
}

}  // namespace
