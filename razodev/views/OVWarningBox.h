#pragma once
// The warning box: a small frameless window with a blue title strip, an
// icon, a bold header line and three text lines, the third of which can be
// an underlined link. It tells the user that something needed is missing
// and offers a link to get it.
//
// One box serves the whole application: creating it makes it the shared
// box (destroying it clears that). Callers fill a WarningBoxParameter and
// call ov_show_warningbox(), which hides a warning still showing, places the
// box on its parent window or the main screen, widens it to fit the widest
// text and shows it above its parent (or above all windows without one).
// The box closes on Return, Escape or the Clear key, on losing activation
// or after the link was followed, as the record asks; Space follows the link.
//
// Geometry is unflipped as in WindowCommon.h (screen y grows upwards).

#include <QByteArray>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <cstdint>

#include "WarningBoxParameter.h"

class BackgroundView;
class OVTextFieldURL;
class QLabel;
class QToolButton;

class OVWarningBox : public QWidget {
  Q_OBJECT

 public:
  // Window animation behaviours.
  static constexpr int kAnimationBehaviorUtilityWindow = 4;
  static constexpr int kAnimationBehaviorAlertPanel = 5;
  // Packed system version from which animation behaviours apply.
  static constexpr int32_t kAnimationSystemVersion = 0x1070;

  // The box as laid out: its size (the 22-point title strip included) and
  // the frames of its parts, unflipped in the box.
  static constexpr int kLaidOutWidth = 420;
  static constexpr int kLaidOutHeight = 150;
  static constexpr int kTitleStripHeight = 22;
  static QRect laidOutIconFrame() { return QRect(24, 76, 40, 40); }
  static QRect laidOutHeaderFrame() { return QRect(80, 96, 316, 22); }
  static QRect laidOutTextAFrame() { return QRect(80, 72, 316, 18); }
  static QRect laidOutTextBFrame() { return QRect(80, 50, 316, 18); }
  static QRect laidOutTextCFrame() { return QRect(80, 28, 316, 18); }

  // Fonts the header and the text lines are shown and measured in.
  static QFont headerFont();
  static QFont textFont();

  // The box's width for the widest text `widest`: the laid-out width, or
  // when the text is wider than the laid-out text width, the text's width
  // plus the box's margins around the text.
  static qreal widthForTexts(qreal widest, qreal defaultTextWidth, qreal defaultWindowWidth);

  explicit OVWarningBox(QWidget* parent = nullptr);
  ~OVWarningBox() override;

  // The shared box, or nullptr when none is loaded.
  static OVWarningBox* shared();

  // Copies the record (texts included), shows its texts, makes the third
  // line a link when an address is given and widens the box to fit.
  void setParameter(const WarningBoxParameter* parameter);
  const WarningBoxParameter& parameter() const { return stParameter_; }

  // Shown: made active and raised; hidden: ordered out (it stays loaded).
  void setVisible(bool visible) override;
  void setAnimationBehaviorIn(int behavior);
  int animationBehavior() const { return animationBehavior_; }
  int32_t systemVersion() const { return iSystemVersion_; }

  void setupTheme();
  void setupTitleBar();

  qreal defaultTextWidth() const { return fDefaultTextWidth_; }
  qreal defaultWindowWidth() const { return fDefaultWindowWidth_; }

  QLabel* iconView() const { return icon_; }
  QLabel* headerField() const { return header_; }
  QLabel* textAField() const { return textA_; }
  QLabel* textBField() const { return textB_; }
  OVTextFieldURL* textCField() const { return textC_; }
  BackgroundView* titleStrip() const { return titleStrip_; }
  // The close control at the right end of the title strip: the box has no
  // window frame of its own, so this is what closes it with the mouse.
  QToolButton* closeControl() const { return closeControl_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  virtual void windowDidResignKey();

 private:
  void awakeFromNib();
  void placeParts();
  bool hasLink() const { return stParameter_.str_url_c != nullptr; }

  QLabel* icon_ = nullptr;
  QLabel* header_ = nullptr;
  QLabel* textA_ = nullptr;
  QLabel* textB_ = nullptr;
  OVTextFieldURL* textC_ = nullptr;
  BackgroundView* titleStrip_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QToolButton* closeControl_ = nullptr;
  qreal fDefaultTextWidth_ = 0;
  qreal fDefaultWindowWidth_ = 0;
  int32_t iSystemVersion_ = 0;
  WarningBoxParameter stParameter_{};
  QByteArray ownedTexts_[6];  // what the copied record's texts point to
  int animationBehavior_ = 0;
  bool awaitingActivation_ = false;
};

// Shows the shared box with the record. Answers -1 for a null record or
// when no box is loaded, 0 when the box was shown.
int32_t ov_show_warningbox(const WarningBoxParameter* parameter);

// `origin` moved so that a window of `size` lies inside `area` (its left and
// bottom edges winning when it is larger).
QPointF keepOriginInside(const QRectF& area, const QSizeF& size, const QPointF& origin);
// The origin (bottom-left corner) that puts the centre of a window of `size`
// at the fractions (x, y) of `reference`; `keepOnScreen` (used without a
// parent, `reference` then being the screen) keeps it inside the reference,
// its left and bottom edges winning. A fraction that is not a number counts
// as 0.5.
QPointF windowLocateOrigin(const QRectF& reference, const QSizeF& size, float x, float y,
                           bool keepOnScreen);
// Moves the window: on its parent window's frame, or without a parent on the
// main screen's full frame. It is kept inside the window that owns the parent
// (a picker's page) when it fits there, and always whole on the screen that
// shows the parent (the main screen without one).
void SetWindowLocate(QWidget* window, float x, float y, QWidget* parent);
