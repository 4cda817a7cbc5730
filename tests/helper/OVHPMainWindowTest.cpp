// The helper's main web window on real Qt WebEngine pages served from a
// loopback server: the page's macClient, the page policies, the script boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "LoopbackHttpServer.h"
#include "OVHPWebMainWindow.h"
#include "TestSupport.h"
#include "WebEngineSetup.h"

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;
using testsupport::waitFor;

constexpr int kPageTimeMs = 60000;

HttpResponse html(const QByteArray& body) {
  HttpResponse r;
  r.headers.insert("Content-Type", "text/html; charset=utf-8");
  r.body = body;
  return r;
}

// Pages of the tests: /plain (no command element), /command (one),
// /links (new-window links), /text (not HTML).
HttpResponse servePage(const HttpRequest& r) {
  if (r.path.startsWith("/plain"))
    return html("<html><body><p>nothing to listen to</p></body></html>");
  if (r.path.startsWith("/command"))
    return html("<html><body><div id='ovp_fwlisten'></div></body></html>");
  if (r.path.startsWith("/links"))
    return html(
        "<html><body style='margin:0'>"
        "<a id='web' target='_blank' href='https://example.test/news?id=7' "
        "style='display:block;width:300px;height:100px;background:#ccc'>web</a>"
        "<a id='ftp' target='_blank' href='ftp://example.test/file.bin' "
        "style='display:block;width:300px;height:100px;background:#aaa'>ftp</a>"
        "</body></html>");
  if (r.path.startsWith("/chooser"))
    return html(
        "<html><body style='margin:0'>"
        "<input id='file' type='file' style='display:block;width:300px;height:100px'>"
        "</body></html>");
  if (r.path.startsWith("/edit"))
    return html(
        "<html><body style='margin:0'>"
        "<p id='fixed' style='height:100px;margin:0'>Fixed words of the page</p>"
        "<div id='edit' contenteditable='true' style='height:100px'>one two three</div>"
        "<a id='proto' href='ovp://open?id=1' style='display:block;height:100px'>protocol</a>"
        "</body></html>");
  if (r.path.startsWith("/text")) {
    HttpResponse t;
    t.headers.insert("Content-Type", "text/plain");
    t.body = "plain words";
    return t;
  }
  HttpResponse missing;
  missing.status = 404;
  missing.reason = "Not Found";
  return missing;
}

// Records the addresses handed to the desktop (QDesktopServices) per scheme.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  explicit UrlRecorder(const QStringList& schemes) : schemes_(schemes) {
    for (const QString& s : schemes_) QDesktopServices::setUrlHandler(s, this, "open");
  }
  ~UrlRecorder() override {
    for (const QString& s : schemes_) QDesktopServices::unsetUrlHandler(s);
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened << url; }

 private:
  QStringList schemes_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { server_ = std::make_unique<LoopbackHttpServer>(servePage); }

  // Shows the window with the page and waits for it.
  void showPage(const QString& path) {
    QSignalSpy stopped(&window_, &OVHPWebMainWindow::loadingStopped);
    window_.loadURL(server_->url(path));
    window_.showMainWindow(true);
    ASSERT_TRUE(waitFor([&] { return !stopped.isEmpty(); }, kPageTimeMs));
    ASSERT_EQ(stopped.last().at(0).toInt(), 0);
  }

  QVariant evaluate(const QString& script) {
    QVariant result;
    bool done = false;
    window_.webView()->page()->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }, kPageTimeMs));
    return result;
  }

  // Waits until clicks reach the page. Until a page that has just loaded
  // has drawn its first frame, the engine drops the clicks it is given,
  // however far the page's layout is; so `spot`, a place with nothing to
  // click, is clicked until the page has seen a press.
  bool waitUntilThePageTakesClicks(QWidget* target, QPoint spot) {
    if (!target) {
      ADD_FAILURE() << "the web view has no page widget to click";
      return false;
    }
    evaluate(
        QStringLiteral("window.pressesSeen = 0; addEventListener('mousedown', "
                       "function () { ++window.pressesSeen; }, true); 1"));
    return waitFor(
        [&] {
          QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, spot);
          return evaluate(QStringLiteral("window.pressesSeen")).toInt() > 0;
        },
        kPageTimeMs);
  }

  // Sets the command element's "ovpt", clicks and reads the attribute back,
  // again until it reads `expected` (the page's copy of the state follows
  // the helper's pushes) or the time is up; answers the last value read.
  QString clickUntil(const QString& command, const QString& attribute, const QString& expected) {
    const QString script = QStringLiteral(
                               "(function(){var e=document.getElementById('ovp_fwlisten');"
                               "e.setAttribute('ovpt','%1');e.removeAttribute('%2');"
                               "macClient.click();var v=e.getAttribute('%2');"
                               "return v===null?'<none>':v;})()")
                               .arg(command, attribute);
    QString last;
    waitFor(
        [&] {
          last = evaluate(script).toString();
          return last == expected;
        },
        kPageTimeMs);
    return last;
  }

  std::unique_ptr<LoopbackHttpServer> server_;
  OVHPWebMainWindow window_;
};

