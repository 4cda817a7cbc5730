/*
 * Drives the feedback window through its own fields and buttons and checks where a report ends up.
 * With a service address the form is posted to a loopback HTTP server, whose recorded request is
 * taken apart again by formParts(); with an empty address it is written to a folder and handed to
 * the file manager, which a recording opener stands in for. Posting finishes later, so those tests
 * wait for the window or the server, while the written report is complete when send() returns.
 * Both ways are also made to fail, to see that the window stays open with a reason and that
 * reportSent is not emitted.
 */
#include "FeedBack.h"

#include "IM_Logger.h"
#include "LoopbackHttpServer.h"
#include "Paths.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utime.h>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;

namespace {

// One field or file of the form; fileName stays empty for a part that has no such entry in its
// header.
struct FormPart {
  QByteArray name;
  QByteArray fileName;
  QByteArray body;
};

// The parts of a multipart/form-data body.
QList<FormPart> formParts(const HttpRequest& request) {
  QList<FormPart> parts;
  const QByteArray type = request.headers.value("content-type");
  const qsizetype at = type.indexOf("boundary=");
  // Anything that is not a multipart form gives an empty list, so tests that look for a part fail
  // on the missing content.
  if (!type.startsWith("multipart/form-data") || at < 0) return parts;
  // Skips the nine characters of "boundary=" and takes the rest of the header, so the boundary has
  // to be its last parameter.
  QByteArray boundary = type.mid(at + 9).trimmed();
  // The boundary may be quoted: for "abc" with its quotes the size is 5, and mid(1, 3) leaves abc.
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
  const QByteArray delimiter = "--" + boundary;
  QList<QByteArray> chunks;
  qsizetype from = request.body.indexOf(delimiter);
  while (from >= 0) {
    const qsizetype start = from + delimiter.size();
    if (request.body.mid(start, 2) == "--") break;  // the closing delimiter
    const qsizetype next = request.body.indexOf(delimiter, start);
    // A part without a delimiter after it is incomplete and is dropped.
    if (next < 0) break;
    // Example: with a five-byte delimiter at 0 and the next one at 30, start is 5. The part begins
    // at 7, after CR LF, and is 30 - 5 - 4 = 21 bytes long, which ends it at 27, ahead of the CR
    // LF at 28 and 29.
    chunks << request.body.mid(start + 2, next - start - 4);  // without the CR LF on either side
    from = next;
  }
  for (const QByteArray& chunk : chunks) {
    // The first blank line ends the part's headers. Later ones belong to the content, which may be
    // binary.
    const qsizetype split = chunk.indexOf("\r\n\r\n");
    if (split < 0) continue;
    FormPart part;
    // Splitting at LF leaves a CR at the end of each header line; it does no harm, as the values
    // are cut at their closing quote.
    for (const QByteArray& line : chunk.left(split).split('\n')) {
      if (!line.toLower().startsWith("content-disposition:")) continue;
      const auto field = [&](const QByteArray& key) {
        // Finds the key with its equals sign and opening quote, hence the + 2 below. Since name="
        // also occurs within filename=", the name has to stand before the file name in the header.
        const qsizetype k = line.indexOf(key + "=\"");
        if (k < 0) return QByteArray();
        const qsizetype s = k + key.size() + 2;
        return line.mid(s, line.indexOf('"', s) - s);
      };
      part.name = field("name");
      part.fileName = field("filename");
    }
    part.body = chunk.mid(split + 4);
    parts << part;
  }
  return parts;
}

// Returns the first match, and an empty array both for a missing part and for an empty one.
// Attachments share one name, so tests walk the list for them instead.
QByteArray partNamed(const QList<FormPart>& parts, const QByteArray& name) {
  for (const FormPart& p : parts)
    if (p.name == name) return p.body;
  return {};
}

void setModified(const QString& path, qint64 secondsAgo) {
  // Counts back from now in whole seconds; the same moment is set as access and as modification
  // time.
  const time_t t = time(nullptr) - secondsAgo;
  utimbuf times{t, t};
  utime(QFile::encodeName(path).constData(), &times);
}

// Gives each test a temporary folder for its logs and replaces the opener, so that no real file
// manager comes up and the test can see what would have been shown.
class FeedBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener_);
    ASSERT_TRUE(dir_.isValid());
  }
  // The opener is set for the whole process, not for one window, so it has to be taken back or
  // later tests would meet this one.
  void TearDown() override { platform::Workspace::setOpener(nullptr); }

  QString path(const QString& relative) const { return dir_.path() + "/" + relative; }

  // A form ready to go: message, address, one log.
  void fill(FeedBack& fb, const QString& message = QString::fromUtf8("The conversion stops at 99 % — ünïcödé")) {
    // The default text holds a percent sign, a dash and accented letters, so a wrong encoding or a
    // stray format step on the way to the service would alter it.
    fb.messageField()->setPlainText(message);
    // The blanks around the address are intended: the reports are expected to carry it trimmed.
    fb.emailField()->setText(" someone@example.org ");
  }

  std::shared_ptr<platform::Workspace::RecordingOpener> opener_;
  QTemporaryDir dir_;
};

