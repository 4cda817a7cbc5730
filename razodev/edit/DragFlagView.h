#pragma once
// The flag that stands for a clip while it is moved (type 1, made by the
// canvas) or trimmed (type 2, made by the clip view). Flags of track types 0
// and 1 carry a destination marker (MarkDstView) that the canvas places.

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class MarkDstView;

class DragFlagView : public QWidget {
  Q_OBJECT
 public:
  explicit DragFlagView(const QRect& frame, QWidget* parent = nullptr);
  ~DragFlagView() override;

  int dragFlagType() const { return dragFlagType_; }
  void setDragFlagType(int type) { dragFlagType_ = type; }
  int trackType() const { return trackType_; }
  void setTrackType(int type) { trackType_ = type; }
  int pipTrackIndex() const { return pipTrackIndex_; }
  void setPipTrackIndex(int index) { pipTrackIndex_ = index; }
  QPoint orignPoint() const { return orignPoint_; }
  void setOrignPoint(const QPoint& point) { orignPoint_ = point; }
  QSize orignSize() const { return orignSize_; }
  void setOrignSize(const QSize& size) { orignSize_ = size; }
  // The marker (not a child of the flag; the canvas parents it). Setting one
  // hands it to the flag, which deletes it with itself.
  MarkDstView* markDstView() const;
  void setMarkDstView(MarkDstView* marker);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int dragFlagType_ = 0;
  int trackType_ = 0;
  int pipTrackIndex_ = 0;
  QPoint orignPoint_;
  QSize orignSize_;
  QPointer<MarkDstView> markDstView_;
};
