#pragma once
// The background of the player's control strip: light grey (221) over the
// whole bar, with a fully transparent band 5 points high whose bottom edge
// stands 64 points above the bar's bottom (so whatever lies behind the bar's
// window shows through there). It holds no state.

#include <QColor>
#include <QRectF>
#include <QWidget>

class MediaPlayerControlBarView : public QWidget {
  Q_OBJECT

 public:
  static QColor fillColor() { return QColor(221, 221, 221); }
  // The band's bottom and top, measured upwards from the bar's bottom edge.
  static constexpr qreal kBandBottom = 64;
  static constexpr qreal kBandTop = 69;

  explicit MediaPlayerControlBarView(QWidget* parent = nullptr);
  ~MediaPlayerControlBarView() override;

  // The transparent band in a bar of `size` (widget coordinates, y down).
  static QRectF clearBand(const QSizeF& size);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