TEST_F(FeedBackTest, AttachesExistingFilesBoundedAndUniquelyNamed) {
  // A log larger than the bound, made of numbered lines.
  QByteArray big;
  // Goes well past the bound so that a cut is certain. The numbers make the lines distinct, so the
  // check on the end of the log cannot be met by a piece from elsewhere.
  for (int i = 0; big.size() < FeedBack::kMaxAttachmentBytes + 300000; ++i) big += "log line " + QByteArray::number(i) + "\n";
  ASSERT_TRUE(testsupport::writeFile(path("logs/Razodev"), big));
  // Has the same file name as the first log, so the attachment is expected under the name of its
  // folder as well: Vuvavador-Razodev.
  ASSERT_TRUE(testsupport::writeFile(path("logs/Vuvavador/Razodev"), "engine log\n"));
  ASSERT_TRUE(testsupport::writeFile(path("data/DownloadFailedLog.plist"), "<plist/>"));
  // A folder of twelve logs, the newest last, and a subfolder that is left out.
  for (int i = 0; i < 12; ++i) {
    const QString f = path(QStringLiteral("logs/Capture/part%1.log").arg(i));
    ASSERT_TRUE(testsupport::writeFile(f, "part " + QByteArray::number(i)));
    // Spreads the times by ten seconds, from 1000 s ago for part0 to 890 s ago for part11, so that
    // "newest" does not hang on how fast the files were written.
    setModified(f, 1000 - i * 10);
  }
  ASSERT_TRUE(testsupport::writeFile(path("logs/Capture/inner/deep.log"), "deep"));

  FeedBack fb;
  fb.addProductLogPaths({path("logs/Razodev"), path("logs/Vuvavador/Razodev"), path("data/DownloadFailedLog.plist"),
                         path("logs/missing.log")});
  fb.addProductLogPaths({path("logs/Razodev"), path("logs/Capture")});
  // Four paths and then two, one of them a repeat, make five. The missing log counts here, as
  // paths are kept unchecked; it drops out when the attachments are collected.
  EXPECT_EQ(fb.productLogPaths().size(), 5) << "a path given twice is kept once";

  const QList<FeedBack::Attachment> attachments = fb.collectAttachments();
  QStringList names;
  for (const auto& a : attachments) names << a.name;
  QStringList expected{"Razodev", "Vuvavador-Razodev", "DownloadFailedLog.plist"};
  // Of the folder's twelve logs the ten newest are taken, newest first: part11 down to part2. The
  // plain files come before them in the order they were given.
  for (int i = 11; i >= 2; --i) expected << QStringLiteral("part%1.log").arg(i);
  EXPECT_EQ(names.join(" | ").toStdString(), expected.join(" | ").toStdString());

  // value() returns an empty attachment when the list is too short, so the checks fail instead of
  // reading past the end. The reference keeps that returned copy alive.
  const FeedBack::Attachment& log = attachments.value(0);
  EXPECT_TRUE(log.truncated);
  EXPECT_LE(log.data.size(), FeedBack::kMaxAttachmentBytes);
  // Starting at a whole line may cost part of one line and no more. The lines are far shorter than
  // 100 bytes, so a larger loss would mean that too much was cut.
  EXPECT_GT(log.data.size(), FeedBack::kMaxAttachmentBytes - 100);
  EXPECT_TRUE(big.endsWith(log.data)) << "the end of the log is what matters";
  EXPECT_TRUE(log.data.startsWith("log line ")) << "a cut log starts at a whole line";
  EXPECT_EQ(attachments.value(1).data, "engine log\n");
  EXPECT_FALSE(attachments.value(1).truncated);
  EXPECT_EQ(attachments.value(2).data, "<plist/>");
}

