// The run's badge on the application icon, checked by its pixels, and the
// launcher entry it publishes, received on a bus of the test's own.

#include "DockProcessSetter.h"
#include "PrivateBus.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <vector>

namespace {

QColor px(const QImage& image, int x, int y) {
  const qreal s = image.devicePixelRatio();
  return image.pixelColor(int(x * s), int(y * s));
}

bool isOrange(const QColor& c) { return c == DockProcessSetter::barColor(); }

QImage solidIcon(const QColor& color) {
  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// Count of pixels in the rectangle (points) that carry the text colour
// closely (anti-aliased edges aside).
int textPixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = px(image, x, y);
      if (c.alpha() > 200 && std::abs(c.red() - 52) < 40 && std::abs(c.green() - 49) < 40 &&
          std::abs(c.blue() - 58) < 40)
        ++n;
    }
  return n;
}

// A bus nobody listens on, so the tests that only look at the icon never
// reach the machine's session bus.
void muteLauncherEntry() {
  DockProcessSetter::sharedDockProcessSetter().setLauncherBusAddress(
      QStringLiteral("unix:path=") + testsupport::homeDir() + QStringLiteral("/no-bus"));
}

TEST(DockProcessSetter, BarWidthIsTheFinishedShareOf120) {
  struct Case {
    int now, total, width;
  };
  const std::vector<Case> cases = {{0, 3, 0},   {1, 3, 40},    {2, 3, 80},   {3, 3, 120}, {3, 7, 51},
                                   {6, 7, 102}, {4, 3, 120},   {-1, 3, 0},   {5, 0, 0},
                                   {2000000000, 2000000000, 120}};
  for (const Case& c : cases)
    EXPECT_EQ(DockProcessSetter::barFillWidth(c.now, c.total), c.width) << c.now << "/" << c.total;
}

TEST(DockProcessSetter, BadgeDrawsTextFrameAndBarOverTheIcon) {
  const QImage icon = solidIcon(QColor(0, 0, 255));
  for (const qreal scale : {1.0, 2.0}) {
    const QImage badge = DockProcessSetter::badgeImage(3, 7, icon, scale);
    ASSERT_EQ(badge.deviceIndependentSize(), QSizeF(128, 128)) << scale;
    ASSERT_EQ(badge.width(), qRound(128 * scale));

    // The icon behind everything, copied whole.
    EXPECT_EQ(px(badge, 2, 2), QColor(0, 0, 255)) << scale;
    EXPECT_EQ(px(badge, 125, 125), QColor(0, 0, 255)) << scale;

    // The bar: rows 109 to 121 (13 high, 6 above the bottom), from x 5 for
    // 3 × 120 / 7 = 51 points.
    for (const int y : {110, 115, 120}) {
      EXPECT_TRUE(isOrange(px(badge, 5, y))) << scale << " y " << y;
      EXPECT_TRUE(isOrange(px(badge, 55, y))) << scale << " y " << y;
      EXPECT_EQ(px(badge, 57, y), QColor(0, 0, 255)) << scale << " y " << y;
      EXPECT_EQ(px(badge, 100, y), QColor(0, 0, 255)) << scale << " y " << y;
    }
    EXPECT_FALSE(isOrange(px(badge, 30, 107))) << scale;  // above the bar
    EXPECT_FALSE(isOrange(px(badge, 30, 123))) << scale;  // below it

    // The white frame round the bar: its top edge on y = 108, its left on x = 4.
    const QColor top = px(badge, 80, 108);
    EXPECT_GT(top.green(), 100) << scale;  // white mixed in (blue has none)
    const QColor left = px(badge, 4, 115);
    EXPECT_GT(left.red(), 100) << scale;

    // The text sits in the band above the bar: bottom edge 25 points above the
    // picture's bottom, centred across.
    const QRectF text = DockProcessSetter::textRect(QStringLiteral("3/7"));
    EXPECT_NEAR(text.bottom(), 103, 0.01);
    EXPECT_NEAR(text.center().x(), 64, 0.01);
    EXPECT_LE(text.height(), 50);
    EXPECT_GT(textPixels(badge, text.toAlignedRect()), 20) << scale;
    EXPECT_EQ(textPixels(badge, QRect(0, 0, 128, int(text.top()) - 1)), 0) << scale;
    EXPECT_EQ(textPixels(badge, QRect(0, 104, 128, 24)), 0) << scale;
  }
}

