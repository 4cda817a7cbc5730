// The whole application uploads a clip: the file given at start is
// converted by the conversion list for YouTube and uploaded through the
// export window, the upload bridge, the sharing framework and its script to
// the loopback YouTube of the tests; the bytes there are the converted file.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "Bundle.h"
#include "ExportProgressWndController.h"
#include "ExportWndController.h"
#include "FakeSharingService.h"
#include "GaCollectManager.h"
#include "MGHoverButton.h"
#include "MediaFixtures.h"
#include "ModalWatch.h"
#include "PropertyList.h"
#include "RunningApp.h"
#include "TestSupport.h"
#include "ThemedAlert.h"
#include "Workspace.h"

namespace {

using testsupport::FakeSharingService;
using testsupport::waitFor;

TEST(UploadEndToEnd, AClipIsConvertedAndItsBytesReachTheService) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  FakeSharingService youtube(FakeSharingService::Service::YouTube);
  ASSERT_TRUE(youtube.start());

  // The program's resources, with the service's account and addresses.
  QTemporaryDir resources;
  const QDir source(platform::Bundle::main().resourcePath());
  for (const QString& entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
    if (entry != QLatin1String("Info.plist"))
      QFile::link(source.filePath(entry), resources.filePath(entry));
  QVariantMap info =
      platform::PropertyList::readFile(source.filePath(QStringLiteral("Info.plist")))->toMap();
  info.insert(QStringLiteral("UploadAccount"),
              QVariantList{QVariantMap{{"typeID", "Youtube"},
                                       {"appId", youtube.clientId()},
                                       {"appSecret", youtube.clientSecret()}}});
  info.insert(QStringLiteral("UploadServiceEndpoints"),
              QVariantMap{{QStringLiteral("youtube"), youtube.endpoints()}});
  ASSERT_TRUE(platform::PropertyList::writeFile(resources.filePath(QStringLiteral("Info.plist")),
                                                info, platform::PropertyList::Format::Xml));
  testsupport::EnvGuard resourcesGuard("RAZODEV_RESOURCES");
  qputenv("RAZODEV_RESOURCES", QFile::encodeName(resources.path()));
  platform::Bundle::main().reload();
  auto browser = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(browser);

  const QString fixture = testsupport::ffmpegFixture(
      QStringLiteral("upload-e2e.mp4"),
      {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
       "sine=frequency=500:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "libx264", "-preset",
       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  ASSERT_FALSE(fixture.isEmpty());
  const QString folder = testsupport::homeDir() + QStringLiteral("/Clips");
  QDir().mkpath(folder);
  const QString clip = folder + QStringLiteral("/lake.mp4");
  ASSERT_TRUE(QFile::copy(fixture, clip));

  {
    e2e::RunningApp app({clip});
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(waitFor([&] { return app.rowSources().size() == 1; }, 30000));
    app.list()->clickUploadingToYouTube();
    ASSERT_TRUE(waitFor([&] { return app.list()->exportWndCtl() != nullptr; }));
    auto* w = static_cast<ExportWndController*>(app.list()->exportWndCtl());
    ASSERT_TRUE(waitFor([&] { return browser->openedUrls().size() == 1; }));

    // Signing in, in the browser.
    const QString page =
        QString::fromUtf8(testsupport::fetchWithoutRedirect(browser->openedUrls().first()));
    const QRegularExpressionMatch allow =
        QRegularExpression(QStringLiteral("id=\"allow\" href=\"([^\"]+)\"")).match(page);
    ASSERT_TRUE(allow.hasMatch());
    testsupport::fetchWithoutRedirect(
        QUrl(allow.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))));
    ASSERT_TRUE(waitFor([&] { return w->okButton()->isEnabled(); }, 60000));

    QString converted, congratulation;
    bool ended = false;
    testsupport::whenModalShows<ThemedAlert>([&](ThemedAlert* alert) {
      congratulation = alert->informativeText();
      const QStringList files = w->progressWndController()->finishedTaskFilePaths();
      converted = files.value(0);
      ended = true;
      alert->buttons().first()->click();
    });
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return ended; }, 240000));
    EXPECT_EQ(congratulation,
              QStringLiteral("The file has been successfully uploaded to Youtube."));
    ASSERT_FALSE(converted.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(converted));
    EXPECT_NE(converted, clip);
    ASSERT_EQ(youtube.videos().size(), 1);
    EXPECT_EQ(youtube.videos().first().size, QFileInfo(converted).size());
    EXPECT_EQ(youtube.receivedSha256(), testsupport::fileSha256Hex(converted));
    // The user's own file is untouched.
    EXPECT_EQ(testsupport::fileSha256Hex(clip), testsupport::fileSha256Hex(fixture));
    // The list lets the window go when the run has ended.
    EXPECT_TRUE(waitFor([&] { return app.list()->exportWndCtl() == nullptr; }));
  }
  platform::Workspace::setOpener(nullptr);
}

}  // namespace
