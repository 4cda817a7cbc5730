// Renders every skinned control in each of its states into one PNG, so the
// look of the kit can be reviewed without running the application.
//
//   control-sheet [output.png] [--scale 2]
//
// Runs offscreen. States are reached the way a user reaches them: the
// pointer enters a control (hover), the button goes down on it (down), or the
// control is disabled; checked and mixed states are set through the control.

#include "SheetRow.h"

#include "AddToTaskAnimationWnd.h"
#include "BackgroundButton.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CropImageButton.h"
#include "CustomPopUpButton.h"
#include "CustomSlider.h"
#include "CustomSliderBar.h"
#include "CustomerProgressView.h"
#include "CustomizeScroller.h"
#include "DVDCapacityBar.h"
#include "HyperlinkTextField.h"
#include "ImagePopUpButton.h"
#include "ImagePopupButton.h"
#include "KnobOnlyScroller.h"
#include "MGCheckButton.h"
#include "MGComboBox.h"
#include "MGCustomScroller.h"
#include "MGHandCurButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGPopupButton.h"
#include "MGProgressIndicator.h"
#include "MGScroller.h"
#include "MGSearchField.h"
#include "MGSearchFieldCell.h"
#include "MGTextFieldCell.h"
#include "MiddleTextFieldCell.h"
#include "MyScroller.h"
#include "OVCustomSlider.h"
#include "MGPullDownButton.h"
#include "OVHoverButton.h"
#include "OVToolButton.h"
#include "UIManager.h"
#include "UrlLabel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Cell = SheetCell;
using Row = SheetRow;

// `fourLooks` makes one picture for each of these, and `shoot` turns the value into events or a
// disabled state.
enum class Look { Normal, Hover, Down, Disabled };

// The names become the captions under the pictures. The return after the switch covers a value
// outside the enumeration.
const char* lookName(Look look) {
  switch (look) {
    case Look::Normal: return "normal";
    case Look::Hover: return "hover";
    case Look::Down: return "down";
    case Look::Disabled: return "disabled";
  }
  return "";
}

// Runs a nested event loop for about `ms` milliseconds, so that painting, layout and the controls'
// timers go on. A plain sleep would hold all of them up.
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Sends an enter event aimed at the middle of the widget, for example (60, 14) on one of 120 by
// 28. The event goes straight to the widget, so no real pointer is needed, and it has been handled
// when this returns.
void pointerEnters(QWidget* w) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  QEnterEvent enter(local, local, w->mapToGlobal(local));
  QApplication::sendEvent(w, &enter);
}

// Sends a press and no release, so the control is still down when the picture is taken.
void buttonGoesDown(QWidget* w) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Shows `w` on a plain light page, brings it into `look` and grabs it.
QImage shoot(QWidget* w, Look look, const QSize& size = QSize()) {
  // The page is a local widget that holds `w` just for the shot. The order matters: parent, size
  // and place `w`, show the page, let it settle, apply the look, let it repaint, then grab.
  QWidget page;
  page.setAutoFillBackground(true);
  QPalette pal = page.palette();
  pal.setColor(QPalette::Window, QColor(246, 246, 248));
  page.setPalette(pal);
  // Done before the page is shown, so that showing the page shows the control as well.
  w->setParent(&page);
  // Without a given size the control's hint is used, raised to at least 24 by 16: a hint of 10 by
  // 30 becomes 24 by 30.
  w->resize(size.isValid() ? size : w->sizeHint().expandedTo(QSize(24, 16)));
  w->move(8, 8);
  // Adds the 8 point margin on both sides, so a control of 120 by 28 gives a picture of 136 by 44.
  page.resize(w->width() + 16, w->height() + 16);
  page.show();
  wait(10);
  if (look == Look::Disabled) w->setEnabled(false);
  // A press is preceded by an enter event, as with a real pointer, so the down look also goes
  // through the control's hover handling.
  if (look == Look::Hover || look == Look::Down) pointerEnters(w);
  if (look == Look::Down) buttonGoesDown(w);
  // Gives repaints and short timers set off by the events a chance to run before the grab.
  wait(10);
  const QImage shot = page.grab().toImage();
  // The page deletes its children when it goes out of scope. The caller owns `w`, so it has to be
  // taken off here or it would be deleted twice.
  w->setParent(nullptr);
  return shot;
}

