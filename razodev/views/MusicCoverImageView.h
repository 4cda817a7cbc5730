#pragma once
// The cover the editing windows' preview shows when the output has no
// picture: on a black field, the cover art with its reflection under it and,
// beside it, the output's name and duration. Top-down coordinates.

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include "IM_PlayerCoverView.h"

class MusicCoverImageView : public IM_PlayerCoverView {
 public:
  // The widest the text column grows.
  static constexpr qreal kMaxTextWidth = 300;

  explicit MusicCoverImageView(QWidget* parent = nullptr);

  // Stored only (with its reflection); the next drawing uses it.
  QImage musicCoverImg() const { return musicCoverImg_; }
  void setMusicCoverImg(const QImage& image);

  // The area the last drawing covered (cover, reflection and texts); empty
  // before the first drawing.
  QRectF regionRect() const { return regionRect_; }

  // The texts: white, 18 points, left aligned, cut in the middle when too
  // wide.
  static QFont titleFont();
  // "Name: " and the output title; "Duration: " and the kept length.
  QString nameText() const;
  QString durationText() const;
  // Whether the view draws now: item and player set, a cover image, and no
  // picture in the output (the item has no video, or the output leaves it
  // out).
  bool drawsCover() const;

  struct Layout {
    qreal textWidth = 0;
    QRectF cover;
    QRectF reflection;
    QRectF nameLine;
    QRectF durationLine;
    QRectF region;
  };
  // In a view of `bounds`, for a cover of `coverSize` and texts measuring
  // `nameSize` and `durationSize`.
  static Layout coverLayout(const QSizeF& bounds, const QSizeF& coverSize, const QSizeF& nameSize,
                            const QSizeF& durationSize);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage musicCoverImg_;
  QImage reflection_;  // of the cover, made once when the cover is set
  QRectF regionRect_;
};
