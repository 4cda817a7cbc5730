// The multipart uploader: bodies byte for byte, refusals before any request,
// answers and failures handed to the answer object, and the main window's
// page upload that sends only the file the user chose.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include "CollectTestEnv.h"
#include "OVHPFileUploader.h"
#include "OVHPPageUpload.h"
#include "OVHPUploadFileStatusResponseParser.h"
#include "OVHPWebRequestQueue.h"

using namespace collecttest;
using testsupport::FakePlatformService;

namespace {

class MultipartUpload : public CollectTestEnv {
 protected:
  QString uploadURL() const {
    return OVHPURLBuilder::Instance().uploadZipDataURLString(QStringLiteral("1001"),
                                                             QStringLiteral("2.0"));
  }
  static QByteArray expectedBody(const QByteArray& fileName, const QByteArray& bytes) {
    QByteArray body("--0xZidivuv\r\nContent-Disposition: form-data; name=\"log\"; filename=\"");
    body += fileName + "\"\r\n\r\n" + bytes + "\r\n--0xZidivuv--\r\n";
    body.append('\0');
    return body;
  }
};

TEST_F(MultipartUpload, TheBodyIsTheFileBetweenTheBoundaryLines) {
  struct Case {
    const char* fileName;
    int size;
  };
  const Case cases[] = {{"a.zip", 10}, {"1001_2.0_17.03.08.zip", 3 * 1024 * 1024 + 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    service_.clearRequests();
    const QByteArray bytes = randomBytes(c.size, quint32(c.size));
    const QString path =
        testsupport::homeDir() + QStringLiteral("/mp/") + QLatin1String(c.fileName);
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    OVHPFileUploader uploader;
    auto parser = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
    ASSERT_TRUE(uploader.uploadFile(parser, uploadURL(), path));
    ASSERT_TRUE(testsupport::waitFor([&] { return uploader.isIdle(); }, 60000));
    const auto requests = service_.requestsOfKind(QStringLiteral("upload"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].headers.value("content-type"),
              QByteArray("multipart/form-data; boundary=0xZidivuv"));
    EXPECT_TRUE(requests[0].body == expectedBody(c.fileName, bytes))
        << "body of " << requests[0].body.size() << " bytes";
    EXPECT_TRUE(parser->uploadFileStatus());
  }
}

TEST_F(MultipartUpload, NothingIsSentForAMissingAddressOrFile) {
  const QString empty = testsupport::homeDir() + QStringLiteral("/mp/empty.log");
  ASSERT_TRUE(testsupport::writeFile(empty, QByteArray()));
  const QString good = testsupport::homeDir() + QStringLiteral("/mp/good.log");
  ASSERT_TRUE(testsupport::writeFile(good, "some log"));
  struct Case {
    const char* what;
    QString url;
    QString path;
  };
  const Case cases[] = {
      {"no address", QString(), good},
      {"no path", uploadURL(), QString()},
      {"missing file", uploadURL(), testsupport::homeDir() + QStringLiteral("/mp/none.log")},
      {"empty file", uploadURL(), empty},
      {"a folder", uploadURL(), testsupport::homeDir() + QStringLiteral("/mp")},
  };
  service_.clearRequests();
  OVHPFileUploader uploader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parser = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
    EXPECT_FALSE(uploader.uploadFile(parser, c.url, c.path));
    EXPECT_FALSE(uploader.uploadFile(c.url, c.path));
    EXPECT_TRUE(uploader.isIdle());
  }
  EXPECT_EQ(service_.requestCount(), 0);
}

TEST_F(MultipartUpload, TheAnswerOrTheFailureReachesTheAnswerObject) {
  const QString path = testsupport::homeDir() + QStringLiteral("/mp/answer.zip");
  ASSERT_TRUE(testsupport::writeFile(path, randomBytes(64 * 1024, 5)));
  struct Case {
    const char* what;
    QByteArray answer;
    FakePlatformService::Fault fault;
    bool taken;
    bool failed;
  };
  const Case cases[] = {
      {"ok", FakePlatformService::statusAnswer(QStringLiteral("ok")),
       FakePlatformService::Fault::None, true, false},
      {"OK in capitals", FakePlatformService::statusAnswer(QStringLiteral("OK")),
       FakePlatformService::Fault::None, true, false},
      {"refused", FakePlatformService::statusAnswer(QStringLiteral("fail")),
       FakePlatformService::Fault::None, false, false},
      {"server error", {}, FakePlatformService::Fault::ServerError, false, true},
      {"cut connection", {}, FakePlatformService::Fault::CutConnection, false, true},
      {"hung server", {}, FakePlatformService::Fault::Hang, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service_.clearFaults();
    service_.resetAnswers();
    if (!c.answer.isEmpty()) service_.setAnswer(QStringLiteral("upload"), c.answer);
    service_.setFault(QStringLiteral("upload"), c.fault);
    OVHPFileUploader uploader;
    uploader.setInactivityTimeoutMsForTesting(1500);
    auto parser = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
    ASSERT_TRUE(uploader.uploadFile(parser, uploadURL(), path));
    ASSERT_TRUE(testsupport::waitFor([&] { return uploader.isIdle(); }, 60000));
    EXPECT_EQ(parser->uploadFileStatus(), c.taken);
    EXPECT_EQ(parser->webResponseError().has_value() && parser->webResponseError()->isNetwork(),
              c.failed);
  }
  service_.clearFaults();
}

TEST_F(MultipartUpload, UploadsWaitInOrderOneAtATime) {
  OVHPFileUploader uploader;
  QStringList names;
  for (const char* name : {"one.zip", "two.zip", "three.zip"}) {
    const QString path =
        testsupport::homeDir() + QStringLiteral("/mp/order/") + QLatin1String(name);
    ASSERT_TRUE(testsupport::writeFile(path, randomBytes(200 * 1024, quint32(qHash(name)))));
    ASSERT_TRUE(uploader.uploadFile(uploadURL(), path));
    names << QLatin1String(name);
  }
  ASSERT_TRUE(testsupport::waitFor([&] { return uploader.isIdle(); }, 60000));
  const auto requests = service_.requestsOfKind(QStringLiteral("upload"));
  QStringList seen;
  for (const auto& r : requests) {
    const int at = r.body.indexOf("filename=\"") + 10;
    seen << QString::fromUtf8(r.body.mid(at, r.body.indexOf('"', at) - at));
  }
  EXPECT_EQ(seen, names);
}

// The transfer runs on a thread of its own: an uploader that goes while its
// server sits on the answer ends the transfer promptly (long before the
// inactivity time-out) and hands nothing on, then or later; the next uploader
// works as usual.
TEST_F(MultipartUpload, AnUploaderThatGoesMidTransferEndsItAndHandsNothingOn) {
  const QString path = testsupport::homeDir() + QStringLiteral("/mp/gone.zip");
  ASSERT_TRUE(testsupport::writeFile(path, randomBytes(512 * 1024, 11)));
  service_.clearRequests();
  service_.setFault(QStringLiteral("upload"), FakePlatformService::Fault::Hang);
  auto parser = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
  QElapsedTimer clock;
  {
    OVHPFileUploader uploader;
    uploader.setInactivityTimeoutMsForTesting(120000);
    bool handedOn = false;
    QObject::connect(&uploader, &OVHPFileUploader::exchangeFinished, [&] { handedOn = true; });
    ASSERT_TRUE(uploader.uploadFile(parser, uploadURL(), path));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !service_.requestsOfKind(QStringLiteral("upload")).isEmpty(); }, 60000));
    EXPECT_FALSE(uploader.isIdle());
    EXPECT_FALSE(handedOn);
    clock.start();
  }
  EXPECT_LT(clock.elapsed(), 30000);
  // Whatever the worker posted before it ended is dropped with the uploader.
  QCoreApplication::processEvents();
  EXPECT_FALSE(parser->uploadFileStatus());
  EXPECT_FALSE(parser->webResponseError().has_value());

  service_.clearFaults();
  OVHPFileUploader next;
  auto answer = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
  ASSERT_TRUE(next.uploadFile(answer, uploadURL(), path));
  ASSERT_TRUE(testsupport::waitFor([&] { return next.isIdle(); }, 60000));
  EXPECT_TRUE(answer->uploadFileStatus());
}

