// The page every web window of the helper shows (ads, tips, reminders, and
// under the main window's own rules): on a real page from a loopback server,
// where a clicked link, a link meant for a new window, a form the user sends,
// a window the page opens by itself and a download end up, for each way a
// window takes its clicked links.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "LoopbackHttpServer.h"
#include "OVHPPopupPage.h"
#include "TestSupport.h"
#include "WebEngineSetup.h"

namespace {

const bool g_popupWebEnginePrepared = [] {
  platform::WebEngineSetup::prepareBeforeApplication();
  return true;
}();

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::waitFor;

constexpr int kPageTimeMs = 60000;

// "/page" holds one of everything; "/file.bin" is a download; the rest are
// plain pages.
HttpResponse serve(const HttpRequest& request) {
  HttpResponse r;
  if (request.path.startsWith("/file.bin")) {
    r.headers.insert("Content-Type", "application/octet-stream");
    r.headers.insert("Content-Disposition", "attachment; filename=\"file.bin\"");
    r.body = QByteArray(4096, 'x');
    return r;
  }
  r.headers.insert("Content-Type", "text/html; charset=utf-8");
  if (request.path.startsWith("/opens")) {
    // Opens a window by itself as soon as it loads, before any click.
    r.body = "<html><body onload=\"window.open('/popup')\">opens a window</body></html>";
  } else if (request.path.startsWith("/page")) {
    r.body =
        "<html><body style='margin:0'>"
        "<a id='link' href='/next' style='display:block;height:60px'>next</a>"
        "<a id='newwin' href='/other' target='_blank' style='display:block;height:60px'>new</a>"
        "<form id='form' action='/sent' method='get' style='margin:0'>"
        "<input type='hidden' name='q' value='1'>"
        "<input id='send' type='submit' value='Send' style='display:block;height:60px;"
        "width:200px'></form>"
        "</body></html>";
  } else {
    r.body = "<html><body>another page</body></html>";
  }
  return r;
}

class PopupPageTest : public ::testing::Test {
 protected:
  // Shows the page in a view of its own; with `clicks`, waits until the page
  // takes clicks.
  void open(OVHPPopupPage::ClickedLinks mode, const QString& path = QStringLiteral("/page"),
            bool clicks = true) {
    view_ = std::make_unique<QWebEngineView>();
    view_->resize(400, 300);
    page_ = new OVHPPopupPage(QStringLiteral("test window"), mode, view_.get());
    view_->setPage(page_);
    followed_ = std::make_unique<QSignalSpy>(page_, &OVHPPopupPage::linkFollowed);
    refused_ = std::make_unique<QSignalSpy>(page_, &OVHPPopupPage::downloadRefused);
    view_->show();
    bool loaded = false;
    const QMetaObject::Connection watch = QObject::connect(
        page_, &QWebEnginePage::loadFinished, [&loaded](bool ok) { loaded = ok; });
    page_->load(server_.url(path));
    const bool pageLoaded = waitFor([&] { return loaded; }, kPageTimeMs);
    QObject::disconnect(watch);
    ASSERT_TRUE(pageLoaded);
    if (clicks) {
      ASSERT_TRUE(waitUntilThePageTakesClicks());
    }
  }

  QVariant evaluate(const QString& script) {
    QVariant result;
    bool done = false;
    page_->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }, kPageTimeMs));
    return result;
  }

  QWidget* target() const {
    return view_->focusProxy() ? view_->focusProxy() : static_cast<QWidget*>(view_.get());
  }

  void click(const QPoint& at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), target()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(target(), &event);
    }
  }

  // The engine drops clicks until the page has drawn its first frame: a
  // place with nothing on it is clicked until the page has seen a press.
  bool waitUntilThePageTakesClicks() {
    evaluate(
        QStringLiteral("window.pressesSeen = 0; addEventListener('mousedown', "
                       "function () { ++window.pressesSeen; }, true); 1"));
    return waitFor(
        [&] {
          click(QPoint(350, 250));
          return evaluate(QStringLiteral("window.pressesSeen")).toInt() > 0;
        },
        kPageTimeMs);
  }

  void clickElement(const char* id) {
    const QVariantList xy =
        evaluate(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                ".getBoundingClientRect();return [r.left+r.width/2,"
                                "r.top+r.height/2];})()")
                     .arg(QLatin1String(id)))
            .toList();
    ASSERT_EQ(xy.size(), 2);
    click(QPoint(qRound(xy[0].toDouble()), qRound(xy[1].toDouble())));
  }

  QList<QUrl> followed() const {
    QList<QUrl> urls;
    for (const QList<QVariant>& args : *followed_) urls << args.at(0).toUrl();
    return urls;
  }

  testsupport::LoopbackHttpServer server_{&serve};
  std::unique_ptr<QWebEngineView> view_;
  OVHPPopupPage* page_ = nullptr;
  std::unique_ptr<QSignalSpy> followed_;
  std::unique_ptr<QSignalSpy> refused_;
};

