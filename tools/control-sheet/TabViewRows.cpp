// Rows of the tab strip family: the tab view with three tabs and its
// underline, a tab chosen by a click and the underline moved under it; the
// underline on its own, driven by option and by an explicit frame.

#include <QApplication>
#include <QMouseEvent>
#include <memory>

#include "FSTabIndicator.h"
#include "FSTabView.h"
#include "FSTabViewItem.h"
#include "SheetRow.h"

namespace {

const QColor kAccent(9, 141, 255);
const QColor kText(52, 49, 58);
const QColor kGrid(221, 221, 221);

// A tab view as the format selector sets it up: white, dark labels, the
// selected label and the underline in the accent colour.
std::unique_ptr<FSTabView> formatTabs() {
  auto view = std::make_unique<FSTabView>();
  view->setBackgroundColor(Qt::white);
  view->setTitleColor(kText);
  view->setTitleAlternateColor(kAccent);
  view->addTabViewItem(FSTabViewItem::tabViewItemWithLabel(QStringLiteral("Recently"), -1));
  view->addTabViewItem(FSTabViewItem::tabViewItemWithLabel(QStringLiteral("Video"), 1));
  view->addTabViewItem(FSTabViewItem::tabViewItemWithLabel(QStringLiteral("Audio"), 2));
  auto* indicator = new FSTabIndicator(QRect(), 3, 0);
  indicator->setColor(kGrid);
  indicator->setIndicatorColor(kAccent);
  view->setIndicatorHeight(2);
  view->resize(300, 32);
  view->setTabIndicator(indicator);
  return view;
}

void clickAt(QWidget* w, const QPointF& local) {
  QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Waits for the underline's move to finish (at most a second).
void settle(const FSTabIndicator* indicator) {
  for (int i = 0; i < 100 && indicator && indicator->isAnimating(); ++i) sheetWait(10);
}

}  // namespace

void addTabViewRows(std::vector<SheetRow>& rows) {
  const QSize size(300, 32);
  {
    SheetRow row{QStringLiteral("Tab view (three tabs, underline)"), {}};
    {
      auto view = formatTabs();
      view->selectItemWithTag(-1);
      row.cells.push_back({QStringLiteral("first tab selected"), sheetShot(view.get(), size)});
    }
    {
      // Chosen the way a user chooses it: a click on the middle tab.
      auto view = formatTabs();
      view->selectItemWithTag(-1);
      view->show();
      clickAt(view.get(), QPointF(150, 16));
      settle(view->tabIndicator());
      row.cells.push_back({QStringLiteral("middle tab clicked"), sheetShot(view.get(), size)});
    }
    {
      // Half-way through the animated move to the last tab.
      auto view = formatTabs();
      view->selectItemWithTag(-1);
      view->show();
      clickAt(view.get(), QPointF(250, 16));
      sheetWait(FSTabIndicator::kDefaultAnimationDurationMs * 3 / 5);
      row.cells.push_back({QStringLiteral("moving to the last"), sheetShot(view.get(), size)});
    }
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Tab underline alone"), {}};
    {
      // As the preferences window sets it up: grey strip, orange bar.
      FSTabIndicator indicator(QRect(), 3, 0);
      indicator.setColor(kGrid);
      indicator.setIndicatorColor(QColor(255, 113, 0));
      indicator.setAnimationDuration(0);
      indicator.resize(300, 2);
      indicator.moveToIndex(1, false);
      row.cells.push_back({QStringLiteral("option 2 of 3"), sheetShot(&indicator, QSize(300, 2))});
    }
    {
      // As under the main window's tool bar: driven by explicit frames.
      FSTabIndicator indicator;
      indicator.setColor(Qt::white);
      indicator.setIndicatorColor(QColor(10, 58, 162));
      indicator.resize(300, 4);
      indicator.moveToPoint(QRectF(96, 0, 64, 4), false);
      row.cells.push_back({QStringLiteral("explicit frame"), sheetShot(&indicator, QSize(300, 4))});
    }
    rows.push_back(row);
  }
}
