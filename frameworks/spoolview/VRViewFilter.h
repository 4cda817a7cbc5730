#pragma once
// How the effect player shows a VR picture: the part of a 180- or 360-degree
// picture the viewer turned to, with a zoom, as a libavfilter chain for
// libmpv's "vf" option (one filter labelled "vr"). Turning and zooming while
// playing are sent to the running filter as commands; the option string is
// what a new chain (after a seek) starts with.
//
// Show modes: 0 2D 180 degrees, 1 2D 360 degrees, 2 3D 180 left-right,
// 3 3D 360 left-right, 4 3D 180 top-bottom, 5 3D 360 top-bottom; of a 3D
// picture the left (top) eye is shown. Project modes: 0 the picture as it is
// laid out in the source (of a 3D picture one eye, no turning, no zoom),
// 1 rectilinear (a flat view in the turned direction).

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <algorithm>

class VRViewFilter {
 public:
  static constexpr double kMinScale = 0.2;
  static constexpr double kMaxScale = 1.2;
  // The horizontal field of view at scale 1, degrees.
  static constexpr double kNormalFieldOfView = 90.0;
  static QString label() { return QStringLiteral("vr"); }
  // Bounds of the flat view's width in pixels.
  static constexpr int kMinOutputWidth = 320;
  static constexpr int kMaxOutputWidth = 960;

  int showMode() const { return showMode_; }
  void setShowMode(int mode);  // outside 0..5: 0
  int projectMode() const { return projectMode_; }
  void setProjectMode(int mode);  // 0 or 1; others: 0

  bool is360() const { return showMode_ == 1 || showMode_ == 3 || showMode_ == 5; }
  // "2d", "sbs" or "tb".
  QString stereo() const;

  // Adds to the current direction: roll (x), yaw (y, left/right) and pitch
  // (z, up/down). Yaw and roll wrap into -180..180, pitch stops at +-90.
  void rotate(double xDegree, double yDegree, double zDegree);
  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  double roll() const { return roll_; }
  void resetDirection();

  // Zoom: 1 normal, smaller closer; kept in kMinScale..kMaxScale (a value
  // that is not a number leaves it unchanged).
  double scale() const { return scale_; }
  void setScale(double scale);

  // Width / height of the view the picture is shown in (16:9 until told).
  double viewAspect() const { return viewAspect_; }
  void setViewAspect(double aspect);
  // Width in device pixels of the view (0 unknown): the flat view is made
  // no wider.
  int viewWidth() const { return viewWidth_; }
  void setViewWidth(int width) { viewWidth_ = std::max(0, width); }
  // The source picture's size (for the flat view's output size).
  QSize sourceSize() const { return sourceSize_; }
  void setSourceSize(const QSize& size) { sourceSize_ = size; }

  double horizontalFieldOfView() const;
  double verticalFieldOfView() const;
  // The size of the flat view the filter makes (even numbers).
  QSize outputSize() const;

  // True when the filter turns the picture (rectilinear projection).
  bool turns() const { return projectMode_ == 1; }
  // The whole "vf" value ("" when the picture is shown untouched).
  QString filterOption() const;
  // The option without the direction and zoom: two options with the same
  // chain differ only in what commands can change in a running filter.
  QString chainOption() const;
  // The commands that bring a running filter to the current direction and
  // zoom, as (command, argument); empty when the filter does not turn.
  QList<QPair<QString, QString>> commands() const;

 private:
  QString option(bool withView) const;

  int showMode_ = 0;
  int projectMode_ = 0;
  double yaw_ = 0;
  double pitch_ = 0;
  double roll_ = 0;
  double scale_ = 1.0;
  double viewAspect_ = 16.0 / 9.0;
  int viewWidth_ = 0;
  QSize sourceSize_;
};