TEST_F(MainWindowTest, NoWebEngineBeforeTheWindowIsFirstShown) {
  window_.loadURL(server_->url(QStringLiteral("/plain")));
  EXPECT_EQ(window_.webView(), nullptr);
  EXPECT_FALSE(platform::WebEngineSetup::isEngineStarted());
  QSignalSpy stopped(&window_, &OVHPWebMainWindow::loadingStopped);
  window_.showMainWindow(true);
  ASSERT_NE(window_.webView(), nullptr);
  EXPECT_TRUE(platform::WebEngineSetup::isEngineStarted());
  ASSERT_TRUE(waitFor([&] { return !stopped.isEmpty(); }, kPageTimeMs));
  EXPECT_EQ(window_.webView()->url().path(), QStringLiteral("/plain"));
  EXPECT_TRUE(window_.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window_.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  window_.showMainWindow(false);
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(MainWindowTest, ClickDoesNothingWithoutTheCommandElement) {
  showPage(QStringLiteral("/plain"));
  QSignalSpy commands(&window_, &OVHPWebMainWindow::pageCommand);
  EXPECT_EQ(evaluate(QStringLiteral("typeof macClient.click")).toString(),
            QStringLiteral("function"));
  evaluate(QStringLiteral("macClient.click(); 1"));
  // A command element appears and is clicked: only its command arrives.
  evaluate(QStringLiteral(
      "var "
      "e=document.createElement('div');e.id='ovp_fwlisten';e.setAttribute('ovpt','updateproduct');"
      "e.setAttribute('ovpv_product_id','3571');document.body.appendChild(e);macClient.click();1"));
  ASSERT_TRUE(waitFor([&] { return !commands.isEmpty(); }, kPageTimeMs));
  ASSERT_EQ(commands.size(), 1);
  EXPECT_EQ(commands.first().at(0).toMap().value(QStringLiteral("ovpv_product_id")).toString(),
            QStringLiteral("3571"));
  // Removed again: nothing more.
  evaluate(QStringLiteral("document.getElementById('ovp_fwlisten').remove();macClient.click();1"));
  evaluate(QStringLiteral(
      "var f=document.createElement('div');f.id='ovp_fwlisten';f.setAttribute('ovpt','marker');"
      "document.body.appendChild(f);macClient.click();1"));
  // Commands arrive in order: a command of the click without element would
  // have come before the marker.
  ASSERT_TRUE(waitFor([&] { return commands.size() >= 2; }, kPageTimeMs));
  ASSERT_EQ(commands.size(), 2);
  EXPECT_EQ(commands.at(1).at(0).toMap().value(QStringLiteral("ovpt")).toString(),
            QStringLiteral("marker"));
}

TEST_F(MainWindowTest, DownloadListTextKeepsWaitingAndRunningTasks) {
  using Task = OVHPWebMainWindow::DownloadTask;
  struct Case {
    QList<Task> tasks;
    QString text;
  };
  const Case cases[] = {
      {{}, QStringLiteral("[]")},
      {{{QStringLiteral("3571"), 37.5, 2}},
       QStringLiteral("[{\"pid\":\"3571\",\"process\":\"37.50\"},]")},
      // Finished (3), failed (5) and stopped (0) tasks are not listed.
      {{{QStringLiteral("1"), 100, 3}, {QStringLiteral("2"), 10, 5}, {QStringLiteral("3"), 0, 0}},
       QStringLiteral("[]")},
      {{{QStringLiteral("10"), 0, 1},
        {QStringLiteral("11"), 12.345, 4},
        {QStringLiteral("12"), 99.999, 6},
        {QStringLiteral("13"), 50, 3}},
       QStringLiteral(
           "[{\"pid\":\"10\",\"process\":\"0.00\"},{\"pid\":\"11\",\"process\":\"12.35\"},"
           "{\"pid\":\"12\",\"process\":\"100.00\"},]")},
      // An id cannot break out of its string.
      {{{QStringLiteral("a\"b"), 1, 2}},
       QStringLiteral("[{\"pid\":\"a\\\"b\",\"process\":\"1.00\"},]")},
  };
  for (const Case& c : cases) EXPECT_EQ(OVHPWebMainWindow::downloadListText(c.tasks), c.text);
}

TEST_F(MainWindowTest, QueryTaskListAnswersFromThePushedList) {
  showPage(QStringLiteral("/command"));
  const QString one = QStringLiteral("[{\"pid\":\"3571\",\"process\":\"42.00\"},]");
  window_.setDownloadTasks({{QStringLiteral("3571"), 42, 2}});
  EXPECT_EQ(clickUntil(QStringLiteral("querytasklist"), QStringLiteral("ovpv_product_list"), one),
            one);
  window_.setDownloadTasks({});
  EXPECT_EQ(clickUntil(QStringLiteral("querytasklist"), QStringLiteral("ovpv_product_list"),
                       QStringLiteral("[]")),
            QStringLiteral("[]"));
}

TEST_F(MainWindowTest, GetFileSizeAnswersTheChosenAttachmentsSize) {
  const QString file = testsupport::homeDir() + QStringLiteral("/clip.mp4");
  ASSERT_TRUE(testsupport::writeFile(file, QByteArray(1234, 'x')));
  showPage(QStringLiteral("/command"));
  EXPECT_EQ(clickUntil(QStringLiteral("getfilesize"), QStringLiteral("ovpv_filesize"), QString()),
            QString());
  QSignalSpy chosen(&window_, &OVHPWebMainWindow::attachmentChosen);
  window_.setLastAttachmentFile(file);
  EXPECT_EQ(chosen.size(), 1);
  EXPECT_EQ(clickUntil(QStringLiteral("getfilesize"), QStringLiteral("ovpv_filesize"),
                       QStringLiteral("1234")),
            QStringLiteral("1234"));
  // Gone from disk: the size is unknown.
  window_.setLastAttachmentFile(file + QStringLiteral(".missing"));
  EXPECT_EQ(clickUntil(QStringLiteral("getfilesize"), QStringLiteral("ovpv_filesize"), QString()),
            QString());
}

TEST_F(MainWindowTest, OtherCommandsReachTheHelperWithTheirAttributes) {
  showPage(QStringLiteral("/command"));
  QSignalSpy commands(&window_, &OVHPWebMainWindow::pageCommand);
  evaluate(QStringLiteral(
      "var e=document.getElementById('ovp_fwlisten');e.setAttribute('ovpt','updateproduct');"
      "e.setAttribute('ovpv_url','https://dl.example.test/p.tar.gz');"
      "e.setAttribute('ovpv_product_id','3571');e.setAttribute('ovpv_download_type','start');"
      "e.setAttribute('ovpv_version_id','2.1');macClient.click();1"));
  ASSERT_TRUE(waitFor([&] { return !commands.isEmpty(); }, kPageTimeMs));
  const QVariantMap c = commands.first().at(0).toMap();
  EXPECT_EQ(c.value(QStringLiteral("ovpt")).toString(), QStringLiteral("updateproduct"));
  EXPECT_EQ(c.value(QStringLiteral("id")).toString(), QStringLiteral("ovp_fwlisten"));
  EXPECT_EQ(c.value(QStringLiteral("ovpv_url")).toString(),
            QStringLiteral("https://dl.example.test/p.tar.gz"));
  EXPECT_EQ(c.value(QStringLiteral("ovpv_download_type")).toString(), QStringLiteral("start"));
  EXPECT_EQ(c.value(QStringLiteral("ovpv_version_id")).toString(), QStringLiteral("2.1"));
  // The page cannot replace the script object.
  EXPECT_EQ(evaluate(QStringLiteral("window.macClient = null; typeof window.macClient")).toString(),
            QStringLiteral("object"));
}

// A page names the file of an upload itself: only the file the user chose
// in the chooser is ever offered for upload.
TEST_F(MainWindowTest, UploadLogOnlyEverOffersTheChosenFile) {
  const QString chosen = testsupport::homeDir() + QStringLiteral("/report.mov");
  ASSERT_TRUE(testsupport::writeFile(chosen, "movie"));
  showPage(QStringLiteral("/command"));
  window_.setLastAttachmentFile(chosen);
  struct Case {
    QByteArray filename;  // as the page sends it
    QString decoded;
    QString offered;
  };
  const Case cases[] = {
      {QByteArray("/etc/passwd").toBase64(), QStringLiteral("/etc/passwd"), QString()},
      {testsupport::homeDir().toUtf8().toBase64() + "", testsupport::homeDir(), QString()},
      {QByteArray("../report.mov").toBase64(), QStringLiteral("../report.mov"), QString()},
      {chosen.toUtf8().toBase64(), chosen, chosen},
      {QByteArray("report.mov").toBase64(), QStringLiteral("report.mov"), chosen},
      {"not base64!", QString(), QString()},
      {"", QString(), QString()},
  };
  QSignalSpy commands(&window_, &OVHPWebMainWindow::pageCommand);
  for (const Case& c : cases) {
    commands.clear();
    evaluate(
        QStringLiteral("var e=document.getElementById('ovp_fwlisten');"
                       "e.setAttribute('ovpt','uploadlog');e.setAttribute('ovp_ticket_id','77');"
                       "e.setAttribute('ovpv_filename','%1');macClient.click();1")
            .arg(QString::fromLatin1(c.filename)));
    ASSERT_TRUE(waitFor([&] { return !commands.isEmpty(); }, kPageTimeMs)) << c.filename.data();
    const QVariantMap command = commands.first().at(0).toMap();
    EXPECT_EQ(command.value(QLatin1String(OVHPWebMainWindow::kDecodedFileNameKey)).toString(),
              c.decoded)
        << c.filename.data();
    EXPECT_EQ(command.value(QLatin1String(OVHPWebMainWindow::kUploadFileKey)).toString(), c.offered)
        << c.filename.data();
    EXPECT_EQ(window_.acceptedUploadFile(c.decoded), c.offered) << c.filename.data();
  }
  // Nothing chosen: nothing is offered, whatever the page names.
  OVHPWebMainWindow fresh;
  EXPECT_EQ(fresh.acceptedUploadFile(chosen), QString());
  EXPECT_EQ(fresh.acceptedUploadFile(QString()), QString());
}

TEST_F(MainWindowTest, NewWindowLinksOpenInTheBrowserNeverInTheView) {
  UrlRecorder browser({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("ftp")});
  showPage(QStringLiteral("/links"));
  QWidget* target = window_.webView()->focusProxy();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(waitFor(
      [&] {
        return evaluate(
                   QStringLiteral("document.getElementById('web').getBoundingClientRect().height"))
                   .toInt() == 100;
      },
      kPageTimeMs));
  ASSERT_TRUE(waitUntilThePageTakesClicks(target, QPoint(500, 400)));
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  ASSERT_TRUE(waitFor([&] { return !browser.opened.isEmpty(); }, kPageTimeMs));
  EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://example.test/news?id=7")));
  EXPECT_EQ(window_.webView()->url().path(), QStringLiteral("/links"));
  // An ftp link is not handed out.
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 150));
  // A later https click proves the ftp one had its turn.
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  ASSERT_TRUE(waitFor([&] { return browser.opened.size() >= 2; }, kPageTimeMs));
  for (const QUrl& url : browser.opened) EXPECT_EQ(url.scheme(), QStringLiteral("https"));
  EXPECT_EQ(window_.webView()->url().path(), QStringLiteral("/links"));
}