TEST_F(PopupPageTest, WhatTheUserFollowsLeavesByTheWindowsRule) {
  using Mode = OVHPPopupPage::ClickedLinks;
  struct Case {
    const char* name;
    Mode mode;
    const char* clicked;  // the element the user clicks
    const char* leaves;   // the address handed to the window, "" for none
    const char* loads;    // the page the view shows afterwards
  };
  const Case cases[] = {
      {"a link of a tip or reminder", Mode::LinksLeave, "link", "/next", "/page"},
      {"a new-window link of a tip or reminder", Mode::LinksLeave, "newwin", "/other", "/page"},
      {"a form of a tip or reminder", Mode::LinksLeave, "send", "", "/sent"},
      {"a link of an ad", Mode::FormsLeave, "link", "/next", "/page"},
      {"a new-window link of an ad", Mode::FormsLeave, "newwin", "/other", "/page"},
      {"a form of an ad", Mode::FormsLeave, "send", "/sent?q=1", "/page"},
      {"a link of the main window", Mode::LinksLoad, "link", "", "/next"},
      {"a new-window link of the main window", Mode::LinksLoad, "newwin", "/other", "/page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.mode);
    if (HasFatalFailure()) return;
    clickElement(c.clicked);
    const QString expectedPath = QString::fromLatin1(c.loads);
    if (*c.leaves) {
      ASSERT_TRUE(waitFor([&] { return !followed_->isEmpty(); }, kPageTimeMs));
      const QUrl expected = server_.url(QString::fromLatin1(c.leaves));
      EXPECT_EQ(followed(), QList<QUrl>{expected});
    } else {
      ASSERT_TRUE(waitFor([&] { return page_->url().path() == expectedPath; }, kPageTimeMs));
      EXPECT_TRUE(followed().isEmpty());
    }
    // Nothing else loaded meanwhile, and nothing was downloaded.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(page_->url().path(), expectedPath);
    EXPECT_TRUE(refused_->isEmpty());
  }
}

TEST_F(PopupPageTest, WindowsThePageOpensByItselfAndDownloadsAreRefused) {
  using Mode = OVHPPopupPage::ClickedLinks;
  for (Mode mode : {Mode::LinksLeave, Mode::FormsLeave, Mode::LinksLoad}) {
    SCOPED_TRACE(int(mode));
    // A page that opens a window without the user: none, and nothing leaves.
    open(mode, QStringLiteral("/opens"), false);
    if (HasFatalFailure()) return;
    // An address that turns out to be a download: refused, the page stays.
    page_->load(server_.url(QStringLiteral("/file.bin")));
    ASSERT_TRUE(waitFor([&] { return !refused_->isEmpty(); }, kPageTimeMs));
    EXPECT_EQ(refused_->first().at(0).toUrl(), server_.url(QStringLiteral("/file.bin")));
    waitFor([] { return false; }, 500);
    EXPECT_TRUE(QDir(page_->profile()->downloadPath()).entryList(QDir::Files).isEmpty())
        << "nothing written to the download folder";
    EXPECT_TRUE(followed().isEmpty()) << followed().value(0).toString().toStdString();
    EXPECT_EQ(page_->url().path(), QStringLiteral("/opens"));
    for (const HttpRequest& r : server_.requests())
      EXPECT_FALSE(r.path.startsWith("/popup")) << "no window loaded the page's own pop-up";
  }
}

}  // namespace
