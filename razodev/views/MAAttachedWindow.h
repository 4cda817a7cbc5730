#pragma once
// A borderless window that shows one view inside a rounded bubble whose arrow
// points at a point of another window (or of the screen). It lies on one of
// twelve sides of the point, or picks the side itself so that it fits the
// screen, and follows its parent window when that moves or resizes.
//
// The geometry is worked out by the static functions below in "bubble
// coordinates": on the screen, y grows upwards from the bottom edge of the
// primary screen; inside the window, y grows upwards from the window's bottom
// edge; a point "in a window" is measured from that window's bottom-left
// corner. The window converts to Qt's top-down coordinates once, when it
// places itself and when it paints.
//
// Escape does not close the window: it posts kResignKeyNotification with the
// window as object, so owners that close the bubble when it loses the focus
// close it on Escape as well.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <memory>

class MAAttachedWindow : public QWidget {
  Q_OBJECT

 public:
  // Where the bubble lies relative to the point.
  enum Position : int {
    MAPositionLeft = 0,          // left of the point, arrow on the right edge's middle
    MAPositionBottom = 1,        // below, arrow on the top edge's middle
    MAPositionRight = 2,         // right, arrow on the left edge's middle
    MAPositionTop = 3,           // above, arrow on the bottom edge's middle
    MAPositionLeftTop = 4,       // left, rising: arrow near the right edge's bottom end
    MAPositionLeftBottom = 5,    // left, hanging: arrow near the right edge's top end
    MAPositionRightTop = 6,      // right, rising: arrow near the left edge's bottom end
    MAPositionRightBottom = 7,   // right, hanging: arrow near the left edge's top end
    MAPositionTopLeft = 8,       // above, to the left: arrow near the bottom edge's right end
    MAPositionTopRight = 9,      // above, to the right: arrow near the bottom edge's left end
    MAPositionBottomLeft = 10,   // below, to the left: arrow near the top edge's right end
    MAPositionBottomRight = 11,  // below, to the right: arrow near the top edge's left end
    MAPositionAutomatic = 12,    // chosen so that the bubble fits the screen
  };

  // Posted (object: the window) when Escape is pressed in the window.
  static constexpr const char* kResignKeyNotification = "NSWindowDidResignKeyNotification";

  // The lengths the bubble is drawn with (before the scale factor).
  struct Metrics {
    qreal viewMargin = 2.0;
    qreal arrowBaseWidth = 20.0;
    qreal arrowHeight = 16.0;
    qreal cornerRadius = 8.0;
    bool hasArrow = true;
    bool drawsRoundCornerBesideArrow = true;
  };

  // Window frame on the screen and the view's frame inside the window.
  struct Geometry {
    QRectF frame;
    QRectF viewFrame;
  };

  // How far the arrow's tip sits from the end of its edge on the sides whose
  // point is near an end: half the arrow base plus, when the corners beside
  // the arrow are round, the corner radius (times the scale).
  static qreal arrowInset(const Metrics& metrics, qreal scale);

  // The window's frame for a view of `viewSize` on `side` of `anchor`
  // (screen), `distance` between the arrow's tip and the point.
  static Geometry geometryFor(const QSizeF& viewSize, const QPointF& anchor, int side,
                              qreal distance, const Metrics& metrics, qreal scale);

  // The side that fits: below, else right, else left, else above, else
  // below; then moved along the edge towards the room the parent window's
  // frame leaves (`parentFrame` null: the screen area is used).
  static int automaticSide(const QSizeF& viewSize, const QPointF& anchor, qreal distance,
                           const QRectF& screenArea, const QRectF& parentFrame,
                           const Metrics& metrics, qreal scale);

  // The view frame grown by the margin, its edges snapped to whole pixels.
  static QRectF contentRect(const QRectF& viewFrame, const Metrics& metrics, qreal scale);

  // The bubble's outline (window coordinates), clockwise from the end of the
  // top-left corner, with the arrow on the edge the side names.
  static QPainterPath bubblePath(const QRectF& viewFrame, int side, const Metrics& metrics,
                                 qreal scale);

  // The setters' limits. `viewFrameSize` is the view's current frame size.
  static qreal clampBorderWidth(qreal width, qreal viewMargin);
  static qreal clampViewMargin(qreal margin);
  static qreal clampCornerRadius(qreal radius, const Metrics& metrics, const QSizeF& viewFrameSize);
  static qreal clampArrowBaseWidth(qreal width, const Metrics& metrics,
                                   const QSizeF& viewFrameSize);

