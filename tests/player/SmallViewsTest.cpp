#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <memory>
#include <vector>

#include "BackgroundView.h"
#include "CMMenuAddItem.h"
#include "CustomLevelIndicator.h"
#include "DAZBox.h"
#include "DAZBoxTheme.h"
#include "DeviceStatuView.h"
#include "MaskView.h"
#include "NSWindowEx.h"
#include "OnlyForDragView.h"
#include "PopoverRootView.h"
#include "ResponseView.h"
#include "UnderLineTableRowView.h"
#include "WindowCommon.h"

namespace {

struct LevelLog : CustomLevelIndicatorDelegate {
  std::vector<platform::Notification> notes;
  void levelIndicatorIntValueDidChange(const platform::Notification& n) override {
    notes.push_back(n);
  }
};

struct DropLog : OnlyForDragViewDelegate {
  Qt::DropAction answer = Qt::CopyAction;
  QStringList dropped;
  int entered = 0;
  Qt::DropAction draggingEntered(OnlyForDragView*, QDropEvent*) override {
    ++entered;
    return answer;
  }
  Qt::DropAction draggingUpdated(OnlyForDragView*, QDropEvent*) override { return answer; }
  bool performDragOperation(OnlyForDragView*, QDropEvent* event) override {
    dropped = OnlyForDragView::filePaths(event->mimeData());
    return true;
  }
};

std::unique_ptr<QMimeData> files(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data->setUrls(urls);
  return data;
}

// Sends enter, move and drop; answers whether the drop was taken.
bool dragAndDrop(QWidget* target, const QMimeData* data, bool* enterAccepted = nullptr) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (enterAccepted) *enterAccepted = enter.isAccepted();
  QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(6, 6), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

}  // namespace