TEST_F(MainWindowTest, OnlyWebAddressesAreHandedToTheBrowser) {
  UrlRecorder browser({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("ftp"),
                       QStringLiteral("mailto"), QStringLiteral("smb"), QStringLiteral("ovp")});
  struct Case {
    const char* url;
    bool handedOut;
  };
  const Case cases[] = {
      {"https://example.test/a", true}, {"http://example.test/b", true},
      {"HTTPS://example.test/c", true}, {"ftp://example.test/f", false},
      {"file:///etc/passwd", false},    {"mailto:someone@example.test", false},
      {"smb://server/share", false},    {"ovp://open?x=1", false},
      {"javascript:alert(1)", false},   {"", false},
  };
  for (const Case& c : cases) {
    browser.opened.clear();
    EXPECT_EQ(OVHPWebMainWindow::openInBrowser(QUrl(QString::fromLatin1(c.url))), c.handedOut)
        << c.url;
    EXPECT_EQ(browser.opened.size(), c.handedOut ? 1 : 0) << c.url;
  }
}

TEST_F(MainWindowTest, ContentOtherThanHtmlGoesToTheBrowser) {
  UrlRecorder browser({QStringLiteral("http")});
  showPage(QStringLiteral("/plain"));
  window_.loadURL(server_->url(QStringLiteral("/text")));
  ASSERT_TRUE(waitFor([&] { return !browser.opened.isEmpty(); }, kPageTimeMs));
  EXPECT_EQ(browser.opened.first(), server_->url(QStringLiteral("/text")));
  ASSERT_TRUE(waitFor([&] { return window_.webView()->url().path() == QStringLiteral("/plain"); },
                      kPageTimeMs));
}