TEST(DockProcessSetter, BarIsEmptyAtZeroAndFullAtTheTotal) {
  const QImage none = DockProcessSetter::badgeImage(0, 4, QImage());
  EXPECT_FALSE(isOrange(px(none, 6, 115)));
  EXPECT_EQ(px(none, 60, 115).alpha(), 0);  // no icon: transparent inside the frame
  const QImage full = DockProcessSetter::badgeImage(4, 4, QImage());
  EXPECT_TRUE(isOrange(px(full, 6, 115)));
  EXPECT_TRUE(isOrange(px(full, 124, 115)));
  EXPECT_FALSE(isOrange(px(full, 126, 115)));
  // The text's colour without an icon.
  const QRectF text = DockProcessSetter::textRect(QStringLiteral("4/4"));
  EXPECT_GT(textPixels(full, text.toAlignedRect()), 20);
}

TEST(DockProcessSetter, RunCountsAndRestoresTheApplicationIcon) {
  muteLauncherEntry();
  QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(solidIcon(QColor(0, 0, 255)))));
  const qint64 plainKey = QGuiApplication::windowIcon().cacheKey();
  DockProcessSetter& dock = DockProcessSetter::sharedDockProcessSetter();
  EXPECT_EQ(&dock, &DockProcessSetter::sharedDockProcessSetter());
  EXPECT_FALSE(dock.isReady());

  auto installed = [] { return QGuiApplication::windowIcon().pixmap(128).toImage(); };

  // Idle: counting does nothing, the icon stays.
  dock.dockFinishOneTask();
  dock.dockFinishAllTask();
  dock.dockFinishOneWithEndWhenAllFinished();
  EXPECT_EQ(dock.nowNumber(), 0);
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), plainKey);

  dock.dockReadyWithTotalTaskNumber(3);
  EXPECT_TRUE(dock.isReady());
  EXPECT_EQ(dock.totalNumber(), 3);
  EXPECT_NE(QGuiApplication::windowIcon().cacheKey(), plainKey);
  EXPECT_FALSE(isOrange(px(installed(), 6, 115)));
  EXPECT_EQ(px(installed(), 2, 2), QColor(0, 0, 255));  // over the plain icon

  dock.dockFinishOneTask();
  EXPECT_EQ(dock.nowNumber(), 1);
  EXPECT_TRUE(isOrange(px(installed(), 40, 115)));   // 40 points wide
  EXPECT_FALSE(isOrange(px(installed(), 50, 115)));
  // Each badge goes on the plain icon, never on the previous badge.
  dock.changeDockIconWithNowNumber(3, 3);
  EXPECT_TRUE(isOrange(px(installed(), 100, 115)));
  dock.changeDockIconWithNowNumber(1, 3);
  EXPECT_EQ(px(installed(), 100, 115), QColor(0, 0, 255));

  dock.dockAddNumber(1);
  EXPECT_EQ(dock.totalNumber(), 4);
  EXPECT_EQ(dock.nowNumber(), 1);
  for (int i = 0; i < 5; ++i) dock.dockFinishOneTask();  // one more than left
  EXPECT_EQ(dock.nowNumber(), 4);
  EXPECT_TRUE(isOrange(px(installed(), 124, 115)));

  dock.dockEndConvert();
  EXPECT_FALSE(dock.isReady());
  EXPECT_EQ(dock.totalNumber(), 0);
  EXPECT_EQ(dock.nowNumber(), 0);
  EXPECT_EQ(px(installed(), 40, 115), QColor(0, 0, 255));
  EXPECT_EQ(px(installed(), 64, 90), QColor(0, 0, 255));

  // Adding while idle starts a new run with that total; the last task counted
  // one by one ends it.
  dock.dockAddNumber(2);
  EXPECT_TRUE(dock.isReady());
  EXPECT_EQ(dock.totalNumber(), 2);
  dock.dockFinishOneWithEndWhenAllFinished();
  EXPECT_TRUE(dock.isReady());
  EXPECT_EQ(dock.nowNumber(), 1);
  dock.dockFinishOneWithEndWhenAllFinished();
  EXPECT_FALSE(dock.isReady());
  EXPECT_EQ(px(installed(), 40, 115), QColor(0, 0, 255));
  QGuiApplication::setWindowIcon(QIcon());
}