namespace {

// A left click at a point of the window, handed to whichever widget lies
// under it as the window would choose it (widgets transparent for the
// mouse are passed over).
void clickThroughWindow(QWidget& window, QPoint point) {
  QWidget* target = window.childAt(point);
  if (!target) target = &window;
  const QPoint local = target->mapFrom(&window, point);
  const QPoint global = window.mapToGlobal(point);
  QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace

TEST(CMMenuAddItemTest, AddsATaggedItemWithoutActionOrKey) {
  auto menu = std::make_shared<CMMenu>();
  CMMenuItemPtr item = addItemWithTitleTag(menu, QStringLiteral("Open Folder"), 7);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(menu->numberOfItems(), 1);
  EXPECT_EQ(menu->itemAtIndex(0), item);  // the menu holds it
  EXPECT_EQ(item->title(), QStringLiteral("Open Folder"));
  EXPECT_EQ(item->tag(), 7);
  EXPECT_FALSE(item->hasAction());
  EXPECT_TRUE(item->keyEquivalent().isEmpty());
  EXPECT_EQ(menu->itemWithTag(7), item);
  EXPECT_EQ(addItemWithTitleTag(static_cast<CMMenu*>(nullptr), QStringLiteral("x"), 1), nullptr);
}

TEST(CustomLevelIndicatorTest, TellsTheDelegateOnlyWhenTheValueChanges) {
  CustomLevelIndicator level;
  LevelLog log;
  level.setDelegate(&log);
  level.setIntValue(0);  // the value it has
  EXPECT_TRUE(log.notes.empty());
  level.setIntValue(40);
  ASSERT_EQ(log.notes.size(), 1u);
  EXPECT_EQ(log.notes[0].name, QStringLiteral("IntValueDidChangeNotification"));
  EXPECT_EQ(log.notes[0].object.value<QObject*>(), &level);
  EXPECT_EQ(level.intValue(), 40);
  level.setIntValue(40);
  EXPECT_EQ(log.notes.size(), 1u);
  level.setIntValue(100);
  level.setIntValue(250);  // beyond the maximum: stays 100, no news
  EXPECT_EQ(log.notes.size(), 2u);
  EXPECT_EQ(level.intValue(), 100);
  level.setDelegate(nullptr);
  level.setIntValue(10);  // nobody to tell
  EXPECT_EQ(level.intValue(), 10);
  // It draws its level: blue up to 10 % of the width.
  level.resize(100, 8);
  const QImage image = level.grab().toImage();
  EXPECT_EQ(image.pixelColor(5, 4), QColor(9, 141, 255));
  EXPECT_EQ(image.pixelColor(50, 4), QColor(45, 41, 42));
}

TEST(CustomLevelIndicatorTest, RatingStyleIsSetWithTheMouseAndTheKeys) {
  struct Case {
    CustomLevelIndicator::LevelIndicatorStyle style;
    int afterClickOnThirdStar;
  } cases[] = {{CustomLevelIndicator::kRating, 3}, {CustomLevelIndicator::kContinuousCapacity, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    CustomLevelIndicator level;
    level.setMaxValue(5);
    level.setLevelIndicatorStyle(c.style);
    level.resize(100, 20);
    LevelLog log;
    level.setDelegate(&log);
    const QPoint third(2 * 20 + 10, 10);  // five 20-px stars
    QTest::mouseClick(&level, Qt::LeftButton, Qt::NoModifier, third);
    EXPECT_EQ(level.intValue(), c.afterClickOnThirdStar);
    EXPECT_EQ(log.notes.size(), c.afterClickOnThirdStar ? 1u : 0u);
    if (c.style != CustomLevelIndicator::kRating) continue;
    const QImage image = level.grab().toImage();
    EXPECT_EQ(image.pixelColor(third), CustomLevelIndicator::levelColor());  // filled
    EXPECT_NE(image.pixelColor(4 * 20 + 10, 10), CustomLevelIndicator::levelColor());
    QTest::keyClick(&level, Qt::Key_Right);
    EXPECT_EQ(level.intValue(), 4);
    QTest::keyClick(&level, Qt::Key_Right);
    QTest::keyClick(&level, Qt::Key_Right);  // stays at the top
    EXPECT_EQ(level.intValue(), 5);
    QTest::keyClick(&level, Qt::Key_1);
    EXPECT_EQ(level.intValue(), 1);
    QTest::mouseClick(&level, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));  // the lit one
    EXPECT_EQ(level.intValue(), 0);
    level.setDelegate(nullptr);
  }
}

TEST(ResponseViewTest, RefusingLetsClicksFallThroughToTheViewBehind) {
  QWidget window;
  window.resize(200, 100);
  auto* behind = new QPushButton(QStringLiteral("behind"), &window);
  behind->setGeometry(0, 0, 200, 100);
  auto* cover = new ResponseView(&window);
  cover->setGeometry(0, 0, 200, 100);
  auto* inner = new QPushButton(QStringLiteral("inner"), cover);
  inner->setGeometry(10, 10, 80, 30);
  int behindClicks = 0, innerClicks = 0;
  QObject::connect(behind, &QPushButton::clicked, [&] { ++behindClicks; });
  QObject::connect(inner, &QPushButton::clicked, [&] { ++innerClicks; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(cover->canResponse());

  clickThroughWindow(window, QPoint(20, 20));
  EXPECT_EQ(innerClicks, 1);
  EXPECT_EQ(behindClicks, 0);

  cover->setCanResponse(false);
  clickThroughWindow(window, QPoint(20, 20));   // over the inner button
  clickThroughWindow(window, QPoint(150, 80));  // over the cover itself
  EXPECT_EQ(innerClicks, 1);
  EXPECT_EQ(behindClicks, 2);

  cover->setCanResponse(true);
  clickThroughWindow(window, QPoint(20, 20));
  EXPECT_EQ(innerClicks, 2);
}

TEST(OnlyForDragViewTest, WithoutADelegateEveryDropIsRefused) {
  OnlyForDragView view;
  view.resize(100, 100);
  EXPECT_TRUE(view.acceptDrops());
  auto data = files({QStringLiteral("/tmp/a.mp4")});
  bool entered = true;
  EXPECT_FALSE(dragAndDrop(&view, data.get(), &entered));
  EXPECT_FALSE(entered);
}

TEST(OnlyForDragViewTest, TheDelegateDecidesForFilesOnly) {
  OnlyForDragView view;
  view.resize(100, 100);
  DropLog log;
  view.setDelegate(&log);
  auto data = files({QStringLiteral("/tmp/a.mp4"), QStringLiteral("/tmp/b c.mkv")});
  bool entered = false;
  EXPECT_TRUE(dragAndDrop(&view, data.get(), &entered));
  EXPECT_TRUE(entered);
  EXPECT_EQ(log.dropped,
            (QStringList{QStringLiteral("/tmp/a.mp4"), QStringLiteral("/tmp/b c.mkv")}));
  // The delegate says no.
  log.answer = Qt::IgnoreAction;
  EXPECT_FALSE(dragAndDrop(&view, data.get(), &entered) && entered);
  EXPECT_FALSE(entered);
  // Text and web addresses are no files: refused before the delegate hears of them.
  log.answer = Qt::CopyAction;
  log.entered = 0;
  QMimeData text;
  text.setText(QStringLiteral("/tmp/a.mp4"));
  EXPECT_FALSE(dragAndDrop(&view, &text, &entered));
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.com/v.mp4"))});
  EXPECT_FALSE(dragAndDrop(&view, &web, &entered));
  EXPECT_EQ(log.entered, 0);
  // The image scales down to fit, centred.
  EXPECT_EQ(OnlyForDragView::imageRect(QSizeF(100, 100), QSizeF(200, 100)), QRectF(0, 25, 100, 50));
  EXPECT_EQ(OnlyForDragView::imageRect(QSizeF(100, 100), QSizeF(20, 10)), QRectF(40, 45, 20, 10));
}

TEST(NSWindowExTest, TakesTheViewsFrameAndKeepsItsOwnForNoView) {
  NSWindowEx window;
  EXPECT_TRUE(window.canBecomeKeyWindow());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  setWindowFrame(&window, QRectF(100, 200, 300, 150));
  const QRectF before = windowFrame(&window);

  auto* controller = new QObject;
  window.setViewController(controller, nullptr);  // a controller without a view
  EXPECT_EQ(window.viewController(), controller);
  EXPECT_EQ(windowFrame(&window), before);
  EXPECT_EQ(window.contentView(), nullptr);
  window.adjustFrameToFitContentView(nullptr);
  EXPECT_EQ(windowFrame(&window), before);

  auto* view = new QWidget;
  view->setGeometry(40, 60, 320, 240);
  QPointer<QObject> first(controller);
  auto* second = new QObject;
  window.setViewController(second, view);
  EXPECT_EQ(window.viewController(), second);
  EXPECT_EQ(window.contentView(), view);
  EXPECT_EQ(view->parentWidget(), &window);
  EXPECT_EQ(windowFrame(&window), QRectF(40, 60, 320, 240));
  EXPECT_EQ(view->geometry(), QRect(0, 0, 320, 240));
  QTest::qWait(10);  // the replaced controller goes with the next turn of the loop
  EXPECT_TRUE(first.isNull());

  // A nil view later keeps frame and content.
  window.adjustFrameToFitContentView(nullptr);
  EXPECT_EQ(window.contentView(), view);
  EXPECT_EQ(windowFrame(&window), QRectF(40, 60, 320, 240));
  // The content follows the window's size.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(400, 300);
  EXPECT_EQ(view->geometry(), QRect(0, 0, 400, 300));
}

TEST(MaskViewTest, CoversTranslucentAndTakesTheFocus) {
  QWidget window;
  window.resize(120, 80);
  auto* field = new QLineEdit(&window);
  field->setGeometry(0, 0, 120, 30);
  auto* mask = new MaskView(&window);
  mask->setGeometry(0, 0, 120, 80);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
  EXPECT_EQ(mask->color(), QColor(0, 0, 0, 191));
  clickThroughWindow(window, QPoint(20, 10));  // over the field
  EXPECT_TRUE(mask->hasFocus());
  EXPECT_FALSE(field->hasFocus());
  EXPECT_TRUE(mask->acceptsFirstResponder());
  // Black at 0.75 over the window: a light window turns dark.
  const QColor under = window.palette().color(QPalette::Window);
  const QColor seen = window.grab().toImage().pixelColor(60, 60);
  EXPECT_NEAR(seen.red(), int(under.red() * 0.25), 3);
  mask->setColor(QColor(255, 0, 0));
  EXPECT_EQ(window.grab().toImage().pixelColor(60, 60), QColor(255, 0, 0));
  mask->setColor(QColor());
  EXPECT_EQ(mask->color(), MaskView::defaultColor());
}

TEST(DeviceStatuViewTest, ARoundedPurplePatch) {
  DeviceStatuView patch;
  EXPECT_EQ(patch.fillColor(), QColor(149, 99, 219, 153));
  patch.resize(60, 30);
  QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  patch.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const QColor middle = image.pixelColor(30, 15);
  EXPECT_EQ(middle.alpha(), 153);
  EXPECT_NEAR(middle.red(), 149, 2);
  EXPECT_NEAR(middle.blue(), 219, 2);
  EXPECT_LT(image.pixelColor(0, 0).alpha(), 40);  // the rounded corner
  patch.setFillColor(QColor(0, 200, 0));
  image.fill(Qt::transparent);
  patch.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(30, 15), QColor(0, 200, 0));
}

TEST(UnderLineTableRowViewTest, ALineAtTheTopAndAFlatSelection) {
  UnderLineTableRowView row;
  row.resize(200, 30);
  EXPECT_EQ(UnderLineTableRowView::underlineRect(QSizeF(200, 30)), QRectF(5.5, 0, 190, 1));
  QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(100, 0), QColor(221, 221, 221));
  EXPECT_EQ(image.pixelColor(100, 15).alpha(), 0);  // no background of its own
  EXPECT_EQ(image.pixelColor(2, 0).alpha(), 0);     // the line starts 5.5 in
  EXPECT_EQ(image.pixelColor(198, 0).alpha(), 0);
  row.setSelected(true);
  row.setUnderlineColor(QColor(10, 20, 30));
  image.fill(Qt::transparent);
  row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(100, 15), QColor(233, 243, 253));
  EXPECT_EQ(image.pixelColor(100, 0), QColor(10, 20, 30));
  // A repaint of the lower half only draws no line there.
  image.fill(Qt::transparent);
  row.setSelected(false);
  row.render(&image, QPoint(0, 15), QRegion(0, 15, 200, 15), QWidget::DrawChildren);
  for (int x = 10; x < 190; x += 20) EXPECT_EQ(image.pixelColor(x, 15).alpha(), 0) << x;
}

TEST(PopoverRootViewTest, LightensTheWholeWindowFromBehindOnce) {
  QWidget popover;
  popover.resize(220, 140);
  auto* front = new QLabel(QStringLiteral("front"), &popover);
  front->setGeometry(10, 10, 100, 20);
  auto* root = new PopoverRootView;
  root->setParent(&popover);
  root->setGeometry(20, 40, 100, 60);
  BackgroundView* background = root->windowBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->parentWidget(), &popover);
  EXPECT_EQ(popover.children().indexOf(background), 0);  // behind everything
  EXPECT_EQ(background->geometry(), popover.rect());
  EXPECT_EQ(background->backgroundColor(), QColor(221, 221, 221));
  // Showing it (coming into the window again) adds no second background.
  popover.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
  int backgrounds = 0;
  for (QWidget* child : popover.findChildren<QWidget*>())
    if (dynamic_cast<BackgroundView*>(child)) ++backgrounds;
  EXPECT_EQ(backgrounds, 1);
  popover.resize(300, 200);
  EXPECT_EQ(background->geometry(), QRect(0, 0, 300, 200));
  EXPECT_EQ(popover.grab().toImage().pixelColor(290, 190), QColor(221, 221, 221));
}

TEST(DAZBoxThemeTest, LabelsOfTheContentTakeTheLabelColour) {
  DAZBox box;
  auto* label = new QLabel(QStringLiteral("Title:"), box.contentView());
  auto* editable = new QLineEdit(box.contentView());
  auto* readOnly = new QLineEdit(box.contentView());
  readOnly->setReadOnly(true);
  auto* nested = new QWidget(box.contentView());
  auto* deep = new QLabel(QStringLiteral("deep"), nested);
  auto* outside = new QLabel(QStringLiteral("outside"), &box);
  const QColor deepBefore = deep->palette().color(QPalette::WindowText);
  const QColor editBefore = editable->palette().color(QPalette::Text);
  applyLabelColor(box);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(61, 57, 58));
  EXPECT_EQ(readOnly->palette().color(QPalette::Text), QColor(61, 57, 58));
  EXPECT_EQ(editable->palette().color(QPalette::Text), editBefore);
  EXPECT_EQ(deep->palette().color(QPalette::WindowText), deepBefore);  // direct children only
  EXPECT_NE(outside->palette().color(QPalette::WindowText), QColor(61, 57, 58));
}
