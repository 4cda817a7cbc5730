// The whole application in this process: the application delegate, the main
// window and the real pages, with the temporary HOME and XDG folders of the
// test. Files come in as a user gives them (on the command line, or to a
// second start of the program) and are converted with the real engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include "CommonFunUI.h"
#include "ConvertViewCtrl.h"
#include "ConverteredViewCtrl.h"
#include "DownloadedItemViewCtrl.h"
#include "GaCollectManager.h"
#include "HoverTableView.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "MTImageView.h"
#include "MainMenuTarget.h"
#include "MainWindowCtrl.h"
#include "MediaFixtures.h"
#include "Paths.h"
#include "RunningApp.h"
#include "TestSupport.h"

namespace {

using e2e::probe;
using e2e::RunningApp;

// A short 320x180 H.264 + AAC clip with a tone of its own.
QString clip(const QString& name, int toneHz) {
  return testsupport::ffmpegFixture(
      name, {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1.5", "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=1.5").arg(toneHz), "-ac",
             "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
             "-shortest"});
}

// A copy of a fixture in a folder of the user's, as a user's own file.
QString userFile(const QString& fixture, const QString& name) {
  const QString folder = testsupport::homeDir() + QStringLiteral("/Clips");
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + name;
  QFile::remove(path);
  return QFile::copy(fixture, path) ? path : QString();
}

// Picks a format through the page's format pull-down and the real picker:
// the sub-category by its title, then the format by its id.
bool pickFormat(ConvertViewCtrl* page, const QString& subCategory, int formatId) {
  QTest::mouseClick(page->seleteFormatBtn(), Qt::LeftButton);
  return e2e::chooseInFormatPicker(subCategory, formatId);
}

constexpr int kMkvHd720 = 113;

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

}  // namespace

TEST(RazodevEndToEnd, FilesGivenAtStartAreConvertedAndListedAcrossARestart) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  const QString a =
      userFile(clip(QStringLiteral("e2e-a.mp4"), 440), QStringLiteral("first clip.mp4"));
  const QString b = userFile(clip(QStringLiteral("e2e-b.mp4"), 660), QStringLiteral("second.mp4"));
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());

  QStringList outputs;
  {
    RunningApp app({a, b});
    ASSERT_TRUE(app.ok());
    ConvertViewCtrl* page = app.convertPage();
    ASSERT_TRUE(page) << "the Convert page was not made for the files";
    ASSERT_TRUE(testsupport::waitFor([&] { return app.rowSources().size() == 2; }, 30000))
        << app.rowSources().join(", ").toStdString();
    EXPECT_EQ(app.rowSources(), (QStringList{a, b}));
    EXPECT_TRUE(page->isShowingConvertingList());

    ASSERT_TRUE(pickFormat(page, QStringLiteral("MKV"), kMkvHd720));
    for (const MediaItemViewCtrPtr& row : app.list()->getMediaNodeArray())
      EXPECT_EQ(row->mediaItem()->formatId(), kMkvHd720);

    QTest::mouseClick(page->converterAllBtn(), Qt::LeftButton);
    const QString folder = page->outputFolder();
    outputs = QStringList{folder + "/first clip.mkv", folder + "/second.mkv"};
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          return !app.list()->isConvertingOrBurn() && QFileInfo::exists(outputs[0]) &&
                 QFileInfo::exists(outputs[1]);
        },
        120000))
        << QDir(folder).entryList().join(", ").toStdString();
    for (const QString& out : outputs) {
      SCOPED_TRACE(out.toStdString());
      EXPECT_TRUE(probe(out, "format=format_name").contains(QStringLiteral("matroska")));
      EXPECT_EQ(probe(out, "stream=codec_name"), QStringLiteral("h264 aac"));
      EXPECT_EQ(probe(out, "stream=height").section(QLatin1Char(' '), 0, 0), QStringLiteral("720"));
    }

    QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
    EXPECT_FALSE(page->isShowingConvertingList());
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return sorted(app.convertedFiles()) == sorted(outputs); }, 30000))
        << app.convertedFiles().join(", ").toStdString();
    // The just-finished files show their pictures in their rows now, not
    // only after a restart.
    ConverteredViewCtrl* converted = page->converteredViewCtrl();
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
          for (const DownloadedItemPtr& entry : converted->displayItemArray()) {
            DownloadedItemViewCtrl* row = converted->rowViewCtrl(entry);
            if (!row || row->usesDefaultThumbnail() ||
                row->view()->height() != DownloadedItemViewCtrl::kRowHeight ||
                !row->view()->rect().contains(row->thumbnailView()->geometry()))
              return false;
          }
          return true;
        },
        15000));

    // Starting made no empty folders beside the output folder.
    const QString product = QStringLiteral("/") + CommonFunUI::bundleDisplayName();
    EXPECT_FALSE(QFileInfo::exists(platform::Paths::movies() + product));
    EXPECT_FALSE(QFileInfo::exists(platform::Paths::pictures() + product));
  }

  // A new start in the same HOME shows the converted files again.
  RunningApp again({});
  ASSERT_TRUE(again.ok());
  ConvertModulePage* shown =
      dynamic_cast<ConvertModulePage*>(again.delegate().mainWindowCtrl()->currentPage());
  ConvertViewCtrl* page = again.convertPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(shown, page) << "the application opens on the Convert page";
  EXPECT_TRUE(again.rowSources().isEmpty());
  QTest::mouseClick(page->converteredBtn(), Qt::LeftButton);
  EXPECT_TRUE(testsupport::waitFor(
      [&] { return sorted(again.convertedFiles()) == sorted(outputs); }, 30000))
      << again.convertedFiles().join(", ").toStdString();
}

