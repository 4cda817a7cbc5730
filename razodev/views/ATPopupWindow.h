#pragma once
// A borderless window that shows itself with a pop-up zoom: a snapshot of
// its content grows from almost nothing past full size (to 1.25 in 0.2 s),
// shrinks below it (0.8 in 0.1 s) and settles (1.0 in 0.1 s), its top edge
// staying in place; then the real content is put back.
//
// While the zoom runs the window is enlarged by half its width on the left
// and right and half its height at the top and bottom, so that the snapshot
// has room around it; afterwards the window takes back its frame and the
// widget that had the focus gets it back. A stage that is cut short (a new
// popup(), the window hidden) puts the content back at once.
//
// The content lives in contentView(), which always fills the window.

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QWidget>

class QVariantAnimation;

class ATPopupWindow : public QWidget {
  Q_OBJECT

 public:
  enum class Stage { Idle, Growing, Shrinking, Settling };

  static constexpr qreal kStartScale = 0.01;
  static constexpr qreal kGrowScale = 1.25;
  static constexpr int kGrowMs = 200;
  static constexpr qreal kShrinkScale = 0.8;
  static constexpr int kShrinkMs = 100;
  static constexpr int kSettleMs = 100;

  explicit ATPopupWindow(QWidget* parent = nullptr);
  ~ATPopupWindow() override;

  // The widget holding the window's content; a plain filled widget until
  // one is set. setContentView() takes ownership and destroys the former one.
  QWidget* contentView() const { return content_; }
  void setContentView(QWidget* view);

  // Runs the zoom (see above).
  void popup();

  // While the snapshot is taken the window reports itself active (so the
  // content draws its active look) and refuses to become active.
  bool canBecomeKeyWindow() const { return !pretendKeyForDrawing_; }
  bool isKeyWindow() const { return pretendKeyForDrawing_ || isActiveWindow(); }

  Stage stage() const { return stage_; }
  // The snapshot's scale and its frame (window coordinates) while zooming.
  qreal snapshotScale() const { return scale_; }
  QRectF snapshotFrame() const { return snapshotFrame_; }
  QRect originalWindowFrame() const { return originalWindowFrame_; }

  // The snapshot layer's transform for scale s, in unflipped coordinates
  // centred on the snapshot: identity for 1.0, else the scale followed by a
  // move of (h - h s) / 2 upwards, so that the top edge stays in place.
  static QTransform transformForScale(qreal scale, qreal snapshotHeight);
  // Where the snapshot of `frame` (window coordinates, y down) is drawn at
  // scale s.
  static QRectF scaledSnapshotRect(const QRectF& frame, qreal scale);

 signals:
  void stageChanged(ATPopupWindow::Stage stage);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class AnimationView;

  void addAnimationToScale(qreal scale, int durationMs);
  void animationDidStop(bool finished);
  void cleanupAndRestoreViews();
  void setStage(Stage stage);
  QPixmap snapshotOfContent();

  QWidget* content_ = nullptr;
  QRect originalWindowFrame_;
  QRectF snapshotFrame_;
  QPointer<QWidget> oldContentView_;
  QPointer<QWidget> oldFirstResponder_;
  AnimationView* animationView_ = nullptr;
  QVariantAnimation* animation_ = nullptr;
  QPixmap snapshot_;
  qreal scale_ = 1.0;
  Stage stage_ = Stage::Idle;
  bool pretendKeyForDrawing_ = false;
};
