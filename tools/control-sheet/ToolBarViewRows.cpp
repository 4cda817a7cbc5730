// Rows of the tool bar family: the custom tool bar in a row and in a column
// with a selected, a hovered and a disabled item and a red dot; the attached
// arrow window on several sides; the shared tip bubble.

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <memory>

#include "ImageNamed.h"
#include "MAAttachedWindow.h"
#include "OVToolBar.h"
#include "SheetRow.h"
#include "ShowTipMessage.h"

namespace {

using ItemPtr = OVToolBar::ItemPtr;

const QColor kBarColor(40, 40, 46);

// The running number makes each identifier unique even when labels repeat: the second bar's items
// become "rotate6", "refresh7", "rotate8" and "refresh9". The count is shared by all bars, so it
// does not restart for a new one.
ItemPtr labelItem(const QString& label, int style) {
  static int serial = 0;
  auto item = std::make_shared<OVToolBarItem>(label.toLower() + QString::number(++serial));
  item->setLabel(label);
  item->setImagePosition(style);
  return item;
}

// Items in the four looks: normal, selected, hovered, disabled, the last
// one also marked new.
void setLooks(OVToolBar& bar, const QList<ItemPtr>& items) {
  // Items join the bar first, because selection goes through the bar by identifier. The fixed
  // positions 1, 2 and 3 mean that a list needs at least four items.
  for (const ItemPtr& item : items) bar.addItem(item);
  bar.selectItemWithItemIdentifier(items[1]->itemIdentifier());
  items[2]->setMouseOver(true);  // as under the pointer
  items[3]->setEnabled(false);
  // In a list of five the new mark falls on an otherwise normal item. In a list of four the last
  // item is also the disabled one, so it shows both.
  items.back()->setNewOrHot(true);
}

// A grabbed top-level window (transparent where it paints nothing) on the
// sheet's light page.
QImage onPage(const QImage& shot) {
  // The page is made as large as the shot in points. The shot carries its own pixel ratio, so it
  // is drawn at its natural size at any scale.
  const QSizeF size = shot.deviceIndependentSize();
  return sheetPaint(size.toSize(),
                    [&](QPainter* p, const QRectF& f) { p->drawImage(f.topLeft(), shot); });
}

// Makes a label with white text for a dark bubble. No layout sizes it, so it is resized by hand:
// 16 by 8 more than its hint leaves 8 points at either side and 4 above and below the centred
// text.
QLabel* bubbleLabel(const QString& text) {
  auto* label = new QLabel(text);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
  label->setAlignment(Qt::AlignCenter);
  label->resize(label->sizeHint() + QSize(16, 8));
  return label;
}

void addToolBarRows(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Tool bar in a row (selected, hover, disabled, new)"), {}};
  {
    OVToolBar bar;
    // Mode 1 lays the items in a row, and mode 0, used further down, in a column.
    bar.setDirectionMode(1);
    bar.setBackgroundColor(kBarColor);
    bar.setItemSpace(0);
    QList<ItemPtr> items;
    for (const char* name : {"Crop", "Effect", "Watermark", "Subtitle", "Audio"})
      items.append(labelItem(QString::fromLatin1(name), 0));
    for (const ItemPtr& item : items) item->setLabelColor(QColor(189, 188, 189));
    setLooks(bar, items);
    row.cells.push_back({QStringLiteral("labels"), sheetShot(&bar, QSize(380, 40))});
  }
  {
    OVToolBar bar;
    bar.setDirectionMode(1);
    bar.setBackgroundColor(kBarColor);
    QList<ItemPtr> items;
    const char* names[] = {"Rotate", "Refresh", "Rotate", "Refresh"};
    for (int i = 0; i < 4; ++i) {
      ItemPtr item = labelItem(QString::fromLatin1(names[i]), 2);
      // Even positions show the rotation picture and odd ones refresh, with the alternate picture
      // the other way round. An item that switches to its alternate is then easy to tell from its
      // neighbours.
      item->setImage(platform::imageNamed(QString::fromLatin1(i % 2 ? "refresh" : "rotation")));
      item->setAlternateImage(
          platform::imageNamed(QString::fromLatin1(i % 2 ? "rotation" : "refresh")));
      items.append(item);
    }
    setLooks(bar, items);
    row.cells.push_back({QStringLiteral("image beside label"), sheetShot(&bar, QSize(420, 40))});
  }
  {
    OVToolBar bar;
    bar.setDirectionMode(1);
    bar.setItemSpace(6);
    QList<ItemPtr> items;
    // The labels follow the positions `setLooks` uses: index 1 is selected, 2 hovered and 3
    // disabled. Reordering them would put the wrong name on a look.
    for (const char* name : {"Normal", "Down", "Hover", "Disabled"}) {
      ItemPtr item = labelItem(QString::fromLatin1(name), 4);
      item->setImageName(QStringLiteral("window"));
      item->setDrawMode(1);
      item->setNormalSliceName(QStringLiteral("OrangeBtn_Normal"));
      item->setHoverSliceName(QStringLiteral("OrangeBtn_HoverDown"));
      item->setDownSliceName(QStringLiteral("ButtonLowGray_OnDown"));
      item->setDisabledSliceName(QStringLiteral("OrangeBtn_Disabled"));
      item->setImageHorMargin(14);
      item->setLabelColor(Qt::white);
      item->setSelectedLabelColor(QColor(52, 49, 58));
      items.append(item);
    }
    setLooks(bar, items);
    row.cells.push_back({QStringLiteral("slices"), sheetShot(&bar, QSize(360, 28))});
  }
  rows.push_back(row);

  SheetRow column{QStringLiteral("Tool bar in a column"), {}};
  {
    OVToolBar bar;
    bar.setDirectionMode(0);
    bar.setBackgroundColor(kBarColor);
    QList<ItemPtr> items;
    for (const char* name : {"Rotate", "Refresh", "Rotate", "Refresh"}) {
      ItemPtr item = labelItem(QString::fromLatin1(name), 3);
      // Tells the two labels apart by their second letter, "Rotate" against "Refresh". Another
      // label with an "o" there would get the rotation picture too.
      const bool rotate = name[1] == 'o';
      item->setImage(platform::imageNamed(QString::fromLatin1(rotate ? "rotation" : "refresh")));
      item->setAlternateImage(
          platform::imageNamed(QString::fromLatin1(rotate ? "refresh" : "rotation")));
      items.append(item);
    }
    setLooks(bar, items);
    column.cells.push_back({QStringLiteral("image above label"), sheetShot(&bar, QSize(100, 260))});
  }
  {
    OVToolBar bar;
    bar.setDirectionMode(0);
    bar.setBackgroundColor(kBarColor);
    // Five items of 34 points need 170 of the 200 point height, and 90 fits the width of 110,
    // before any spacing.
    bar.setItemSize(QSizeF(90, 34));
    QList<ItemPtr> items;
    for (const char* name : {"Video", "Audio", "Library", "Photos", "Devices"}) {
      ItemPtr item = labelItem(QString::fromLatin1(name), 0);
      items.append(item);
    }
    setLooks(bar, items);
    column.cells.push_back({QStringLiteral("fixed item size"), sheetShot(&bar, QSize(110, 200))});
  }
  rows.push_back(column);
}

void addAttachedWindowRows(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Attached arrow window"), {}};
  const struct {
    const char* caption;
    int side;
  } sides[] = {
      {"below", MAAttachedWindow::MAPositionBottom},
      {"right", MAAttachedWindow::MAPositionRight},
      {"above, to the right", MAAttachedWindow::MAPositionTopRight},
      {"left, hanging", MAAttachedWindow::MAPositionLeftBottom},
  };
  for (const auto& s : sides) {
    // Each side gets its own window and label, pointing at the same spot, so the side is what
    // differs between these pictures.
    auto w = MAAttachedWindow::initWithView(bubbleLabel(QString::fromLatin1(s.caption)),
                                            QPointF(300, 300), s.side);
    w->show();
    sheetWait(10);
    // The window is grabbed directly, since it is a top-level window and not a control to be put
    // on a page. `onPage` then lays the light ground under its transparent parts.
    row.cells.push_back({QString::fromLatin1(s.caption), onPage(w->grab().toImage())});
  }
  {
    auto w =
        MAAttachedWindow::initWithView(bubbleLabel(QStringLiteral("square corner")),
                                       QPointF(300, 300), MAAttachedWindow::MAPositionBottomRight);
    // Corner, colour and radius are set before the window is shown, so its first painting already
    // has them.
    w->setDrawsRoundCornerBesideArrow(false);
    w->setBackgroundColor(QColor(9, 141, 255));
    w->setCornerRadius(12);
    w->show();
    sheetWait(10);
    row.cells.push_back({QStringLiteral("below right, square, blue"), onPage(w->grab().toImage())});
  }
  rows.push_back(row);

  SheetRow tips{QStringLiteral("Tip bubble"), {}};
  // The host is shown before the bubble is asked for, so that it has a place on the screen to
  // measure from. The control is declared after it and is destroyed first, which also removes it
  // from the host's children.
  QWidget host;
  host.setGeometry(100, 100, 400, 200);
  QWidget control(&host);
  control.setGeometry(40, 40, 60, 24);
  host.show();
  sheetWait(10);
  // One bubble object serves both pictures, so the first has to be grabbed before the second call
  // changes it. The window is asked for again each time and not kept in a variable.
  ShowTipMessage* tip = ShowTipMessage::share();
  tip->showTipWithStringPoint(QStringLiteral("Watermark"), QPointF(200, 100), &host);
  sheetWait(10);
  tips.cells.push_back({QStringLiteral("at a point"), onPage(tip->tipWindow()->grab().toImage())});
  tip->showTipWithStringSendControl(QStringLiteral("Rotate the video clockwise"), &control);
  sheetWait(10);
  tips.cells.push_back(
      {QStringLiteral("under a control"), onPage(tip->tipWindow()->grab().toImage())});
  // The bubble object is not owned here and outlives this function, so its window is closed before
  // the host and the control are gone.
  tip->closeTipWindow();
  rows.push_back(tips);
}

}  // namespace

// Adds the tool bar rows first, then the arrow windows and tips, which is also their order on the
// sheet.
void addToolBarViewRows(std::vector<SheetRow>& rows) {
  addToolBarRows(rows);
  addAttachedWindowRows(rows);
}
