/*
 * Connects a push button to a replaceable cell that does the drawing. Text, font and enabled state
 * belong to the widget and are copied to the cell before each paint; slices, colours and the over,
 * down and lock flags live in the cell. Pointer events set those flags, and a locked cell keeps
 * its look through enter, leave and release. A click goes through QAbstractButton, whose clicked
 * signal runs the action.
 */
#include "MGHoverButton.h"

#include "MGHoverButtonCellEx.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>

namespace {
const QColor kDarkText(kSkinDarkTextRed, kSkinDarkTextGreen, kSkinDarkTextBlue);
const QColor kDisabledText(132, 132, 132);
const QColor kWhite(255, 255, 255);
const QColor kDeepBlue(0, 39, 87);
}  // namespace

MGHoverButton::MGHoverButton(QWidget* parent)
    : QAbstractButton(parent), cell_(std::make_unique<MGHoverButtonCell>()) {
  cell_->setDrawMode(kHoverDrawThreePart);
  init();
}

// A cell passed in keeps its own draw mode; only the other constructor selects the three-part
// mode. Null is replaced by a default cell, so cell_ is never null.
MGHoverButton::MGHoverButton(std::unique_ptr<MGHoverButtonCell> cell, QWidget* parent)
    : QAbstractButton(parent), cell_(cell ? std::move(cell) : std::make_unique<MGHoverButtonCell>()) {
  init();
}

MGHoverButton::~MGHoverButton() = default;

void MGHoverButton::init() {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_(this);
  });
}

void MGHoverButton::setCell(std::unique_ptr<MGHoverButtonCell> cell) {
  // Ignoring null keeps the rule that cell_ can be used without a check. The old cell is destroyed
  // on replacement, so pointers to it must not be kept.
  if (!cell) return;
  cell_ = std::move(cell);
  update();
}

// Called at the start of each paint, so a plain setText(), setFont() or setEnabled() reaches the
// cell with no override for it.
void MGHoverButton::syncCell() {
  cell_->setTitle(text());
  cell_->setFont(font());
  cell_->setEnabled(isEnabled());
}

void MGHoverButton::setTitle(const QString& title) {
  setText(title);
  cell_->setTitle(title);
  update();
}

void MGHoverButton::setDrawMode(int mode) {
  cell_->setDrawMode(mode);
  update();
}
void MGHoverButton::setImageName(const QString& atlas) {
  cell_->setImageName(atlas);
  update();
}
void MGHoverButton::setNormalSliceName(const QString& name) {
  cell_->setNormalSliceName(name);
  update();
}
void MGHoverButton::setHoverSliceName(const QString& name) {
  cell_->setHoverSliceName(name);
  update();
}
void MGHoverButton::setDownSliceName(const QString& name) {
  cell_->setDownSliceName(name);
  update();
}
void MGHoverButton::setDisableSliceName(const QString& name) {
  cell_->setDisableSliceName(name);
  update();
}
void MGHoverButton::setIconImageName(const QString& atlas) {
  cell_->setIconImageName(atlas);
  update();
}
void MGHoverButton::setIconSliceName(const QString& name) {
  cell_->setIconSliceName(name);
  update();
}
void MGHoverButton::setHoverIconSliceName(const QString& name) {
  cell_->setHoverIconSliceName(name);
  update();
}
void MGHoverButton::setDownIconSliceName(const QString& name) {
  cell_->setDownIconSliceName(name);
  update();
}
void MGHoverButton::setBgColor(const QColor& color) {
  cell_->setBgColor(color);
  update();
}
void MGHoverButton::setIconOffset(const QPointF& offset) {
  cell_->setIconOffset(offset);
  update();
}

void MGHoverButton::setTextColor(const QColor& color) {
  cell_->setNormalColor(color);
  cell_->changeTextColor(color);
  update();
}

QColor MGHoverButton::textColor() const {
  // Black stands in when there is no text or the cell has no valid title colour.
  if (text().isEmpty() || !cell_->titleColor().isValid()) return QColor(0, 0, 0);
  return cell_->titleColor();
}

void MGHoverButton::setDrawRedOval(bool on) {
  cell_->setDrawRedOval(on);
  repaint();
}

void MGHoverButton::setLockButtonState(bool on) {
  // Enter, leave and release leave the flags alone while the cell is locked, so unlocking has to
  // clear them or the button would stay hovered or pressed.
  if (!on) {
    cell_->setMouseDown(false);
    cell_->setMouseOver(false);
  }
  cell_->setLockButtonState(on);
}

