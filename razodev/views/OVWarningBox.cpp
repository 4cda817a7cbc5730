/*
 * Builds the shared warning window, fills it from a record, places it and shows or hides it.
 * ov_show_warningbox() drives the sequence: it hides the box, has setParameter() copy the record
 * and set the width, sets the title, positions the box with SetWindowLocate(), then adjusts window
 * flags and transient parent before showing it. The position depends on the width, so the record
 * must be applied first. The closing keys, the close control and lost activation end in
 * setVisible(false), which keeps the object for the next warning. Frames are given with y growing
 * upwards and flipped by toWidget() for the child widgets.
 */
#include "OVWarningBox.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "BackgroundView.h"
#include "Bundle.h"
#include "MacOSXManager.h"
#include "OVTextFieldURL.h"
#include "TextFieldFont.h"
#include "UIManager.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

namespace {

OVWarningBox* g_shared = nullptr;

const QColor kBackground(221, 221, 221);
const QColor kText(61, 57, 58);
const QColor kLinkText(255, 113, 0);
const QColor kStripBlue(9, 141, 255);

// A frame unflipped in a box of height `boxHeight` as a widget rectangle.
QRect toWidget(const QRect& frame, int boxHeight) {
  // With a box height of 150, the header frame at y 96 and height 22 lands at widget y 150 - 96 -
  // 22 = 32.
  return QRect(frame.x(), boxHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

void setTextColor(QLabel* label, const QColor& color) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
}

QLabel* plainLabel(QWidget* parent, const QFont& font) {
  auto* label = new QLabel(parent);
  // Plain text keeps markup in a caller's text from being interpreted; it is shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  return label;
}

QString textOf(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

}  // namespace

QFont OVWarningBox::headerFont() {
  QFont f = systemFontOfSize(15);
  f.setBold(true);
  return f;
}

QFont OVWarningBox::textFont() { return systemFontOfSize(13); }

qreal OVWarningBox::widthForTexts(qreal widest, qreal defaultTextWidth, qreal defaultWindowWidth) {
  // With the laid-out widths 316 and 420 the margins take 104, so a text 400 wide gives 504, while
  // one of 300 keeps 420. An infinite or NaN width also keeps the default.
  if (std::isfinite(widest) && widest > defaultTextWidth)
    return widest + (defaultWindowWidth - defaultTextWidth);
  return defaultWindowWidth;
}

OVWarningBox::OVWarningBox(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  // The box as laid out.
  resize(kLaidOutWidth, kLaidOutHeight);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  header_ = plainLabel(this, headerFont());
  textA_ = plainLabel(this, textFont());
  textB_ = plainLabel(this, textFont());
  textC_ = new OVTextFieldURL(this);
  textC_->setFont(textFont());
  icon_->setGeometry(toWidget(laidOutIconFrame(), kLaidOutHeight));
  header_->setGeometry(toWidget(laidOutHeaderFrame(), kLaidOutHeight));
  textA_->setGeometry(toWidget(laidOutTextAFrame(), kLaidOutHeight));
  textB_->setGeometry(toWidget(laidOutTextBFrame(), kLaidOutHeight));
  textC_->setGeometry(toWidget(laidOutTextCFrame(), kLaidOutHeight));
  // Comes last because it reads the width of textA_ and colours the labels made above.
  awakeFromNib();
}

OVWarningBox::~OVWarningBox() {
  // A box created later may have taken over as the shared one; destroying an older box must not
  // clear that.
  if (g_shared == this) g_shared = nullptr;
}

OVWarningBox* OVWarningBox::shared() { return g_shared; }

void OVWarningBox::awakeFromNib() {
  g_shared = this;
  iSystemVersion_ =
      MacOSXManager::isOsGreaterthanOrEqual(QStringLiteral("10.7.0")) ? kAnimationSystemVersion : 0;
  // Taken before any record widens the box: 316 and 420. Later widths are worked out from these,
  // not from the current size, so short texts after long ones bring the box back to 420.
  fDefaultTextWidth_ = textA_->width();
  fDefaultWindowWidth_ = width();
  setFocusPolicy(Qt::StrongFocus);
  setupTheme();
  setupTitleBar();
}

void OVWarningBox::setupTheme() {
  QPalette p = palette();
  p.setColor(QPalette::Window, kBackground);
  setPalette(p);
  setAutoFillBackground(true);
  for (QLabel* label : {header_, textA_, textB_}) setTextColor(label, kText);
  setTextColor(textC_, kLinkText);
  const QImage slice = UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-1239_"));
  icon_->setPixmap(QPixmap::fromImage(slice));
}

void OVWarningBox::setupTitleBar() {
  titleStrip_ = new BackgroundView;
  titleStrip_->setBackgroundColor(kStripBlue, false);
  titleStrip_->resize(width(), kTitleStripHeight);
  addViewToTitleBarEX(this, titleStrip_, 0, kTitleStripHeight);
  titleStrip_->setBoundsToMask(BackgroundView::MaskMinY);
  titleLabel_ = new QLabel(titleStrip_);
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setAlignment(Qt::AlignCenter);
  QFont f = systemFontOfSize(13);
  f.setBold(true);
  titleLabel_->setFont(f);
  setTextColor(titleLabel_, Qt::white);
  titleLabel_->setGeometry(titleStrip_->rect());
  closeControl_ = new QToolButton(titleStrip_);
  closeControl_->setObjectName(QStringLiteral("warningBoxClose"));
  closeControl_->setText(QStringLiteral("\u2715"));
  closeControl_->setToolTip(platform::LocalizedString(QStringLiteral("Close")));
  closeControl_->setAccessibleName(platform::LocalizedString(QStringLiteral("Close")));
  closeControl_->setAutoRaise(true);
  // The control takes no focus, so the keyboard stays with the box and its keyPressEvent().
  closeControl_->setFocusPolicy(Qt::NoFocus);
  closeControl_->setCursor(Qt::PointingHandCursor);
  closeControl_->setStyleSheet(
      QStringLiteral("QToolButton { color: white; border: none; font-weight: bold; }"
                     "QToolButton:hover { background: rgba(255, 255, 255, 60); }"));
  connect(closeControl_, &QToolButton::clicked, this, [this] { setVisible(false); });
  miniButtonHidden(this, true);
  zoomButtonHidden(this, true);
  closeButtonHidden(this, true);
}

void OVWarningBox::setParameter(const WarningBoxParameter* parameter) {
  if (!parameter) return;
  // 1. Copy the record with its texts; the copy points at the box's own.
  stParameter_ = *parameter;
  const char** texts[6] = {&stParameter_.str_title,  &stParameter_.str_header,
                           &stParameter_.str_text_a, &stParameter_.str_text_b,
                           &stParameter_.str_text_c, &stParameter_.str_url_c};
  for (int i = 0; i < 6; ++i) {
    // Index 5 is the address: an empty one becomes null, which makes hasLink() false. The other
    // texts may be empty and stay so.
    const bool given = *texts[i] != nullptr && (i != 5 || **texts[i] != '\0');
    // The bytes are copied and the pointer redirected to the copy, so the record stays valid after
    // the caller frees its strings. Changing ownedTexts_ without resetting these pointers would
    // leave them dangling.
    ownedTexts_[i] = given ? QByteArray(*texts[i]) : QByteArray();
    *texts[i] = given ? ownedTexts_[i].constData() : nullptr;
  }
  // Handed over after the pointers were redirected, so the link line gets the box's copies, not
  // the caller's strings.
  textC_->setParameter(&stParameter_);

  // 2., 3. The texts; the third as an underlined link or plain.
  const QString header = textOf(stParameter_.str_header);
  const QString a = textOf(stParameter_.str_text_a);
  const QString b = textOf(stParameter_.str_text_b);
  const QString c = textOf(stParameter_.str_text_c);
  header_->setText(header);
  textA_->setText(a);
  textB_->setText(b);
  textC_->setText(c);
  QFont linkFont = textFont();
  linkFont.setUnderline(hasLink());
  textC_->setFont(linkFont);
  // Without a link the line's colour goes back to the label's own, and stays
  // so for later links.
  if (!hasLink()) textC_->setPalette(QPalette());

  // 4. Wide enough for the widest text.
  const QFontMetricsF headerMetrics(headerFont()), textMetrics(textFont());
  const qreal widest =
      std::max({headerMetrics.horizontalAdvance(header), textMetrics.horizontalAdvance(a),
                textMetrics.horizontalAdvance(b), textMetrics.horizontalAdvance(c)});
  const qreal newWidth = widthForTexts(widest, fDefaultTextWidth_, fDefaultWindowWidth_);
  // Rounded up so a fraction of a pixel does not cut the text, and capped at the largest size Qt
  // allows for a widget.
  resize(int(std::min<qreal>(std::ceil(newWidth), QWIDGETSIZE_MAX)), height());
  placeParts();  // a hidden box gets no resize event until it shows
}

void OVWarningBox::placeParts() {
  if (titleLabel_) titleLabel_->setGeometry(0, 0, width(), kTitleStripHeight);
  if (closeControl_) {
    closeControl_->setGeometry(width() - kTitleStripHeight, 0, kTitleStripHeight,
                               kTitleStripHeight);
    closeControl_->raise();
  }
  if (!textA_) return;
  // A box of 504 has 84 to spare, so the text lines grow from 316 to 400 and the right margin
  // stays the same; the icon does not move.
  const int extra = std::max(0, width() - int(fDefaultWindowWidth_));
  for (auto [label, frame] : {std::pair<QLabel*, QRect>{header_, laidOutHeaderFrame()},
                              {textA_, laidOutTextAFrame()},
                              {textB_, laidOutTextBFrame()},
                              {textC_, laidOutTextCFrame()}}) {
    QRect r = toWidget(frame, kLaidOutHeight);
    r.setWidth(r.width() + extra);
    label->setGeometry(r);
  }
}

void OVWarningBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeParts();
}

void OVWarningBox::setVisible(bool visible) {
  if (visible) {
    setAnimationBehaviorIn(kAnimationBehaviorAlertPanel);
    // Must be set before the window shows; otherwise a late deactivation could close a box whose
    // record has bResignClose.
    awaitingActivation_ = true;
    QWidget::setVisible(true);
    raise();
    activateWindow();
    setAnimationBehaviorIn(kAnimationBehaviorUtilityWindow);
  } else {
    setAnimationBehaviorIn(kAnimationBehaviorUtilityWindow);
    awaitingActivation_ = false;
    QWidget::setVisible(false);
  }
}

void OVWarningBox::setAnimationBehaviorIn(int behavior) {
  if (iSystemVersion_ >= kAnimationSystemVersion) animationBehavior_ = behavior;
}

bool OVWarningBox::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      awaitingActivation_ = false;
      break;
    case QEvent::WindowDeactivate:
      // A deactivation still on its way from before the box was shown again
      // is not the box losing activation.
      if (!awaitingActivation_) windowDidResignKey();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void OVWarningBox::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Carries the window title into the drawn strip, since the frameless window has no title bar of
  // its own. The label is null until setupTitleBar() has run.
  if (event->type() == QEvent::WindowTitleChange && titleLabel_)
    titleLabel_->setText(windowTitle());
}