TEST(DockProcessSetter, TotalZeroLeavesTheIconAlone) {
  muteLauncherEntry();
  QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(solidIcon(QColor(0, 200, 0)))));
  const qint64 key = QGuiApplication::windowIcon().cacheKey();
  DockProcessSetter& dock = DockProcessSetter::sharedDockProcessSetter();
  dock.changeDockIconWithNowNumber(1, 0);
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), key);
  dock.dockReadyWithTotalTaskNumber(0);
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), key);
  dock.dockEndConvert();
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), key);
  QGuiApplication::setWindowIcon(QIcon());
}

// Collects the launcher entry's updates.
class LauncherListener : public QObject {
  Q_OBJECT
 public:
  struct Update {
    QString path, uri, signature;
    QVariantMap properties;
  };
  std::vector<Update> updates;

 public slots:
  void onUpdate(const QDBusMessage& message) {
    Update u;
    u.path = message.path();
    u.signature = message.signature();
    const QVariantList args = message.arguments();
    if (args.size() == 2) {
      u.uri = args[0].toString();
      u.properties = qdbus_cast<QVariantMap>(args[1]);
    }
    updates.push_back(u);
  }
};

TEST(DockProcessSetter, LauncherEntryIsPublishedAndCleared) {
  testsupport::PrivateBus bus;
  QString why;
  ASSERT_TRUE(bus.start(&why)) << why.toStdString();

  const QString listenerName = QStringLiteral("dock-test-listener");
  QDBusConnection listen = QDBusConnection::connectToBus(bus.address(), listenerName);
  ASSERT_TRUE(listen.isConnected());
  LauncherListener listener;
  ASSERT_TRUE(listen.connect(QString(), QString(), QString::fromLatin1(DockProcessSetter::kLauncherEntryInterface),
                             QString::fromLatin1(DockProcessSetter::kLauncherEntrySignal), &listener,
                             SLOT(onUpdate(QDBusMessage))));

  DockProcessSetter& dock = DockProcessSetter::sharedDockProcessSetter();
  dock.setLauncherBusAddress(bus.address());
  dock.dockReadyWithTotalTaskNumber(7);
  for (int i = 0; i < 3; ++i) dock.dockFinishOneTask();
  ASSERT_TRUE(testsupport::waitFor([&] { return listener.updates.size() >= 4; }, 5000));

  const auto& first = listener.updates.front();
  EXPECT_EQ(first.path, QString::fromLatin1(DockProcessSetter::kLauncherEntryPath));
  EXPECT_EQ(first.signature, QStringLiteral("sa{sv}"));
  EXPECT_EQ(first.uri, QStringLiteral("application://razodev.desktop"));
  EXPECT_EQ(first.properties.value("count").toLongLong(), 0);
  EXPECT_EQ(first.properties.value("progress").toDouble(), 0.0);
  EXPECT_TRUE(first.properties.value("progress-visible").toBool());

  const auto& threeDone = listener.updates[3];
  EXPECT_EQ(threeDone.properties.value("count").typeId(), QMetaType::LongLong);  // 'x' on the wire
  EXPECT_EQ(threeDone.properties.value("count").toLongLong(), 3);
  EXPECT_TRUE(threeDone.properties.value("count-visible").toBool());
  EXPECT_DOUBLE_EQ(threeDone.properties.value("progress").toDouble(), 3.0 / 7.0);
  EXPECT_TRUE(threeDone.properties.value("progress-visible").toBool());

  dock.dockEndConvert();
  ASSERT_TRUE(testsupport::waitFor([&] { return listener.updates.size() >= 5; }, 5000));
  const auto& last = listener.updates.back();
  EXPECT_EQ(last.uri, QStringLiteral("application://razodev.desktop"));
  EXPECT_FALSE(last.properties.value("count-visible").toBool());
  EXPECT_FALSE(last.properties.value("progress-visible").toBool());
  EXPECT_TRUE(last.properties.contains("progress"));

  // Nothing is shown any more: a second end sends nothing.
  dock.dockEndConvert();
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(listener.updates.size(), 5u);

  dock.setLauncherBusAddress(QString());
  QDBusConnection::disconnectFromBus(listenerName);
}

}  // namespace

#include "DockProcessSetterTest.moc"
