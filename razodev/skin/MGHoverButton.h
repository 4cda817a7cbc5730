#pragma once
// The application's standard push button: its look is a slice of an atlas
// chosen by state (normal, pointer over, pressed, disabled), drawn by its
// cell (MGHoverButtonCell). The button tracks the pointer and keeps the
// cell's state flags; a click (press and release inside) sends the action.
//
// Takes keyboard focus (space activates it, as any button) and reacts to the
// first click in an inactive window.

#include "MGHoverButtonCell.h"
#include "SkinTypes.h"

#include <QAbstractButton>
#include <QColor>
#include <QElapsedTimer>

#include <memory>

class MGHoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  // Draw mode 1, an ordinary (non-latching) button.
  explicit MGHoverButton(QWidget* parent = nullptr);
  // Takes a cell of the caller's class (e.g. MGHoverButtonCellEx).
  explicit MGHoverButton(std::unique_ptr<MGHoverButtonCell> cell, QWidget* parent = nullptr);
  ~MGHoverButton() override;

  MGHoverButtonCell* cell() const { return cell_.get(); }
  // Replaces the cell (the new one keeps its own fields).
  void setCell(std::unique_ptr<MGHoverButtonCell> cell);

  // Action sent with the button as sender on a click; the signal clicked()
  // is emitted as well.
  void setAction(SkinAction action) { action_ = std::move(action); }
  const SkinAction& action() const { return action_; }

  // Title and state of the platform's button.
  void setTitle(const QString& title);
  QString title() const { return text(); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Forwarded to the cell.
  int drawMode() const { return cell_->drawMode(); }
  void setDrawMode(int mode);
  QString imageName() const { return cell_->imageName(); }
  void setImageName(const QString& atlas);
  QString normalSliceName() const { return cell_->normalSliceName(); }
  void setNormalSliceName(const QString& name);
  QString hoverSliceName() const { return cell_->hoverSliceName(); }
  void setHoverSliceName(const QString& name);
  QString downSliceName() const { return cell_->downSliceName(); }
  void setDownSliceName(const QString& name);
  QString disableSliceName() const { return cell_->disableSliceName(); }
  void setDisableSliceName(const QString& name);
  QString iconImageName() const { return cell_->iconImageName(); }
  void setIconImageName(const QString& atlas);
  QString iconSliceName() const { return cell_->iconSliceName(); }
  void setIconSliceName(const QString& name);
  QString hoverIconSliceName() const { return cell_->hoverIconSliceName(); }
  void setHoverIconSliceName(const QString& name);
  QString downIconSliceName() const { return cell_->downIconSliceName(); }
  void setDownIconSliceName(const QString& name);
  QColor bgColor() const { return cell_->bgColor(); }
  void setBgColor(const QColor& color);
  int buttonType() const { return cell_->buttonType(); }
  void setButtonType(int type) { cell_->setButtonType(type); }
  bool lockButtonState() const { return cell_->lockButtonState(); }
  bool drawRedOval() const { return cell_->drawRedOval(); }
  void setIconOffset(const QPointF& offset);

  // Sets the cell's normal colour and colours the whole title with it.
  void setTextColor(const QColor& color);
  // The title's colour, or the control text colour when it has none.
  QColor textColor() const;
  // Sets the badge flag and redraws at once.
  void setDrawRedOval(bool on);
  // NO first clears the pressed and over flags; then sets the lock. No redraw.
  void setLockButtonState(bool on);
  // Preset looks 1 to 6 from the atlas "window" (draw mode 1).
  void setButtonDisplayType(int type);

  // Only with an MGHoverButtonCellEx cell (else nothing / null).
  void setDisabledIconSliceName(const QString& name);
  QString disabledIconSliceName() const;

  // For a button that has just taken the place of the one clicked (Copy
  // becoming Cancel): mouse presses within the platform's double-click
  // interval from now are swallowed, so the second click of a double click
  // does not undo the first. Keys activate the button as ever.
  void holdOffMouseClicks();
  bool holdsOffMouseClicks() const;

  QSize sizeHint() const override;

  // The preset of setButtonDisplayType (colours as components of 255).
  struct DisplayPreset {
    bool setsSlices = false;
    QString normal, hover, down, disabled;
    QColor normalColor, overColor, downColor, disableColor;
    int fontSize = 0;  // 0: the font is left alone
  };
  static DisplayPreset displayPreset(int type);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void init();
  void syncCell();

  std::unique_ptr<MGHoverButtonCell> cell_;
  SkinAction action_;
  int tag_ = 0;
  QElapsedTimer holdOff_;
};
