#pragma once
// The source or the target box of a list row: a caption ("Source",
// "Target") over four values, each after its icon: time, resolution, format
// and size, in two rows. A one-point border in the grid colour. A hidden
// value leaves its place empty (icon and text).

#include "MediaItemViewState.h"

#include <QWidget>

class MediaItemInfoBox : public QWidget {
  Q_OBJECT
 public:
  enum ValueIndex { Time = 0, Resolution = 1, Format = 2, Size = 3 };

  explicit MediaItemInfoBox(QWidget* parent = nullptr);
  ~MediaItemInfoBox() override;

  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  bool captionHidden() const { return captionHidden_; }
  void setCaptionHidden(bool hidden);
  const MediaItemViewState::Value& value(ValueIndex index) const { return values_[index]; }
  void setValue(ValueIndex index, const MediaItemViewState::Value& value);
  bool drawsBorder() const { return drawsBorder_; }
  void setDrawsBorder(bool draws);

  // Where a value's icon and text go (for the row's layout and tests).
  QRect iconFrame(ValueIndex index) const;
  QRect textFrame(ValueIndex index) const;

  static QString iconSliceName(ValueIndex index);
  static QColor borderColor() { return QColor(204, 204, 204); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  bool captionHidden_ = false;
  bool drawsBorder_ = true;
  MediaItemViewState::Value values_[4];
};
