// Rows of the menu family: the edit menu window in its kinds, menu item
// views, category rows, the arrow pop view, the three-part pop-up button and
// the three-part button.

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <memory>

#include "EditMenu.h"
#include "EditMenuItem.h"
#include "ImageNamed.h"
#include "MSCategoryItemView.h"
#include "MTArrowPopView.h"
#include "MTPopUpButton.h"
#include "MTThreePartButton.h"
#include "MenuItemView.h"
#include "NSCategoryItemView.h"
#include "SheetRow.h"
#include "UIManager.h"

namespace {

// Builds menu and button widgets, brings each into one look through its setters or through events
// sent to it, and paints it into a captioned cell. The helpers each gather the cells of one row in
// small blocks, so a widget is gone before the next one is made, and add the row at the end. Hover
// is produced by hand, by a highlight call or an event, which is why the real pointer is moved
// away before the first helper runs. Cells are taken either with sheetShot or with paintWidget,
// which renders the widget with its background and children.
QString S(const char* s) { return QString::fromUtf8(s); }
QImage slice(const char* name) { return UIManager::sliceNamedInMain(S(name)); }

// A window-like widget painted into a frame of the sheet.
QImage paintWidget(QWidget* w) {
  return sheetPaint(w->size(), [w](QPainter* p, const QRectF& f) {
    // render takes a whole-pixel offset, so the frame's corner is rounded before the widget is
    // drawn there.
    w->render(p, f.topLeft().toPoint(), QRegion(),
              QWidget::DrawWindowBackground | QWidget::DrawChildren);
  });
}

// Makes a view believe the pointer has come in at (5, 5). sendEvent returns after the handler has
// run and does not take the event over, so a local event is enough and the view can be painted
// straight away.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(w, &e);
}

void addEditMenuRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Edit menu window"), {}};
  // The menus receive this object's address, so it is declared outside their blocks and outlives
  // them.
  QObject target;
  {
    auto menu = EditMenu::initWithImage(QImage(), QSizeF(180, 200));
    menu->addItemWithTitle(S("Normal row"), &target, [](QObject*) {});
    menu->addItemWithTitle(S("Hovered row"), &target, [](QObject*) {})->highlight();
    menu->addItemWithTitle(S("Selected row"), &target, [](QObject*) {})->setIsSelected(true);
    EditMenuItem* both = menu->addItemWithTitle(S("Selected, hovered"), &target, [](QObject*) {});
    both->setIsSelected(true);
    both->highlight();
    menu->addSeparator();
    // Four rows were added before the separator, at 0 to 3, so it sits at index 4. A row added
    // above it would shift this number.
    menu->itemAtIndex(4)->setIsEnable(false);  // a separator shows when disabled
    menu->addItemWithTitle(S("Disabled row"), &target, [](QObject*) {})->setIsEnable(false);
    row.cells.push_back(
        {S("panel: normal, hovered, selected, separator, disabled"), paintWidget(menu.get())});
  }
  {
    auto* view = new QWidget;
    view->resize(170, 100);
    auto menu = EditMenu::initWithView(view);
    menu->addItemWithTitle(S("With a knob strip"), &target, [](QObject*) {});
    menu->addItemWithTitle(S("Second row"), &target, [](QObject*) {})->setIsSelected(true);
    row.cells.push_back({S("view kind, 20-point knob"), paintWidget(menu.get())});
  }
  {
    auto menu = EditMenu::initWithSize(QSizeF(160, 110), true);
    for (const char* t :
         {"MP4 Video", "MOV Video", "MKV Video", "AVI Video", "WMV Video", "FLV Video"})
      menu->addItemTarget(S(t), &target, [](QObject*) {});
    menu->itemAtIndex(1)->setIsSelected(true);
    menu->itemAtIndex(2)->highlight();
    // The frame is arranged once the six rows and their states are in place, and the menu is shown
    // and given a short wait before it is painted.
    menu->arrangeFrame();
    menu->show();
    sheetWait(10);
    row.cells.push_back({S("scrolling list (arranged)"), paintWidget(menu.get())});
    menu->hide();
  }
  rows.push_back(row);
}

void addMenuItemViewRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Menu item views"), {}};
  QObject target;
  // Makes a fresh view for each cell, so no state carries over from the one before. The returned
  // pointer owns the view and deletes it at the end of its block, ahead of the shared target.
  auto make = [&](const char* title, bool icon) {
    auto* v = new MenuItemView(QRect(0, 0, 170, 30));
    v->setTitle(S(title));
    if (icon) {
      v->setIcon(slice("Slice-picture-960_"));
      v->setAlterIcon(slice("Slice-picture-962_"));
    }
    v->setTarget(&target);
    v->setSelector([](QObject*) {});
    return std::unique_ptr<MenuItemView>(v);
  };
  {
    auto v = make("Shutdown", true);
    row.cells.push_back({S("normal"), sheetShot(v.get(), v->size())});
  }
  {
    auto v = make("Shutdown", true);
    // The enter event has to come before the painting, since it is what puts the row in its
    // hovered look.
    enter(v.get());
    row.cells.push_back({S("hovered"), paintWidget(v.get())});
  }
  {
    auto v = make("Shutdown", true);
    v->setIsSelected(true);
    row.cells.push_back({S("selected"), sheetShot(v.get(), v->size())});
  }
  {
    auto v = make("Shutdown", true);
    // The row is disabled first and selected afterwards, so the cell shows a selection made on a
    // row that is already off.
    v->setIsEnable(false);
    v->setIsSelected(true);
    row.cells.push_back({S("disabled, selected"), sheetShot(v.get(), v->size())});
  }
  {
    auto v = make("Do nothing", false);
    row.cells.push_back({S("no icon"), sheetShot(v.get(), v->size())});
  }
  rows.push_back(row);
}

void addCategoryRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Category item views"), {}};
  const QRect frame(0, 0, 220, 30);
  // The two icons are set here for each view; number, selection and busy mark are left to the
  // blocks.
  auto make = [&](const char* label) {
    auto v = std::make_unique<MSCategoryItemView>(frame, S(label));
    v->setIcon4Normal(slice("Slice-picture-453_"));
    v->setIcon4Selected(slice("mainform-417"));
    return v;
  };
  {
    auto v = make("Videos");
    v->setNumber(12);
    v->showRotationAnimation(true);
    // The wait stands between starting the rotation and painting, so that the animation has time
    // to run. Changes to the view belong above it.
    sheetWait(700);
    row.cells.push_back({S("badge and busy mark"), paintWidget(v.get())});
  }
  {
    auto v = make("Videos");
    v->setSelected(true);
    // Four digits test a wider badge than the 12 of the cell before.
    v->setNumber(1000);
    v->showRotationAnimation(true);
    sheetWait(700);
    row.cells.push_back({S("selected, 1000"), paintWidget(v.get())});
  }
  {
    auto v = make("Offline");
    v->setRecordBackgroundColor(NSCategoryItemView::sharedYellowColor());
    v->setSelected(false);
    v->setNumber(3);
    sheetWait(700);
    row.cells.push_back({S("shared yellow record colour"), paintWidget(v.get())});
  }
  {
    // This view is built from a frame alone, with its label set afterwards. The number is still
    // given, to show the ignored count named in the caption.
    NSCategoryItemView bare(frame);
    bare.setLabel(S("No elements"));
    bare.setIcon4Normal(slice("Slice-picture-455_"));
    bare.setNumber(5);
    row.cells.push_back({S("frame only (count ignored)"), paintWidget(&bare)});
  }
  rows.push_back(row);
}

void addArrowPopRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Arrow pop view"), {}};
  // Both kinds get the same size and the same two rows, so the cells differ just in their pictures
  // and in the highlight.
  auto make = [](bool pictures) {
    auto v = pictures ? std::make_unique<MTArrowPopView>(S("findlist_t"), S("findlist_m"),
                                                         S("findlist_b"), true)
                      : std::make_unique<MTArrowPopView>(QString(), QString(), QString(), true);
    v->resize(180, 80);
    v->addOneRowString(S("Show downloaded file"));
    v->addOneRowString(S("Show converted file"));
    return v;
  };
  {
    auto v = make(true);
    row.cells.push_back({S("bubble"), paintWidget(v.get())});
  }
  {
    auto v = make(true);
    // The pointer over the top row (y up 45 in an 80-high view).
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 35), QPointF(60, 35), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // The event is handled before sendEvent returns, so the highlight is there for the next line.
    QApplication::sendEvent(v.get(), &move);
    row.cells.push_back({S("top row highlighted"), paintWidget(v.get())});
  }
  {
    auto v = make(false);
    row.cells.push_back({S("no pictures: white"), paintWidget(v.get())});
  }
  rows.push_back(row);
}

void addButtonsRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Pop-up cell and three-part button"), {}};
  {
    MTPopUpButton b;
    b.addItems({S("High quality"), S("Normal")});
    b.cell()->dismissPopUp();  // the list's closed style: white titles
    row.cells.push_back({S("pop-up, default images"), sheetShot(&b, QSize(150, 22))});
  }
  {
    MTPopUpButton b;
    b.addItems({S("MP4 Video")});
    // The title image is set on the cell, not on the button, and before the list is put in its
    // closed style.
    b.cell()->setTitleImage(slice("Slice-picture-453_"));
    b.cell()->dismissPopUp();
    row.cells.push_back({S("pop-up, title image"), sheetShot(&b, QSize(150, 22))});
  }
  {
    MTPopUpButton b;
    b.addItems({S("Disabled")});
    b.cell()->dismissPopUp();
    b.setEnabled(false);
    row.cells.push_back({S("pop-up, disabled"), sheetShot(&b, QSize(150, 22))});
  }
  {
    // The closed list's white titles on the default face; a dark title set
    // through the cell for comparison.
    MTPopUpButton b;
    b.addItems({S("Dark title")});
    PopUpTitleAttributes dark;
    dark.color = QColor(52, 49, 58);
    // The other three pop-ups call dismissPopUp at this point. This one does not, so the dark
    // colour is the last title style the cell is given.
    b.cell()->setTitleAttribute(dark);
    row.cells.push_back({S("pop-up, title attribute"), sheetShot(&b, QSize(150, 22))});
  }
  const QVector<QImage> blue =
      UIManager::cropThreePartImages(platform::imageNamed(S("menu_over")), 6, 1);
  // The pressed pictures: the same pieces darkened.
  auto darker = [](QImage image) {
    // The picture is converted to a format with alpha, because SourceAtop uses the alpha already
    // there: clear corners stay clear and just the painted parts darken. Black at 70 of 255 takes
    // an opaque value of 200 down to about 145.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(image.rect(), QColor(0, 0, 0, 70));
    return image;
  };
  // If the picture can't be cut into three pieces, the two button cells are left out and the row
  // is added with its pop-ups alone.
  if (blue.size() == 3) {
    QWidget host;
    host.resize(200, 40);
    // The button is a child of the local host, which deletes it at the end of the block.
    auto* b = new MTThreePartButton(&host);
    b->setGeometry(8, 8, 60, 24);
    b->setTitle(S("Go"));
    b->scaleToFitTitle(S("Download all"), 0, 12);
    b->setHeadImg(blue[0], blue[1], blue[2]);
    b->setAlterHead(darker(blue[0]), darker(blue[1]), darker(blue[2]));
    // The size is read at each shot and not before, so a change made by fitting the title is taken
    // into account.
    auto shoot = [&](const char* caption) {
      row.cells.push_back({S(caption), sheetPaint(b->size(), [&](QPainter* p, const QRectF& f) {
                             b->render(p, f.topLeft().toPoint());
                           })});
    };
    shoot("three-part button, fitted");
    // The button stays down through the second shot, which picks up the darkened pieces.
    b->setDown(true);
    shoot("pressed");
  }
  rows.push_back(row);
}

}  // namespace

void addMenuViewRows(std::vector<SheetRow>& rows) {
  QCursor::setPos(5000, 5000);  // no view starts under the pointer
  addEditMenuRow(rows);
  addMenuItemViewRow(rows);
  addCategoryRow(rows);
  addArrowPopRow(rows);
  addButtonsRow(rows);
}