void OVWarningBox::windowDidResignKey() {
  // The visibility check skips a deactivation that arrives when the box is already hidden, such as
  // one caused by hiding it.
  if (stParameter_.bResignClose && isVisible()) setVisible(false);
}

void OVWarningBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      if (isVisible()) textC_->openLink();  // the link line holds the record's address
      break;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Clear:
      if (isVisible()) setVisible(false);
      break;
    default:
      break;
  }
  event->accept();
}

QPointF windowLocateOrigin(const QRectF& F, const QSizeF& W, float x, float y, bool keepOnScreen) {
  const qreal fx = std::isfinite(x) ? x : 0.5;
  const qreal fy = std::isfinite(y) ? y : 0.5;
  // For a 420 by 150 box on a 1440 by 900 screen at (0, 0), fractions of 0.5 give (510, 375).
  qreal ox = fx * F.width() + F.x() - W.width() * 0.5;
  qreal oy = fy * F.height() + F.y() - W.height() * 0.5;
  if (keepOnScreen) {
    // With x = 1 the same box would start at 1230 and end at 1650, so it is moved back to 1020.
    if (F.x() + F.width() < ox + W.width()) ox = F.x() + F.width() - W.width();
    if (F.y() + F.height() < oy + W.height()) oy = F.y() + F.height() - W.height();
    // The left and bottom limits are applied last; that is what makes them win when the window is
    // larger than the area.
    ox = std::max(F.x(), ox);
    oy = std::max(F.y(), oy);
  }
  return QPointF(ox, oy);
}

