// The multipart uploader's file goes only where it was meant to: a redirect
// that would send it again leads only within the origin of the upload's
// address, and the file's name cannot break out of the part's head.

#include <QFileInfo>

#include "CollectTestEnv.h"
#include "LoopbackHttpServer.h"
#include "OVHPFileUploader.h"
#include "OVHPUploadFileStatusResponseParser.h"

using namespace collecttest;
using testsupport::FakePlatformService;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LoopbackHttpServer;

namespace {

class MultipartRedirect : public CollectTestEnv {};

TEST_F(MultipartRedirect, TheFileIsSentAgainOnlyWithinItsOrigin) {
  const QString path = testsupport::homeDir() + QStringLiteral("/mpr/private.zip");
  const QByteArray bytes = randomBytes(96 * 1024, 21);
  ASSERT_TRUE(testsupport::writeFile(path, bytes));
  const QByteArray ok = FakePlatformService::statusAnswer(QStringLiteral("ok"));
  LoopbackHttpServer elsewhere([&](const HttpRequest&) {
    HttpResponse response;
    response.body = ok;
    return response;
  });
  struct Case {
    const char* what;
    int status;
    bool sameOrigin;
    bool taken;
  };
  const Case cases[] = {
      {"307 to another origin", 307, false, false},
      {"308 to another origin", 308, false, false},
      {"307 within the origin", 307, true, true},
      {"308 within the origin", 308, true, true},
      {"303 to another origin, as a GET", 303, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = elsewhere.requestCount();
    const QByteArray target = c.sameOrigin ? QByteArray("/interface.php?m=upload&moved=1")
                                           : elsewhere.url(QStringLiteral("/take")).toEncoded();
    LoopbackHttpServer origin([&](const HttpRequest& r) {
      HttpResponse response;
      if (r.path.contains("moved=1")) {
        response.body = ok;
      } else {
        response.status = c.status;
        response.reason = "Moved";
        response.headers.insert("Location", target);
      }
      return response;
    });
    OVHPFileUploader uploader;
    uploader.setInactivityTimeoutMsForTesting(10000);
    auto parser = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
    ASSERT_TRUE(uploader.uploadFile(
        parser, origin.url(QStringLiteral("/interface.php?m=upload")).toString(), path));
    ASSERT_TRUE(testsupport::waitFor([&] { return uploader.isIdle(); }, 60000));
    const QList<HttpRequest> away = elsewhere.requests().mid(before);
    for (const HttpRequest& r : away)
      EXPECT_FALSE(r.body.contains(bytes.left(4096))) << "the file went to " << r.path.constData();
    if (!c.taken) {
      EXPECT_TRUE(away.isEmpty());
      EXPECT_FALSE(parser->uploadFileStatus());
      ASSERT_TRUE(parser->webResponseError());
      EXPECT_TRUE(parser->webResponseError()->isNetwork());
      continue;
    }
    EXPECT_TRUE(parser->uploadFileStatus());
    if (c.sameOrigin) {
      ASSERT_EQ(origin.requestCount(), 2);
      EXPECT_EQ(origin.requests().at(1).method, QByteArray("POST"));
      EXPECT_TRUE(origin.requests().at(1).body.contains(bytes));
    } else {
      ASSERT_EQ(away.size(), 1);
      EXPECT_EQ(away.at(0).method, QByteArray("GET"));
    }
  }
}

// File names are the user's own and may hold anything but "/" and NUL. The
// part's head holds the name as one quoted value: a quotation mark or a
// backslash escaped, line breaks and other control characters as "%XX".
TEST_F(MultipartRedirect, TheFileNameStaysInsideItsQuotedValue) {
  struct Case {
    const char* fileName;
    const char* quoted;
  };
  const Case cases[] = {
      {"plain.zip", "\"plain.zip\""},
      {"say \"hi\".log", "\"say \\\"hi\\\".log\""},
      {"back\\slash\\", "\"back\\\\slash\\\\\""},
      {"a\r\nX-Injected: 1\r\n\r\n<b>.log", "\"a%0D%0AX-Injected: 1%0D%0A%0D%0A<b>.log\""},
      {"tab\tdel\x7f.log", "\"tab%09del%7F.log\""},
      {"caf\xc3\xa9 \xe2\x82\xac.log", "\"caf\xc3\xa9 \xe2\x82\xac.log\""},
  };
  LoopbackHttpServer server([](const HttpRequest&) {
    HttpResponse response;
    response.body = FakePlatformService::statusAnswer(QStringLiteral("ok"));
    return response;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const QString name = QString::fromUtf8(c.fileName);
    const QString path = testsupport::homeDir() + QStringLiteral("/mpn/") + name;
    ASSERT_TRUE(testsupport::writeFile(path, "the log"));
    ASSERT_EQ(QFileInfo(path).fileName(), name);
    const int before = server.requestCount();
    OVHPFileUploader uploader;
    auto parser = std::make_shared<OVHPUploadFileStatusResponseParser>(nullptr);
    ASSERT_TRUE(uploader.uploadFile(parser, server.url(QStringLiteral("/up")).toString(), path));
    ASSERT_TRUE(testsupport::waitFor([&] { return uploader.isIdle(); }, 60000));
    ASSERT_EQ(server.requestCount(), before + 1);
    const QByteArray body = server.requests().at(before).body;
    // The head is the boundary line and one header line, then the file.
    const QByteArray head =
        "--0xZidivuv\r\nContent-Disposition: form-data; name=\"log\"; filename=" +
        QByteArray(c.quoted) + "\r\n\r\nthe log\r\n--0xZidivuv--\r\n";
    EXPECT_EQ(body.toStdString(), (head + '\0').toStdString());
  }
}

}  // namespace