TEST(RazodevEndToEnd, AFileGivenToASecondStartLandsOnTheRunningCopysConvertPage) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  const QString file =
      userFile(clip(QStringLiteral("e2e-c.mp4"), 550), QStringLiteral("handed over.mp4"));
  ASSERT_FALSE(file.isEmpty());
  RunningApp app({});
  ASSERT_TRUE(app.ok());

  // "razodev <file>" from the file's folder, as a file manager would start it.
  QProcess second;
  second.setWorkingDirectory(QFileInfo(file).absolutePath());
  second.start(testsupport::binDir() + QStringLiteral("/razodev"), {QFileInfo(file).fileName()});
  ASSERT_TRUE(second.waitForStarted(10000));
  // This process is the running copy: its event loop has to turn meanwhile.
  ASSERT_TRUE(testsupport::waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  ASSERT_TRUE(testsupport::waitFor([&] { return app.rowSources() == QStringList{file}; }, 30000))
      << app.rowSources().join(", ").toStdString();
  ConvertViewCtrl* page = app.convertPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(app.delegate().mainWindowCtrl()->currentPage(), page);
  EXPECT_TRUE(page->isShowingConvertingList());
  // The main menu's upload commands reach the list now that it has a row.
  EXPECT_TRUE(app.delegate().mainWindowCtrl()->validateMenuItem(
      QString::fromLatin1(MainMenuTarget::kClickUploadingToYouTube)));
}

namespace {

// The message box hung on the main window as a sheet, or nullptr.
MGMessageBox* sheetOn(QWidget* window) {
  if (!window) return nullptr;
  for (MGMessageBox* box : window->findChildren<MGMessageBox*>())
    if (box->isVisible() && box->windowModality() == Qt::WindowModal) return box;
  return nullptr;
}

// Files a user may name that razodev does not know by their name: two clips
// without an extension (one whose name begins with "-") and a note.
struct UnlistedFiles {
  QString folder, reverse, plain, notes;
  bool ok = false;
};

UnlistedFiles unlistedFiles() {
  UnlistedFiles f;
  f.reverse = userFile(clip(QStringLiteral("e2e-d.mp4"), 770), QStringLiteral("-reverse"));
  f.plain = userFile(clip(QStringLiteral("e2e-d.mp4"), 770), QStringLiteral("plainnoext"));
  f.folder = QFileInfo(f.reverse).absolutePath();
  f.notes = f.folder + QStringLiteral("/notes");
  f.ok = !f.reverse.isEmpty() && !f.plain.isEmpty() &&
         testsupport::writeFile(f.notes, "what to convert\n");
  return f;
}

const QString kNotesLine = QStringLiteral(
    "notes \u2014 not a video or audio file razodev can read: add video or audio files, DVD "
    "folders or ISO images");

// The two clips become rows; the note is named with why in one sheet on the
// main window, which its button closes.
void expectClipsAddedAndNoteNamed(RunningApp& app, const UnlistedFiles& f) {
  ASSERT_TRUE(testsupport::waitFor([&] { return app.rowSources().size() == 2; }, 30000))
      << app.rowSources().join(", ").toStdString();
  EXPECT_EQ(sorted(app.rowSources()), sorted({f.reverse, f.plain}));
  QWidget* window = app.delegate().mainWindow();
  ASSERT_TRUE(testsupport::waitFor([&] { return sheetOn(window) != nullptr; }, 10000))
      << "nothing said of the note";
  EXPECT_EQ(sheetOn(window)->messageTextField()->text(),
            QStringLiteral("Loading completed. 1 file failed to load! The failed file is:\r\n") +
                kNotesLine);
  QTest::mouseClick(sheetOn(window)->defaultButtion(), Qt::LeftButton);
  EXPECT_TRUE(testsupport::waitFor([&] { return sheetOn(window) == nullptr; }, 5000));
}

}  // namespace

// "razodev -- -reverse plainnoext notes": the clips are read although their
// names say nothing of their type; the note is named in a sheet on the main
// window with why, instead of the files going without a word.
TEST(RazodevEndToEnd, FilesOfNoKnownTypeGivenAtStartAreReadOrSaidWhyNot) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  const UnlistedFiles f = unlistedFiles();
  ASSERT_TRUE(f.ok);
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(f.folder));
  RunningApp app({QStringLiteral("--"), QStringLiteral("-reverse"), QStringLiteral("plainnoext"),
                  QStringLiteral("notes")});
  QDir::setCurrent(before);
  ASSERT_TRUE(app.ok());
  expectClipsAddedAndNoteNamed(app, f);
}

// The same files handed to the running copy by a second start.
TEST(RazodevEndToEnd, FilesOfNoKnownTypeHandedOverAreReadOrSaidWhyNot) {
  GaCollectManager::setDefaultServiceURL(QUrl());
  const UnlistedFiles f = unlistedFiles();
  ASSERT_TRUE(f.ok);
  RunningApp app({});
  ASSERT_TRUE(app.ok());

  QProcess second;
  second.setWorkingDirectory(f.folder);
  second.start(testsupport::binDir() + QStringLiteral("/razodev"),
               {QStringLiteral("--"), QStringLiteral("-reverse"), QStringLiteral("notes"),
                QStringLiteral("plainnoext")});
  ASSERT_TRUE(second.waitForStarted(10000));
  ASSERT_TRUE(testsupport::waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  expectClipsAddedAndNoteNamed(app, f);
}
