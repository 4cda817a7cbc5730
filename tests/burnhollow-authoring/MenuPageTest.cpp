// The menu page model: automatic frame layout, buttons by page type, title
// defaults and the background-picture marks.

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <memory>

#include "MenuPage.h"

namespace {

// The number is wrapped as quintptr, so itemToken(0) is 0x1000 in that type. The removal test
// depends on the type as well as on the value.
QVariant itemToken(int n) {
  // Callers store a pointer-like identity; an object of their own here.
  return QVariant::fromValue(static_cast<quintptr>(0x1000 + n));
}

// The index must be in range, since at() does not grow the list. A missing key reads as a null
// rectangle, so it shows up as a failed comparison.
QRectF frameRect(const MenuPage& page, int i) {
  return page.frames().at(i).value(kMenuFrameRectKey).toRectF();
}

QRectF videoRect(const MenuPage& page, int i) {
  return page.frames().at(i).value(kMenuFrameVideoRectKey).toRectF();
}

}  // namespace

TEST(MenuPageTest, NewPageHasNothingButItsNameAndRatio) {
  auto page = MenuPage::initWithTemplateName(QStringLiteral("grid"), 1);
  EXPECT_EQ(page->templateName(), QStringLiteral("grid"));
  EXPECT_EQ(page->ratioType(), 1);
  EXPECT_TRUE(page->frames().isEmpty());
  EXPECT_TRUE(page->titles().isEmpty());
  EXPECT_TRUE(page->btnPlay().isEmpty());
  // The side buttons are optionals and the play button is a plain map, so "no button" is nullopt
  // for the former and an empty map for the latter.
  EXPECT_FALSE(page->btnPre().has_value());
  EXPECT_FALSE(page->btnNext().has_value());
  EXPECT_TRUE(page->getCustomerBGImage().isEmpty());
  page->changeTemplateName(QStringLiteral("list"));
  page->changeAspectRatio(0);
  EXPECT_EQ(page->templateName(), QStringLiteral("list"));
  EXPECT_EQ(page->ratioType(), 0);
}

TEST(MenuPageTest, FirstFrameIsCentredWithItsPreviewInside) {
  MenuPage page(QStringLiteral("grid"), 0);
  // The returned map already holds the rectangles, so the layout has run by the time
  // addFrameWithItem() returns.
  const QVariantMap frame = page.addFrameWithItem(itemToken(0));
  EXPECT_EQ(frame.value(kMenuFrameItemKey), itemToken(0));
  EXPECT_EQ(frame.value(kMenuFrameRectKey).toRectF(), QRectF(315, 170, 120, 90));
  // The preview uses the page's coordinates, not the frame's: 315 + 10 and 170 + 7. That leaves 10
  // on the left and right (120 - 100 = 20) and 7 above and below (90 - 76 = 14).
  EXPECT_EQ(frame.value(kMenuFrameVideoRectKey).toRectF(), QRectF(325, 177, 100, 76));
}

TEST(MenuPageTest, LayoutOfOneToFourFrames) {
  // Row n - 1 holds the origins for n frames. Two columns stand 225 apart and two rows 125 apart,
  // filled left to right with y falling from row to row. A third frame takes the left column of
  // its row instead of being centred.
  const QList<QList<QPointF>> expected = {
      {{315, 170}},
      {{202, 170}, {427, 170}},
      {{202, 232}, {427, 232}, {202, 107}},
      {{202, 232}, {427, 232}, {202, 107}, {427, 107}},
  };
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    // A fresh page for each n, so the places come from that number of frames alone.
    MenuPage page(QStringLiteral("grid"), 0);
    for (int i = 0; i < n; ++i) page.addFrameWithItem(itemToken(i));
    // Fatal on a mismatch, because the loop below reads each index with at().
    ASSERT_EQ(page.frames().size(), n);
    for (int i = 0; i < n; ++i) {
      const QPointF origin = expected[n - 1][i];
      EXPECT_EQ(frameRect(page, i), QRectF(origin, QSizeF(120, 90))) << "frame " << i;
      EXPECT_EQ(videoRect(page, i), QRectF(origin + QPointF(10, 7), QSizeF(100, 76)))
          << "frame " << i;
      EXPECT_EQ(page.frames().at(i).value(kMenuFrameItemKey), itemToken(i));
    }
  }
}