QPointF keepOriginInside(const QRectF& area, const QSizeF& size, const QPointF& origin) {
  qreal ox = origin.x();
  qreal oy = origin.y();
  if (area.x() + area.width() < ox + size.width()) ox = area.x() + area.width() - size.width();
  if (area.y() + area.height() < oy + size.height()) oy = area.y() + area.height() - size.height();
  return QPointF(std::max(area.x(), ox), std::max(area.y(), oy));
}

void SetWindowLocate(QWidget* window, float x, float y, QWidget* parent) {
  if (!window) return;
  QWidget* parentWindow = parent ? parent->window() : nullptr;
  const QRectF reference = parentWindow ? windowFrame(parentWindow) : mainScreenFrame();
  const QSizeF size(window->size());
  // Only the case without a parent is limited here; on a parent the box may overhang it and is
  // limited below by owner and screen.
  QPointF origin = windowLocateOrigin(reference, size, x, y, parentWindow == nullptr);
  if (parentWindow) {
    // A picker or pop-up parent is small: the box keeps to the page it
    // belongs to when it fits there.
    QWidget* owner =
        parentWindow->parentWidget() ? parentWindow->parentWidget()->window() : nullptr;
    if (owner && owner->isVisible()) {
      const QRectF ownerFrame = windowFrame(owner);
      if (ownerFrame.width() >= size.width() && ownerFrame.height() >= size.height())
        origin = keepOriginInside(ownerFrame, size, origin);
    }
    QScreen* screen =
        parentWindow->screen() ? parentWindow->screen() : QGuiApplication::primaryScreen();
    // The screen comes after the owner, so it decides when both limits cannot be met. The
    // available area leaves out space the system reserves, such as the menu bar.
    if (screen)
      origin = keepOriginInside(
          flipScreenRect(QRectF(screen->availableGeometry()), mainScreenBottom()), size, origin);
  }
  setWindowFrameOrigin(window, origin);
}

