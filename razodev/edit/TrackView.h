#pragma once
// The background of one track of the trim timeline; its clip views are its
// children. Track type 0 is video, 1 audio (both main tracks); other types
// are overlay tracks told apart by their index. Mouse events pass through to
// the canvas, which dispatches them.

#include <QColor>
#include <QWidget>

class TrackView : public QWidget {
  Q_OBJECT
 public:
  explicit TrackView(QWidget* parent = nullptr);
  TrackView(const QRect& frame, QWidget* parent = nullptr);

  int trackType() const { return trackType_; }
  void setTrackType(int type) { trackType_ = type; }
  int trackIndex() const { return trackIndex_; }
  void setTrackIndex(int index) { trackIndex_ = index; }
  QColor backgroundColor() const { return backgroundColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int trackType_ = 0;
  int trackIndex_ = 0;
  QColor backgroundColor_;
};
