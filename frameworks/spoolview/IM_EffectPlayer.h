#pragma once
// The effect player: an IM_Player whose picture passes through effects on
// its way to the view. For VR media it shows the part of a 180- or
// 360-degree picture that the viewer turns to, with a zoom.
//
// VR show modes (the media item's VR modes): 0 2D 180 degrees, 1 2D 360
// degrees, 2 3D 180 degrees left-right, 3 3D 360 degrees left-right, 4 3D
// 180 degrees top-bottom, 5 3D 360 degrees top-bottom (of a 3D picture one
// eye is shown). Project modes: 0 the picture as it is laid out in the
// source, 1 rectilinear (a flat view in the turned direction).

#include <QPointer>

#include "IM_Player.h"

class IM_PlayerCoverView;

class IM_EffectPlayer : public IM_Player {
  Q_OBJECT

 public:
  explicit IM_EffectPlayer(QObject* parent = nullptr);
  ~IM_EffectPlayer() override;

  // Makes the picture view at rect inside view; forPlay: the player plays
  // whole items (not a still preview).
  void initWithEffectPlayerRect(const QRect& rect, QWidget* view, bool forPlay);
  QWidget* effectPlayerView() const;
  // The editing windows' form: the effect picture at effectRect inside
  // effectView and, when sourceView is given, the source picture (the same
  // picture without the view's effects) at sourceRect inside sourceView.
  // Plays in trims play mode.
  void initWithEffectPlayerRect(const QRect& effectRect, QWidget* effectView,
                                const QRect& sourceRect, QWidget* sourceView);
  // The source picture view; nullptr when none was asked for.
  QWidget* sourcePlayerView() const;

  // The view shown over the effect picture (same place and size) while the
  // item has no picture (no video, or video not decoded). Not owned; it is
  // given this player and the item on show.
  void setEffectPlayerCoverView(IM_PlayerCoverView* view);
  IM_PlayerCoverView* effectPlayerCoverView() const;
  // Where the picture is drawn inside the effect view (left, top, right,
  // bottom; the picture keeps its shape, with bars on the other sides).
  // `which` 0 is the effect view, 1 the source view. Empty without item,
  // picture or view.
  QRect getImageDisplayRegion(int which) const;

  // Receiver of the effect reports (not owned); kept for the owner.
  void setEffectDelegate(QObject* delegate);
  QObject* effectDelegate() const;
  // Whether the 3D effect picture is shown side by side with the source.
  void setBDisplay3DEffect(bool on);
  bool bDisplay3DEffect() const;

  void setVRShowMode(int mode);
  int vrShowMode() const;
  void setVRProjectMode(int mode);
  int vrProjectMode() const;
  // Turns the view by these angles in degrees (added to the current
  // direction; x rolls, y turns left/right, z up/down; up/down stops at
  // +-90 degrees).
  void setVRRotateAngle4xDegree(double xDegree, double yDegree, double zDegree);
  // Zoom: 1 is the normal field of view, smaller is closer; kept in 0.2..1.2.
  double getVRShowScale() const;
  void setVRShowScale(double scale);

 protected:
  void mediaItemChanged() override;

 private:
  void placeCoverView();

  QPointer<QWidget> sourceView_;
  QPointer<IM_PlayerCoverView> coverView_;
  QPointer<QObject> effectDelegate_;
  QPointer<QObject> coverWatcher_;
  bool display3DEffect_ = false;
};
