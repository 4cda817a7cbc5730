#pragma once
// A button shown as an image that changes with its state: the normal image,
// a hover image while the pointer is over the enabled button and a disabled
// image while it is disabled. The variants are the application's images named
// after the normal one with "_hover.png" and "_disable.png"; a missing
// variant leaves the normal image in its place. The title is drawn over the
// image by ExtensionStateButtonCell (dimmed while disabled).

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include "ExtensionStateButtonCell.h"
#include "LocalizableButton.h"

class ExtensionStateButton : public LocalizableButton {
  Q_OBJECT

 public:
  explicit ExtensionStateButton(QWidget* parent = nullptr);
  ~ExtensionStateButton() override;

  // Translates the title; an image given before is set again so that its
  // variants are loaded.
  void awakeFromNib() override;

  // Shows the image; with its name the variants "<name>_hover.png" and
  // "<name>_disable.png" are loaded (none without a name).
  void setImage(const QImage& image, const QString& name = QString());
  // The application's image of that name with its variants.
  void setImageNamed(const QString& name);
  QString imageName() const { return imageName_; }
  QImage normalImage() const { return _normalImage; }
  QImage hoverImage() const { return _hoverImage; }
  QImage disabledImage() const { return _disabledImage; }
  // The image shown now.
  QImage currentImage() const { return current_; }
  bool isMouseEntered() const { return _isMouseEntered; }

  // The pointer came in or went out (the button tracks it over its bounds).
  void mouseEntered(const QPoint& position);
  void mouseExited();
  // Normal image when enabled; the disabled image (or the normal one) when not.
  void setEnabled(bool enabled);

  // Title in `color` and the system font of `size`, the alternate title
  // (the title when it has none) in `alterColor` and `alterSize`.
  void setButtonTitleColor(const QColor& color, int size, const QColor& alterColor, int alterSize);
  // A copy with the colour and the system font of that size over the whole text.
  static AttributedString attributString(const AttributedString& string, const QColor& color,
                                         int size);
  // Whether the point (button coordinates) lies in the bounds.
  bool mousePointInButton(const QPoint& position) const;

  ExtensionStateButtonCell* stateCell() { return &stateCell_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showImage(const QImage& image);

  QImage _normalImage;
  QImage _hoverImage;
  QImage _disabledImage;
  bool _isMouseEntered = false;
  QImage current_;
  QString imageName_;
  ExtensionStateButtonCell stateCell_;
};
