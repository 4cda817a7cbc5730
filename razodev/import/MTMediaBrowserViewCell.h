#pragma once
// A reusable cell of the media browser grid: a picture (stretched on both
// axes to its rectangle) over a one-line text label, on the bundle picture
// "ThumbBackGround". Cells are recycled by their reuse identifier.
//
// Geometry is given unflipped (y up from the bottom edge) and mapped to the
// widget's y-down coordinates: for a cell of W x H in style 0 the picture is
// (1, 29, W - 2, H - 39) up from the bottom, i.e. (1, 10, W - 2, H - 39) from
// the top, and the label is the bottom strip of 19 points. Other styles show
// neither.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

class MTMediaBrowserViewCellDelegate;
class QLabel;

class MTMediaBrowserViewCell : public QWidget {
  Q_OBJECT

 public:
  static QString defaultReuseIdentifier() {
    return QStringLiteral("com.zidivuv.MTMediaBrowserViewCell");
  }

  // Style 1 with the default identifier.
  explicit MTMediaBrowserViewCell(QWidget* parent = nullptr);
  MTMediaBrowserViewCell(int style, const QString& reuseIdentifier, QWidget* parent = nullptr);
  ~MTMediaBrowserViewCell() override;

  // Back to the state after creation (not selected, selection style 0,
  // separator style 1); the picture and text are kept.
  virtual void reset();

  // In widget coordinates (y down); empty for styles other than 0.
  QRect imageRect() const;
  QRect textLabelRect() const;

  QLabel* imageView() const { return imageView_; }
  QLabel* textLabel() const { return textLabel_; }
  // Shows the picture stretched into the image rectangle.
  void setImage(const QImage& image);
  QImage image() const { return image_; }

  int style() const { return style_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }
  int selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(int style) { selectionStyle_ = style; }
  int separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(int style);

  QString reuseableIdentify() const { return reuseableIdentify_; }
  void setReuseableIdentify(const QString& identifier) { reuseableIdentify_ = identifier; }

  // Not owned.
  MTMediaBrowserViewCellDelegate* delegate() const { return delegate_; }
  void setDelegate(MTMediaBrowserViewCellDelegate* delegate) { delegate_ = delegate; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Puts the subviews into their rectangles (each drawing does it as well).
  virtual void layoutSubviews();

 private:
  QLabel* imageView_ = nullptr;
  QLabel* textLabel_ = nullptr;
  QImage image_;
  bool selected_ = false;
  int selectionStyle_ = 0;
  int style_ = 1;
  int separatorStyle_ = 1;
  MTMediaBrowserViewCellDelegate* delegate_ = nullptr;
  QString reuseableIdentify_;
};