int32_t ov_show_warningbox(const WarningBoxParameter* parameter) {
  OVWarningBox* box = OVWarningBox::shared();
  if (!parameter || !box) return -1;
  if (box->isVisible()) box->setVisible(false);
  box->setParameter(parameter);
  box->setWindowTitle(QString::fromUtf8(box->parameter().str_title));
  QWidget* parent = parameter->ParentWin ? parameter->ParentWin->window() : nullptr;
  // Runs after setParameter(), as the centring uses the widened size.
  SetWindowLocate(box, parameter->position_x, parameter->position_y, parent);
  // Above the parent window, or above all windows without one.
  Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
  if (!parent) flags |= Qt::WindowStaysOnTopHint;
  if (box->windowFlags() != flags) {
    // setWindowFlags() can make the native window anew and lose the position just set, so the
    // geometry is saved and put back. Unchanged flags skip this.
    const QRect g = box->geometry();
    box->setWindowFlags(flags);
    box->setGeometry(g);
  }
  box->winId();  // the native window exists from here on
  if (QWindow* handle = box->windowHandle()) {
    QWindow* parentHandle = parent ? parent->windowHandle() : nullptr;
    // A null parent handle clears the transient parent left by an earlier call.
    handle->setTransientParent(parentHandle);
  }
  box->setVisible(true);
  return 0;
}
