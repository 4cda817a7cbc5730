// Rows of the when-finished pieces: the "When task is complete" menu with a
// choice made, the page button in each mode (normal, hover, down), the
// countdown sheet, and the run's progress badge on the application icon.

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPainterPath>
#include <memory>

#include "DockProcessSetter.h"
#include "MAAttachedWindow.h"
#include "MGHoverButton.h"
#include "MenuItemView.h"
#include "SheetRow.h"
#include "TimeSchedulerViewCtrl.h"
#include "TimingAlertWnd.h"
#include "UIManager.h"

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

QImage paintWidget(QWidget* w) {
  return sheetPaint(w->size(), [w](QPainter* p, const QRectF& f) {
    w->render(p, f.topLeft().toPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  });
}

void addMenuRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("When-finished menu"), {}};
  TimeSchedulerViewCtrl menu;
  // The user picks "Sleep" the way a user does: a press on its row.
  menu.itemViewSleep()->setIsSelected(true);
  menu.menuItemClick(menu.itemViewSleep());
  row.cells.push_back({S("Sleep chosen"), paintWidget(menu.view())});

  // In its bubble, the arrow pointing down at the page's button.
  menu.showTimeScheduler(QPointF(400, 300));
  if (MAAttachedWindow* bubble = menu.timeScheduleWindow()) {
    sheetWait(20);
    row.cells.push_back({S("in its bubble"), paintWidget(bubble)});
    menu.hiddenTimeSchedulerWindow();
  }

  rows.push_back(row);
}

// The page button in each mode, in all three states the skin gives it.
void addButtonRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("When-finished page button"), {}};
  for (int mode = 0; mode <= 4; ++mode) {
    TimeSchedulerViewCtrl chooser;
    MenuItemView* rowView = nullptr;
    switch (mode) {
      case 1: rowView = chooser.itemViewDoNothing(); break;
      case 2: rowView = chooser.itemViewShutDown(); break;
      case 3: rowView = chooser.itemViewSleep(); break;
      case 4: rowView = chooser.itemViewQuitSelf(); break;
      default: break;
    }
    if (rowView) chooser.menuItemClick(rowView);
    MGHoverButton button;
    chooser.setupTimeSchedulerUI(&button);
    button.resize(24, 24);
    // Normal, hover and down side by side, from the slices the skin names.
    const QStringList slices = {button.normalSliceName(), button.hoverSliceName(), button.downSliceName()};
    const QString caption = mode == 0 ? S("no choice") : TimeSchedulerViewCtrl::titleForMode(mode);
    row.cells.push_back({caption, sheetPaint(QSize(88, 24), [&](QPainter* p, const QRectF& f) {
                           for (int i = 0; i < slices.size(); ++i) {
                             const QImage img = UIManager::sliceNamedInMain(slices[i]);
                             p->drawImage(QRectF(f.x() + i * 32, f.y(), 24, 24), img);
                           }
                         })});
  }
  rows.push_back(row);
}

void addCountdownRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("When-finished countdown"), {}};
  for (const int code : {2, 3, 4}) {
    QWidget main;
    main.resize(520, 200);
    TimingAlertWnd alert;
    alert.setTickInterval(3600 * 1000);  // the sheet ticks by hand here
    alert.countDownByCode(code, 30, &main);
    alert.startCountingDown();
    QDialog* sheet = alert.window();
    sheetWait(20);
    row.cells.push_back({TimingAlertWnd::commitTitle(code) + S(", after one tick"), paintWidget(sheet)});
    alert.clickCancelButton();
  }
  rows.push_back(row);
}

// A stand-in application icon: the application ships none of its own, and
// the badge goes over whatever icon the desktop gave it.
QImage standInIcon() {
  const qreal dpr = qApp->devicePixelRatio();
  QImage icon(QSize(128, 128) * dpr, QImage::Format_ARGB32_Premultiplied);
  icon.setDevicePixelRatio(dpr);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 128);
  g.setColorAt(0, QColor(56, 166, 255));
  g.setColorAt(1, QColor(9, 120, 230));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(8, 8, 112, 112), 24, 24);
  return icon;
}

void addBadgeRow(std::vector<SheetRow>& rows) {
  SheetRow row{S("Run progress badge"), {}};
  const qreal dpr = qApp->devicePixelRatio();
  const QImage icon = standInIcon();
  struct Cell {
    int now, total;
    bool withIcon;
    const char* caption;
  };
  const Cell cells[] = {{3, 7, true, "3/7 over an icon"}, {3, 7, false, "3/7, no icon"},
                        {0, 12, true, "0/12"}, {12, 12, true, "12/12"}};
  for (const Cell& c : cells) {
    const QImage badge = DockProcessSetter::badgeImage(c.now, c.total, c.withIcon ? icon : QImage(), dpr);
    row.cells.push_back({S(c.caption), sheetPaint(QSize(128, 128), [&](QPainter* p, const QRectF& f) {
                           p->drawImage(QRectF(f.topLeft(), QSizeF(128, 128)), badge);
                         })});
  }
  rows.push_back(row);
}

}  // namespace

void addWhenFinishedRows(std::vector<SheetRow>& rows) {
  addMenuRow(rows);
  addButtonRow(rows);
  addCountdownRow(rows);
  addBadgeRow(rows);
}
