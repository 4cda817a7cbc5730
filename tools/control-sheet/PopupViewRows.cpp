// Rows of the pop-up windows, the warning box and the window and text
// helpers: a fake-menu pop-up, the pop-up zoom at several moments, the
// warning box with and without a link, a title strip added to a window and
// vertically centred text.

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "ATPopupWindow.h"
#include "AttributedStringCenteredDrawing.h"
#include "BackgroundView.h"
#include "FontExtension.h"
#include "OVWarningBox.h"
#include "PopupWindow.h"
#include "SheetRow.h"
#include "WindowAccessoryView.h"

namespace {

// A window's picture (transparent parts included) on the light page.
QImage onPage(const QImage& picture) {
  // The size is taken in device-independent units, so a grab made at pixel ratio 2 is not drawn
  // twice as large: a 160 by 120 window grabbed as 320 by 240 pixels still gets a 160 by 120
  // frame.
  const QSize size = picture.deviceIndependentSize().toSize();
  return sheetPaint(size, [&](QPainter* p, const QRectF& f) { p->drawImage(f, picture); });
}

// Content of the pop-ups: a rounded panel with a title and two buttons.
void fillPanel(QWidget* panel) {
  // Two layouts are nested: the outer one stretches the background over the whole panel with no
  // margins, the inner one places the title and buttons on it with the style's margins. The panel
  // must not have a layout yet, since Qt refuses a second one. Everything made here is a child of
  // the panel and is deleted with it.
  auto* background = new BackgroundView(panel);
  background->setBackgroundColor(QColor(250, 250, 252), false);
  background->setBoundsLineColor(QColor(180, 180, 190), false);
  background->setBoundsToMask(15);
  background->setCornerRadius(6);
  auto* layout = new QVBoxLayout(background);
  auto* title = new QLabel(QStringLiteral("Playback speed"), background);
  title->setFont(customBoldFontOfSize(13));
  layout->addWidget(title);
  layout->addWidget(new QPushButton(QStringLiteral("Normal"), background));
  layout->addWidget(new QPushButton(QStringLiteral("Double"), background));
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(background);
}

}  // namespace