TEST_F(MainWindowTest, EveryRequestAsksForAFreshCopy) {
  showPage(QStringLiteral("/plain"));
  showPage(QStringLiteral("/command"));
  const QList<HttpRequest> requests = server_->requests();
  int pages = 0;
  for (const HttpRequest& r : requests) {
    if (!r.path.startsWith("/plain") && !r.path.startsWith("/command")) continue;
    ++pages;
    EXPECT_EQ(r.headers.value("cache-control"), QByteArray("no-cache")) << r.path.data();
    EXPECT_EQ(r.headers.value("pragma"), QByteArray("no-cache")) << r.path.data();
  }
  EXPECT_GE(pages, 2);
}

TEST_F(MainWindowTest, ServiceThatCannotBeReachedIsReported) {
  // A port nobody listens on.
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  QSignalSpy failed(&window_, &OVHPWebMainWindow::networkConnectFailed);
  QSignalSpy stopped(&window_, &OVHPWebMainWindow::loadingStopped);
  QSignalSpy started(&window_, &OVHPWebMainWindow::loadingStarted);
  window_.loadURL(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
  window_.showMainWindow(true);
  ASSERT_TRUE(waitFor([&] { return !stopped.isEmpty(); }, kPageTimeMs));
  EXPECT_FALSE(started.isEmpty());
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(OVHPWebMainWindow::isNetworkConnectError(failed.first().at(0).toInt()));
  EXPECT_FALSE(window_.isLoadingShown());
  // A page that is there is no network error.
  failed.clear();
  showPage(QStringLiteral("/plain"));
  EXPECT_TRUE(failed.isEmpty());
}

TEST_F(MainWindowTest, LoadingDisplayShowsAndHidesTheHint) {
  window_.showMainWindow(true);
  window_.startedLoading();
  EXPECT_TRUE(window_.isLoadingShown());
  EXPECT_EQ(window_.loadingHint(), QStringLiteral("Loading..."));
  window_.setLodingStatus(QStringLiteral("Installing"));
  EXPECT_EQ(window_.loadingHint(), QStringLiteral("Installing"));
  window_.stoppedLoading(0);
  EXPECT_FALSE(window_.isLoadingShown());
  EXPECT_EQ(window_.loadingHint(), QString());
  // A failure keeps the hint's text but hides it.
  window_.startedLoading();
  window_.setLodingStatus(QStringLiteral("Installing"));
  QSignalSpy failed(&window_, &OVHPWebMainWindow::networkConnectFailed);
  window_.stoppedLoading(-3);
  EXPECT_FALSE(window_.isLoadingShown());
  EXPECT_EQ(window_.loadingHint(), QStringLiteral("Installing"));
  EXPECT_TRUE(failed.isEmpty());
}

TEST_F(MainWindowTest, CloseButtonOnlyReportsItself) {
  window_.showMainWindow(true);
  QSignalSpy pressed(&window_, &OVHPWebMainWindow::closeButtonPressed);
  window_.close();
  EXPECT_EQ(pressed.size(), 1);
  EXPECT_TRUE(window_.isVisible());
}

// Answers the next message box with the button of that text, after noting
// its icon, text and buttons.
struct BoxAnswer {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  QStringList buttons;
  bool seen = false;
};

void answerNextBox(const QString& button, BoxAnswer* seen) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, button, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    seen->icon = box->icon();
    seen->text = box->text();
    for (QAbstractButton* b : box->buttons()) seen->buttons << b->text();
    seen->seen = true;
    for (QAbstractButton* b : box->buttons())
      if (b->text() == button) b->click();
  });
  poll->start();
}

