/*
 * Draws a button from sliced images and decides from the release point which of two callbacks
 * runs. Mouse events set two flags, isHighlight_ and isPressed_, at most one of them true at a
 * time; these pick the background triple and the icon at the next paint. A press arms the button,
 * and the release clears both flags, repaints, and only then runs an action, since that action may
 * destroy the button. The mouse handlers bypass the base class, so clicked comes from the keyboard
 * or from code and leads to the ordinary action only.
 */
#include "MGPopupButton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "UIManager.h"

namespace {

const QString kMainSlice = QStringLiteral("MainSlice");

}  // namespace

MGPopupButton::MGPopupButton(QWidget* parent) : QAbstractButton(parent) {
  // Hover is tracked by enterEvent and leaveEvent, which request their own repaints, so Qt's
  // repaint on hover isn't needed.
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Keyboard clicks (space) go the way of a click on the body.
  connect(this, &QAbstractButton::clicked, this, [this] { sendAction(); });
  initDefaultImages(true, true);
}

MGPopupButton::~MGPopupButton() = default;

// Appends whole triples in the order normal, highlight, pressed, which is the order
// backgroundStartIndex counts in. An empty callback gives an empty list.
QVector<QImage> MGPopupButton::defaultBackgroundImages(
    bool showArrow, const std::function<QImage(const QString& name)>& slice) {
  QVector<QImage> images;
  images.reserve(15);
  const unsigned rightCap = showArrow ? 0 : 4;
  for (const char* name : {"Slice-picture-296_", "Slice-picture-298_", "Slice-picture-300_"}) {
    const QImage image = slice ? slice(QString::fromLatin1(name)) : QImage();
    if (image.isNull()) continue;
    const QVector<QImage> pieces = UIManager::cropThreePartImages(image, 2, 1, rightCap);
    // Keeps only complete triples, because currentBgImage steps through the list in groups of
    // three.
    if (pieces.size() != 3) continue;
    images += pieces;
  }
  return images;
}

// Overwrites icon names and backgrounds set earlier through the setters, so custom images must be
// set after this call.
void MGPopupButton::initDefaultImages(bool showArrow, bool showIcon) {
  isHighlight_ = false;
  bgImages_.clear();
  if (showIcon) {
    iconImageName_ = kMainSlice;
    normalIconName_ = QStringLiteral("Slice-picture-72_");
    // The highlight icon is the normal one: with the defaults, hovering changes only the
    // background, while pressing changes the icon too.
    highlightIconName_ = QStringLiteral("Slice-picture-72_");
    downIconName_ = QStringLiteral("Slice-picture-74_");
  } else {
    iconImageName_.clear();
    normalIconName_.clear();
    highlightIconName_.clear();
    downIconName_.clear();
  }
  bgImages_ = defaultBackgroundImages(
      showArrow, [](const QString& name) { return UIManager::sliceNamedInMain(name); });
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
  update();
}

// Also restores the default icon names, because it passes true for showIcon.
void MGPopupButton::changeShowArrow(bool showArrow) { changeShowArrow(showArrow, true); }

void MGPopupButton::changeShowArrow(bool showArrow, bool showIcon) {
  bgImages_.clear();
  initDefaultImages(showArrow, showIcon);
}

// Disabled wins over highlight, and highlight over pressed. With nine images a pressed button
// starts at 6; with only six images 6 + 3 exceeds the count, so it starts at 0.
int MGPopupButton::backgroundStartIndex(int imageCount, bool enabled, bool highlight,
                                        bool pressed) {
  if (imageCount < 3) return -1;
  int start = 0;
  if (!enabled)
    start = 0;
  else if (highlight)
    start = 3;
  else if (pressed)
    start = 6;
  // A state whose pieces are missing (a slice absent from the atlas) falls
  // back to the normal look instead of reading past the list.
  if (start + 3 > imageCount) start = 0;
  return start;
}

QVector<QImage> MGPopupButton::currentBgImage() const {
  const int start =
      backgroundStartIndex(int(bgImages_.size()), isEnabled(), isHighlight_, isPressed_);
  if (start < 0) return {};
  return bgImages_.mid(start, 3);
}

