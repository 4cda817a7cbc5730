/*
 * Checks a clickable menu row, the helpers that add tagged entries to a QMenu, and the in-place
 * translation of a menu tree. The row tests show a host window, send mouse, enter or leave events
 * to the row, and then read its state, its recorded sends and the pixels of a fresh grab. The
 * geometry test calls the static layout functions directly, then confirms the title position on a
 * painted row. The translation fixture installs its French table in SetUp, before a menu is
 * translated.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <memory>
#include <vector>

#include "LocalizedResources.h"
#include "MenuAddItem.h"
#include "MenuItemView.h"
#include "MenuLocalized.h"
#include "TestSupport.h"

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

struct Sends {
  QObject target;
  std::vector<QObject*> senders;
  // The closure keeps a raw pointer to this struct, so the struct must stay in place and outlive
  // each trigger.
  SkinAction action() {
    return [this](QObject* sender) { senders.push_back(sender); };
  }
};

QImage solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

class MenuItemViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(220, 40);
    // The host is the row's Qt parent and deletes it, so the fixture holds just a plain pointer.
    row = new MenuItemView(QRect(0, 0, 200, 30), &host);
    row->setTitle(Q("Shutdown"));
    row->setTarget(&sends.target);
    row->setSelector(sends.action());
    row->setIcon(solid(12, 12, Qt::red));
    row->setAlterIcon(solid(12, 12, Qt::green));
    QCursor::setPos(1000, 1000);  // the pointer starts away from the row
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // A row that started out hovered would paint blue and spoil the grey checks in the tests.
    ASSERT_FALSE(row->isHover());
  }
  // Each call repaints the row, so it shows the state at that moment; x and y count from the row's
  // own corner.
  QColor at(int x, int y) { return row->grab().toImage().pixelColor(x, y); }

  QWidget host;
  MenuItemView* row = nullptr;
  Sends sends;
};

TEST_F(MenuItemViewFixture, PressSelectsAndSendsAtOnce) {
  // x 190 is clear of icon and title, so it shows bare background. The 12 x 12 icon sits at x 10
  // and y (30 - 12) / 2 = 9, which puts (16, 15) in its middle.
  EXPECT_EQ(at(190, 2), QColor(221, 221, 221));
  EXPECT_EQ(at(16, 15), QColor(Qt::red));
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(100, 15));
  ASSERT_EQ(sends.senders.size(), 1u);  // on the press, before any release
  EXPECT_EQ(sends.senders[0], row);
  EXPECT_TRUE(row->isSelected());
  EXPECT_EQ(at(190, 2), QColor(9, 141, 255));
  EXPECT_EQ(row->bgColor(), QColor(9, 141, 255));
  EXPECT_EQ(at(16, 15), QColor(Qt::green));
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(100, 15));
  EXPECT_EQ(sends.senders.size(), 1u);
  // A second press sends again; the row never clears its own selection.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 15));
  EXPECT_EQ(sends.senders.size(), 2u);
  EXPECT_TRUE(row->isSelected());
}

TEST_F(MenuItemViewFixture, HoverHighlightsEnabledRowsOnly) {
  QEnterEvent enter(QPointF(50, 15), QPointF(50, 15), row->mapToGlobal(QPointF(50, 15)));
  QApplication::sendEvent(row, &enter);
  EXPECT_TRUE(row->isHover());
  EXPECT_EQ(at(190, 2), QColor(9, 141, 255));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(row, &leave);
  EXPECT_FALSE(row->isHover());
  EXPECT_EQ(at(190, 2), QColor(221, 221, 221));

  // The leave above has already cleared the hover, so false below means that the second enter was
  // ignored.
  row->setIsEnable(false);
  QApplication::sendEvent(row, &enter);
  EXPECT_FALSE(row->isHover());
  EXPECT_EQ(at(190, 2), QColor(221, 221, 221));
}

TEST_F(MenuItemViewFixture, DisabledRowStaysGreyAndSendsNothing) {
  row->setIsEnable(false);
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 15));
  EXPECT_TRUE(sends.senders.empty());
  EXPECT_TRUE(row->isSelected());                // still marked selected,
  EXPECT_EQ(at(16, 15), QColor(Qt::green));      // which shows the alternate icon
  EXPECT_EQ(at(190, 2), QColor(221, 221, 221));  // but not the blue background
}

TEST_F(MenuItemViewFixture, NoTargetNoSend) {
  row->setTarget(nullptr);
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 15));
  EXPECT_TRUE(sends.senders.empty());
}

TEST(MenuItemViewTest, Geometry) {
  // The title starts at 16 plus the icon width and is centred in height: (30 - 13) / 2 = 8.5. An
  // icon 20 wide moves it to 36.
  const QSizeF text(60, 13);
  // Without an icon the title starts at 16.
  EXPECT_EQ(MenuItemView::titleRect(30, 0, text), QRectF(16, 8.5, 60, 13));
  EXPECT_EQ(MenuItemView::titleRect(30, 20, text), QRectF(36, 8.5, 60, 13));
  EXPECT_EQ(MenuItemView::iconRect(30, QSizeF(16, 10)), QRectF(10, 10, 16, 10));
  // The first flag outranks the other two: when it is false the row stays grey even with both set;
  // when it is true, either one turns the row blue.
  EXPECT_EQ(MenuItemView::backgroundColor(true, false, false), QColor(221, 221, 221));
  EXPECT_EQ(MenuItemView::backgroundColor(true, true, false), QColor(9, 141, 255));
  EXPECT_EQ(MenuItemView::backgroundColor(true, false, true), QColor(9, 141, 255));
  EXPECT_EQ(MenuItemView::backgroundColor(false, true, true), QColor(221, 221, 221));
  const QSizeF m = MenuItemView::measureTitle(Q("Do nothing"));
  EXPECT_GT(m.width(), 0);
  EXPECT_LE(m.height(), 26);

  // A row without icon draws its title from x 16 on.
  MenuItemView row(QRect(0, 0, 200, 30));
  row.setTitle(Q("WWWW"));
  const QImage shot = row.grab().toImage();
  // Scans columns from the left; ink is anything darker than 150, well below the 221 background.
  // With no ink the value stays -1 and the lower bound fails.
  int firstInk = -1;
  for (int x = 0; x < 60 && firstInk < 0; ++x)
    for (int y = 0; y < 30; ++y)
      if (shot.pixelColor(x, y).lightness() < 150) {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, 16);
  EXPECT_LE(firstInk, 18);
}

TEST(MenuAddItemTest, TagsActionsAndTargets) {
  QMenu menu;
  QAction* plain = addItemWithTitleTag(&menu, Q("Plain"), 7);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->text(), Q("Plain"));
  EXPECT_EQ(plain->data().toInt(), 7);
  EXPECT_TRUE(plain->shortcut().isEmpty());
  EXPECT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(addItemWithTitleTag(nullptr, Q("x"), 1), nullptr);

  Sends sends;
  QAction* acting = addItemWithTitleTagAction(&menu, Q("Act"), 9, sends.action(), &sends.target);
  EXPECT_EQ(acting->data().toInt(), 9);
  acting->trigger();
  ASSERT_EQ(sends.senders.size(), 1u);
  EXPECT_EQ(sends.senders[0], acting);

  // With a target, the action stops with the target.
  auto target = std::make_unique<QObject>();
  QAction* bound = addItemWithTitleTagAction(&menu, Q("Bound"), 1, sends.action(), target.get());
  // The target dies before the trigger, so the count must stay at 1. The entry itself remains in
  // the menu and is among the four counted at the end.
  target.reset();
  bound->trigger();
  EXPECT_EQ(sends.senders.size(), 1u);

  // A null target means unbound, not silent: the action still runs.
  QAction* free = addItemWithTitleTagAction(&menu, Q("Free"), 2, sends.action(), nullptr);
  free->trigger();
  EXPECT_EQ(sends.senders.size(), 2u);
  EXPECT_EQ(menu.actions().size(), 4);
}

// Resources with a French table, for one test.
class MenuLocalizedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keys Fichier and Plus are traps: they are themselves translations, so a title looked up
    // twice would end as WRONG. The literal is split inside the accented word because the hex
    // escape would otherwise swallow the letters c and e that follow it.
    ASSERT_NO_FATAL_FAILURE(french.make(
        "fr", {{Q("fr.lproj/Localizable.strings"),
                "\"File\" = \"Fichier\";\n\"Open\" = \"Ouvrir\";\n\"Recent\" = \"R\xc3\xa9"
                "cent\";\n"
                "\"Clear\" = \"Effacer\";\n\"More\" = \"Plus\";\n\"Deep\" = \"Profond\";\n"
                "\"Fichier\" = \"WRONG\";\n\"Plus\" = \"WRONG\";\n"}}));
  }
  testsupport::LocalizedResources french;
};

TEST_F(MenuLocalizedTest, TranslatesEveryDepthOnce) {
  QMenu menu(Q("File"));
  menu.addAction(Q("Open"));
  menu.addSeparator();
  // A submenu's title is also the text of its entry in the parent menu, so a walk that handles
  // both could translate it twice.
  QMenu* recent = menu.addMenu(Q("Recent"));
  recent->addAction(Q("Clear"));
  QMenu* more = recent->addMenu(Q("More"));
  more->addAction(Q("Deep"));
  more->addAction(Q("Untranslated"));
  QAction* after = menu.addAction(Q("Clear"));

  localized(&menu);
  EXPECT_EQ(menu.title(), Q("Fichier"));
  EXPECT_EQ(menu.actions()[0]->text(), Q("Ouvrir"));
  EXPECT_EQ(recent->title(), Q("Récent"));
  EXPECT_EQ(recent->actions()[0]->text(), Q("Effacer"));
  EXPECT_EQ(more->title(), Q("Plus"));  // translated once, not again from "Plus"
  EXPECT_EQ(more->actions()[0]->text(), Q("Profond"));
  EXPECT_EQ(more->actions()[1]->text(), Q("Untranslated"));
  EXPECT_EQ(after->text(), Q("Effacer"));
  localized(nullptr);
}

}  // namespace