TEST_F(MainWindowTest, ScriptAlertsAndConfirmationsAreAnswered) {
  showPage(QStringLiteral("/plain"));
  {
    BoxAnswer box;
    answerNextBox(QStringLiteral("OK"), &box);
    EXPECT_EQ(evaluate(QStringLiteral("alert('The upload failed.'); 'after'")).toString(),
              QStringLiteral("after"));
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.text, QStringLiteral("The upload failed."));
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
  }
  struct Case {
    const char* button;
    bool answer;
  };
  for (const Case c : {Case{"Yes", true}, Case{"No", false}}) {
    BoxAnswer box;
    answerNextBox(QString::fromLatin1(c.button), &box);
    const QVariant answer = evaluate(QStringLiteral("confirm('Stop the download?')"));
    ASSERT_TRUE(box.seen) << c.button;
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.text, QStringLiteral("Stop the download?"));
    EXPECT_EQ(box.buttons.size(), 2);
    EXPECT_TRUE(box.buttons.contains(QStringLiteral("Yes")));
    EXPECT_TRUE(box.buttons.contains(QStringLiteral("No")));
    EXPECT_EQ(answer.toBool(), c.answer) << c.button;
  }
}

// A file input opens the typed chooser; the chosen file, links resolved,
// becomes the attachment.
TEST_F(MainWindowTest, FileChooserTakesOneMediaFileAsTheAttachment) {
  const QString clip = testsupport::homeDir() + QStringLiteral("/clips/holiday.MOV");
  ASSERT_TRUE(testsupport::writeFile(clip, QByteArray(77, 'm')));
  const QString link = testsupport::homeDir() + QStringLiteral("/holiday-link.mov");
  ASSERT_TRUE(QFile::link(clip, link));
  showPage(QStringLiteral("/chooser"));
  ASSERT_TRUE(waitFor(
      [&] {
        return evaluate(
                   QStringLiteral("document.getElementById('file').getBoundingClientRect().height"))
                   .toInt() == 100;
      },
      kPageTimeMs));
  QWidget* target = window_.webView()->focusProxy();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(waitUntilThePageTakesClicks(target, QPoint(500, 400)));
  QSignalSpy chosen(&window_, &OVHPWebMainWindow::attachmentChosen);
  struct Seen {
    QString prompt;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;
    bool seen = false;
  };
  Seen cancelled, taken;
  // The answering timers go before what they write to, whichever way the
  // test ends.
  QObject answerers;
  // Answers the next chooser with `path` (cancels it when empty).
  const auto answerChooser = [&answerers](const QString& path, Seen* seen) {
    auto* poll = new QTimer(&answerers);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, path, seen] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      seen->prompt = dialog->labelText(QFileDialog::Accept);
      seen->mode = dialog->fileMode();
      seen->filters = dialog->nameFilters();
      seen->seen = true;
      if (path.isEmpty()) {
        dialog->reject();
      } else {
        // selectFile() leaves the name field alone while it has the focus,
        // so the path is typed into the field as a user would.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name)
          name->setText(path);
        else
          dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
      }
    });
    poll->start();
  };
  answerChooser(QString(), &cancelled);
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  ASSERT_TRUE(waitFor([&] { return cancelled.seen; }, kPageTimeMs));
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_EQ(window_.lastAttachmentFile(), QString());

  answerChooser(link, &taken);
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  ASSERT_TRUE(waitFor([&] { return !chosen.isEmpty(); }, kPageTimeMs));
  EXPECT_EQ(taken.prompt, QStringLiteral("Select"));
  EXPECT_EQ(taken.mode, QFileDialog::ExistingFile);
  ASSERT_EQ(taken.filters.size(), 1);
  for (const char* pattern : {"*.mp4", "*.MP4", "*.mov", "*.MOV", "*.m2ts", "*.jpeg", "*.TIFF"})
    EXPECT_TRUE(taken.filters.first().contains(QString::fromLatin1(pattern))) << pattern;
  EXPECT_FALSE(taken.filters.first().contains(QStringLiteral("*.txt")));
  EXPECT_EQ(chosen.first().at(0).toString(), QFileInfo(clip).canonicalFilePath());
  EXPECT_EQ(window_.lastAttachmentFile(), QFileInfo(clip).canonicalFilePath());
  // The page sees the file too.
  ASSERT_TRUE(waitFor(
      [&] {
        return evaluate(QStringLiteral("document.getElementById('file').files.length")).toInt() ==
               1;
      },
      kPageTimeMs));
}