// The page names a file in its command; the window passes on only the file
// the user chose (else ""). Whatever the page named, nothing else is sent.
TEST_F(MultipartUpload, APageUploadSendsOnlyTheChosenFile) {
  const QString chosen = testsupport::homeDir() + QStringLiteral("/mp/page/chosen.log");
  ASSERT_TRUE(testsupport::writeFile(chosen, "what the user chose"));
  const QString secret = testsupport::homeDir() + QStringLiteral("/.ssh/id_rsa");
  ASSERT_TRUE(testsupport::writeFile(secret, "secret"));
  struct Case {
    const char* what;
    QVariantMap command;
    bool sent;
  };
  const Case cases[] = {
      {"the chosen file",
       {{"ovpt", "uploadlog"},
        {"ovp_ticket_id", "T-17"},
        {"upload_file", chosen},
        {"ovpv_filename", QString::fromLatin1(QByteArray("chosen.log").toBase64())}},
       true},
      {"another file named by the page",
       {{"ovpt", "uploadlog"},
        {"ovp_ticket_id", "T-17"},
        {"upload_file", QString()},
        {"ovpv_filename", QString::fromLatin1(secret.toUtf8().toBase64())}},
       false},
      {"no chosen file at all",
       {{"ovpt", "uploadlog"},
        {"ovp_ticket_id", "T-17"},
        {"ovpv_filename", QString::fromLatin1(secret.toUtf8().toBase64())}},
       false},
      {"no ticket", {{"ovpt", "uploadlog"}, {"upload_file", chosen}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service_.clearRequests();
    EXPECT_EQ(OVHPPageUpload::uploadLog(c.command), c.sent);
    auto& uploader = OVHPFileUploader::shareFileUploader();
    ASSERT_TRUE(testsupport::waitFor([&] { return uploader.isIdle(); }, 60000));
    const auto requests = service_.requestsOfKind(QStringLiteral("ticket"));
    if (!c.sent) {
      EXPECT_TRUE(requests.isEmpty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].path.contains("ticket_id=T-17"));
    EXPECT_TRUE(
        requests[0].body.contains("filename=\"chosen.log\"\r\n\r\nwhat the user chose\r\n"));
    EXPECT_FALSE(requests[0].body.contains("secret"));
  }
}

}  // namespace
