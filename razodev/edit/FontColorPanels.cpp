#include "FontColorPanels.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <set>

#include "Bundle.h"

namespace {

QPointer<QFontDialog> g_fontPanel;
QPointer<QColorDialog> g_colorPanel;
bool g_cleanupAdded = false;
QRect g_keepClear;  // what the font panel was last shown to keep clear of

constexpr int kGap = 8;  // between a panel and its window

QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

// The panels are top-level widgets: they must go before the application
// object tears down the window system.
void deletePanels() {
  delete g_fontPanel.data();
  delete g_colorPanel.data();
}

void addCleanup() {
  if (g_cleanupAdded) return;
  g_cleanupAdded = true;
  qAddPostRoutine(deletePanels);
}

// A row of buttons under the font panel's own controls ("Close" last, on
// the right).
void addButtonRow(QDialog* panel, QPushButton* extra) {
  auto* row = new QHBoxLayout;
  if (extra) row->addWidget(extra);
  row->addStretch(1);
  auto* close = new QPushButton(localized("Close"), panel);
  close->setObjectName(QStringLiteral("closePanelButton"));
  close->setAutoDefault(false);
  QObject::connect(close, &QPushButton::clicked, panel, &QDialog::hide);
  row->addWidget(close);
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
    grid->addLayout(row, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
  else if (auto* box = qobject_cast<QBoxLayout*>(panel->layout()))
    box->addLayout(row);
}

// The panel belongs to the window of `over` from now on: a tool window of
// it, in front of it and not blocked while it runs modally.
void attach(QDialog* panel, QWidget* over) {
  QWidget* owner = over ? over->window() : nullptr;
  if (!owner || panel->parentWidget() == owner) return;
  const Qt::WindowFlags flags = panel->windowFlags();
  panel->setParent(owner, flags);
}

qint64 area(const QRect& r) { return r.isValid() ? qint64(r.width()) * r.height() : 0; }

// Places `panel` beside the window of `over`, clear of `keepClear` and of
// the frames in `alsoClear`.
void place(QDialog* panel, QWidget* over, const QRect& keepClear, const QRect& alsoClear) {
  QWidget* owner = over ? over->window() : nullptr;
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  // A roomy panel where it fits clear of the controls, else as small as it
  // goes (it stands beside a large window).
  const QSize least = panel->minimumSizeHint();
  const QSize roomy = panel->sizeHint().boundedTo(QSize(520, 420)).expandedTo(least);
  if (available.isEmpty()) {
    panel->resize(roomy);
    return;
  }
  // A frame not yet on show has the margins of its window's frame.
  const QSize margins = owner ? owner->frameGeometry().size() - owner->size() : QSize();
  QRect ownerFrame = owner ? owner->frameGeometry() : QRect();
  if (!alsoClear.isEmpty()) ownerFrame = ownerFrame.isEmpty() ? alsoClear : ownerFrame | alsoClear;
  const auto where = [&](const QSize& size) {
    if (ownerFrame.isEmpty()) {
      QRect r(QPoint(0, 0), size + margins);
      r.moveCenter(available.center());
      return r;
    }
    return QRect(FontColorPanels::placeBeside(size + margins, ownerFrame, keepClear, available),
                 size + margins);
  };
  QSize size = roomy;
  QRect frame = where(roomy);
  if (!keepClear.isEmpty() && frame.intersects(keepClear)) {
    const QRect small = where(least);
    if ((small & keepClear).isEmpty() ||
        area(small & keepClear) < area(frame & keepClear)) {
      size = least;
      frame = small;
    }
  }
  panel->resize(size);
  panel->move(frame.topLeft());
}

void bringToFront(QDialog* panel) {
  panel->show();
  panel->raise();
  panel->activateWindow();
}

}  // namespace

QFontDialog* FontColorPanels::fontPanel() {
  if (!g_fontPanel) {
    addCleanup();
    auto* panel = new QFontDialog;
    panel->setObjectName(QStringLiteral("fontPanel"));
    panel->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    panel->setWindowFlag(Qt::Tool, true);
    panel->setModal(false);
    panel->setWindowTitle(QCoreApplication::translate("FontColorPanels", "Fonts"));
    // The text's colour is chosen in the colour panel.
    auto* colours = new QPushButton(localized("Colors…"), panel);
    colours->setObjectName(QStringLiteral("showColorsButton"));
    colours->setAutoDefault(false);
    QObject::connect(colours, &QPushButton::clicked, panel, [panel] {
      QWidget* owner = panel->parentWidget();
      const QColor colour = colorPanel()->currentColor();
      showColorPanel(colour, owner ? owner : panel, g_keepClear);
    });
    addButtonRow(panel, colours);
    g_fontPanel = panel;
  }
  return g_fontPanel;
}

QColorDialog* FontColorPanels::colorPanel() {
  if (!g_colorPanel) {
    addCleanup();
    auto* panel = new QColorDialog;
    panel->setObjectName(QStringLiteral("colorPanel"));
    panel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    panel->setWindowFlag(Qt::Tool, true);
    panel->setModal(false);
    panel->setWindowTitle(QCoreApplication::translate("FontColorPanels", "Colors"));
    g_colorPanel = panel;
  }
  return g_colorPanel;
}

bool FontColorPanels::hasFontPanel() { return !g_fontPanel.isNull(); }

bool FontColorPanels::hasColorPanel() { return !g_colorPanel.isNull(); }

void FontColorPanels::showFontPanel(const QFont& font, const QColor& color, QWidget* over,
                                    const QRect& keepClear) {
  QFontDialog* panel = fontPanel();
  attach(panel, over);
  // Setting the panels' choices must not read as the user's choice.
  if (color.isValid()) {
    const QSignalBlocker blockColor(colorPanel());
    colorPanel()->setCurrentColor(color);
  }
  const QSignalBlocker block(panel);
  panel->setCurrentFont(font);
  g_keepClear = keepClear;
  place(panel, over, keepClear, QRect());
  bringToFront(panel);
}

void FontColorPanels::showColorPanel(const QColor& color, QWidget* over, const QRect& keepClear) {
  QColorDialog* panel = colorPanel();
  attach(panel, over);
  if (color.isValid()) {
    const QSignalBlocker block(panel);
    panel->setCurrentColor(color);
  }
  // Beside the font panel too when that is on show.
  const QRect fonts =
      g_fontPanel && g_fontPanel->isVisible() ? g_fontPanel->frameGeometry() : QRect();
  place(panel, over, keepClear, fonts);
  bringToFront(panel);
}

void FontColorPanels::hideFontAndColorPanel() {
  if (g_fontPanel) g_fontPanel->hide();
  if (g_colorPanel) g_colorPanel->hide();
}

QPoint FontColorPanels::placeBeside(const QSize& size, const QRect& owner, const QRect& keepClear,
                                    const QRect& available) {
  const int maxX = std::max(available.left(), available.right() + 1 - size.width());
  const int maxY = std::max(available.top(), available.bottom() + 1 - size.height());
  const auto clampX = [&](int x) { return std::clamp(x, available.left(), maxX); };
  const auto clampY = [&](int y) { return std::clamp(y, available.top(), maxY); };
  const QPoint right(owner.right() + 1 + kGap, owner.top());
  const QPoint left(owner.left() - kGap - size.width(), owner.top());
  const QPoint below(owner.left(), owner.bottom() + 1 + kGap);
  const QPoint above(owner.left(), owner.top() - kGap - size.height());
  // Beside the window where it fits whole.
  for (const QPoint& p : {right, left, below, above}) {
    const QRect r(QPoint(clampX(p.x()), clampY(p.y())), size);
    const bool besideIt = p == right || p == left ? r.left() == p.x() : r.top() == p.y();
    if (besideIt && available.contains(r) && !r.intersects(owner)) return r.topLeft();
  }
  // Else the place on the screen that covers the least of what is to stay
  // clear, then of the window, nearest the right side of the window.
  std::set<int> xs{clampX(right.x()), clampX(left.x()), clampX(owner.left()), available.left(),
                   maxX};
  std::set<int> ys{clampY(owner.top()), clampY(below.y()), clampY(above.y()), available.top(),
                   maxY};
  if (!keepClear.isEmpty()) {
    xs.insert(clampX(keepClear.right() + 1 + kGap));
    xs.insert(clampX(keepClear.left() - kGap - size.width()));
    ys.insert(clampY(keepClear.top() - kGap - size.height()));
    ys.insert(clampY(keepClear.bottom() + 1 + kGap));
  }
  for (int x = available.left(); x <= maxX; x += 8) xs.insert(x);
  for (int y = available.top(); y <= maxY; y += 8) ys.insert(y);
  QPoint best = QPoint(clampX(right.x()), clampY(right.y()));
  qint64 bestClear = std::numeric_limits<qint64>::max(), bestOwner = 0, bestDistance = 0;
  for (const int x : xs) {
    for (const int y : ys) {
      const QRect r(QPoint(x, y), size);
      const qint64 clear = keepClear.isEmpty() ? 0 : area(r & keepClear);
      const qint64 covered = area(r & owner);
      const qint64 dx = x - right.x(), dy = y - right.y();
      const qint64 distance = dx * dx + dy * dy;
      if (clear < bestClear || (clear == bestClear && covered < bestOwner) ||
          (clear == bestClear && covered == bestOwner && distance < bestDistance)) {
        best = r.topLeft();
        bestClear = clear;
        bestOwner = covered;
        bestDistance = distance;
      }
    }
  }
  return best;
}