TEST(MenuPageTest, FramesAfterTheFourthContinueBelowTheArea) {
  MenuPage page(QStringLiteral("grid"), 0);
  for (int i = 0; i < 6; ++i) page.addFrameWithItem(itemToken(i));
  // The rows stand at 232, 107 and -17, steps of 125 and then 124, so the third row is not the
  // second minus the first step. The columns stay at 202 and 427.
  EXPECT_EQ(frameRect(page, 4), QRectF(202, -17, 120, 90));
  EXPECT_EQ(frameRect(page, 5), QRectF(427, -17, 120, 90));
}

TEST(MenuPageTest, RemovingAFrameKeepsTheOthersWhereTheyWere) {
  MenuPage page(QStringLiteral("grid"), 0);
  for (int i = 0; i < 3; ++i) page.addFrameWithItem(itemToken(i));
  // The later frames move up one index: what was frame 1, at (427, 232), is now frame 0.
  ASSERT_TRUE(page.removeFrame(itemToken(0)));
  ASSERT_EQ(page.frames().size(), 2);
  // Still the three-frame places, not the two-frame ones.
  EXPECT_EQ(frameRect(page, 0), QRectF(427, 232, 120, 90));
  EXPECT_EQ(frameRect(page, 1), QRectF(202, 107, 120, 90));
  // Adding another lays them all out again.
  page.addFrameWithItem(itemToken(9));
  // Index 0 goes from (427, 232) back to (202, 232): adding recomputes the frames already there,
  // while removing does not.
  EXPECT_EQ(frameRect(page, 0), QRectF(202, 232, 120, 90));
  EXPECT_EQ(frameRect(page, 1), QRectF(427, 232, 120, 90));
  EXPECT_EQ(frameRect(page, 2), QRectF(202, 107, 120, 90));
}

TEST(MenuPageTest, RemovingAnUnknownItemAnswersFalseAndChangesNothing) {
  MenuPage page(QStringLiteral("grid"), 0);
  page.addFrameWithItem(itemToken(0));
  page.addFrameWithItem(itemToken(1));
  // A copy by value, so a change inside the page could not alter it along with the page's own
  // list.
  const QList<QVariantMap> before = page.frames();
  // Token 7 is 0x1007, while the page holds only 0x1000 and 0x1001.
  EXPECT_FALSE(page.removeFrame(itemToken(7)));
  // The same number as another type is not the same item.
  EXPECT_FALSE(page.removeFrame(QVariant(0x1000)));
  EXPECT_EQ(page.frames(), before);
}