void addPopupViewRows(std::vector<SheetRow>& rows) {
  {
    SheetRow row{QStringLiteral("Pop-up window (fake menu)"), {}};
    PopupWindow popup(QRectF(200, 200, 160, 120), true);
    fillPanel(&popup);
    popup.beginFakeMenu();
    // The pause lets the show and layout events run before the grab. The fake menu is ended
    // afterwards, while the pop-up still exists.
    sheetWait(30);
    row.cells.push_back({QStringLiteral("shown as a menu"), onPage(popup.grab().toImage())});
    popup.endFakeMenu();
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Pop-up zoom"), {}};
    ATPopupWindow window;
    // With automatic filling on, the content view would paint its full rectangle and the corners
    // outside the rounded panel would no longer be transparent.
    window.contentView()->setAutoFillBackground(false);
    fillPanel(window.contentView());
    window.setGeometry(200, 150, 160, 120);
    std::map<ATPopupWindow::Stage, QImage> atStage;
    // The two turning points are too brief to hit with a timed wait, so the window is grabbed
    // inside the signal, at the moment the stage changes. Other stages are ignored.
    QObject::connect(&window, &ATPopupWindow::stageChanged, [&](ATPopupWindow::Stage s) {
      if (s == ATPopupWindow::Stage::Shrinking || s == ATPopupWindow::Stage::Settling) {
        atStage[s] = window.grab().toImage();
      }
    });
    window.popup();
    sheetWait(100);
    // Picture and scale are read back to back with no event loop in between, so the caption
    // belongs to the frame grabbed. A scale of 0.874 is printed as "0.87".
    const QImage growing = window.grab().toImage();
    const qreal growingScale = window.snapshotScale();
    // This wait has to outlast the rest of the animation. A stage not reached by then has no entry
    // in the map, and the lookups below would insert a null image for it.
    sheetWait(500);
    row.cells.push_back(
        {QStringLiteral("growing, %1").arg(growingScale, 0, 'f', 2), onPage(growing)});
    // Unlike the growing scale, 1.25 and 0.8 are fixed caption text. They have to be edited by
    // hand if the window's scales change.
    row.cells.push_back(
        {QStringLiteral("largest, 1.25"), onPage(atStage[ATPopupWindow::Stage::Shrinking])});
    row.cells.push_back(
        {QStringLiteral("shrunk, 0.8"), onPage(atStage[ATPopupWindow::Stage::Settling])});
    row.cells.push_back({QStringLiteral("settled: content back"), onPage(window.grab().toImage())});
    window.hide();
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Warning box"), {}};
    OVWarningBox box;
    // The braces zero the structure, so pointers not set below start as null.
    WarningBoxParameter p{};
    p.position_x = 0.5f;
    p.position_y = 0.62f;
    p.str_title = "Razodev";
    p.str_header = "A codec is missing";
    p.str_text_a = "This file needs a decoder that is not installed.";
    p.str_text_b = "Install it to convert or play the file.";
    p.str_text_c = "Get the decoder";
    p.str_url_c = "https://example.org/decoder";
    // The lambda reads `p` by reference at each call, so edits between the shots add up: the third
    // picture still has no link and keeps the text set for the second. The one box is reused,
    // which also shows that it adapts to new parameters.
    auto shot = [&](const QString& caption) {
      box.setParameter(&p);
      box.setWindowTitle(QString::fromUtf8(p.str_title));
      row.cells.push_back({caption, onPage(box.grab().toImage())});
    };
    shot(QStringLiteral("with link"));
    p.str_url_c = nullptr;
    p.str_text_c = "Then open the file again.";
    shot(QStringLiteral("without link"));
    p.str_header = "The file uses a codec that this computer cannot decode";
    shot(QStringLiteral("widened for the header"));
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Title strip added to a window"), {}};
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Window contents"), &window));
    window.resize(220, 80);
    row.cells.push_back({QStringLiteral("before"), onPage(window.grab().toImage())});
    auto* strip = new BackgroundView;
    strip->setBackgroundColor(QColor(9, 141, 255), false);
    strip->setBoundsToMask(BackgroundView::MaskMinY);
    addViewToTitleBar(&window, strip, 0);
    row.cells.push_back(
        {QStringLiteral("strip added: 22 higher"), onPage(window.grab().toImage())});
    // The height is read after the strip went in, so only the width changes, from 220 to 300, and
    // the picture shows whether the strip follows it.
    window.resize(300, window.height());
    row.cells.push_back({QStringLiteral("resized"), onPage(window.grab().toImage())});
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Vertically centred text"), {}};
    const QSize size(160, 60);
    auto cell = [&](const QString& caption, const QString& text, const QFont& font) {
      row.cells.push_back({caption, sheetPaint(size, [&](QPainter* p, const QRectF& f) {
                             p->setPen(QColor(200, 200, 210));
                             // The inset of half a unit puts the one-unit pen fully inside the
                             // frame: for 160 by 60 the outline runs from 0.5 to 159.5 across. The
                             // text below gets the full rectangle, so the outline does not affect
                             // its centring.
                             p->drawRect(f.adjusted(0.5, 0.5, -0.5, -0.5));
                             p->setPen(Qt::black);
                             drawCenteredVerticallyInRect(text, font, p, f);
                           })});
    };
    cell(QStringLiteral("one line"), QStringLiteral("Centred line"), customFontOfSize(14));
    cell(QStringLiteral("two lines, bold"), QStringLiteral("First line\nSecond line"),
         customBoldFontOfSize(14));
    // Same words and font as the first cell plus a line break, so comparing the two shows how the
    // empty last line affects the centring.
    cell(QStringLiteral("trailing break"), QStringLiteral("Centred line\n"), customFontOfSize(14));
    cell(QStringLiteral("wrapped"), QStringLiteral("A longer text that wraps inside the box"),
         customFontOfSize(13));
    rows.push_back(row);
  }
}
