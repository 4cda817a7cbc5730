// Tip windows stacking in their ten slots, and what a clicked link of a tip
// page does to the window's result.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include "OVCrypto.h"
#include "TipsController.h"
#include "TipsWindow.h"
#include "Workspace.h"

namespace {

bool waitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

QPoint slotOrigin(int slot, const QSize& size) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  return {area.x() + area.width() - size.width(),
          area.y() + area.height() - (slot + 1) * size.height()};
}

TEST(TipsWindow, StacksInTenSlotsAndMovesDownWhenOneCloses) {
  const QSize size(300, 80);
  std::vector<std::unique_ptr<TipsWindow>> windows;
  for (int i = 0; i < TipsWindow::kSlotCount + 1; ++i)
    windows.push_back(std::make_unique<TipsWindow>(size));
  for (int i = 0; i < TipsWindow::kSlotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(windows[size_t(i)]->tipsIndex(), i);
    EXPECT_EQ(windows[size_t(i)]->pos(), slotOrigin(i, size));
    EXPECT_FALSE(windows[size_t(i)]->isActiveWindow());
    EXPECT_TRUE(windows[size_t(i)]->testAttribute(Qt::WA_ShowWithoutActivating));
  }
  TipsWindow& extra = *windows.back();
  EXPECT_EQ(extra.tipsIndex(), -1);

  // The slotless window closes: nobody moves, no slot is freed.
  extra.closeTips();
  ASSERT_TRUE(waitFor([&] { return extra.isHidden() && extra.alpha() == 0; }));
  for (int i = 0; i < TipsWindow::kSlotCount; ++i)
    EXPECT_EQ(TipsWindow::windowInSlot(i), windows[size_t(i)].get());

  // The lowest fades in, then out; the nine above move down one height.
  TipsWindow& lowest = *windows.front();
  lowest.show();
  ASSERT_TRUE(waitFor([&] { return lowest.alpha() >= 1.0; }));
  QSignalSpy closed(&lowest, &TipsWindow::tipsClosed);
  lowest.closeTips();
  EXPECT_GT(lowest.alpha(), 0.0);  // fading, not gone at once
  ASSERT_TRUE(waitFor([&] { return closed.count() > 0; }));
  EXPECT_EQ(lowest.tipsIndex(), -1);
  for (int i = 1; i < TipsWindow::kSlotCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(windows[size_t(i)]->tipsIndex(), i - 1);
    EXPECT_EQ(windows[size_t(i)]->pos(), slotOrigin(i - 1, size));
    EXPECT_EQ(TipsWindow::windowInSlot(i - 1), windows[size_t(i)].get());
  }
  EXPECT_EQ(TipsWindow::windowInSlot(TipsWindow::kSlotCount - 1), nullptr);
  // A new window takes the freed top slot.
  TipsWindow next(size);
  EXPECT_EQ(next.tipsIndex(), TipsWindow::kSlotCount - 1);
  windows.clear();
}

struct Recorder : TipsControllerDelegate {
  int result = -1;
  QString urlString;
  QMap<QString, QString> params;
  void tipControlerWillClose(TipsController&, int code, const OVHPTip&, const QString& url,
                             const QMap<QString, QString>& p) override {
    result = code;
    urlString = url;
    params = p;
  }
};

TEST(TipsController, ClickedLinksSetTheResult) {
  auto opener = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(opener);
  const QString page = QStringLiteral("https://example.org/page");
  const QString update = QStringLiteral("https://example.org/up.zip");
  struct Case {
    const char* name;
    QString link;
    int result;
    QString urlString;
  };
  const std::vector<Case> cases = {
      {"ignore", "ovp://close?ignore=1", TipsController::Ignore, ""},
      {"none of the keys", "ovp://close?other=1", TipsController::Closed, ""},
      {"content with url", "ovp://open?content=1&url=" + OVCrypto::Base64Encode(page),
       TipsController::Content, page},
      {"web browser", "ovp://open?webBrowser=1&url=" + OVCrypto::Base64Encode(page),
       TipsController::WebBrowser, page},
      {"remind me", "ovp://close?remindme=1", TipsController::RemindMe, ""},
      {"update", "ovp://close?update=1&updateurl=" + OVCrypto::Base64Encode(update),
       TipsController::Update, update},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = std::make_shared<Recorder>();
    TipsController controller;
    controller.setDelegate(recorder);
    controller.linkClicked(QUrl(c.link));
    ASSERT_TRUE(waitFor([&] { return recorder->result != -1; }));
    EXPECT_EQ(recorder->result, c.result);
    EXPECT_EQ(recorder->urlString.isEmpty() ? QString() : recorder->urlString,
              c.urlString.isEmpty() ? QString() : c.urlString);
  }
  EXPECT_TRUE(opener->openedUrls().isEmpty());

  // A web link goes to the browser and leaves the window open.
  auto recorder = std::make_shared<Recorder>();
  TipsController controller;
  controller.setDelegate(recorder);
  controller.linkClicked(QUrl(page));
  EXPECT_EQ(opener->openedUrls(), QList<QUrl>{QUrl(page)});
  controller.linkClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  EXPECT_EQ(opener->openedUrls(), QList<QUrl>{QUrl(page)});
  EXPECT_EQ(recorder->result, -1);
  platform::Workspace::setOpener(nullptr);
}

}  // namespace