TEST_F(MainWindowTest, CopyTakesTheSelectionAndPasteReplacesIt) {
  showPage(QStringLiteral("/edit"));
  evaluate(QStringLiteral(
      "var r=document.createRange();r.selectNodeContents(document.getElementById('fixed'));"
      "getSelection().removeAllRanges();getSelection().addRange(r);1"));
  ASSERT_TRUE(waitFor([&] { return window_.webView()->page()->hasSelection(); }, kPageTimeMs));
  window_.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Fixed words of the page"));
  // "two" selected in the editable text, replaced by the clipboard's text.
  QGuiApplication::clipboard()->setText(QStringLiteral("<b>2</b>"));
  evaluate(QStringLiteral(
      "var t=document.getElementById('edit').firstChild;document.getElementById('edit').focus();"
      "var r=document.createRange();r.setStart(t,4);r.setEnd(t,7);"
      "getSelection().removeAllRanges();getSelection().addRange(r);1"));
  window_.paste();
  ASSERT_TRUE(waitFor(
      [&] {
        return evaluate(QStringLiteral("document.getElementById('edit').textContent")).toString() ==
               QStringLiteral("one <b>2</b> three");
      },
      kPageTimeMs));
  // The selection ends collapsed after the pasted text.
  EXPECT_EQ(
      evaluate(QStringLiteral("getSelection().isCollapsed && getSelection().focusOffset")).toInt(),
      12);
}

