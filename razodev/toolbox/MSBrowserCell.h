#pragma once
// How the media-server browser draws one file: its thumbnail with the title
// under it; a selected file is framed by a rounded border (2 points wide,
// corner radius 5) around the picture itself.

#include <QColor>
#include <QStyledItemDelegate>

class MSBrowserCell : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr qreal kSelectionBorderWidth = 2;
  static constexpr qreal kSelectionCornerRadius = 5;
  static constexpr int kTitleHeight = 20;

  explicit MSBrowserCell(QObject* parent = nullptr);

  static QColor selectionBorderColor() { return QColor(9, 139, 255); }
  // Where the picture of `imageSize` goes in a cell of `cell` (scaled down to
  // fit above the title, centred); the selection frame is this rectangle.
  static QRectF imageFrame(const QRectF& cell, const QSizeF& imageSize);
  static QRectF selectionFrame(const QRectF& cell, const QSizeF& imageSize) {
    return imageFrame(cell, imageSize);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
