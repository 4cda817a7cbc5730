// Rows of the split view family: the hover table rows in their states, a
// hover table with separators below its rows, split views with their
// dividers, the VR mode buttons and the VR video mode window in its three
// forms.

#include <QLabel>
#include <QPainter>
#include <memory>

#include "AGNSSplitView.h"
#include "HoverTableRowView.h"
#include "HoverTableView.h"
#include "SheetRow.h"
#include "TableViewDelegate.h"
#include "VRIMageRadioButton.h"
#include "VideoModeSettingViewController.h"
#include "VideoModeSettingWndCtrl.h"
#include "UIManager.h"

namespace {

// Builds each view in a fixed state through its setters, without real pointer input, and stores a
// picture of it with a caption. The small helpers make the parts that repeat (labels, hover rows,
// two-pane split views, mode windows), and addSplitViewRows combines them into five rows, appended
// in the order they are built. Views live only as long as their own cell, since the stored images
// do not depend on them. Delegates are detached from their table before either goes away.
const QColor kText(61, 57, 58);
const QColor kAccent(52, 129, 254);
const QColor kLightGrey(235, 235, 235);

// Without a parent the label is owned by nobody until the receiver takes it, as with the cells
// handed to the table. The side margins of 10 keep the text off the row's edges.
QLabel* cellLabel(const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setContentsMargins(10, 0, 10, 0);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// A hover row as the format lists make them: hover colour set, separator on.
std::unique_ptr<HoverTableRowView> hoverRow(bool selected, bool inside, bool hoverColour = true) {
  auto row = std::make_unique<HoverTableRowView>();
  row->setBackgroundColor(Qt::white);
  // When skipped, the row keeps whatever hover colour it starts with, which is what the last look
  // in the table of states shows.
  if (hoverColour) row->setHoverColor(QStringLiteral("#EBF3FC"));
  row->setDrawSeperator(true);
  row->setSelected(selected);
  // The hover state is set directly, so the picture does not depend on where the real pointer is.
  row->setMouseInside(inside);
  auto* label = cellLabel(QStringLiteral("MP4 Video"), row.get());
  // The row has no layout here, so the label is sized by hand to the 240 by 36 at which the row is
  // shot. Change both together.
  label->setGeometry(0, 0, 240, 36);
  return row;
}

// The table pulls its content from here: first the row count, then a new label for each row it
// asks for. A row outside the list gives an empty label instead of an assertion, because value()
// checks the index.
class ListDelegate : public TableViewDelegate {
 public:
  QStringList titles;
  int numberOfRowsInTableView(NSTableViewExt*) override { return int(titles.size()); }
  QWidget* tableViewViewForTableColumn(NSTableViewExt*, const QString&, int row) override {
    return cellLabel(titles.value(row));
  }
};

// The first pane is light grey and the second white, so the divider's place can be seen. With two
// panes there is one divider, at index 0.
std::unique_ptr<AGNSSplitView> splitView(int style, bool vertical) {
  auto view = std::make_unique<AGNSSplitView>();
  view->setVertical(vertical);
  view->setDividerStyle(style);
  view->resize(240, 120);
  for (const QColor& fill : {kLightGrey, QColor(Qt::white)}) {
    auto* pane = new QWidget;
    // A plain child widget does not paint its palette's window colour unless this is on, and both
    // panes would look alike.
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, fill);
    pane->setPalette(palette);
    view->addSubview(pane);
  }
  return view;
}

QImage vrWindowShot(int style, int mode, int projection) {
  VideoModeSettingWndCtrl controller(style);
  controller.setVideoMode(mode);
  controller.setProjection(projection);
  QDialog* window = controller.window();
  window->show();
  sheetWait(30);
  // The image holds its own pixels, so it stays valid after the controller and its window are
  // gone.
  const QImage shot = window->grab().toImage();
  window->hide();
  return shot;
}

}  // namespace