// Notes, for every menu shown over the view, whether it was asked for over
// editable content.
class MenuWatcher : public QObject {
 public:
  explicit MenuWatcher(QWebEngineView* view) : view_(view) {}
  QList<bool> editable;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) {
      const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
      editable << (request && request->isContentEditable());
      static_cast<QMenu*>(watched)->close();
    }
    return false;
  }

 private:
  QWebEngineView* view_;
};

TEST_F(MainWindowTest, ContextMenuOnlyOverEditableContent) {
  showPage(QStringLiteral("/edit"));
  ASSERT_TRUE(waitFor(
      [&] {
        return evaluate(
                   QStringLiteral("document.getElementById('edit').getBoundingClientRect().top"))
                   .toInt() == 100;
      },
      kPageTimeMs));
  QWidget* target = window_.webView()->focusProxy();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(waitUntilThePageTakesClicks(target, QPoint(400, 450)));
  MenuWatcher menus(window_.webView());
  qApp->installEventFilter(&menus);
  const auto rightClick = [&](QPoint at) {
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &menu);
  };
  // Over fixed text first, then over the editable text: a menu for the
  // editable text only (a menu for the first would have come before it).
  rightClick(QPoint(50, 50));
  rightClick(QPoint(50, 150));
  ASSERT_TRUE(waitFor([&] { return menus.editable.contains(true); }, kPageTimeMs));
  EXPECT_FALSE(menus.editable.contains(false));
  // With the flag, everywhere.
  window_.setContextMenuEverywhere(true);
  rightClick(QPoint(50, 50));
  EXPECT_TRUE(waitFor([&] { return menus.editable.contains(false); }, kPageTimeMs));
  qApp->removeEventFilter(&menus);
}

TEST_F(MainWindowTest, OtherProtocolsAreNotLoadedInTheView) {
  UrlRecorder browser({QStringLiteral("ovp")});
  showPage(QStringLiteral("/edit"));
  evaluate(QStringLiteral("document.getElementById('proto').click();1"));
  // A page loaded after it shows the protocol link had its turn.
  showPage(QStringLiteral("/plain"));
  EXPECT_EQ(window_.webView()->url().path(), QStringLiteral("/plain"));
  EXPECT_TRUE(browser.opened.isEmpty());
  EXPECT_FALSE(window_.webView()->history()->items().isEmpty());
  for (const QWebEngineHistoryItem& item : window_.webView()->history()->items())
    EXPECT_NE(item.url().scheme(), QStringLiteral("ovp"));
}

}  // namespace

#include "OVHPMainWindowTest.moc"
