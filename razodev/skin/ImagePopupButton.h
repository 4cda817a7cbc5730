#pragma once
// A borderless pop-up over a named background image with its chosen title
// centred (cut to 15 characters and "..." when too wide). A press on the
// part left of the 30-point menu strip goes to the delegate; a press in the
// strip opens the list.

#include <QComboBox>
#include <QImage>

class ImagePopupButtonDelegate;

class ImagePopupButton : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int kMenuStripWidth = 30;

  explicit ImagePopupButton(QWidget* parent = nullptr);
  ~ImagePopupButton() override;

  // The name of the shipped background image (the image is looked up by
  // name when drawn); redraws.
  void setBackgroundImage(const QString& name);
  QString backgroundImageName() const { return bgImageNormal_; }

  ImagePopupButtonDelegate* delegate() const { return delegate_; }
  void setDelegate(ImagePopupButtonDelegate* delegate) { delegate_ = delegate; }

  // The title as shown in a width: whole when it fits, else its first 15
  // characters and "..." (the whole title when it has no more than 15).
  static QString shownTitle(const QString& title, const QFont& font, qreal availableWidth);
  // The delegate's part of the bounds.
  static QRectF delegateRect(const QRectF& bounds);
  static QFont titleFont();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString bgImageNormal_;
  ImagePopupButtonDelegate* delegate_ = nullptr;
};
