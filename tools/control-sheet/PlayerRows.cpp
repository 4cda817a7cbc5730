// Rows of the player window's views: the state pictures behind the video,
// the control strip with its seek bar and volume slider, the button art of
// the strip, the pop-up lists, the spinner and the small shared views.

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <memory>

#include "ChrysanthemumLayer.h"
#include "CustomLevelIndicator.h"
#include "DeviceStatuView.h"
#include "HoverButton.h"
#include "MaskView.h"
#include "MediaPlayerBackgroundView.h"
#include "MediaPlayerControlBarView.h"
#include "MediaPlayerListView.h"
#include "MediaPlayerProgressIndicator.h"
#include "MediaPlayerVolumeSlider.h"
#include "SheetRow.h"
#include "UIManager.h"
#include "UnderLineTableRowView.h"

namespace {

// Builds the player's views one at a time, sets each to a chosen value or state, and renders it
// into a captioned cell over a suitable ground. Most helpers go through renderOver, while the
// button art and the spinner are drawn straight into the cell with no widget. Views live on the
// stack and own the children made for them, so nothing outlasts its picture. The order of calls in
// addPlayerRows is the order of the rows on the sheet.
QString S(const char* s) { return QString::fromUtf8(s); }

const QColor kVideoBackdrop(50, 45, 46);

// Renders `w` (its own painting and its children) over `backdrop`.
QImage renderOver(QWidget* w, const QColor& backdrop, const QSize& size = QSize()) {
  // Without a size the widget's own is used. A larger one leaves a margin of backdrop at the right
  // and below, since the widget is drawn from the top left.
  const QSize frame = size.isEmpty() ? w->size() : size;
  return sheetPaint(frame, [&](QPainter* p, const QRectF& f) {
    // An invalid colour, as QColor() gives, means that nothing is painted under the widget.
    if (backdrop.isValid()) p->fillRect(f, backdrop);
    // Drawing just the children flag, without the window background, keeps the widget's palette
    // from covering the backdrop.
    w->render(p, f.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
  });
}

void addBackgroundRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Player background: state pictures"), {}};
  const QRect frame(0, 0, 600, 340);
  // Pairs a caption with the call that brings a fresh view into that state.
  struct State {
    const char* caption;
    std::function<void(MediaPlayerBackgroundView&)> show;
  } states[] = {
      {"none", [](MediaPlayerBackgroundView& v) { v.showNoneAnimation(); }},
      {"stand-by", [](MediaPlayerBackgroundView& v) { v.showStandByAnimation(); }},
      {"music", [](MediaPlayerBackgroundView& v) { v.showMusicAnimation(); }},
      {"error", [](MediaPlayerBackgroundView& v) { v.showErrorAnimation(S("The file is invalid!")); }},
      {"loading", [](MediaPlayerBackgroundView& v) { v.showLoadingAnimation(); }},
      {"connecting", [](MediaPlayerBackgroundView& v) { v.showConnectAnimation(S("Living Room TV")); }},
      {"playing on a device", [](MediaPlayerBackgroundView& v) {
         // The view is taken through connecting first, so playing is shown as it follows from that
         // state.
         v.showConnectAnimation(S("Living Room TV"));
         v.showPlayingAnimation(S("Living Room TV"));
       }},
  };
  // Two rows, so that the sheet stays no wider than its widest other row.
  int n = 0;
  for (const State& s : states) {
    // A new view for each state keeps the pictures and animations of the last one out of the next.
    MediaPlayerBackgroundView view(frame);
    s.show(view);
    sheetWait(450);  // the spinner and the lights move on
    row.cells.push_back({S(s.caption), renderOver(&view, QColor())});
    // The count reaches 4 after the error picture. The row with none, stand-by, music and error is
    // copied into the list, and the variable starts again with a new title for the remaining three
    // states.
    if (++n == 4) {
      rows.push_back(row);
      row = SheetRow{S("Player background: loading and casting"), {}};
    }
  }
  rows.push_back(row);
}

// The strip as the window lays it out: seek bar over the buttons, volume at
// the right, on the grey bar whose top band is see-through.
QImage controlStrip(double seek, int volume, bool volumePressed) {
  MediaPlayerControlBarView bar;
  bar.resize(560, 69);
  // The seek bar, the labels and the slider are children of the local bar, which deletes them when
  // the function returns.
  auto* progress = new MediaPlayerProgressIndicator(&bar);
  progress->setGeometry(12, 6, 536, 21);
  // With a maximum of 100 the seek argument reads as a percentage.
  progress->setMaxValue(100);
  progress->setDoubleValue(seek);
  auto addIcon = [&](const QString& slice, int x, int y) {
    auto* label = new QLabel(&bar);
    const QImage image = UIManager::sliceNamedInMain(slice);
    label->setPixmap(QPixmap::fromImage(image));
    // The label is sized in points, not pixels: a picture 48 pixels wide with a ratio of 2 gets a
    // label 24 wide.
    label->setGeometry(x, y, int(image.width() / image.devicePixelRatio()),
                       int(image.height() / image.devicePixelRatio()));
  };
  addIcon(S("Slice-picture-288_"), 16, 34);
  addIcon(S("Slice-picture-1077_"), 44, 30);
  addIcon(S("Slice-picture-292_"), 80, 34);
  auto* time = new QLabel(S("00:01:23 / 00:03:20"), &bar);
  QFont font = QApplication::font();
  font.setPixelSize(13);
  time->setFont(font);
  QPalette palette = time->palette();
  palette.setColor(QPalette::WindowText, QColor(52, 49, 58));
  time->setPalette(palette);
  time->setGeometry(116, 36, 150, 20);
  // The speaker picture follows the volume: below 5 the first, from 5 to 80 the second, above 80
  // the third. The calls with 0, 50 and 100 show each of them once.
  addIcon(volume < 5 ? S("Slice-picture-282_") : volume <= 80 ? S("Slice-picture-280_") : S("Slice-picture-278_"),
          300, 36);
  auto* slider = new MediaPlayerVolumeSlider(&bar);
  slider->setGeometry(324, 35, 90, 21);
  slider->setValue(volume);
  // The handle is held down from code, so the pressed look needs no mouse event.
  if (volumePressed) slider->setSliderDown(true);
  addIcon(S("SnapBtn_Normal_"), 440, 34);
  addIcon(S("SubtitleBtn_Normal_"), 470, 34);
  addIcon(S("FullScreenBtn_Normal_"), 500, 34);
  addIcon(S("Slice-picture-226_"), 530, 34);
  return renderOver(&bar, QColor());
}

void addControlBarRows(std::vector<SheetRow>& rows) {
  rows.push_back({S("Player control strip"),
                  {{S("start, volume 0"), controlStrip(0, 0, false)},
                   {S("40 %, volume 50"), controlStrip(40, 50, false)},
                   {S("end, volume 100, pressed"), controlStrip(100, 100, true)}}});

  SheetRow seek{S("Seek bar"), {}};
  for (double value : {0.0, 25.0, 50.0, 100.0}) {
    MediaPlayerProgressIndicator bar;
    bar.resize(240, 21);
    bar.setMaxValue(100);
    bar.setDoubleValue(value);
    // The default number format drops an empty fraction, so 25.0 is captioned as 25 %.
    seek.cells.push_back({QStringLiteral("%1 %").arg(value), renderOver(&bar, MediaPlayerControlBarView::fillColor())});
  }
  {
    MediaPlayerProgressIndicator bar;
    // This bar is 15 high but its cell is given 21 below, because a cell of the widget's own
    // height would have no room for the drawing named in the caption.
    bar.resize(240, 15);
    bar.setMaxValue(100);
    bar.setDoubleValue(60);
    seek.cells.push_back({S("15 high: drawn 21 high"), renderOver(&bar, MediaPlayerControlBarView::fillColor(),
                                                                    QSize(240, 21))});
  }
  rows.push_back(seek);

  SheetRow volume{S("Volume slider"), {}};
  for (int value : {0, 50, 100}) {
    MediaPlayerVolumeSlider slider;
    slider.resize(120, 21);
    slider.setValue(value);
    volume.cells.push_back({QStringLiteral("%1").arg(value), renderOver(&slider, MediaPlayerControlBarView::fillColor())});
  }
  {
    MediaPlayerVolumeSlider slider;
    slider.resize(120, 21);
    slider.setValue(50);
    // The value is set first and the press comes after it, so this cell differs from the plain 50
    // in the handle alone.
    slider.setSliderDown(true);
    volume.cells.push_back({S("50, pressed"), renderOver(&slider, MediaPlayerControlBarView::fillColor())});
  }
  rows.push_back(volume);
}

// The strip's buttons in their looks, as the window takes them from the skin.
void addButtonArtRow(std::vector<SheetRow>& rows) {
  // The place in the list decides the place in the cell, so a look without a picture keeps an
  // empty entry and the later ones do not move up.
  struct Art {
    const char* caption;
    QStringList slices;  // normal, hover, pressed, disabled ("" = none)
  } arts[] = {
      {"play", {S("Slice-picture-1075_"), S(""), S("Slice-picture-639_"), S("")}},
      {"pause", {S("Slice-picture-1077_"), S(""), S("Slice-picture-641_"), S("")}},
      {"previous", {S("Slice-picture-288_"), S(""), S("Slice-picture-290_"), S("")}},
      {"next", {S("Slice-picture-292_"), S(""), S("Slice-picture-294_"), S("")}},
      {"VR mode", {S("Slice-picture-226_"), S("Slice-picture-230_"), S("Slice-picture-228_"), S("")}},
      {"snapshot", {S("SnapBtn_Normal_"), S("SnapBtn_HoverDown_"), S("SnapBtn_HoverDown_"), S("SnapBtn_Disabled_")}},
      {"subtitle", {S("SubtitleBtn_Normal_"), S("SubtitleBtn_HoverDown_"), S("SubtitleBtn_HoverDown_"),
                    S("SubtitleBtn_Disabled_")}},
      {"full screen", {S("FullScreenBtn_Normal_"), S("FullScreenBtn_HoverDown_"), S("FullScreenBtn_HoverDown_"),
                       S("FullScreenBtn_Disabled_")}},
      {"in full screen", {S("Slice-picture-629_"), S("Slice-picture-633_"), S("Slice-picture-631_"), S("")}},
      {"after full screen", {S("Slice-picture-208_"), S("Slice-picture-212_"), S("Slice-picture-210_"), S("")}},
      {"cast", {S("Slice-picture-214_"), S("Slice-picture-218_"), S("Slice-picture-216_"), S("")}},
      {"volume < 5, 5-80, > 80", {S("Slice-picture-282_"), S("Slice-picture-280_"), S("Slice-picture-278_"), S("")}},
  };
  SheetRow row{S("Player strip buttons (normal, hover, pressed, disabled)"), {}};
  // The last entry uses its first three places for the three volume pictures instead of the looks
  // of one button.
  for (const Art& art : arts) {
    // Four slots of 36 make each cell 144 wide, whether or not the slots are filled.
    row.cells.push_back({S(art.caption), sheetPaint(QSize(4 * 36, 36), [&](QPainter* p, const QRectF& f) {
                           p->fillRect(f, MediaPlayerControlBarView::fillColor());
                           for (int i = 0; i < art.slices.size(); ++i) {
                             // A skipped slot stays as bare ground, since the position comes from
                             // i and not from a count of the pictures drawn.
                             if (art.slices[i].isEmpty()) continue;
                             const QImage image = UIManager::sliceNamedInMain(art.slices[i]);
                             const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
                             // Centres the picture in its slot: one 24 wide in the third slot,
                             // where i is 2, starts at 72 + 6 = 78 from the cell's left edge.
                             p->drawImage(QRectF(f.x() + i * 36 + (36 - size.width()) / 2,
                                                 f.y() + (36 - size.height()) / 2, size.width(), size.height()),
                                          image);
                           }
                         })});
  }
  rows.push_back(row);
}

// Feeds the list from a plain string list. value returns an empty string for a row out of range,
// where indexing would not be allowed.
struct Titles : MediaPlayerListViewDataSource {
  QStringList titles;
  int numberOfRowsInListView(MediaPlayerListView*) override { return int(titles.size()); }
  QString listViewObjectValueForRow(MediaPlayerListView*, int row) override { return titles.value(row); }
};

void addListRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Player pop-up list"), {}};
  auto shot = [&](const char* caption, const QStringList& titles, int selected, int hovered) {
    // The source is declared before the list, so it is destroyed after it and the pointer given to
    // the list stays good for the list's whole life.
    Titles source;
    source.titles = titles;
    MediaPlayerListView list;
    list.setDataSource(&source);
    list.setSelectedItemIndex(selected);
    // A hovered index of -1 means no pointer. The size is cast to int so that the comparison is
    // between signed numbers, and an index past the end is skipped as well.
    if (hovered >= 0 && hovered < int(list.listItems().size())) {
      // The pointer is put in the middle of the item's frame, so it follows the row wherever the
      // list has laid it out.
      const QPointF at = list.listItems()[size_t(hovered)]->frame().center();
      QMouseEvent move(QEvent::MouseMove, at, list.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&list, &move);
    }
    // The extra 8 points leave a strip of backdrop at the right and below, where the edge of the
    // list can be seen.
    row.cells.push_back({S(caption), renderOver(&list, kVideoBackdrop, list.size() + QSize(8, 8))});
  };
  const QStringList subtitles = {S("No Subtitle"), S("-"), S("English"), S("Français"), S("-"),
                                 S("Add Subtitle File...")};
  // The indexes count the dashes too: 0 is No Subtitle, 1 a dash, 2 English and 3 Français.
  shot("subtitles, English chosen", subtitles, 2, -1);
  shot("pointer over Français", subtitles, 2, 3);
  shot("snapshot actions", {S("Snapshot"), S("Open Snapshot Folder")}, -1, -1);
  // An empty source shows what the list looks like when it has nothing to offer.
  shot("no rows", {}, -1, -1);
  rows.push_back(row);
}

void addSpinnerRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Busy spinner"), {}};
  // Three sizes at two points of the cycle give six cells.
  for (int side : {20, 32, 125}) {
    for (double cycle : {0.0, 0.25}) {
      // Cells wide enough for their captions, the spinner in the middle.
      const QSize cell(std::max(side, 90), side);
      row.cells.push_back({QStringLiteral("%1 pt, cycle %2").arg(side).arg(cycle),
                           sheetPaint(cell, [&](QPainter* p, const QRectF& f) {
                             p->fillRect(f, kVideoBackdrop);
                             // A spinner of 20 in a cell 90 wide starts 35 from the left, and one
                             // of 125 fills its cell and starts at 0.
                             const QRectF spinner(f.x() + (f.width() - side) / 2, f.y(), side, side);
                             // The point in the cycle is passed in as a number, so no animation
                             // has to run and no wait is needed.
                             ChrysanthemumLayer::drawInContext(*p, spinner, cycle);
                           })});
    }
  }
  rows.push_back(row);
}

void addSmallViewsRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Player small views"), {}};
  for (int value : {0, 35, 100}) {
    CustomLevelIndicator level;
    level.resize(120, 8);
    level.setIntValue(value);
    row.cells.push_back({QStringLiteral("level %1").arg(value), renderOver(&level, QColor())});
  }
  {
    DeviceStatuView patch;
    patch.resize(90, 28);
    row.cells.push_back({S("device status"), renderOver(&patch, QColor())});
  }
  {
    QWidget page;
    page.resize(140, 60);
    auto* text = new QLabel(S("Under the mask"), &page);
    text->setGeometry(10, 20, 120, 20);
    // The mask is made after the label, and a later sibling lies on top. It covers the upper 30 of
    // 60 points, and the label spans 20 to 40, so the label is half under it.
    auto* mask = new MaskView(&page);
    mask->setGeometry(0, 0, 140, 30);
    row.cells.push_back({S("mask over the top half"), renderOver(&page, QColor(246, 246, 248))});
  }
  {
    QWidget table;
    table.resize(200, 90);
    for (int i = 0; i < 3; ++i) {
      auto* r = new UnderLineTableRowView(&table);
      // Three rows of 30 fill the table's 90 points exactly, at 0, 30 and 60. The middle one is
      // selected, to show its line next to plain rows on both sides.
      r->setGeometry(0, i * 30, 200, 30);
      r->setSelected(i == 1);
      auto* label = new QLabel(QStringLiteral("Row %1%2").arg(i + 1).arg(i == 1 ? S(" (selected)") : S("")), r);
      label->setGeometry(12, 6, 180, 20);
    }
    row.cells.push_back({S("underlined rows"), renderOver(&table, QColor(Qt::white))});
  }
  for (bool hover : {false, true}) {
    HoverButton button;
    button.resize(110, 36);
    button.setImage(UIManager::sliceNamedInMain(S("Slice-picture-214_")));
    button.setHoverImage(UIManager::sliceNamedInMain(S("Slice-picture-218_")));
    // The hover flag is set directly, after both pictures are in, so no enter event is needed.
    if (hover) button.setMouseInside(true);
    row.cells.push_back({hover ? S("hover button, pointer in") : S("hover button"),
                         renderOver(&button, MediaPlayerControlBarView::fillColor())});
  }
  rows.push_back(row);
}

}  // namespace

void addPlayerRows(std::vector<SheetRow>& rows) {
  addBackgroundRow(rows);
  addControlBarRows(rows);
  addButtonArtRow(rows);
  addListRow(rows);
  addSpinnerRow(rows);
  addSmallViewsRow(rows);
}
