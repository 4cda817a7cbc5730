#include "FontColorPanels.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

QPointer<QFontDialog> g_fontPanel;
QPointer<QColorDialog> g_colorPanel;
bool g_cleanupAdded = false;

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

void centreOver(QWidget* panel, QWidget* over) {
  panel->adjustSize();
  QRect area;
  if (over && over->window()) area = over->window()->frameGeometry();
  if (area.isEmpty()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  QRect frame = panel->frameGeometry();
  frame.moveCenter(area.center());
  panel->move(frame.topLeft());
}

void bringToFront(QWidget* panel) {
  panel->show();
  panel->raise();
  panel->activateWindow();
}

}  // namespace

QFontDialog* FontColorPanels::fontPanel() {
  if (!g_fontPanel) {
    addCleanup();
    auto* panel = new QFontDialog;
    panel->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    panel->setWindowFlag(Qt::Tool, true);
    panel->setModal(false);
    panel->setWindowTitle(QCoreApplication::translate("FontColorPanels", "Fonts"));
    g_fontPanel = panel;
  }
  return g_fontPanel;
}

QColorDialog* FontColorPanels::colorPanel() {
  if (!g_colorPanel) {
    addCleanup();
    auto* panel = new QColorDialog;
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

void FontColorPanels::showFontPanel(const QFont& font, const QColor& color, QWidget* over) {
  QFontDialog* panel = fontPanel();
  // Setting the panels' choices must not read as the user's choice.
  if (color.isValid()) {
    const QSignalBlocker blockColor(colorPanel());
    colorPanel()->setCurrentColor(color);
  }
  const QSignalBlocker block(panel);
  panel->setCurrentFont(font);
  centreOver(panel, over);
  bringToFront(panel);
}

void FontColorPanels::showColorPanel(const QColor& color, QWidget* over) {
  QColorDialog* panel = colorPanel();
  if (color.isValid()) {
    const QSignalBlocker block(panel);
    panel->setCurrentColor(color);
  }
  centreOver(panel, over);
  bringToFront(panel);
}

void FontColorPanels::hideFontAndColorPanel() {
  if (g_fontPanel) g_fontPanel->hide();
  if (g_colorPanel) g_colorPanel->hide();
}
