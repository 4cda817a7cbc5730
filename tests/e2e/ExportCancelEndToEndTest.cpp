// The whole application: rows of every kind on the Convert page, the export
// window opened from the Export menu for each service and ended without a
// run (its Cancel button, Escape, its close button). Every row is then what
// it was, and converting gives what it gave before the window opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "../convert/RowEncoding.h"
#include "Bundle.h"
#include "EncFormatMgr.h"
#include "EncFormatMgrSocialNetworks.h"
#include "EncodeParamAuto.h"
#include "ExportWndController.h"
#include "GaCollectManager.h"
#include "MGHoverButton.h"
#include "MainMenuTarget.h"
#include "MediaFixtures.h"
#include "OVIFOFileInfo.h"
#include "PropertyList.h"
#include "RunningApp.h"
#include "TestSupport.h"
#include "UploadAccountStore.h"
#include "Vododeveda.h"
#include "Workspace.h"

namespace {

using e2e::RunningApp;
using rowencoding::RowEncoding;
using testsupport::waitFor;

// Every service at a loopback port where nothing listens: nothing reaches a
// real service.
QVariantMap closedEndpoints() {
  const QString closed = QStringLiteral("http://127.0.0.1:9");
  const QVariantMap common{{"auth", closed + "/auth"}, {"token", closed + "/token"}};
  QVariantMap youtube = common, facebook = common, vimeo = common;
  youtube.insert("api", closed + "/youtube/v3");
  youtube.insert("upload", closed + "/upload/youtube/v3/videos");
  youtube.insert("watch", closed + "/watch?v=");
  youtube.insert("signin", "browser");
  facebook.insert("graph", closed + "/v19.0");
  facebook.insert("video", closed + "/v19.0");
  facebook.insert("watch", closed + "/");
  facebook.insert("signin", "embedded");
  vimeo.insert("api", closed);
  vimeo.insert("signin", "embedded");
  return {{"youtube", youtube}, {"facebook", facebook}, {"vimeo", vimeo}};
}

// A signed-in account that the sharing script takes without asking the
// service: the window shows the service's page without a sign-in sheet.
void storeSignedInAccount(const char* key) {
  QVariantMap account;
  account.insert(QStringLiteral("name"), QStringLiteral("Fenna"));
  account.insert(QStringLiteral("access_token"),
                 QStringLiteral(R"({"access_token":"t0k3n","refresh_token":"","expires_at":0})"));
  account.insert(QStringLiteral("api_key"), QStringLiteral("key"));
  account.insert(QStringLiteral("api_secret"), QStringLiteral("secret"));
  account.insert(QStringLiteral("Api_category_key"), QStringList{"Music", "Gaming"});
  ASSERT_TRUE(UploadAccountStore::shared().setAccount(QString::fromLatin1(key), account));
}

// A copy of a fixture in a folder of the user's, as a user's own file.
QString userFile(const QString& fixture, const QString& name) {
  const QString folder = testsupport::homeDir() + QStringLiteral("/Clips");
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  QFile::remove(path);
  return QFile::copy(fixture, path) ? path : QString();
}

QString clip(const QString& name, int toneHz) {
  return testsupport::ffmpegFixture(
      name, {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=2").arg(toneHz), "-ac",
             "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
             "-b:a", "64k", "-shortest"});
}

// Chooses the Export menu's item for the action, as a user does.
bool chooseFromExportMenu(RunningApp& app, const char* action) {
  QMenuBar* bar = app.delegate().mainMenu();
  if (!bar) return false;
  for (QAction* title : bar->actions()) {
    QMenu* menu = title->menu();
    if (!menu) continue;
    for (QAction* item : menu->actions()) {
      if (item->data().toString() != QLatin1String(action)) continue;
      emit menu->aboutToShow();
      if (!item->isEnabled()) return false;
      item->trigger();
      return true;
    }
  }
  return false;
}

enum class Ending { CancelButton, Escape, CloseButton };

TEST(ExportCancelEndToEnd, EndingTheWindowWithoutARunLeavesEveryRowAsItWas) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  // The program's resources, with the services at closed ports.
  QTemporaryDir resources;
  const QDir source(platform::Bundle::main().resourcePath());
  for (const QString& entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
    if (entry != QLatin1String("Info.plist"))
      QFile::link(source.filePath(entry), resources.filePath(entry));
  QVariantMap info =
      platform::PropertyList::readFile(source.filePath(QStringLiteral("Info.plist")))->toMap();
  info.insert(QStringLiteral("UploadServiceEndpoints"), closedEndpoints());
  ASSERT_TRUE(platform::PropertyList::writeFile(resources.filePath(QStringLiteral("Info.plist")),
                                                info, platform::PropertyList::Format::Xml));
  testsupport::EnvGuard resourcesGuard("RAZODEV_RESOURCES");
  qputenv("RAZODEV_RESOURCES", QFile::encodeName(resources.path()));
  platform::Bundle::main().reload();
  auto browser = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(browser);
  for (const char* key : {"YoutubeAuthorInfoKey", "FacebookAuthorInfoKey", "VimeoAuthorInfoKey"})
    storeSignedInAccount(key);

  const QString holiday = userFile(clip(QStringLiteral("export-cancel-a.mp4"), 370),
                                   QStringLiteral("holiday.mp4"));
  const QString byHand = userFile(clip(QStringLiteral("export-cancel-b.mp4"), 490),
                                  QStringLiteral("by hand.mp4"));
  const QString done = userFile(clip(QStringLiteral("export-cancel-c.mp4"), 610),
                                QStringLiteral("done.mp4"));
  ASSERT_FALSE(holiday.isEmpty() || byHand.isEmpty() || done.isEmpty());
  QTemporaryDir work;
  {
    RunningApp app({holiday, byHand, done});
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE(waitFor([&] { return app.rowSources().size() == 3; }, 30000));
    ConvertingViewCtrl* list = app.list();
    ConvertViewCtrl* page = app.convertPage();
    // A DVD title, as the import gives it.
    const QString dvd = testsupport::fixtureDvdFolder();
    ASSERT_FALSE(dvd.isEmpty());
    OVIFOFileInfoPtr ifo = OVIFOFileInfo::initWithDVDPath(dvd);
    ASSERT_TRUE(ifo && ifo->isValid());
    list->addMediaFiles(
        {IM_MediaItem::initDVDItemWithTitleInfo(ifo->programInfos().itemAtIndex(0), ifo)});
    const QList<MediaItemViewCtrPtr> rows = list->getMediaNodeArray();
    ASSERT_EQ(rows.size(), 4);
    const QStringList names = {"holiday", "by hand", "done", "DVD title"};
    for (const MediaItemViewCtrPtr& row : rows) list->setConverterFormat(row.get(), 47);

    // A bit rate picked in the encoding-settings window instead of Smart-Fit's.
    tagEncodeParamEx hand = *rows[1]->mediaItem()->encodeParam();
    SetAutomaticOfEncParam(&hand, kEncAutoVideoBitrate, false);
    hand.video.nBitrate = 900 * 1000;
    rows[1]->setEncodeParam(hand);

    // One row converted already, with its own Convert button.
    list->mediaItemStartConverter(rows[2].get());
    ASSERT_TRUE(waitFor(
        [&] { return rows[2]->converterStatus() == MediaItemViewCtr::kStatusSucceeded; }, 120000));
    const QString doneOutput = rows[2]->converterItem()->outputFile();
    ASSERT_TRUE(waitFor([&] { return app.convertedFiles() == QStringList{doneOutput}; }, 30000));

    auto encodings = [&] {
      QList<RowEncoding> all;
      for (const MediaItemViewCtrPtr& row : list->getMediaNodeArray())
        all << rowencoding::rowEncoding(*row, list->taskManager().get(), work.filePath("arguments"));
      return all;
    };
    const QList<RowEncoding> before = encodings();
    // What converting each row gives: a copy of its item, converted now.
    QList<rowencoding::OutputFacts> references;
    for (int i = 0; i < rows.size(); ++i) {
      const QString output = work.filePath(QStringLiteral("reference-%1.mp4").arg(i));
      const IM_ConvertTaskPtr task =
          Vododeveda::createConvertTask(rows[i]->mediaItem()->copy(), output, nullptr);
      ASSERT_TRUE(task);
      task->start();
      ASSERT_TRUE(task->waitForFinished(120000));
      references << rowencoding::outputFacts(output);
    }

    const struct {
      int service;
      const char* action;
      Ending ending;
    } endings[] = {
        {0, MainMenuTarget::kClickUploadingToYouTube, Ending::CancelButton},
        {1, MainMenuTarget::kClickUploadingToFacebook, Ending::CancelButton},
        {2, MainMenuTarget::kClickUploadingToVimeo, Ending::CancelButton},
        {1, MainMenuTarget::kClickUploadingToFacebook, Ending::Escape},
        {2, MainMenuTarget::kClickUploadingToVimeo, Ending::CloseButton},
    };
    for (const auto& e : endings) {
      SCOPED_TRACE(e.action);
      SCOPED_TRACE(int(e.ending));
      ASSERT_TRUE(chooseFromExportMenu(app, e.action));
      // The service's format is the rows' while the window is there.
      const int serviceFormat = socialNetworksFormat(
          EncFormatMgr::sharedManager(QString(), QString()), e.service);
      for (const MediaItemViewCtrPtr& row : rows)
        EXPECT_EQ(row->mediaItem()->formatId(), serviceFormat);
      ASSERT_TRUE(waitFor([&] { return list->exportWndCtl() != nullptr; }, 10000));
      auto* w = static_cast<ExportWndController*>(list->exportWndCtl());
      ASSERT_TRUE(waitFor([&] { return w->window()->isVisible() && w->currentPage(); }, 10000));
      // The page's sign-in part: signed in, the start button comes on.
      ASSERT_TRUE(waitFor([&] { return w->okButton()->isEnabled(); }, 20000));
      switch (e.ending) {
        case Ending::CancelButton:
          QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
          break;
        case Ending::Escape:
          QTest::keyClick(w->window(), Qt::Key_Escape);
          break;
        case Ending::CloseButton:
          ASSERT_TRUE(w->window()->windowHandle());
          w->window()->windowHandle()->close();
          break;
      }
      ASSERT_TRUE(waitFor([&] { return list->exportWndCtl() == nullptr; }, 10000));
      const QList<RowEncoding> now = encodings();
      ASSERT_EQ(now.size(), before.size());
      for (int i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        rowencoding::expectSameEncoding(before[i], now[i]);
      }
      EXPECT_EQ(app.convertedFiles(), QStringList{doneOutput});
    }
    EXPECT_TRUE(browser->openedUrls().isEmpty()) << "no sign-in was started";

    // Convert All: the finished row stays as it is, the others come out as
    // they did before the window.
    QTest::mouseClick(page->converterAllBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitFor(
        [&] {
          if (list->isConvertingOrBurn()) return false;
          for (const MediaItemViewCtrPtr& row : rows)
            if (row->converterStatus() != MediaItemViewCtr::kStatusSucceeded) return false;
          return true;
        },
        240000));
    EXPECT_EQ(rows[2]->converterItem()->outputFile().toStdString(), doneOutput.toStdString());
    // The Converted list takes each file once its task has ended.
    EXPECT_TRUE(waitFor([&] { return app.convertedFiles().size() == 4; }, 30000))
        << app.convertedFiles().join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(names[i].toStdString());
      rowencoding::expectSameOutput(references[i],
                                    rowencoding::outputFacts(rows[i]->converterItem()->outputFile()));
    }
  }
  platform::Workspace::setOpener(nullptr);
}

}  // namespace
