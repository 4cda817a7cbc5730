// A client's file put on an FTP server through the running helper program:
// the helper asks the platform service for the account, puts the file under
// the account's path and tells the client the progress on its endpoint.

#include "EndToEndTestEnv.h"
#include "FakePlatformService.h"
#include "FtpServerFixture.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPHelperEventReceiver.h"

using namespace endtoend;
using testsupport::FakePlatformService;
using testsupport::FtpServerFixture;

namespace {

// The service's coding of the account text: its first key-length letters
// interleaved with the key, then the rest as it is.
QString mixCoded(const QString& plain, const QString& key) {
  QString out;
  for (qsizetype j = 0; j < key.size(); ++j) out += QString(plain.at(j)) + key.at(j);
  return out + plain.mid(key.size());
}

TEST(EndToEndMixCode, TheHelperReadsWhatTheFakeServiceWrites) {
  const QString plain = QString("cGF0aD0xLzIvMyZob3N0PTEyNy4wLjAuMToyMTIx").repeated(2);
  EXPECT_EQ(OVHPComm::decodeMIXcode(mixCoded(plain, OVHPConfig::customEncodeKey()),
                                    OVHPConfig::customEncodeKey()),
            plain);
}

class EndToEndFtpFile : public HelperRun {};

TEST_F(EndToEndFtpFile, TheClientsFileGoesUnderTheAccountPathAndTheLastProgressIs100) {
  FtpServerFixture server;
  ASSERT_TRUE(server.isRunning());
  FakePlatformService service;
  service.setFault(QStringLiteral("ads"), FakePlatformService::Fault::NotFound);
  const QString account =
      QStringLiteral("path=3571/2026/client%20files&host=%1&username=%2&password=%3")
          .arg(server.host(), server.user(), server.password());
  service.setAnswer("FtpInfomation", FakePlatformService::ftpAnswer(
                                         mixCoded(QString::fromLatin1(account.toUtf8().toBase64()),
                                                  OVHPConfig::customEncodeKey())));
  helperapp::installFakeProduct(kClientId, "3571", "2.0", false);

  ClientEvents client;
  OVHPHelperEventReceiver receiver;
  receiver.setDelegate(&client);
  ASSERT_TRUE(receiver.listen(kClientId));

  startHelper(service.infoPlistEntries());
  const QByteArray bytes = randomBytes(7 * 32768 + 4000, 31);
  const QString local = testsupport::homeDir() + "/exports/the report #1.bin";
  ASSERT_TRUE(testsupport::writeFile(local, bytes));

  ASSERT_EQ(call("OVHPHelperControl", "uploadFileToFTP:::", {"3571", "2.0", local}),
            OVHPEventConnection::Status::Ok);
  const bool done = testsupport::waitFor(
      [&] {
        const auto progress = client.named("uploadProcessPercent::");
        return !progress.isEmpty() && progress.last().args.value(1) == "100.0";
      },
      120000);
  receiver.setDelegate(nullptr);
  ASSERT_TRUE(done) << helperLog().toStdString();

  const auto asked = service.requestsOfKind("FtpInfomation");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].path.contains("pid=3571&vid=2.0")) << asked[0].path.constData();
  EXPECT_EQ(server.bytesOf("3571/2026/client files/the report #1.bin"), bytes);
  EXPECT_EQ(server.commandsNamed("MKD"),
            (QStringList{"MKD /3571", "MKD /3571/2026", "MKD /3571/2026/client files"}));
  // Every event is the progress of this client's file, rising.
  double last = 0;
  for (const ClientEvent& e : client.events) {
    EXPECT_EQ(e.className, "OVHPHelperControl");
    EXPECT_EQ(e.selector, "uploadProcessPercent::");
    EXPECT_EQ(e.args.value(0), kClientId);
    EXPECT_GT(e.args.value(1).toDouble(), last) << e.args.value(1).toStdString();
    last = e.args.value(1).toDouble();
  }
}

}  // namespace