// Has no disabled case: changeEvent clears both flags on disabling, so a disabled button gets the
// normal icon.
QString MGPopupButton::iconNameFor(bool highlight, bool pressed, const QString& normal,
                                   const QString& highlightName, const QString& down) {
  if (highlight) return highlightName;
  if (pressed) return down;
  return normal;
}

QImage MGPopupButton::currentIconImage() const {
  const QString name =
      iconNameFor(isHighlight_, isPressed_, normalIconName_, highlightIconName_, downIconName_);
  // A null image means "no icon" to sizeHint and paintEvent, which then give it no room.
  if (name.isEmpty() || iconImageName_.isEmpty()) return QImage();
  return UIManager::sliceNamed(name, iconImageName_);
}

void MGPopupButton::changeTextColor(const QColor& color) {
  // The title must be set before its colour, or the call is dropped. Once stored, the colour also
  // applies to later titles.
  if (!color.isValid() || text().isEmpty()) return;
  titleColor_ = color;
  update();
}

// A button 120 wide has its strip from x = 90 to 120. One narrower than 30 gets a negative x, so
// the strip covers all of it.
QRectF MGPopupButton::popupRectForBounds(const QSizeF& bounds) {
  return QRectF(bounds.width() - kPopupStripWidth, 0, kPopupStripWidth, bounds.height());
}

// The y edges are open and closed the opposite way to x because y has been flipped. In a button 24
// high, widget row 0 becomes y = 24 and is inside, while row 24 becomes y = 0 and is outside.
bool MGPopupButton::mouseInRect(const QPointF& p, const QRectF& r) {
  return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() > r.top() &&
         p.y() <= r.top() + r.height();
}

MGPopupButton::ClickResult MGPopupButton::clickResultAt(const QSizeF& bounds, const QPointF& point,
                                                        bool hasTarget, bool hasPopupAction) {
  if (!mouseInRect(point, QRectF(QPointF(0, 0), bounds))) return ClickResult::Nothing;
  // Without a target or a popup action the strip acts as part of the body. With both, in a width
  // of 120, x = 89 gives Action and x = 90 gives PopupAction.
  if (mouseInRect(point, popupRectForBounds(bounds)) && hasTarget && hasPopupAction)
    return ClickResult::PopupAction;
  return ClickResult::Action;
}

MGPopupButton::Layout MGPopupButton::layoutFor(const QSizeF& bounds, const QSizeF& leftSize,
                                               const QSizeF& centreSize, const QSizeF& rightSize,
                                               const QSizeF& iconSize, const QSizeF& titleSize) {
  Layout l;
  l.left = QRectF(0, 0, leftSize.width(), leftSize.height());
  // The centre takes what the end pieces leave: in a width of 100, with ends 4 and 6 wide, it runs
  // from 4 to 94. On a button narrower than its ends this width is negative, and paintEvent skips
  // the piece as empty.
  l.centre = QRectF(leftSize.width(), 0, bounds.width() - rightSize.width() - leftSize.width(),
                    centreSize.height());
  l.right = QRectF(l.centre.x() + l.centre.width(), 0, rightSize.width(), rightSize.height());
  if (!iconSize.isEmpty())
    l.icon = QRectF(10, (bounds.height() - iconSize.height()) * 0.5, iconSize.width(),
                    iconSize.height());
  // An icon 16 wide puts the title at 10 + 16 + 10 = 36; without an icon it starts at 10.
  const qreal titleX = l.icon.isEmpty() ? 10 : l.icon.x() + l.icon.width() + 10;
  l.title = QRectF(titleX, (bounds.height() - titleSize.height()) * 0.5, titleSize.width(),
                   titleSize.height());
  return l;
}