// One row with the four looks of a control made by `make`.
Row fourLooks(const QString& title, const std::function<QWidget*()>& make, const QSize& size = QSize()) {
  // `make` is called once for each look, so nothing a press or a hover changed carries over. It
  // has to return a new heap widget without another owner, because the `unique_ptr` deletes it
  // after the shot.
  Row row{title, {}};
  for (Look look : {Look::Normal, Look::Hover, Look::Down, Look::Disabled}) {
    std::unique_ptr<QWidget> w(make());
    row.cells.push_back({QString::fromLatin1(lookName(look)), shoot(w.get(), look, size)});
  }
  return row;
}

// A cell that draws itself into a frame, painted on the light page at the
// application's scale.
QImage paintCell(const QSize& size, const std::function<void(QPainter*, const QRectF&)>& draw) {
  // Allocates device pixels and then sets the ratio, so drawing works in points. A size of 140 by
  // 24 gives 156 by 40 points with the margins, which is 312 by 80 pixels at scale 2.
  const qreal dpr = qApp->devicePixelRatio();
  QImage image((size + QSize(16, 16)) * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(QColor(246, 246, 248));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The frame starts at (8, 8), the same margin `shoot` leaves, so drawn cells and grabbed widgets
  // line up on the sheet.
  draw(&p, QRectF(8, 8, size.width(), size.height()));
  // Painting is ended before the image is handed back, since no painter may still be active on it
  // then.
  p.end();
  return image;
}

// One row of a control shown at several values (or settings), normal look.
Row valueRow(const QString& title, const QStringList& captions, const std::function<QWidget*(int)>& make,
             const QSize& size) {
  // The number of captions sets the number of pictures, and `make` receives the caption's index.
  // Arrays read inside `make` therefore need at least as many entries as there are captions.
  Row row{title, {}};
  for (int i = 0; i < captions.size(); ++i) {
    std::unique_ptr<QWidget> w(make(i));
    row.cells.push_back({captions[i], shoot(w.get(), Look::Normal, size)});
  }
  return row;
}


}  // namespace

// Lets the other row files use `shoot`, which is local to this one. The widget comes back without
// a parent, even if it had one before, and still belongs to the caller.
QImage sheetShot(QWidget* w, const QSize& size) { return shoot(w, Look::Normal, size); }
// `draw` is called once, before this returns, so it may capture the caller's locals by reference.
QImage sheetPaint(const QSize& size, const std::function<void(QPainter*, const QRectF&)>& draw) {
  return paintCell(size, draw);
}
// For widgets that are shown and grabbed by hand and need the event loop to run in between.
void sheetWait(int ms) { wait(ms); }

