#pragma once
// A button with a background image drawn whole or stretched from three cut
// pieces, an icon and a white title. The title is shown once awakeFromNib()
// has made it (as a button set up by its interface file is); a button made
// only in code draws its background and icon.
//
// Geometry functions answer rectangles with the origin at the bottom left
// (y upwards), as the button lays itself out; painting converts them.

#include "SkinTypes.h"

#include <QAbstractButton>
#include <QImage>
#include <QRectF>

class CropImageButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CropImageButton(QWidget* parent = nullptr);

  void setAction(SkinAction action) { action_ = std::move(action); }

  // The platform button's images and title alignment.
  QImage image() const { return image_; }
  void setImage(const QImage& image);
  QImage alternateImage() const { return alternateImage_; }
  void setAlternateImage(const QImage& image);
  Qt::Alignment titleAlignment() const { return alignment_; }
  void setTitleAlignment(Qt::Alignment alignment);

  // The icon.
  void setEditCropBgImage(const QImage& image);
  QImage editCropBgImage() const { return editCropBgImage_; }
  void setIsThreePartMode(bool on);
  bool isThreePartMode() const { return isThreePartMode_; }
  // YES: the current background becomes the alternate background; NO: the
  // background.
  void switchBackgroundImage(bool alternate);
  QImage backgroundImg() const { return backgroundImg_; }
  void setBackgroundImg(const QImage& image) { backgroundImg_ = image; }
  QImage alternateBackgroundImg() const { return alternateBackgroundImg_; }
  void setAlternateBackgroundImg(const QImage& image) { alternateBackgroundImg_ = image; }
  QImage currentBackgroundImg() const { return currentBackground_; }
  QImage leftPartImg() const { return leftPartImg_; }
  QImage middlePartImg() const { return middlePartImg_; }
  QImage rightPartImg() const { return rightPartImg_; }

  // What an interface file's set-up does: the title becomes white text over
  // its whole length; the current background becomes the background.
  void awakeFromNib();
  bool hasAttributedTitle() const { return !attributedTitle_.isNull(); }
  QColor titleColor() const { return QColor(255, 255, 255); }

  // The three pieces cut from a W x H background: (0, 0, 8, H),
  // (10, 0, W - 20, H), (W - 8, 0, 8, H).
  static QVector<QRectF> threePartCutRects(const QSizeF& backgroundSize);

  struct ContentLayout {
    QRectF icon;
    QRectF title;
  };
  // Right-aligned titles: icon and title as one centred row, 10 points apart.
  // Otherwise: the icon at (0, 0), one point wider, with the title as a label
  // under it: (x, 5, icon width, icon height x 0.3), x = (icon width - 5 x
  // characters) x 0.5 - 0.5.
  static ContentLayout contentLayout(const QSizeF& bounds, const QSizeF& iconSize, const QSizeF& titleSize,
                                     int titleCharacters, bool rightAligned);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SkinAction action_;
  QImage image_, alternateImage_;
  Qt::Alignment alignment_ = Qt::AlignHCenter;
  QImage editCropBgImage_;
  QString attributedTitle_;
  QImage currentBackground_, backgroundImg_, alternateBackgroundImg_;
  bool isThreePartMode_ = false;
  QImage leftPartImg_, middlePartImg_, rightPartImg_;
};