  // Converts between bubble screen coordinates and Qt's screen coordinates;
  // `line` is the Qt y of the primary screen's bottom edge (the conversion
  // is its own inverse).
  static QPointF flipPoint(const QPointF& p, qreal line) { return QPointF(p.x(), line - p.y()); }
  static QRectF flipRect(const QRectF& r, qreal line) {
    return QRectF(r.x(), line - r.y() - r.height(), r.width(), r.height());
  }
  static qreal screenFlipLine();

  // A window showing `view` (which the window takes as its child) attached
  // to `point` of `window` (null: `point` is on the screen). Null for a null
  // view. The shorter forms use no window, MAPositionAutomatic and distance 0
  // where they lack them.
  static std::unique_ptr<MAAttachedWindow> initWithView(QWidget* view, const QPointF& point,
                                                        QWidget* window, int side, qreal distance);
  static std::unique_ptr<MAAttachedWindow> initWithView(QWidget* view, const QPointF& point,
                                                        QWidget* window, qreal distance);
  static std::unique_ptr<MAAttachedWindow> initWithView(QWidget* view, const QPointF& point,
                                                        int side, qreal distance);
  static std::unique_ptr<MAAttachedWindow> initWithView(QWidget* view, const QPointF& point,
                                                        qreal distance);
  static std::unique_ptr<MAAttachedWindow> initWithView(QWidget* view, const QPointF& point,
                                                        QWidget* window);
  static std::unique_ptr<MAAttachedWindow> initWithView(QWidget* view, const QPointF& point,
                                                        int side);
  static std::unique_ptr<MAAttachedWindow> initWithView(QWidget* view, const QPointF& point);

  ~MAAttachedWindow() override;

  // Moves the anchor and the side and places the window again (automatic:
  // the side is chosen again).
  void setPointSide(const QPointF& point, int side);

  // Stored only; the next placement uses them.
  QPointF point() const { return point_; }
  void setPoint(const QPointF& point) { point_ = point; }
  QWidget* inWindow() const { return window_; }
  void setInWindow(QWidget* window) { window_ = window; }
  QWidget* tipView() const { return view_; }
  void setTipView(QWidget* view) { view_ = view; }

  int side() const { return side_; }
  qreal distance() const { return distance_; }
  // The view's frame inside the window (bubble coordinates).
  QRectF viewFrame() const { return viewFrame_; }
  // The window's frame on the screen (bubble coordinates).
  QRectF bubbleFrame() const { return frame_; }
  Metrics metrics() const { return metrics_; }

  // Appearance. Colours and the image redraw the background; the lengths are
  // limited as the clamp functions say and place the window again.
  QColor windowBackgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  qreal borderWidth() const { return borderWidth_; }
  void setBorderWidth(qreal width);
  qreal viewMargin() const { return metrics_.viewMargin; }
  void setViewMargin(qreal margin);
  qreal arrowBaseWidth() const { return metrics_.arrowBaseWidth; }
  void setArrowBaseWidth(qreal width);
  qreal arrowHeight() const { return metrics_.arrowHeight; }
  void setArrowHeight(qreal height);
  bool hasArrow() const { return metrics_.hasArrow; }
  void setHasArrow(bool hasArrow);
  qreal cornerRadius() const { return metrics_.cornerRadius; }
  void setCornerRadius(qreal radius);
  bool drawsRoundCornerBesideArrow() const { return metrics_.drawsRoundCornerBesideArrow; }
  void setDrawsRoundCornerBesideArrow(bool round);
  // A non-null image fills the bubble as a pattern instead of the colour.
  void setBackgroundImage(const QImage& image);

  // Closing goes to the parent window when there is one.
  void performClose();

  // The scale of user space to pixels the lengths are multiplied by; Qt
  // already works in device-independent pixels, so it is 1.
  qreal scaleFactor() const { return 1.0; }

 protected:
  MAAttachedWindow(QWidget* view, const QPointF& point, QWidget* window, int side, qreal distance);

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointF anchorOnScreen() const;
  QRectF screenArea() const;
  QRectF parentFrame() const;
  int chooseSide() const;
  void placeWindow();
  void redisplay();

  QColor borderColor_ = Qt::white;
  qreal borderWidth_ = 2.0;
  Metrics metrics_;
  QColor backgroundColor_ = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.75f);
  QImage backgroundImage_;
  QPointer<QWidget> view_;
  QPointer<QWidget> window_;
  QPointer<QWidget> observed_;
  QPointF point_;
  int side_ = MAPositionAutomatic;
  qreal distance_ = 0;
  QRectF viewFrame_;
  QRectF frame_;
  bool resizing_ = false;
};