namespace {

// Progress bars and capacity bar at several values; the slider bar and the
// skinned slider in their looks.
void addProgressAndSliderRows(std::vector<Row>& rows) {
  const QStringList percents = {"0 %", "3 %", "50 %", "99.5 %", "100 %"};
  // Matched to `percents` by index. 3 and 99.5 lie close to the ends, where a bar's end pieces
  // have the least room.
  const double values[] = {0, 3, 50, 99.5, 100};
  rows.push_back(valueRow(QStringLiteral("Progress indicator (slices)"), percents, [&](int i) {
    auto* w = new MGProgressIndicator;
    w->setDoubleValue(values[i]);
    return w;
  }, QSize(140, 8)));
  rows.push_back(valueRow(QStringLiteral("Progress indicator (flat, no slices)"), percents, [&](int i) {
    auto* w = new MGProgressIndicator;
    // Both pictures are replaced by null images, which brings out the flat drawing named in the
    // title.
    w->setBgImage(QImage());
    w->setFillImage(QImage());
    w->setDoubleValue(values[i]);
    return w;
  }, QSize(140, 6)));
  rows.push_back(valueRow(QStringLiteral("Progress view (three-part)"), percents, [&](int i) {
    auto* w = new CustomerProgressView;
    w->setBgImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-565_")));
    w->setFillImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-567_")));
    w->setRedianLength(4);
    // With a maximum of 100 the shared values can be read as percentages here too.
    w->setMaxValue(100);
    w->setValue(float(values[i]));
    return w;
  }, QSize(140, 8)));
  {
    // Bytes, as the disc pages give them.
    const float used[] = {1.2e9f, 3.9e9f, 6.1e9f};
    rows.push_back(valueRow(QStringLiteral("Disc capacity bar"), {"1.2 of 4.7 GB", "3.9 of 4.7 GB", "6.1 of 4.7 GB"},
                            [&](int i) {
                              auto* w = new DVDCapacityBar;
                              // The limit is the same 4.7e9 in all three pictures. The first two
                              // values stay under it, and the third exceeds it by 1.4e9.
                              w->setOverValue(4.7e9f);
                              w->setValue(used[i]);
                              return w;
                            }, QSize(200, 18)));
  }
  rows.push_back(fourLooks(QStringLiteral("Slider bar (seek)"), [] {
    auto* w = new CustomSliderBar;
    // The knob's place is worked out when the position is set, so size first.
    w->resize(200, 22);
    w->setLength(1000);
    // 350 of 1000 puts the knob at about a third of the way along.
    w->setPos(350);
    return w;
  }, QSize(200, 22)));
  rows.push_back(fourLooks(QStringLiteral("Skinned slider"), [] {
    auto* w = new OVCustomSlider;
    w->setRange(0, 100);
    w->setValue(40);
    return w;
  }, QSize(160, 22)));
  rows.push_back(fourLooks(QStringLiteral("Flat slider (white knob)"), [] {
    auto* w = new CustomSlider;
    // Made for dark panels: shown on one so the white knob can be seen.
    w->setAutoFillBackground(true);
    QPalette dark = w->palette();
    dark.setColor(QPalette::Window, QColor(52, 49, 58));
    w->setPalette(dark);
    w->setRange(0, 100);
    w->setValue(40);
    return w;
  }, QSize(160, 21)));
}

// A scroll area with enough content to scroll both ways, its scroll bars
// replaced by `make`.
QWidget* scrolledArea(const std::function<QScrollBar*()>& make) {
  // Returns an area the caller owns. The content and the bars become its children and are deleted
  // with it.
  auto* area = new QScrollArea;
  auto* content = new QWidget;
  // The content keeps this size, because a scroll area does not resize its widget by default. At
  // 420 by 360 it exceeds the 150 by 110 area in both directions.
  content->resize(420, 360);
  area->setWidget(content);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // `make` is called once for each direction, because the area takes ownership of the bar it is
  // given and deletes the one it replaces. Returning the same bar twice would not work.
  area->setVerticalScrollBar(make());
  area->setHorizontalScrollBar(make());
  area->verticalScrollBar()->setValue(60);
  area->horizontalScrollBar()->setValue(80);
  return area;
}

// A scroller pressed on its line-down arrow (the far end of the scroll bar).
void pressFarArrow(QWidget* area) {
  // The cast is unchecked, so `area` has to come from `scrolledArea` or be another `QScrollArea`.
  auto* sb = static_cast<QScrollArea*>(area)->verticalScrollBar();
  // Aims at the middle of the bar's width, 4 points above its lower end. The bar's size is read
  // here, so it needs its final layout before this is called.
  const QPointF local(sb->width() / 2.0, sb->height() - 4.0);
  QMouseEvent press(QEvent::MouseButtonPress, local, sb->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(sb, &press);
}

// The scrollers on a scroll area that scrolls both ways, and the combo box.
void addScrollerRows(std::vector<Row>& rows) {
  {
    Row row{QStringLiteral("Image scroller (both ways)"), {}};
    // Follows the steps of `shoot` by hand, because the press has to reach the scroll bar inside
    // the area and not the area itself. The first pass is the normal look, the second the pressed
    // one.
    for (int pressed = 0; pressed < 2; ++pressed) {
      std::unique_ptr<QWidget> w(scrolledArea([] { return new MyScroller; }));
      QWidget page;
      w->setParent(&page);
      w->resize(150, 110);
      w->move(8, 8);
      // The 150 by 110 area plus 8 points on each side.
      page.resize(166, 126);
      page.show();
      wait(10);
      // Comes after the first wait, when the layout has given the bar its place; the second wait
      // lets the pressed arrow be painted.
      if (pressed) pressFarArrow(w.get());
      wait(10);
      row.cells.push_back({pressed ? QStringLiteral("arrow pressed") : QStringLiteral("normal"), page.grab().toImage()});
      // The page is declared after `w` and is destroyed first. Taking the area off it leaves the
      // `unique_ptr` as its only owner.
      w->setParent(nullptr);
    }
    rows.push_back(row);
  }
  rows.push_back(valueRow(QStringLiteral("Other scrollers"), {"image (second kind)", "customizable", "plain", "knob only"},
                          [](int i) -> QWidget* {
                            // The index from the captions picks the kind of bar, so both lists
                            // have to keep the same order. The return type is spelled out because
                            // the branches create different classes. `scrolledArea` calls this
                            // twice, giving both directions the same kind.
                            return scrolledArea([i]() -> QScrollBar* {
                              if (i == 0) return new MGCustomScroller;
                              if (i == 1) {
                                // As the sign-in window sets it up.
                                auto* c = new CustomizeScroller;
                                c->setDrawSlot(true);
                                c->setSlotColor(QColor(221, 221, 221));
                                return c;
                              }
                              if (i == 2) return new MGScroller;
                              // Reached with index 3, the last caption. A fifth caption would also
                              // end up here unless it gets a branch of its own.
                              auto* k = new KnobOnlyScroller;
                              k->setBackgroundColor(Qt::white);
                              return k;
                            });
                          }, QSize(150, 110)));

  rows.push_back(fourLooks(QStringLiteral("Combo box"), [] {
    auto* w = new MGComboBox;
    w->addItems({QStringLiteral("1920 x 1080"), QStringLiteral("1280 x 720")});
    w->setEditable(true);
    return w;
  }, QSize(150, 26)));
}

// Image pop-ups, text cells and the search field.
void addPopUpAndTextRows(std::vector<Row>& rows) {
  rows.push_back(fourLooks(QStringLiteral("Image pop-up (three-part face)"), [] {
    auto* w = new CustomPopUpButton;
    w->addItems({QStringLiteral("English"), QStringLiteral("French")});
    return w;
  }, QSize(150, 24)));
  rows.push_back(fourLooks(QStringLiteral("Image pop-up (icon and arrow)"), [] {
    auto* w = new ImagePopUpButton;
    w->setIconImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-459_")));
    w->setArrowAndBgImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-296_")));
    w->setIconSize(QSizeF(20, 20));
    w->setShowsMenuWhenArrowClicked(true);
    return w;
  }, QSize(60, 24)));
  rows.push_back(fourLooks(QStringLiteral("Pop-up over a background image"), [] {
    auto* w = new ImagePopupButton;
    w->addItems({QStringLiteral("A very long device title here"), QStringLiteral("TV")});
    w->setBackgroundImage(QStringLiteral("Big_PopUpMiddle"));
    return w;
  }, QSize(180, 24)));

  {
    Row row{QStringLiteral("Text cells"), {}};
    MGTextFieldCell skinned;
    skinned.setStringValue(QStringLiteral("Movie title"));
    row.cells.push_back({QStringLiteral("skinned field"),
                         paintCell(QSize(160, 24), [&](QPainter* p, const QRectF& f) { skinned.drawWithFrame(p, f); })});
    // This cell gets a placeholder and no string, so it shows the empty look beside the filled
    // one.
    MGTextFieldCell empty;
    empty.setPlaceholderString(QStringLiteral("Artist"));
    row.cells.push_back({QStringLiteral("placeholder"),
                         paintCell(QSize(160, 24), [&](QPainter* p, const QRectF& f) { empty.drawWithFrame(p, f); })});
    MiddleTextFieldCell middle;
    middle.setStringValue(QStringLiteral("Centred in a tall row"));
    row.cells.push_back({QStringLiteral("vertically centred"),
                         paintCell(QSize(160, 40), [&](QPainter* p, const QRectF& f) {
                           // Outlines the 40 point frame before the cell is drawn in the same
                           // rectangle, so the text's place between top and bottom can be judged.
                           p->setPen(QColor(220, 220, 226));
                           p->drawRect(f);
                           middle.drawWithFrame(p, f);
                         })});
    rows.push_back(row);
  }
  rows.push_back(fourLooks(QStringLiteral("Search field"), [] {
    auto* w = new MGSearchField;
    return w;
  }, QSize(180, 24)));
  rows.push_back(fourLooks(QStringLiteral("Search field with text"), [] {
    auto* w = new MGSearchField;
    w->setText(QStringLiteral("holiday"));
    return w;
  }, QSize(180, 24)));
}

// Returns a new button without a parent, which is what `fourLooks` expects to own.
MGHoverButton* hoverButtonOfType(int type, const QString& title) {
  auto* b = new MGHoverButton;
  b->setButtonDisplayType(type);
  b->setTitle(title);
  return b;
}

// Works in two passes: the first adds up the width and height, the second draws. Both use the same
// steps for `w` and `x` and for `h` and `y`, so a change to the spacing in one has to be made in
// the other, or pictures fall outside the sheet.
QImage renderSheet(const std::vector<Row>& rows) {
  const QFont font = QApplication::font();
  const QFontMetrics fm(font);
  const int labelWidth = 190, gap = 12, captionHeight = fm.height() + 4;
  int width = 0, height = gap;
  for (const Row& row : rows) {
    int w = labelWidth, h = 0;
    // Four pictures 136 wide give 190 + 4 * (136 + 12) = 782, and the closing gap makes the row
    // 794 wide. The widest row sets the sheet's width.
    for (const Cell& c : row.cells) {
      const QSizeF s = c.image.deviceIndependentSize();
      w += int(s.width()) + gap;
      h = std::max(h, int(s.height()) + captionHeight);
    }
    width = std::max(width, w + gap);
    height += h + gap;
  }
  const qreal dpr = qApp->devicePixelRatio();
  // The sums above are in points, so they are multiplied by the ratio here: 794 points become 1588
  // pixels at scale 2.
  QImage sheet(QSize(width, height) * dpr, QImage::Format_ARGB32_Premultiplied);
  sheet.setDevicePixelRatio(dpr);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  p.setFont(font);
  int y = gap;
  for (const Row& row : rows) {
    int x = labelWidth, h = 0;
    p.setPen(QColor(52, 49, 58));
    // Titles wrap in 190 - 24 = 166 points and have room for three lines. The row's height comes
    // from its pictures, not from its title.
    p.drawText(QRect(gap, y, labelWidth - 2 * gap, fm.height() * 3), Qt::TextWordWrap, row.title);
    for (const Cell& c : row.cells) {
      const QSizeF s = c.image.deviceIndependentSize();
      p.drawImage(QPointF(x, y), c.image);
      p.setPen(QColor(120, 120, 128));
      // Text drawn at a point sits on its baseline, so the ascent is added to the picture's bottom
      // edge. With the 2 points of space it stays inside `captionHeight`.
      p.drawText(QPointF(x, y + s.height() + fm.ascent() + 2), c.caption);
      x += int(s.width()) + gap;
      // The tallest picture sets the row's height. Shorter ones stay at the top with their
      // captions right below them.
      h = std::max(h, int(s.height()) + captionHeight);
    }
    y += h + gap;
    p.setPen(QColor(230, 230, 234));
    // `y` is already at the next row, so going back half a gap puts the line midway between the
    // two rows.
    p.drawLine(gap, y - gap / 2, width - gap, y - gap / 2);
  }
  return sheet;
}

// Builds a new menu on each call, so checking or disabling an entry in one leaves the others
// alone. `main` picks entries by index, so a change of order here changes which of them it marks.
std::shared_ptr<CMMenu> sampleMenu() {
  auto menu = std::make_shared<CMMenu>();
  menu->addItemWithTitle(QStringLiteral("MP4 Video"), QString(), QString());
  menu->addItemWithTitle(QStringLiteral("MKV Video"), QString(), QString());
  menu->addSeparator();
  menu->addItemWithTitle(QStringLiteral("MP3 Audio"), QString(), QString());
  return menu;
}

}  // namespace

// Sets the environment, creates the application, gathers finished pictures in `rows` and writes
// them as one image. Returns 1 if the image cannot be written and 0 otherwise. The environment
// comes first because Qt reads the platform and the scale while the application object is being
// created.
int main(int argc, char** argv) {
  QString output = QStringLiteral("control-sheet.png");
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    // The option needs a value after it, and `++i` steps over that value so it is not taken for a
    // file name. Other arguments are the output path, and the last one given counts.
    if (a == "--scale" && i + 1 < argc)
      qputenv("QT_SCALE_FACTOR", argv[++i]);
    else
      output = QString::fromLocal8Bit(a);
  }
  // A platform chosen by the caller is kept; offscreen is just the default when the variable is
  // missing or empty.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Controls driven into their states may record a choice in the user
  // defaults (the when-finished menu does): the sheet keeps its own settings
  // folder, so the user's settings are never touched.
  QTemporaryDir settings;
  // Set before the application exists, so that later lookups of the settings folder use the new
  // place. `settings` is declared before `app`, so the folder is removed after the application
  // object is gone.
  if (settings.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
  QApplication app(argc, argv);
  // Comes before the first control or slice is asked for, since the rows below fetch skin pictures
  // by name.
  UIManager::ensureRegistered();

  std::vector<Row> rows;

  for (int type = 1; type <= 6; ++type)
    rows.push_back(fourLooks(QStringLiteral("Hover button, display type %1").arg(type),
                             [type] { return hoverButtonOfType(type, QStringLiteral("Apply to All")); },
                             QSize(120, 28)));
  rows.push_back(fourLooks(
      QStringLiteral("Hover button, style string (whole slice)"),
      [] {
        auto* b = new MGHoverButton;
        UIManager::setupHoverButtonThemeInMain(
            b, QStringLiteral("Slice-picture-1134_,Slice-picture-1136_,Slice-picture-1138_"));
        return b;
      },
      QSize(32, 32)));
  rows.push_back(fourLooks(
      QStringLiteral("Image hover button"),
      [] {
        auto* b = new OVHoverButton;
        b->setImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1140_")));
        b->setHoverImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1142_")));
        b->setAlternateImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1144_")));
        // Uses the same picture as the normal state, so the disabled look brings no picture of its
        // own.
        b->setDisabledImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1140_")));
        return b;
      },
      QSize(32, 32)));

  // A further number in this list adds a row for that style. The title calls the style the
  // default, so it would have to change along with the list.
  for (int style : {4}) {
    rows.push_back(fourLooks(
        QStringLiteral("Pull-down button (style %1, the default)").arg(style),
        [style] {
          auto* b = new MGPullDownButton;
          b->setIconStyle(style);
          // Each button gets its own menu, so the four looks share no menu state.
          b->setCmmenu(sampleMenu());
          return b;
        },
        QSize(150, 26)));
  }
  rows.push_back(fourLooks(
      QStringLiteral("Split pop-up button"),
      [] {
        auto* b = new MGPopupButton;
        b->initDefaultImages(true, true);
        b->setTitle(QStringLiteral("Convert"));
        return b;
      },
      QSize(130, 28)));

  // No size is passed for the check boxes, so `shoot` uses their own hint and the width follows
  // the title. State -1 is the mixed one.
  for (int state : {0, 1, -1}) {
    const QString name = state == 1 ? QStringLiteral("on") : state == 0 ? QStringLiteral("off") : QStringLiteral("mixed");
    rows.push_back(fourLooks(QStringLiteral("Check box, %1").arg(name), [state] {
      auto* b = new MGCheckButton;
      b->setTitle(QStringLiteral("Apply to all files"));
      b->setState(state);
      return b;
    }));
  }
  for (int state : {0, 1})
    rows.push_back(fourLooks(QStringLiteral("Radio button, %1").arg(state ? "on" : "off"), [state] {
      auto* b = new MGCheckButton;
      // Style 1 turns the check button into a radio button. The loop leaves out the mixed state
      // and shows just off and on.
      b->setCheckBoxStyle(1);
      b->setTitle(QStringLiteral("High quality"));
      b->setState(state);
      return b;
    }));

  rows.push_back(fourLooks(
      QStringLiteral("Background button"),
      [] {
        auto* b = new BackgroundButton;
        b->setBackgroundImg(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-332_")));
        b->setImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-334_")));
        b->setAlternateImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-336_")));
        return b;
      },
      QSize(48, 48)));
  rows.push_back(fourLooks(
      QStringLiteral("Tool button"),
      [] {
        auto* b = new OVToolButton;
        b->setUpIcon(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1282_")));
        b->setDownIcon(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1284_")));
        return b;
      },
      QSize(34, 34)));
  rows.push_back(fourLooks(
      QStringLiteral("Crop image button"),
      [] {
        auto* b = new CropImageButton;
        // The two button backgrounds are looked up among the window slices, while the icons below
        // come from the main ones. A name is tied to the lookup it is used with.
        b->setBackgroundImg(UIManager::sliceNamedInWindow(QStringLiteral("ButtonLowGray_Nomal")));
        b->setAlternateBackgroundImg(UIManager::sliceNamedInWindow(QStringLiteral("ButtonLowGray_OnDown")));
        b->setIsThreePartMode(true);
        b->setEditCropBgImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1290_")));
        b->setImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1290_")));
        b->setAlternateImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1292_")));
        b->setText(QStringLiteral("Crop"));
        // Called by hand, after all pictures and the text are set, because the button is created
        // in code here.
        b->awakeFromNib();
        return b;
      },
      QSize(90, 30)));
  rows.push_back(fourLooks(
      QStringLiteral("Hand-cursor button"),
      [] {
        auto* b = new MGHandCurButton;
        b->setText(QStringLiteral("Learn more"));
        return b;
      },
      QSize(100, 24)));

  rows.push_back(fourLooks(
      QStringLiteral("Link label"),
      [] {
        auto* l = new UrlLabel;
        l->setStringValue(QStringLiteral("https://www.example.com/help"));
        // The text and the target are set separately, so changing one does not change the other.
        l->setUrl(QUrl(QStringLiteral("https://www.example.com/help")));
        return l;
      },
      QSize(220, 20)));
  rows.push_back(fourLooks(
      QStringLiteral("Text with a link"),
      [] {
        auto* f = new HyperlinkTextField;
        f->setAttributedStringValue(QTextDocumentFragment::fromHtml(
            QStringLiteral("Read the <a href=\"https://www.example.com/faq\">FAQ</a> for more.")));
        return f;
      },
      QSize(220, 20)));

  // Each call appends to the end of `rows`, so the order here is the order down the sheet.
  addProgressAndSliderRows(rows);
  addScrollerRows(rows);
  addPopUpAndTextRows(rows);
  addTableCellRows(rows);
  addChromeViewRows(rows);
  addToolBarViewRows(rows);
  addTableViewRows(rows);
  addMenuViewRows(rows);
  addPopupViewRows(rows);
  addTabViewRows(rows);
  addWhenFinishedRows(rows);
  addEncSettingRows(rows);
  addSplitViewRows(rows);
  addMediaRowRows(rows);
  addFormatSelectorRows(rows);
  addSubtitleRows(rows);
  addPlayerRows(rows);
  addPlayerWindowRows(rows);
  addImportSheetRows(rows);
  addImportRows(rows);
  addCamcorderBrowserRows(rows);

  // The custom menu, shown the way a pull-down shows it.
  {
    Row row{QStringLiteral("Custom menu"), {}};
    QWidget host;
    host.resize(240, 160);
    host.show();
    auto menu = sampleMenu();
    // Marks one entry as checked and disables another, so a single picture shows these looks
    // beside the normal one.
    menu->itemAtIndex(1)->setState(CMMenuItem::OnState);
    menu->itemAtIndex(3)->setEnabled(false);
    // Armed before the menu opens, because the opening call has to hold until tracking ends: the
    // callback adds the picture to `row`, and `row` is copied into `rows` right after that call.
    // Both are captured by reference and are still alive when the timer fires.
    QTimer::singleShot(50, [&] {
      // If no popup is open, no picture is added. Tracking is cancelled either way, so that the
      // call below can return.
      if (QWidget* shown = QApplication::activePopupWidget())
        row.cells.push_back({QStringLiteral("shown"), shown->grab().toImage()});
      menu->cancelTracking();
    });
    menu->popUpContextMenuAtLocation(QPointF(10, 10), &host);
    rows.push_back(row);
  }

  // Message boxes as the pages open them.
  {
    Row row{QStringLiteral("Message box"), {}};
    // Empty strings stand for absent parts: without `otherButton` the second button is hidden, and
    // without `check` no check box title is set. Only the question uses both.
    struct Kind {
      QString caption, title, message, defaultButton, otherButton, check;
      QString image;
    };
    const Kind kinds[] = {
        {QStringLiteral("message"), QStringLiteral("Razodev"), QStringLiteral("The conversion has finished."),
         QStringLiteral("OK"), QString(), QString(), QStringLiteral("MessageBox_Info")},
        {QStringLiteral("question"), QStringLiteral("Razodev"),
         QStringLiteral("Do you want to stop all conversions?"), QStringLiteral("Yes"), QStringLiteral("No"),
         QStringLiteral("Don't ask me again"), QStringLiteral("MessageBox_Question")},
        {QStringLiteral("warning"), QStringLiteral("Razodev"),
         QStringLiteral("The output folder cannot be written. Choose another folder."), QStringLiteral("OK"),
         QString(), QString(), QStringLiteral("MessageBox_Warning")},
    };
    for (const Kind& k : kinds) {
      MGMessageBox box;
      box.setTitle(k.title);
      box.setMessage(k.message);
      box.setImage(UIManager::sliceNamedInMain(k.image));
      box.setDefaultButton(k.defaultButton);
      if (k.otherButton.isEmpty())
        box.setHiddenOtherButton();
      else
        box.setOtherButton(k.otherButton);
      if (!k.check.isEmpty()) box.setCheckButtonTitle(k.check);
      // Shown without waiting for an answer, so the code can go on to grab the box and hide it.
      box.show();
      wait(20);
      row.cells.push_back({k.caption, box.grab().toImage()});
      box.hide();
    }
    rows.push_back(row);
  }

  // The add-to-task flight, half-way.
  {
    // The host is a window of its own, and the whole of it is grabbed so that the flying picture
    // is seen over its ground. `flight` is declared after the host and so is destroyed before it.
    Row row{QStringLiteral("Add-to-task flight"), {}};
    QWidget host;
    host.setAutoFillBackground(true);
    host.resize(320, 140);
    host.show();
    AddToTaskAnimationWnd flight(&host);
    // The picture flies from the lower left to the upper right and shrinks from 40 to 26 points on
    // the way.
    flight.animateImage(AddToTaskAnimationWnd::defaultDotImage(), QRectF(20, 90, 40, 40), QRectF(270, 10, 26, 26));
    // Follows the class's own duration, so a change there still gives a picture from about the
    // middle. The wait is not exact, so the place can differ a little between runs.
    wait(AddToTaskAnimationWnd::kDurationMs / 2);
    row.cells.push_back({QStringLiteral("half-way"), host.grab().toImage()});
    rows.push_back(row);
  }

  const QImage sheet = renderSheet(rows);
  // The file format follows from the suffix of the name, so an unknown suffix fails here just as
  // an unwritable folder does.
  if (!sheet.save(output)) {
    std::fprintf(stderr, "control-sheet: cannot write %s\n", qPrintable(output));
    return 1;
  }
  // The size printed is in pixels, so the same sheet reports twice the width and height at scale
  // 2.
  std::printf("control-sheet: wrote %s (%d x %d)\n", qPrintable(output), sheet.width(), sheet.height());
  return 0;
}