TEST_F(FeedBackTest, EmailAddressesAreChecked) {
  const struct {
    const char* address;
    bool valid;
  } cases[] = {
      {"a@b.co", true},
      {" user.name+tag@mail.example.org ", true},
      {"o'neil@example.ie", true},
      {"", false},
      {"plain", false},
      {"a@b", false},
      {"a@@b.com", false},
      {"a b@c.com", false},
      {"a@b..com", false},
      {".a@b.com", false},
      {"a.@b.com", false},
      {"a..b@c.com", false},
      {"a@-b.com", false},
      {"a@b.c", false},
      {"a@b.com\nBcc: x@y.com", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FeedBack::isValidEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST_F(FeedBackTest, IncompleteFormsAreRefusedWithTheReason) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{}; });
  FeedBack fb;
  fb.setServiceURL(server.url("/feedback"));
  fb.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fb));

  // A good address with no message, so the message alone can be the reason for the refusal; the
  // second attempt turns this round.
  fb.emailField()->setText("someone@example.org");
  QTest::mouseClick(fb.sendButton(), Qt::LeftButton);
  EXPECT_TRUE(fb.errorText().contains("describe")) << fb.errorText().toStdString();
  EXPECT_TRUE(fb.isVisible());

  fb.messageField()->setPlainText("It crashed.");
  fb.emailField()->setText("someone at example.org");
  QTest::mouseClick(fb.sendButton(), Qt::LeftButton);
  EXPECT_TRUE(fb.errorText().contains("e-mail")) << fb.errorText().toStdString();
  EXPECT_TRUE(fb.isVisible());
  EXPECT_FALSE(fb.isSending());

  // Gives a post that went out by mistake time to arrive before the requests are counted.
  QTest::qWait(50);
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(FeedBack::reportsFolder()));
}

TEST_F(FeedBackTest, PostsTheMessageAddressAndAttachmentsToTheService) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{}; });
  ASSERT_TRUE(testsupport::writeFile(path("logs/Razodev"), "application log\n"));
  ASSERT_TRUE(testsupport::writeFile(path("logs/Vuvavador/Razodev"), "engine log\n"));
  QByteArray binary(3000, '\0');
  // Steps of 7 run through all 256 byte values before repeating, so zero bytes, CR and LF are
  // among them and an attachment treated as text would come out changed.
  for (int i = 0; i < binary.size(); ++i) binary[i] = char(i * 7);
  ASSERT_TRUE(testsupport::writeFile(path("data/DownloadFailedLog.plist"), binary));

  FeedBack fb;
  fb.setServiceURL(server.url("/feedback"));
  fb.addProductLogPaths({path("logs/Razodev"), path("logs/Vuvavador/Razodev"), path("data/DownloadFailedLog.plist"),
                         path("logs/ScreenRecordForMac.log")});
  fb.addDownloadFailedURL("Failed URL:\nhttps://video.example/watch?v=1\nhttps://video.example/watch?v=2");
  // Called after the failed addresses were added, and they are still expected in the post: a reset
  // must not drop them.
  fb.resetFeedback();
  fb.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fb));
  fill(fb);
  int sent = 0;
  QObject::connect(&fb, &FeedBack::reportSent, [&] { ++sent; });
  QTest::mouseClick(fb.sendButton(), Qt::LeftButton);
  // Checked right after the click: the form is already marked as sending, and the disabled button
  // keeps a second click from posting the report twice.
  EXPECT_TRUE(fb.isSending());
  EXPECT_FALSE(fb.sendButton()->isEnabled());
  // The window closes itself once the service has accepted the report. If it stays, its error text
  // tells why.
  ASSERT_TRUE(testsupport::waitFor([&] { return !fb.isVisible(); }, 10000)) << fb.errorText().toStdString();
  EXPECT_EQ(fb.result(), QDialog::Accepted);
  EXPECT_EQ(sent, 1);

  ASSERT_EQ(server.requestCount(), 1);
  const HttpRequest request = server.requests().value(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/feedback");
  const QList<FormPart> parts = formParts(request);
  EXPECT_EQ(QString::fromUtf8(partNamed(parts, "message")), QString::fromUtf8("The conversion stops at 99 % — ünïcödé"));
  EXPECT_EQ(partNamed(parts, "email"), "someone@example.org");
  EXPECT_EQ(partNamed(parts, "product"), "Razodev");
  EXPECT_TRUE(partNamed(parts, "version").startsWith("3.0.0"));
  EXPECT_FALSE(partNamed(parts, "system").isEmpty());
  EXPECT_EQ(partNamed(parts, "failedURLs"), "Failed URL:\nhttps://video.example/watch?v=1\nhttps://video.example/watch?v=2");
  // A map sorts by name, so the comparison does not depend on the order of the attachments in the
  // request.
  QMap<QByteArray, QByteArray> files;
  for (const FormPart& p : parts)
    if (p.name == "attachment") files.insert(p.fileName, p.body);
  EXPECT_EQ(files.keys(), (QList<QByteArray>{"DownloadFailedLog.plist", "Razodev", "Vuvavador-Razodev"}));
  EXPECT_EQ(files.value("Razodev"), "application log\n");
  EXPECT_EQ(files.value("Vuvavador-Razodev"), "engine log\n");
  EXPECT_EQ(files.value("DownloadFailedLog.plist"), binary);
  // A posted report leaves nothing on disk for the user to look at, so the file manager is not
  // called.
  EXPECT_TRUE(opener_->shownItems().isEmpty());

  // The address is offered again next time; the message is not.
  FeedBack next;
  // This is a new window, so the address must have been stored outside the first one, and in its
  // trimmed form.
  EXPECT_EQ(next.emailField()->text(), "someone@example.org");
  EXPECT_EQ(next.messageField()->toPlainText(), "");
}