// Turns a bottom edge into a top edge: in a height of 24, a rectangle at y = 0 and 20 high lands
// at y = 4.
QRectF MGPopupButton::toWidget(const QRectF& rect, qreal height) {
  return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

QSize MGPopupButton::sizeHint() const {
  const QFontMetricsF fm(font());
  const QImage icon = currentIconImage();
  const qreal iconW = icon.isNull() ? 0 : icon.deviceIndependentSize().width() + 10;
  // Uses the margins of layoutFor plus the strip: an icon 16 wide and a text 50 wide need 10 + 26
  // + 50 + 10 + 30 = 126.
  const qreal w = 10 + iconW + fm.horizontalAdvance(text()) + 10 + kPopupStripWidth;
  qreal h = fm.height() + 8;
  const QVector<QImage> bg = currentBgImage();
  if (!bg.isEmpty()) h = std::max(h, bg.first().deviceIndependentSize().height());
  return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void MGPopupButton::paintEvent(QPaintEvent*) {
  const QVector<QImage> bg = currentBgImage();
  // Without a background triple nothing is painted, not even the icon or the title.
  if (bg.size() != 3) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QSizeF bounds = size();
  const QImage icon = currentIconImage();
  const QString title = text();
  const QFontMetricsF fm(font());
  const QSizeF titleSize(fm.horizontalAdvance(title), fm.height());
  const Layout l = layoutFor(bounds, bg[0].deviceIndependentSize(), bg[1].deviceIndependentSize(),
                             bg[2].deviceIndependentSize(),
                             icon.isNull() ? QSizeF() : icon.deviceIndependentSize(), titleSize);
  const qreal h = bounds.height();
  if (!l.left.isEmpty()) painter.drawImage(toWidget(l.left, h), bg[0]);
  if (!l.centre.isEmpty()) painter.drawImage(toWidget(l.centre, h), bg[1]);
  if (!l.right.isEmpty()) painter.drawImage(toWidget(l.right, h), bg[2]);
  if (!icon.isNull()) painter.drawImage(toWidget(l.icon, h), icon);
  if (!title.isEmpty()) {
    painter.setFont(font());
    painter.setPen(titleColor_.isValid() ? titleColor_ : QColor(0, 0, 0));
    painter.drawText(toWidget(l.title, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     title);
  }
}

void MGPopupButton::enterEvent(QEnterEvent* event) {
  if (!isEnabled()) return;
  isHighlight_ = true;
  isPressed_ = false;
  QAbstractButton::enterEvent(event);
  update();
}

void MGPopupButton::leaveEvent(QEvent* event) {
  if (!isEnabled()) return;
  isHighlight_ = false;
  isPressed_ = false;
  QAbstractButton::leaveEvent(event);
  update();
}

// The base handler isn't called: it would lead to clicked on release, and a body click would then
// send the ordinary action twice.
void MGPopupButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // The highlight must go, since it would win over the pressed look.
  isHighlight_ = false;
  isPressed_ = true;
  update();
  event->accept();
}

void MGPopupButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void MGPopupButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  // Read before the flags are cleared; a release whose press was cancelled by leaving or disabling
  // sends nothing.
  const bool wasPressed = isPressed_;
  isHighlight_ = false;
  isPressed_ = false;
  const QSizeF bounds = size();
  // Bottom-up coordinates of the point.
  const QPointF p(event->position().x(), bounds.height() - event->position().y());
  // Stored before any action runs, so the popup action can read the current strip from
  // popupRect().
  if (mouseInRect(p, QRectF(QPointF(0, 0), bounds))) popupRect_ = popupRectForBounds(bounds);
  if (!wasPressed) return;
  switch (clickResultAt(bounds, p, !target_.isNull(), bool(popupAction_))) {
    case ClickResult::Nothing:
      // Nothing is sent; the flags are cleared and the button shows it.
      update();
      return;
    case ClickResult::PopupAction:
      update();
      // popTarget_ becomes null when its object is destroyed; hasPopTarget_ tells that case from a
      // target that was never set, where the action still runs.
      if (!hasPopTarget_ || popTarget_) popupAction_(this);
      return;
    case ClickResult::Action: {
      update();
      // The action may take the button away.
      sendAction();
      return;
    }
  }
}

void MGPopupButton::changeEvent(QEvent* event) {
  // enterEvent and leaveEvent do nothing while disabled, so a flag left set here would still show
  // after the button is enabled again.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    isHighlight_ = false;
    isPressed_ = false;
  }
  QAbstractButton::changeEvent(event);
}

void MGPopupButton::sendAction() {
  if (action_) action_(this);
}