TEST(MenuPageTest, ButtonsByPageType) {
  struct Case {
    int type;
    bool pre;
    bool next;
  };
  const Case cases[] = {{MenuPage::kPageFirst, false, true},
                        {MenuPage::kPageMiddle, true, true},
                        {MenuPage::kPageLast, true, false},
                        {MenuPage::kPageOnly, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    MenuPage page(QStringLiteral("grid"), 0);
    // Start from the page with every button, so removals show.
    page.setMenuPageType(MenuPage::kPageMiddle);
    // The second call has to take buttons away as well as place them: going from middle to first
    // drops the previous button and keeps the next one.
    page.setMenuPageType(c.type);
    EXPECT_EQ(page.btnPlay().value(kMenuButtonRectKey).toRectF(), QRectF(450, 60, 50, 50));
    // Fatal on a mismatch, because reading through an empty optional below would be undefined.
    ASSERT_EQ(page.btnPre().has_value(), c.pre);
    ASSERT_EQ(page.btnNext().has_value(), c.next);
    if (c.pre) {
      // The three buttons are 50 wide and start 60 apart, at 450, 510 and 570. Each keeps its own
      // place when another is absent, so a first page has a gap at 510 and its next button still
      // at 570.
      EXPECT_EQ(page.btnPre()->value(kMenuButtonRectKey).toRectF(), QRectF(510, 60, 50, 50));
    }
    if (c.next) {
      EXPECT_EQ(page.btnNext()->value(kMenuButtonRectKey).toRectF(), QRectF(570, 60, 50, 50));
    }
  }
}

TEST(MenuPageTest, PageTypeKeepsButtonPicturesAndOtherTypesOnlySetPlay) {
  MenuPage page(QStringLiteral("grid"), 0);
  page.setBtnPlay({{kMenuButtonImageKey, QStringLiteral("/p/play.png")}});
  page.setBtnNext(QVariantMap{{kMenuButtonImageKey, QStringLiteral("/p/next.png")}});
  // A type outside the four named ones places the play button but neither adds, removes nor places
  // the other two.
  page.setMenuPageType(7);
  EXPECT_EQ(page.btnPlay().value(kMenuButtonRectKey).toRectF(), QRectF(450, 60, 50, 50));
  // The rectangle is merged into the existing map; replacing the map would lose the picture.
  EXPECT_EQ(page.btnPlay().value(kMenuButtonImageKey).toString(), QStringLiteral("/p/play.png"));
  ASSERT_TRUE(page.btnNext().has_value());
  EXPECT_FALSE(page.btnNext()->contains(kMenuButtonRectKey));  // untouched
  EXPECT_FALSE(page.btnPre().has_value());
  // Now the next button gets its rectangle, beside the picture it was given before any page type
  // was set.
  page.setMenuPageType(MenuPage::kPageFirst);
  EXPECT_EQ(page.btnNext()->value(kMenuButtonImageKey).toString(), QStringLiteral("/p/next.png"));
  EXPECT_EQ(page.btnNext()->value(kMenuButtonRectKey).toRectF(), QRectF(570, 60, 50, 50));
}

TEST(MenuPageTest, TitleDefaultsAreTheDefaultFontCentredInTheTitleArea) {
  MenuPage page(QStringLiteral("grid"), 0);
  const QVariantMap stored = page.addTitle({{kMenuTitleKey, QStringLiteral("Holiday 2024")}});
  ASSERT_EQ(page.titles().size(), 1);
  // addTitle() returns the completed map exactly as stored, which lets callers use it later to
  // find the title again.
  EXPECT_EQ(page.titles().first(), stored);

  const QVariantMap attributes = stored.value(kMenuTitleAttributeKey).toMap();
  const QFont font = attributes.value(kMenuTextFontKey).value<QFont>();
  // A missing font would read as a default QFont, whose family could match anyway, so the size is
  // the check that can tell the difference.
  EXPECT_EQ(font.pixelSize(), MenuPage::kDefaultTitlePixelSize);
  EXPECT_EQ(font.family(), QGuiApplication::font().family());
  EXPECT_EQ(stored.value(kMenuTitleFontNameKey).toString(), font.family());
  EXPECT_EQ(attributes.value(kMenuTextColorKey).value<QColor>(), QColor(Qt::white));

  const QRectF r = stored.value(kMenuTitleRectKey).toRectF();
  // The expected size is measured from the stored font, since text widths depend on the fonts
  // installed on the machine.
  const QFontMetricsF metrics(font);
  EXPECT_DOUBLE_EQ(r.width(), metrics.horizontalAdvance(QStringLiteral("Holiday 2024")));
  EXPECT_DOUBLE_EQ(r.height(), metrics.height());
  // The two comparisons above would also pass if both sides measured 0; this one would not.
  EXPECT_GT(r.width(), 100.0);  // a real measurement of a 38-pixel text
  // The left edge follows from the measured width: a width of 240 would put it at 450 - 120 = 330.
  // Halving and adding back may round, hence the tolerance.
  EXPECT_NEAR(r.center().x(), 450.0, 1e-9);
  EXPECT_NEAR(r.center().y(), 325.0, 1e-9);
}

TEST(MenuPageTest, GivenTitleAttributesAndRectangleAreKept) {
  MenuPage page(QStringLiteral("grid"), 0);
  QFont small = QGuiApplication::font();
  small.setPixelSize(12);
  const QVariantMap given = {{kMenuTitleKey, QStringLiteral("A")},
                             {kMenuTitleAttributeKey, QVariantMap{{kMenuTextFontKey, small}}},
                             {kMenuTitleRectKey, QRectF(10, 20, 30, 40)}};
  const QVariantMap stored = page.addTitle(given);
  // Whole-map equality also shows that no default colour was slipped into the given attributes.
  EXPECT_EQ(stored, given);  // no font name added when attributes were given
  // Attributes given without a rectangle: measured with the given font.
  const QVariantMap measured =
      page.addTitle({{kMenuTitleKey, QStringLiteral("Wide title")},
                     {kMenuTitleAttributeKey, QVariantMap{{kMenuTextFontKey, small}}}});
  // The 12-pixel font differs from the default title size, so measuring with the default font
  // would give another width.
  EXPECT_DOUBLE_EQ(measured.value(kMenuTitleRectKey).toRectF().width(),
                   QFontMetricsF(small).horizontalAdvance(QStringLiteral("Wide title")));
  EXPECT_FALSE(measured.contains(kMenuTitleFontNameKey));
}

TEST(MenuPageTest, ChangeAndRemoveTitles) {
  MenuPage page(QStringLiteral("grid"), 0);
  const QVariantMap a = page.addTitle({{kMenuTitleKey, QStringLiteral("A")}});
  const QVariantMap b = page.addTitle({{kMenuTitleKey, QStringLiteral("B")}});
  const QVariantMap replacement = {{kMenuTitleKey, QStringLiteral("C")}};
  // With two titles the valid indexes are 0 and 1.
  EXPECT_FALSE(page.changeTitle(replacement, 2));  // index == count
  EXPECT_FALSE(page.changeTitle(replacement, -1));
  EXPECT_EQ(page.titles(), (QList<QVariantMap>{a, b}));
  EXPECT_TRUE(page.changeTitle(replacement, 1));
  // Unlike addTitle(), changeTitle() stores the map as it is, without font, colour or rectangle.
  EXPECT_EQ(page.titles().at(1), replacement);  // nothing added
  // Titles are found by their content. The map in b was overwritten by the change, so nothing
  // matches it any more, while a still matches its stored title.
  EXPECT_FALSE(page.removeTitle(b));
  EXPECT_TRUE(page.removeTitle(a));
  EXPECT_EQ(page.titles(), QList<QVariantMap>{replacement});
}

TEST(MenuPageTest, CustomerBackgroundPicture) {
  MenuPage page(QStringLiteral("grid"), 0);
  page.setBkgImagePath(QStringLiteral("/templates/grid.png"));
  EXPECT_TRUE(page.getCustomerBGImage().isEmpty());  // set, but not chosen by the user
  // A null path is ignored: the template picture stays, and it does not become the user's choice.
  page.setCustomerBGImage(QString());
  EXPECT_EQ(page.bkgImagePath(), QStringLiteral("/templates/grid.png"));
  EXPECT_TRUE(page.getCustomerBGImage().isEmpty());
  // One call sets both the path in use and the mark that the user chose it.
  page.setCustomerBGImage(QStringLiteral("/home/u/beach.jpg"));
  EXPECT_EQ(page.bkgImagePath(), QStringLiteral("/home/u/beach.jpg"));
  EXPECT_EQ(page.getCustomerBGImage(), QStringLiteral("/home/u/beach.jpg"));
  page.setCustomerBGImage(QStringLiteral(""));
  EXPECT_EQ(page.getCustomerBGImage(), QStringLiteral("/home/u/beach.jpg"));
}