void addSplitViewRows(std::vector<SheetRow>& rows) {
  {
    SheetRow row{QStringLiteral("Hover table row (hover colour, separator)"), {}};
    // The last two looks differ only in the hover colour, so side by side they show what that
    // colour does on a selected row under the pointer.
    const struct {
      const char* caption;
      bool selected, inside, colour;
    } looks[] = {{"normal", false, false, true},
                 {"pointer over", false, true, true},
                 {"selected", true, false, true},
                 {"selected, pointer over", true, true, true},
                 {"selected, over, no hover colour", true, true, false}};
    for (const auto& look : looks) {
      auto view = hoverRow(look.selected, look.inside, look.colour);
      row.cells.push_back({QString::fromLatin1(look.caption), sheetShot(view.get(), QSize(240, 36))});
    }
    rows.push_back(std::move(row));
  }
  {
    SheetRow row{QStringLiteral("Hover table (rows, separators below the last)"), {}};
    // Three rows of 30 fill about 90 of the 160 units of height, which leaves room below for the
    // separators that continue past the last row. With no rows, that area is the whole table.
    for (int count : {0, 3}) {
      ListDelegate delegate;
      for (int i = 0; i < count; ++i) delegate.titles << QStringLiteral("Format %1").arg(i + 1);
      HoverTableView table;
      table.setRowHeight(30);
      table.setBackgroundColor(Qt::white);
      table.setRowHoverColor(QStringLiteral("#EBF3FC"));
      table.setRowsDrawSeperator(true);
      table.resize(240, 160);
      table.setDelegate(&delegate);
      // Rows count from 0, so this selects "Format 2". The empty table has nothing to select.
      if (count) table.selectRow(1);
      row.cells.push_back({count ? QStringLiteral("three rows, second selected")
                                 : QStringLiteral("no rows"),
                           sheetShot(&table, QSize(240, 160))});
      table.setDelegate(nullptr);
    }
    rows.push_back(std::move(row));
  }
  {
    SheetRow row{QStringLiteral("Split view"), {}};
    {
      auto view = splitView(AGNSSplitView::DividerStyleThin, true);
      // The first pane has this same grey, so the divider is darkened, from 235 to about 214, to
      // stand out from it.
      view->setDividerColor(kLightGrey.darker(110));
      view->show();
      // Moved after show(), once the view has received its resize to 240 by 120. The other split
      // views keep this order too.
      view->setPositionOfDividerAtIndex(80, 0);
      row.cells.push_back({QStringLiteral("thin, upright"), sheetShot(view.get(), QSize(240, 120))});
    }
    {
      auto view = splitView(AGNSSplitView::DividerStyleThick, true);
      view->setDividerLineEdge(AGNSSplitView::MaxXEdge);
      view->show();
      view->setPositionOfDividerAtIndex(100, 0);
      row.cells.push_back(
          {QStringLiteral("thick, handle, line at max x"), sheetShot(view.get(), QSize(240, 120))});
    }
    {
      auto view = splitView(AGNSSplitView::DividerStylePaneSplitter, false);
      view->show();
      // In a stacked view the position runs down the height, so this is 50 of 120, not of 240.
      view->setPositionOfDividerAtIndex(50, 0);
      row.cells.push_back(
          {QStringLiteral("stacked, line at max y"), sheetShot(view.get(), QSize(240, 120))});
    }
    {
      auto view = splitView(AGNSSplitView::DividerStyleThick, true);
      // The handler captures nothing and uses only its arguments and a file-level constant, so it
      // can be called at any time while the view lives.
      view->setDividerDrawingHandler([](AGNSSplitView*, QPainter& painter, const QRectF& rect) {
        painter.fillRect(rect, kAccent);
      });
      view->show();
      view->setPositionOfDividerAtIndex(120, 0);
      row.cells.push_back(
          {QStringLiteral("owner-drawn divider"), sheetShot(view.get(), QSize(240, 120))});
    }
    rows.push_back(std::move(row));
  }
  {
    SheetRow row{QStringLiteral("VR mode buttons (off / on)"), {}};
    // Image names come from the mode window's own controller, so a new mode appears here without
    // edits. Each mode gives two neighbouring cells, such as "mode 3" and "mode 3, on".
    for (int mode = 0; mode < VideoModeSettingViewController::kModeCount; ++mode) {
      for (int on : {0, 1}) {
        VRIMageRadioButton button;
        button.setImage(UIManager::sliceNamedInIllustration(
            VideoModeSettingViewController::modeImageName(mode)));
        button.setAlternateImage(UIManager::sliceNamedInIllustration(
            VideoModeSettingViewController::modeAlternateImageName(mode)));
        button.setState(on);
        row.cells.push_back({QStringLiteral("mode %1%2").arg(mode).arg(on ? ", on" : ""),
                             sheetShot(&button, QSize(76, 64))});
      }
    }
    rows.push_back(std::move(row));
  }
  {
    SheetRow row{QStringLiteral("VR video mode window"), {}};
    // The arguments are style, mode and projection. As the captions tell, style 2 is the player
    // form, 0 the plain one and 1 the dark one; projection 0 is source and 1 rectilinear.
    row.cells.push_back({QStringLiteral("player, mode 0, source"), vrWindowShot(2, 0, 0)});
    row.cells.push_back({QStringLiteral("player, mode 3, rectilinear"), vrWindowShot(2, 3, 1)});
    row.cells.push_back({QStringLiteral("plain, mode 4"), vrWindowShot(0, 4, 0)});
    row.cells.push_back({QStringLiteral("dark, mode 1"), vrWindowShot(1, 1, 0)});
    rows.push_back(std::move(row));
  }
}