TEST_F(FeedBackTest, LogsStayHomeWhenTheUserSaysSo) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{}; });
  ASSERT_TRUE(testsupport::writeFile(path("logs/Razodev"), "application log\n"));
  FeedBack fb;
  fb.setServiceURL(server.url("/feedback"));
  fb.addProductLogPaths({path("logs/Razodev")});
  fb.show();
  fill(fb);
  fb.attachLogsBox()->setChecked(false);
  ASSERT_TRUE(fb.send());
  // send() returns once the post is under way, so the request has to be awaited before it is read.
  ASSERT_TRUE(server.waitForRequests(1));
  const QList<FormPart> parts = formParts(server.requests().value(0));
  // Without any parts the loop below would check nothing and pass.
  EXPECT_FALSE(parts.isEmpty());
  for (const FormPart& p : parts) EXPECT_NE(p.name, "attachment");
}

TEST_F(FeedBackTest, AFailedPostKeepsTheWindowOpenWithTheReason) {
  // Captured by reference in the handler, so changing it later changes the answer of the same
  // running server.
  int status = 500;
  LoopbackHttpServer server([&](const HttpRequest&) {
    HttpResponse r;
    r.status = status;
    r.reason = status == 500 ? "Internal Server Error" : "OK";
    return r;
  });
  FeedBack fb;
  fb.setServiceURL(server.url("/feedback"));
  fb.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fb));
  fill(fb);
  int sent = 0;
  QObject::connect(&fb, &FeedBack::reportSent, [&] { ++sent; });
  // True means that the post was started, not that it succeeded; the outcome is known when
  // isSending() turns false.
  ASSERT_TRUE(fb.send());
  ASSERT_TRUE(testsupport::waitFor([&] { return !fb.isSending(); }, 10000));
  EXPECT_TRUE(fb.isVisible());
  EXPECT_TRUE(fb.errorText().contains("500")) << fb.errorText().toStdString();
  EXPECT_TRUE(fb.sendButton()->isEnabled());
  EXPECT_FALSE(fb.messageField()->toPlainText().isEmpty()) << "the user's text is kept for another try";
  EXPECT_EQ(sent, 0);

  // Nothing listens: the reason is the network's.
  fb.setServiceURL(QUrl("http://127.0.0.1:1/feedback"));
  ASSERT_TRUE(fb.send());
  ASSERT_TRUE(testsupport::waitFor([&] { return !fb.isSending(); }, 10000));
  EXPECT_TRUE(fb.isVisible());
  EXPECT_FALSE(fb.errorText().isEmpty());
  EXPECT_EQ(sent, 0);

  // Once the service answers, the same form goes out.
  status = 200;
  fb.setServiceURL(server.url("/feedback"));
  ASSERT_TRUE(fb.send());
  ASSERT_TRUE(testsupport::waitFor([&] { return !fb.isVisible(); }, 10000)) << fb.errorText().toStdString();
  // Counts over all three attempts: the two failures added nothing.
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(fb.result(), QDialog::Accepted);
}

