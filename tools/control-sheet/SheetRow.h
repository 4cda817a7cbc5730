#pragma once
// What one row of the control sheet is made of, and the helpers the rows of
// the views kit use to shoot their views. The rows of each family of views
// live in their own file beside main.cpp.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QPainter;
class QRectF;
class QWidget;

struct SheetCell {
  QString caption;
  QImage image;
};

struct SheetRow {
  QString title;
  std::vector<SheetCell> cells;
};

// Shows `w` on the sheet's light page at `size` (its size hint when empty),
// lets pending events run and grabs the page. The caller keeps `w`.
QImage sheetShot(QWidget* w, const QSize& size = QSize());

// Paints `draw` into a frame of `size` on the light page at the sheet's scale.
QImage sheetPaint(const QSize& size, const std::function<void(QPainter*, const QRectF&)>& draw);

// Lets the event loop run for `ms` milliseconds (animations, timers).
void sheetWait(int ms);

// Rows of the skin's table cells.
void addTableCellRows(std::vector<SheetRow>& rows);  // header, check, line and token cells

// Rows of the views kit, one function per family.
void addChromeViewRows(std::vector<SheetRow>& rows);  // background views, boxes, gradients, image helpers and views
void addToolBarViewRows(std::vector<SheetRow>& rows); // tool bar, attached window, tip bubble
void addTableViewRows(std::vector<SheetRow>& rows);   // custom table view, count badges, progress and animation views
void addMenuViewRows(std::vector<SheetRow>& rows);    // menu window, menu item views, category items, arrow pop view, pop-up cell
void addPopupViewRows(std::vector<SheetRow>& rows);   // pop-up windows, warning box, window and text helpers

// Rows of the media kit's views.
void addTabViewRows(std::vector<SheetRow>& rows);  // tab view and its animated underline
void addWhenFinishedRows(std::vector<SheetRow>& rows);  // when-finished menu, countdown, run badge
void addEncSettingRows(std::vector<SheetRow>& rows);  // group box, floating tip, encoding settings window and dialogs
void addSplitViewRows(std::vector<SheetRow>& rows);  // hover tables, split view, VR video mode window
void addMediaRowRows(std::vector<SheetRow>& rows);     // list row of a media item in each status and list kind
void addFormatSelectorRows(std::vector<SheetRow>& rows);  // format picker: tabs, search, Recently, custom row
void addSubtitleRows(std::vector<SheetRow>& rows);  // subtitle pull-down and menu, file dialog, media information

// Rows of the player window's views.
void addPlayerRows(std::vector<SheetRow>& rows);  // state pictures, control strip and sliders, pop-up list, small views
// Rows of the player.
void addPlayerWindowRows(std::vector<SheetRow>& rows);  // player window states, its control bar and menus
// Rows of the media import views.
void addImportRows(std::vector<SheetRow>& rows);  // media browser grid and cells, preview slider and player
void addImportSheetRows(std::vector<SheetRow>& rows);  // progress sheet states, load-DVD question
void addCamcorderBrowserRows(std::vector<SheetRow>& rows);  // the camcorder browser sheet
