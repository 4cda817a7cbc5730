#pragma once
// A check box inside a table column, drawn from two slices of the main atlas
// instead of the platform's check box, and hidable per row. A click inside a
// shown cell answers a hit result carrying the check-box flag, which the
// custom table view takes as "toggle this row's selection".
//
// States: 0 off, 1 on, -1 mixed (drawn like on).

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

class MGTableViewCheckCell {
 public:
  // Hit-result flags.
  static constexpr unsigned kHitNone = 0;
  static constexpr unsigned kHitContentArea = 1;
  static constexpr unsigned kHitEditableTextArea = 2;
  static constexpr unsigned kHitTrackableArea = 4;
  static constexpr unsigned kHitCheckBox = 1u << 16;

  MGTableViewCheckCell() = default;
  virtual ~MGTableViewCheckCell() = default;
  // A copy starts shown; it keeps the state and the slices of the cell it
  // was copied from.
  MGTableViewCheckCell(const MGTableViewCheckCell& other);
  MGTableViewCheckCell& operator=(const MGTableViewCheckCell& other);

  bool hidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  QString offSliceName() const { return offSlice_; }
  QString onSliceName() const { return onSlice_; }
  // The slice of the current state.
  QString sliceNameForState() const { return state_ == 0 ? offSliceName() : onSliceName(); }
  // 1.0 enabled, 0.5 disabled.
  qreal imageFraction() const { return enabled_ ? 1.0 : 0.5; }
  // The picture centred in the frame, the half differences truncated toward zero.
  static QRectF pictureRect(const QRectF& frame, const QSizeF& pictureSize);

  // Draws the state's slice centred in the frame (nothing when hidden); the
  // title is never drawn. `picture` overrides the slice lookup when given.
  void drawWithFrame(QPainter* painter, const QRectF& frame, const QImage& picture = QImage()) const;

  // The answer of a standard button cell: content and trackable inside.
  static unsigned standardHitTest(const QPointF& point, const QRectF& frame);
  // Inside a shown cell: trackable together with the check-box flag (65540).
  // Hidden: the standard answer. Outside: the standard answer without the
  // editable-text flag.
  unsigned hitTest(const QPointF& point, const QRectF& frame) const;

 protected:
  // A cell drawing another pair of slices.
  MGTableViewCheckCell(const QString& offSlice, const QString& onSlice)
      : offSlice_(offSlice), onSlice_(onSlice) {}

 private:
  QString offSlice_ = QStringLiteral("Slice-picture-119_");
  QString onSlice_ = QStringLiteral("Slice-picture-121_");
  bool hidden_ = false;
  int state_ = 0;
  bool enabled_ = true;
};