TEST_F(FeedBackTest, CancelWhileSendingGivesUpQuietly) {
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r;
    // Holds the answer back so that the post is still open when the user cancels.
    r.delayMs = 3000;
    return r;
  });
  FeedBack fb;
  fb.setServiceURL(server.url("/feedback"));
  fb.show();
  fill(fb);
  int sent = 0;
  QObject::connect(&fb, &FeedBack::reportSent, [&] { ++sent; });
  ASSERT_TRUE(fb.send());
  // Makes sure the request has reached the server, so that the cancel breaks off a post in
  // progress and not one yet to begin.
  ASSERT_TRUE(server.waitForRequests(1));
  QTest::mouseClick(fb.cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(fb.isVisible());
  EXPECT_EQ(fb.result(), QDialog::Rejected);
  EXPECT_FALSE(fb.isSending());
  // Lets the end of the broken-off post come through: it must neither count as sent nor leave an
  // error message.
  QTest::qWait(100);
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(fb.errorText().isEmpty());
}

TEST_F(FeedBackTest, DestroyingTheWindowWhileSendingIsNoFailure) {
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse r;
    r.delayMs = 3000;
    return r;
  });
  const QString log = path("feedback.log");
  ASSERT_TRUE(IM_Logger::share().setLogFilePath(log));
  // Lives outside the block because the connected function refers to it for as long as the window
  // exists, its destruction included.
  int sent = 0;
  {
    FeedBack fb;
    fb.setServiceURL(server.url("/feedback"));
    fb.show();
    fill(fb);
    QObject::connect(&fb, &FeedBack::reportSent, [&] { ++sent; });
    ASSERT_TRUE(fb.send());
    ASSERT_TRUE(server.waitForRequests(1));
  }  // the window goes with the post under way
  // Turns the log file off before it is read and before the temporary folder goes.
  IM_Logger::share().setLogFilePath(QString());
  EXPECT_EQ(sent, 0);
  const QByteArray lines = testsupport::readFile(log);
  EXPECT_FALSE(lines.contains("not posted")) << lines.toStdString();
}

TEST_F(FeedBackTest, WithoutAServiceTheReportIsWrittenAndShown) {
  ASSERT_TRUE(testsupport::writeFile(path("logs/Razodev"), "application log\n"));
  FeedBack fb;
  // An empty address is what selects the written report instead of a post.
  fb.setServiceURL(QUrl());
  ASSERT_TRUE(fb.serviceURL().isEmpty()) << "the information list has no service address";
  fb.addProductLogPaths({path("logs/Razodev"), path("logs/none.log")});
  fb.addDownloadFailedURL("Failed URL:\nhttps://video.example/watch?v=9");
  fb.show();
  fill(fb, "Line one\nLine two");
  QTest::mouseClick(fb.sendButton(), Qt::LeftButton);
  // No wait is needed after the click: the report is written and shown before the click returns.
  EXPECT_FALSE(fb.isVisible()) << fb.errorText().toStdString();
  EXPECT_EQ(fb.result(), QDialog::Accepted);

  const QString folder = fb.lastReportFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(QFileInfo(folder).absolutePath(), platform::Paths::state() + "/Vovezezo/Feedback");
  EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("Feedback "));
  const QString report = QString::fromUtf8(testsupport::readFile(folder + "/Feedback.txt"));
  EXPECT_TRUE(report.contains("Line one\nLine two\n")) << report.toStdString();
  EXPECT_TRUE(report.contains("E-mail: someone@example.org")) << report.toStdString();
  EXPECT_TRUE(report.contains("https://video.example/watch?v=9")) << report.toStdString();
  EXPECT_TRUE(report.contains("Product: Razodev 3.0.0")) << report.toStdString();
  EXPECT_EQ(testsupport::readFile(folder + "/Razodev"), "application log\n");
  // Two files: the text and the one log that exists. Hidden files are listed too, so a leftover
  // temporary file would be noticed.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
  // Only the finished folder is left.
  EXPECT_EQ(QDir(FeedBack::reportsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(folder).fileName()});

  const auto shown = opener_->shownItems();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], (QList<QUrl>{QUrl::fromLocalFile(folder)}));

  // A second report gets a folder of its own.
  FeedBack again;
  again.setServiceURL(QUrl());
  fill(again, "Again");
  ASSERT_TRUE(again.send());
  // Written moments after the first, this report must neither share nor replace the earlier
  // folder. The window was not shown either; send() does not depend on that.
  EXPECT_NE(again.lastReportFolder(), folder);
  EXPECT_TRUE(QFileInfo(again.lastReportFolder() + "/Feedback.txt").isFile());
}

