#pragma once
// The application's check box (and, in radio style, its radio button). The
// look lives in an MGCheckBoxCell; the button follows the pointer (only
// while it is enabled) and keeps the cell's pointer flags:
// none -> over (enter) -> pressed (button down, over cleared) -> none.
// A click moves the state off -> on -> off (mixed -> on) and sends the action.

#include "MGCheckBoxCell.h"
#include "SkinTypes.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>

#include <memory>

class MGCheckButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit MGCheckButton(QWidget* parent = nullptr);
  ~MGCheckButton() override;

  // The cell that draws the button. A button may be given another kind of
  // cell; then the check-box operations below do nothing.
  MGCheckBoxCell* cell() const { return checkCell_.get(); }
  void setPlainCell(bool plain);

  // 0 check-box images (on and off; mixed kept), 1 radio images; any other
  // value changes nothing.
  void setCheckBoxStyle(int style);

  int state() const;
  void setState(int state);

  QString title() const { return text(); }
  void setTitle(const QString& title);
  void setAttributedTitle(const AttributedString& title);

  // Nothing / an invalid colour when the cell is not a check-box cell.
  QColor textColor() const;
  void setTextColor(const QColor& color);
  QColor bgColor() const;
  void setBgColor(const QColor& color);

  QImage normalImageOnState() const;
  void setNormalImageOnState(const QImage& image);
  QImage normalImageOffState() const;
  void setNormalImageOffState(const QImage& image);
  QImage hoverImageOnState() const;
  void setHoverImageOnState(const QImage& image);
  QImage hoverImageOffState() const;
  void setHoverImageOffState(const QImage& image);
  QImage alterImageOnState() const;
  void setAlterImageOnState(const QImage& image);
  QImage alterImageOffState() const;
  void setAlterImageOffState(const QImage& image);
  QImage disableImageOnState() const;
  void setDisableImageOnState(const QImage& image);
  QImage disableImageOffState() const;
  void setDisableImageOffState(const QImage& image);

  // Sent after a click changed the state, with the button as sender.
  void setAction(SkinAction action) { action_ = std::move(action); }

  // Whether the button follows the pointer now (only while enabled).
  bool hasTrackingArea() const { return tracking_; }
  void updateTrackingAreas();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void nextCheckState() override;
  void checkStateSet() override;
  bool hitButton(const QPoint& pos) const override;

 private:
  MGCheckBoxCell* checkBoxCell() const { return plainCell_ ? nullptr : checkCell_.get(); }
  void syncChecked();

  std::unique_ptr<MGCheckBoxCell> checkCell_;
  bool plainCell_ = false;
  bool tracking_ = false;
  bool syncing_ = false;
  SkinAction action_;
};
