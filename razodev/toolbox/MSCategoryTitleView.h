#pragma once
// The head of a category group in the media-server sidebar: an icon and a
// label in the system font.

#include <QImage>
#include <QString>
#include <QWidget>

class MSCategoryTitleView : public QWidget {
  Q_OBJECT

 public:
  explicit MSCategoryTitleView(const QRect& frame, QWidget* parent = nullptr);

  QString label() const { return label_; }
  void setLabel(const QString& label);
  QImage icon() const { return icon_; }
  void setIcon(const QImage& icon);

  // Where the icon and the label go in a view of `size` (top-down).
  static QRectF iconRect(const QSizeF& size, const QSizeF& iconSize);
  static QRectF labelRect(const QSizeF& size, qreal iconWidth);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_ = QStringLiteral("");
  QImage icon_;
};