// Only builds a description and touches no button. Each of the types 1 to 6 uses one slice for
// both hover and down. Any other type gets the default text colours and no slices.
MGHoverButton::DisplayPreset MGHoverButton::displayPreset(int type) {
  DisplayPreset p;
  p.normalColor = p.overColor = p.downColor = kDarkText;
  p.disableColor = kDisabledText;
  auto slices = [&p](const char* n, const char* h, const char* d, const char* x) {
    p.setsSlices = true;
    p.normal = QString::fromLatin1(n);
    p.hover = QString::fromLatin1(h);
    p.down = QString::fromLatin1(d);
    p.disabled = QString::fromLatin1(x);
  };
  switch (type) {
    case 1:
      slices("ButtonLowGray_Nomal", "ButtonLowGray_OnDown", "ButtonLowGray_OnDown", "ButtonLowGray_Disabled");
      p.fontSize = 11;
      break;
    case 2:
      slices("window-212_", "window-213_", "window-213_", "window-214_");
      p.fontSize = 13;
      break;
    case 3:
      slices("window-210_", "window-211_", "window-211_", "window-214_");
      // White text on this type and type 5 turns deep blue while pressed; the other types keep the
      // dark colour in all enabled states.
      p.normalColor = p.overColor = kWhite;
      p.downColor = kDeepBlue;
      p.fontSize = 13;
      break;
    case 4:
      slices("window-190_", "window-192_", "window-192_", "window-194_");
      p.fontSize = 13;
      break;
    case 5:
      slices("window-186_", "window-188_", "window-188_", "window-194_");
      p.normalColor = p.overColor = kWhite;
      p.downColor = kDeepBlue;
      p.fontSize = 13;
      break;
    case 6:
      slices("OrangeBtn_Normal", "OrangeBtn_HoverDown", "OrangeBtn_HoverDown", "OrangeBtn_Disabled");
      p.fontSize = 13;
      break;
    default:
      break;
  }
  return p;
}

void MGHoverButton::setButtonDisplayType(int type) {
  cell_->setDrawMode(kHoverDrawThreePart);
  cell_->setImageName(QStringLiteral("window"));
  const DisplayPreset p = displayPreset(type);
  // An unknown type keeps the slices set earlier, though the draw mode, atlas and text colours are
  // still replaced. Type 3, for example, sets window-210_ as the normal slice, white text and a 13
  // pixel font.
  if (p.setsSlices) {
    cell_->setNormalSliceName(p.normal);
    cell_->setHoverSliceName(p.hover);
    cell_->setDownSliceName(p.down);
    cell_->setDisableSliceName(p.disabled);
  }
  cell_->setNormalColor(p.normalColor);
  cell_->setOverTextColor(p.overColor);
  cell_->setDownTextColor(p.downColor);
  // All four colours are overwritten, so a custom text colour has to be set after the display
  // type.
  cell_->setDisableColor(p.disableColor);
  if (p.fontSize > 0) {
    // The system font at that size (sizes of the skin are in points of the
    // screen, i.e. pixels at 1x).
    QFont f = QApplication::font();
    f.setPixelSize(p.fontSize);
    setFont(f);
  }
  update();
}

void MGHoverButton::setDisabledIconSliceName(const QString& name) {
  // Only the extended cell has an icon for the disabled state; with another cell the call has no
  // effect, and the getter returns an empty string.
  if (auto* ex = dynamic_cast<MGHoverButtonCellEx*>(cell_.get())) {
    ex->setDisabledIconSliceName(name);
    update();
  }
}

QString MGHoverButton::disabledIconSliceName() const {
  if (auto* ex = dynamic_cast<MGHoverButtonCellEx*>(cell_.get())) return ex->disabledIconSliceName();
  return QString();
}

// Starts the quiet period again from zero on each call, so repeated calls extend it.
void MGHoverButton::holdOffMouseClicks() { holdOff_.start(); }

bool MGHoverButton::holdsOffMouseClicks() const {
  // Before the first holdOffMouseClicks() the timer is invalid and nothing is held off. With a
  // double-click interval of 400 ms, a press after 150 ms is swallowed and one after 400 ms goes
  // through.
  return holdOff_.isValid() &&
         holdOff_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

QSize MGHoverButton::sizeHint() const {
  const QFontMetrics fm(font());
  // Text 50 wide in a font 14 high gives 74 x 24, since 14 + 8 is under the minimum height; a font
  // 20 high gives a height of 28.
  return QSize(fm.horizontalAdvance(text()) + 24, qMax(24, fm.height() + 8));
}

void MGHoverButton::paintEvent(QPaintEvent*) {
  syncCell();
  QPainter painter(this);
  cell_->drawWithFrame(&painter, QRectF(rect()), true);
}

void MGHoverButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  // The lock test keeps a button that was locked while pressed from changing to its hover look.
  if (isEnabled() && !cell_->lockButtonState()) {
    cell_->setMouseOver(true);
    cell_->setMouseDown(false);
    update();
  }
}

void MGHoverButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (isEnabled() && !cell_->lockButtonState()) {
    // The down flag is left for mouseReleaseEvent() to clear.
    cell_->setMouseOver(false);
    update();
  }
}

void MGHoverButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  // Taken here, not passed on: the view below must not see half a double click.
  if (holdsOffMouseClicks()) {
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) {
    // The base class ignores other buttons, which passes the event on to the parent widget.
    QAbstractButton::mousePressEvent(event);
    return;
  }
  cell_->setMouseDown(true);
  cell_->setMouseOver(false);
  update();
  // Locks after the down flag is set, so a button of type 1 stays pressed after the release until
  // setLockButtonState(false) is called.
  if (cell_->buttonType() == 1) cell_->setLockButtonState(true);
  QAbstractButton::mousePressEvent(event);
}

void MGHoverButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractButton::mouseReleaseEvent(event);
    return;
  }
  // The action may close the window that holds this button.
  QPointer<MGHoverButton> self(this);
  // After a held-off press the base class is not down, so this release makes no click.
  QAbstractButton::mouseReleaseEvent(event);
  if (!self) return;
  // Read after the action has run, so an action that locks the button keeps it in the pressed
  // look.
  if (!cell_->lockButtonState()) {
    cell_->setMouseDown(false);
    cell_->setMouseOver(false);
    update();
  }
}

void MGHoverButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // Repainting is enough, because paintEvent() copies the new font and enabled state to the cell.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
}