TEST_F(FeedBackTest, AReportTheFileManagerCannotShowSaysWhereItIs) {
  // Both ways of bringing up the folder are refused, so there is no fallback left.
  opener_->setShowItemsResult(false);
  opener_->setOpenResult(false);
  FeedBack fb;
  fb.setServiceURL(QUrl());
  fb.show();
  fill(fb);
  int sent = 0;
  QObject::connect(&fb, &FeedBack::reportSent, [&] { ++sent; });
  ASSERT_TRUE(fb.send());
  // The report is on disk and so counts as sent; the window stays open merely to tell the user the
  // path.
  EXPECT_EQ(sent, 1);
  EXPECT_TRUE(fb.isVisible());
  EXPECT_TRUE(fb.errorText().contains(fb.lastReportFolder())) << fb.errorText().toStdString();
  EXPECT_TRUE(QFileInfo(fb.lastReportFolder() + "/Feedback.txt").isFile());
}

TEST_F(FeedBackTest, AReportThatCannotBeWrittenIsAFailure) {
  // The folder's place is taken by a file.
  QDir(platform::Paths::state() + "/Vovezezo").removeRecursively();
  // A file where a folder is needed makes creating the folder fail for any user, which removed
  // write permission would not do for root.
  ASSERT_TRUE(testsupport::writeFile(platform::Paths::state() + "/Vovezezo", "in the way"));
  FeedBack fb;
  fb.setServiceURL(QUrl());
  fb.show();
  fill(fb);
  int sent = 0;
  QObject::connect(&fb, &FeedBack::reportSent, [&] { ++sent; });
  EXPECT_FALSE(fb.send());
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(fb.isVisible());
  EXPECT_TRUE(fb.errorText().contains("could not be saved")) << fb.errorText().toStdString();
  // The folder is named only after a report was really written, so callers cannot be sent to one
  // that does not exist.
  EXPECT_TRUE(fb.lastReportFolder().isEmpty());
  EXPECT_TRUE(opener_->shownItems().isEmpty());
}

TEST_F(FeedBackTest, ResetGivesAFreshFormButKeepsTheAddress) {
  FeedBack fb;
  fb.setServiceURL(QUrl());
  fill(fb);
  // Makes send() fail, so that there is an error text for the reset to clear. The address survives
  // although it is invalid, leaving the user to correct it.
  fb.emailField()->setText("bad address");
  fb.attachLogsBox()->setChecked(false);
  EXPECT_FALSE(fb.send());
  ASSERT_FALSE(fb.errorText().isEmpty());
  fb.resetFeedback();
  EXPECT_EQ(fb.messageField()->toPlainText(), "");
  EXPECT_EQ(fb.errorText(), "");
  EXPECT_TRUE(fb.attachLogsBox()->isChecked());
  EXPECT_EQ(fb.emailField()->text(), "bad address");
}

TEST_F(FeedBackTest, RunsApplicationModalOverTheParentsFrame) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{}; });
  FeedBack fb;
  fb.setServiceURL(server.url("/feedback"));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  fb.setFrameOriginWithParentRect(area);
  EXPECT_EQ(fb.pos(), QPoint(area.x() + (area.width() - fb.width()) / 2, area.y() + (area.height() - fb.height()) / 2));
  // A parent partly off the screen: the window stays on it.
  fb.setFrameOriginWithParentRect(QRect(area.right() - 50, area.bottom() - 50, 400, 300));
  EXPECT_LE(fb.frameGeometry().right(), area.right());
  EXPECT_LE(fb.frameGeometry().bottom(), area.bottom());
  EXPECT_GE(fb.x(), area.left());

  bool modal = false;
  // Has to be queued beforehand, because runModal() does not return until the window closes; the
  // function then runs inside its event loop.
  QTimer::singleShot(0, &fb, [&] {
    modal = QApplication::activeModalWidget() == &fb && fb.windowModality() == Qt::ApplicationModal;
    fill(fb);
    QTest::mouseClick(fb.sendButton(), Qt::LeftButton);
  });
  // If the post never finishes, this closes the window with Rejected, and the expectation below
  // fails instead of the program hanging.
  QTimer::singleShot(15000, &fb, [&] { fb.reject(); });  // never hang the test
  EXPECT_EQ(fb.runModal(), QDialog::Accepted) << fb.errorText().toStdString();
  EXPECT_TRUE(modal);
  EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
