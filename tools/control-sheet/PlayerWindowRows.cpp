// Rows of the player window: the whole window in the states a user meets
// without a file playing (empty, stand-by at the end of a list, an invalid
// file, a sound-only file), the control bar with and without the cast
// button, and the subtitle and snapshot menus as they open over the bar.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "MediaPlayerBackgroundView.h"
#include "MediaPlayerControlBarView.h"
#include "MediaPlayerListDelegate.h"
#include "MediaPlayerWinCtrl.h"
#include "PopupWindow.h"
#include "SheetRow.h"

namespace {

class StandByList : public MediaPlayerListDelegate {
 public:
  bool nextPlayItemEnabled() override { return false; }
};

QImage shootWindow(MediaPlayerWinCtrl& ctrl, const QSize& size) {
  QWidget* w = ctrl.window();
  w->resize(size);
  w->show();
  sheetWait(30);
  return w->grab().toImage();
}

// The window with its open pop-up list drawn where it stands over the bar.
QImage shootWithPopup(MediaPlayerWinCtrl& ctrl) {
  sheetWait(30);
  QImage shot = ctrl.window()->grab().toImage();
  PopupWindow* popup = ctrl.popupWindow();
  const QImage menu = popup->grab().toImage();
  QPainter p(&shot);
  p.drawImage(ctrl.window()->mapFromGlobal(popup->geometry().topLeft()), menu);
  p.end();
  popup->endFakeMenu();
  return shot;
}

}  // namespace

void addPlayerWindowRows(std::vector<SheetRow>& rows) {
  const QSize size(640, 400);
  StandByList list;

  SheetRow states{QStringLiteral("Player window"), {}};
  {
    MediaPlayerWinCtrl ctrl;
    states.cells.push_back({QStringLiteral("empty"), shootWindow(ctrl, size)});
  }
  {
    MediaPlayerWinCtrl ctrl;
    ctrl.setListDelegate(&list);
    ctrl.mediaPlayDidEnd();
    states.cells.push_back({QStringLiteral("end of the list (stand-by)"), shootWindow(ctrl, size)});
    ctrl.setListDelegate(nullptr);
  }
  {
    MediaPlayerWinCtrl ctrl;
    ctrl.playItem(MediaPlayerItem::playItemWithFilePath(QStringLiteral("/nowhere/missing clip.mp4")));
    sheetWait(200);
    states.cells.push_back({QStringLiteral("invalid file"), shootWindow(ctrl, size)});
  }
  {
    MediaPlayerWinCtrl ctrl;
    ctrl.backgroundView()->showMusicAnimation();
    states.cells.push_back({QStringLiteral("sound only"), shootWindow(ctrl, size)});
  }
  rows.push_back(std::move(states));

  SheetRow bars{QStringLiteral("Player control bar"), {}};
  for (bool castHidden : {true, false}) {
    MediaPlayerWinCtrl ctrl;
    ctrl.setListDelegate(&list);
    ctrl.mediaPlayDidEnd();
    ctrl.setCurrentMediaItem(std::make_shared<IM_MediaItem>());
    ctrl.setCastPlayBtnHidden(castHidden);
    shootWindow(ctrl, QSize(720, 300));
    MediaPlayerControlBarView* bar = ctrl.controlBar();
    bars.cells.push_back({castHidden ? QStringLiteral("cast hidden, VR mode on") : QStringLiteral("cast shown"),
                          bar->grab().toImage()});
    ctrl.setListDelegate(nullptr);
  }
  rows.push_back(std::move(bars));

  SheetRow menus{QStringLiteral("Player menus"), {}};
  {
    MediaPlayerWinCtrl ctrl;
    ctrl.setPlayItem(MediaPlayerItem::playItemWithFilePath(QStringLiteral("/films/movie.mp4"),
                                                           {QStringLiteral("/films/movie.en.srt")}));
    shootWindow(ctrl, size);
    ctrl.clickSubtitle();
    menus.cells.push_back({QStringLiteral("subtitles"), shootWithPopup(ctrl)});
    ctrl.clickSnapshot();
    menus.cells.push_back({QStringLiteral("snapshot"), shootWithPopup(ctrl)});
  }
  rows.push_back(std::move(menus));
}
