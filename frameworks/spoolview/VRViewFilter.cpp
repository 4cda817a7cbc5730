/*
 * Keeps the direction, zoom and layout of a VR picture and turns them into filter text. The
 * setters for mode, direction, zoom and aspect clamp, replace or ignore bad input, so the text is
 * built from values in range. filterOption() appends the same pairs that commands() returns, so a
 * new chain and a running filter steered by commands arrive at the same view.
 */
#include "VRViewFilter.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Into -180..180 (180 itself stays).
double wrapDegrees(double d) {
  if (!std::isfinite(d)) return 0;
  // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 190 becomes
  // -170.
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

QString number(double v) { return QString::number(v, 'f', 3); }

// Rounds to the nearest even number, never below 2: 533.3 gives 534.
int even(double v) { return std::max(2, int(std::lround(v / 2.0)) * 2); }

}  // namespace

void VRViewFilter::setShowMode(int mode) { showMode_ = mode >= 0 && mode <= 5 ? mode : 0; }

void VRViewFilter::setProjectMode(int mode) { projectMode_ = mode == 1 ? 1 : 0; }

QString VRViewFilter::stereo() const {
  switch (showMode_) {
    case 2:
    case 3:
      return QStringLiteral("sbs");
    case 4:
    case 5:
      return QStringLiteral("tb");
    default:
      return QStringLiteral("2d");
  }
}

void VRViewFilter::rotate(double xDegree, double yDegree, double zDegree) {
  if (std::isfinite(xDegree)) roll_ = wrapDegrees(roll_ + xDegree);
  if (std::isfinite(yDegree)) yaw_ = wrapDegrees(yaw_ + yDegree);
  // Pitch stops where yaw wraps: 80 plus 20 stays at 90, while yaw 170 plus 20 becomes -170.
  if (std::isfinite(zDegree)) pitch_ = std::clamp(pitch_ + zDegree, -90.0, 90.0);
}

void VRViewFilter::resetDirection() { yaw_ = pitch_ = roll_ = 0; }

void VRViewFilter::setScale(double scale) {
  if (!std::isfinite(scale)) return;
  scale_ = std::clamp(scale, kMinScale, kMaxScale);
}

void VRViewFilter::setViewAspect(double aspect) {
  // A refused value keeps the previous aspect, so the divisions by it below never meet zero.
  if (std::isfinite(aspect) && aspect > 0.05 && aspect < 20) viewAspect_ = aspect;
}

double VRViewFilter::horizontalFieldOfView() const { return kNormalFieldOfView * scale_; }

double VRViewFilter::verticalFieldOfView() const {
  const double h = horizontalFieldOfView() * kPi / 180.0;
  // The aspect divides the tangent of the half angle, not the angle: 90 degrees at 16:9 gives
  // about 58.7, not 50.6.
  return 2.0 * std::atan(std::tan(h / 2.0) / viewAspect_) * 180.0 / kPi;
}

QSize VRViewFilter::outputSize() const {
  // Half an eye's width gives about the source's sharpness at the normal
  // zoom, and more than the view shows is wasted. Bounded because every
  // turn makes the filter work out the whole picture mapping again on the
  // processor: larger views would stall playback while turning.
  double eyeWidth = sourceSize_.width() > 0 ? sourceSize_.width() : 1920;
  if (stereo() == QLatin1String("sbs")) eyeWidth /= 2;
  double width = eyeWidth / 2.0;
  if (viewWidth_ > 0) width = std::min(width, double(viewWidth_));
  // The lower bound comes after the view's width, so a view 200 pixels wide still gets 320.
  width = std::clamp(width, double(kMinOutputWidth), double(kMaxOutputWidth));
  double height = width / viewAspect_;
  double w = width;
  // For tall views the height is capped and the width shrinks with it, even below kMinOutputWidth:
  // 960 at aspect 0.25 becomes 240 by 960.
  if (height > kMaxOutputWidth) {
    w = width * kMaxOutputWidth / height;
    height = kMaxOutputWidth;
  }
  return QSize(even(w), even(height));
}

QString VRViewFilter::filterOption() const { return option(true); }

QString VRViewFilter::chainOption() const { return option(false); }

QString VRViewFilter::option(bool withView) const {
  const QString prefix = QLatin1Char('@') + label() + QLatin1Char(':');
  if (!turns()) {
    // As laid out: a 3D picture shows its left (top) eye.
    if (stereo() == QLatin1String("sbs")) return prefix + QStringLiteral("crop=w=iw/2:h=ih:x=0:y=0");
    if (stereo() == QLatin1String("tb")) return prefix + QStringLiteral("crop=w=iw:h=ih/2:x=0:y=0");
    return {};
  }
  const QSize out = outputSize();
  QStringList o;
  // The input projection depends on the degrees covered: "e" is the full equirectangular picture,
  // "hequirect" the half one.
  o << QStringLiteral("input=%1").arg(is360() ? QStringLiteral("e") : QStringLiteral("hequirect"))
    << QStringLiteral("output=flat") << QStringLiteral("in_stereo=%1").arg(stereo())
    << QStringLiteral("out_stereo=2d") << QStringLiteral("w=%1").arg(out.width())
    << QStringLiteral("h=%1").arg(out.height());
  // Without these pairs the text stays equal while turning or zooming, but a changed output size
  // still gives a different chain.
  if (withView)
    for (const auto& [name, value] : commands()) o << name + QLatin1Char('=') + value;
  return prefix + QStringLiteral("v360=") + o.join(QLatin1Char(':'));
}

QList<QPair<QString, QString>> VRViewFilter::commands() const {
  if (!turns()) return {};
  // Both angles are sent because a zoom changes both; updating one alone would distort the
  // picture.
  return {{QStringLiteral("yaw"), number(yaw_)},
          {QStringLiteral("pitch"), number(pitch_)},
          {QStringLiteral("roll"), number(roll_)},
          {QStringLiteral("h_fov"), number(horizontalFieldOfView())},
          {QStringLiteral("v_fov"), number(verticalFieldOfView())}};
}
