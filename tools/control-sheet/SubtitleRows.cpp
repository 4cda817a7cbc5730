// Rows of the subtitle and media information family: a row's subtitle
// pull-down and its menu, the encoding chooser of the subtitle file dialog
// and the dialog itself, and the media information window.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "CMMenu.h"
#include "EncodingPopUpButton.h"
#include "IM_MediaItem.h"
#include "LoadSubtitleManager.h"
#include "MGPullDownButton.h"
#include "MediaInfomationWinCtrl.h"
#include "OVMediaFileInfo.h"
#include "ProgramInfo.h"
#include "SheetRow.h"
#include "VuvavadorFunctions.h"

namespace {

// A probed-looking source: 1920x1080 H.264, AAC stereo and MP3 mono, and
// the given subtitle streams.
IM_MediaItemPtr sampleItem(const QString& path, const QStringList& subtitles) {
  auto p = std::make_shared<ProgramInfo>();
  p->setID(1);
  p->setMediaLength(5423.5);
  // The total is set apart from the streams and is not their sum: video and audio add up to
  // 8,256,000, a little below it.
  p->setBitrate(8400000);
  auto v = std::make_shared<IM_VideoStreamInfo>();
  v->setBitRate(8000000);
  v->setFourCC(StringToFourCC(QStringLiteral("H264")));
  v->setCodecName(QStringLiteral("h264"));
  v->setVideoSrcInfo({1920, 1080, 23.976});
  p->videoStreamInfos().append(v);
  auto a = std::make_shared<IM_AudioStreamInfo>();
  a->setID(1);
  a->setBitRate(192000);
  // Codes are four characters long, so three-letter names are padded with a space.
  a->setFourCC(StringToFourCC(QStringLiteral("AAC ")));
  a->setCodecName(QStringLiteral("aac"));
  a->setAudioInfo({48000, 2});
  p->audioStreamInfos().append(a);
  auto b = std::make_shared<IM_AudioStreamInfo>();
  b->setID(2);
  b->setBitRate(64000);
  b->setFourCC(StringToFourCC(QStringLiteral("MP3 ")));
  b->setCodecName(QStringLiteral("mp3"));
  b->setAudioInfo({44100, 1});
  p->audioStreamInfos().append(b);
  for (int i = 0; i < subtitles.size(); ++i) {
    auto s = std::make_shared<IM_SubPicStreamInfo>();
    // Subtitle ids start at 10 to stay clear of the audio ids 1 and 2: English and French become
    // 10 and 11.
    s->setID(10 + i);
    s->setCodecName(QStringLiteral("subrip"));
    s->setFourCC(StringToFourCC(QStringLiteral("SRT ")));
    s->setTextBased(true);
    s->setLanguageDesc(subtitles.at(i));
    p->subPicStreamInfos().append(s);
  }
  auto info = std::make_shared<OVMediaFileInfo>();
  info->setFilePath(path);
  info->setValid(true);
  // Copied from the program so that the two records of the length agree.
  info->setDuration(p->mediaLength());
  return IM_MediaItem::initMediaItemWithProgramInfo(p, info);
}

bool writeText(const QString& path, const QByteArray& text) {
  QFile f(path);
  // The write is tried only if the file opened, and the result is true only if every byte was
  // accepted. Opening this way empties an existing file; the destructor closes it.
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Shows the menu from the button the way a click does and grabs it.
QImage shownMenu(MGPullDownButton* button, QWidget* host) {
  QImage shot;
  const CMMenuPtr menu = button->cmmenu();
  if (!menu) return shot;
  // The timer is armed before the menu opens, because the pop-up call below has to stay inside its
  // own event loop until the menu closes. The lambda runs within that loop and writes to the local
  // `shot`, so it relies on the call not returning earlier.
  QTimer::singleShot(50, [&] {
    if (QWidget* shown = QApplication::activePopupWidget()) shot = shown->grab().toImage();
    // Outside the if on purpose: the menu has to be closed even when no pop-up was found to grab,
    // or the call below would go on waiting for a user. The result is then a null image, as it is
    // for a button without a menu.
    menu->cancelTracking();
  });
  menu->setMinimumWidth(button->width());
  // The point is in the host's coordinates, so the button must be a direct child of the host.
  // QRect's bottom() is the last row inside: for y 10 and height 24 it is 33, and adding 1 puts
  // the menu at 34, right below the button.
  menu->popUpContextMenuAtLocation(QPointF(button->x(), button->geometry().bottom() + 1), host);
  return shot;
}

}  // namespace

void addSubtitleRows(std::vector<SheetRow>& rows) {
  // The folder and its files are removed when this function returns, so everything that reads them
  // has to finish before that.
  QTemporaryDir dir;
  // Only the path is used; no film is written. The two subtitle files share its base name, which
  // ties them to it.
  const QString film = dir.filePath(QStringLiteral("Holiday.mp4"));
  writeText(dir.filePath(QStringLiteral("Holiday.srt")),
            "1\n00:00:01,000 --> 00:00:03,000\nWelcome to the beach.\n");
  writeText(dir.filePath(QStringLiteral("Holiday.ass")),
            "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
            "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
            "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,Welcome to the beach.\n");

  {
    SheetRow row{QStringLiteral("Subtitle pull-down and menu"), {}};
    QWidget host;
    host.resize(360, 220);
    host.show();
    auto* button = new MGPullDownButton(&host);
    button->setGeometry(10, 10, 200, 24);

    // Inner streams, nothing chosen.
    auto inner = LoadSubtitleManager::shareManager();
    const IM_MediaItemPtr streams =
        sampleItem(QStringLiteral("/media/Concert.mkv"), {QStringLiteral("English"), QStringLiteral("French")});
    inner->setSubTitleMenuWithMediaItemEx(streams, button);
    row.cells.push_back({QStringLiteral("inner streams"), sheetShot(button, QSize(200, 24))});
    // sheetShot puts the button on its own page, so it has to go back to the host before the menu
    // is placed against it. setParent() also hides a widget, which is why the geometry and show()
    // are repeated.
    button->setParent(&host);
    button->setGeometry(10, 10, 200, 24);
    button->show();
    row.cells.push_back({QStringLiteral("its menu"), shownMenu(button, &host)});

    // Files beside the source: the ".ass" file taken by itself.
    auto files = LoadSubtitleManager::shareManager();
    // The item has no subtitle streams of its own, so what the button and menu show about
    // subtitles comes from the files in the folder.
    files->setSubTitleMenuWithMediaItemEx(sampleItem(film, {}), button);
    row.cells.push_back({QStringLiteral("file taken"), sheetShot(button, QSize(200, 24))});
    button->setParent(&host);
    button->setGeometry(10, 10, 200, 24);
    button->show();
    row.cells.push_back({QStringLiteral("its menu"), shownMenu(button, &host)});
    // An item without video: no menu, the row disables the pull-down.
    files->clearSubTitleMenu();
    button->setEnabled(false);
    button->setTitle(QStringLiteral("No Subtitle"));
    row.cells.push_back({QStringLiteral("no video (disabled)"), sheetShot(button, QSize(200, 24))});
    rows.push_back(row);
  }

  {
    SheetRow row{QStringLiteral("Subtitle file dialog"), {}};
    {
      EncodingPopUpButton* chooser = nullptr;
      // The returned widget is owned here, while `chooser` is filled in through the last argument
      // and is not deleted separately. It is used only while the accessory lives.
      std::unique_ptr<QWidget> accessory(LoadSubtitleManager::makeEncodingAccessory(nullptr, nullptr, &chooser));
      row.cells.push_back({QStringLiteral("encoding chooser"), sheetShot(accessory.get(), QSize(400, 25))});
      // Selecting by tag keeps the cell independent of the order of the encodings in the list.
      chooser->selectItemWithTag(1282);
      row.cells.push_back({QStringLiteral("Cyrillic chosen"), sheetShot(accessory.get(), QSize(400, 25))});
    }
    {
      QWidget host;
      host.resize(700, 520);
      auto* button = new MGPullDownButton(&host);
      button->setGeometry(10, 10, 200, 24);
      host.show();
      auto manager = LoadSubtitleManager::shareManager();
      // Neither subtitle file is named after "Other", so this item starts with no file of its own
      // beside it.
      manager->setSubTitleMenuWithMediaItemEx(sampleItem(dir.filePath(QStringLiteral("Other.mp4")), {}), button);
      const CMMenuPtr menu = button->cmmenu();
      // The entry is looked up by its visible title, so this text must stay equal to the one the
      // menu uses. Performing the action opens the dialog without a click and comes back while it
      // is still open, so it can be arranged and grabbed below.
      menu->performActionForItemAtIndex(menu->indexOfItemWithTitle(QStringLiteral("Add Subtitles")));
      if (QFileDialog* panel = manager->openPanel()) {
        // Pointing the dialog at the temporary folder gives it known files to list. The wait after
        // it leaves time for the listing to load before the grab.
        panel->setDirectory(dir.path());
        panel->resize(640, 440);
        sheetWait(200);
        row.cells.push_back({QStringLiteral("the dialog"), panel->grab().toImage()});
        // Closes the dialog without choosing a file, before the host and its button go out of
        // scope.
        panel->reject();
      }
    }
    rows.push_back(row);
  }

  {
    SheetRow row{QStringLiteral("Media information window"), {}};
    MediaInfomationWinCtrl ctrl;
    const IM_MediaItemPtr item = sampleItem(QStringLiteral("/media/Summer Holiday 2024.mkv"), {QStringLiteral("English")});
    // The modal call below blocks until the window closes, so the pictures are taken from a timer
    // set up beforehand. It fires inside the modal loop, when the window is already up.
    QTimer::singleShot(100, [&] {
      QDialog* window = ctrl.window();
      row.cells.push_back({QStringLiteral("top"), window->grab().toImage()});
      QScrollBar* bar = ctrl.scrollView()->verticalScrollBar();
      bar->setValue(bar->maximum());
      // Lets the scrolled content repaint before the second grab.
      sheetWait(20);
      row.cells.push_back({QStringLiteral("scrolled to the end"), window->grab().toImage()});
      // Ends the modal loop; without it the tool would wait here for a user. Both cells are in the
      // row by then, so it can be stored once the call returns.
      ctrl.closeClick();
    });
    ctrl.runModalWithMediaItem(item, QRectF());
    rows.push_back(row);
  }
}
