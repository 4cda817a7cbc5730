#include "CTGradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "IM_Logger.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

QColor toColor(const CTGradient::Components& c) {
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  return QColor::fromRgbF(unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3]));
}

CTGradient::Components componentsOf(const CTGradientElement& e) {
  return {e.red, e.green, e.blue, e.alpha};
}

// The pair of stops around t: S1 and S2 as indexes (both the last stop when
// t is beyond it).
std::pair<size_t, size_t> stopsAround(const std::vector<CTGradientElement>& stops, float t) {
  size_t s1 = 0, s2 = stops.size() > 1 ? 1 : 0;
  while (t > stops[s2].position && s2 + 1 < stops.size()) {
    s1 = s2;
    ++s2;
  }
  if (t > stops[s2].position) s1 = s2;
  return {s1, s2};
}

// The colour at t between stop colours a at pa and b at pb: a up to pa, b
// from pb on, mixed straight in between.
CTGradient::Components mix(const CTGradient::Components& a, float pa,
                           const CTGradient::Components& b, float pb, float t) {
  if (pa >= t) return a;
  if (t >= pb) return b;
  CTGradient::Components out{};
  const float f = (t - pa) / (pb - pa);  // pa < t < pb: no division by zero
  for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
  return out;
}

CTGradient::Components chromatic(const std::vector<CTGradientElement>& stops, float t,
                                 bool inverse) {
  if (stops.empty()) return {1, 1, 1, 1};
  const auto [i1, i2] = stopsAround(stops, t);
  const CTGradientElement& s1 = stops[i1];
  const CTGradientElement& s2 = stops[i2];
  CTGradient::Components c1 = componentsOf(s1), c2 = componentsOf(s2);
  CTGradient::transformRGB_HSV(c1.data());
  CTGradient::transformRGB_HSV(c2.data());
  // A grey has no hue of its own: it takes the other colour's.
  if (std::isnan(c1[0]) && std::isnan(c2[0])) {
    c1[0] = c2[0] = 0;
  } else if (std::isnan(c1[0])) {
    c1[0] = c2[0];
  } else if (std::isnan(c2[0])) {
    c2[0] = c1[0];
  }
  if (!inverse && c1[0] > c2[0]) c2[0] += 360;  // the hue rises
  if (inverse && c2[0] > c1[0]) c1[0] += 360;   // the hue falls
  CTGradient::Components out = mix(c1, s1.position, c2, s2.position, t);
  CTGradient::transformHSV_RGB(out.data());
  return out;
}

}  // namespace

CTGradient::CTGradient() = default;

// ---- evaluation ------------------------------------------------------------

CTGradient::Components CTGradient::linearEvaluation(const std::vector<CTGradientElement>& stops,
                                                    float t) {
  if (stops.empty()) return {1, 1, 1, 1};
  const auto [i1, i2] = stopsAround(stops, t);
  const CTGradientElement& s1 = stops[i1];
  const CTGradientElement& s2 = stops[i2];
  return mix(componentsOf(s1), s1.position, componentsOf(s2), s2.position, t);
}

CTGradient::Components CTGradient::chromaticEvaluation(const std::vector<CTGradientElement>& stops,
                                                       float t) {
  return chromatic(stops, t, false);
}

CTGradient::Components CTGradient::inverseChromaticEvaluation(
    const std::vector<CTGradientElement>& stops, float t) {
  return chromatic(stops, t, true);
}

void CTGradient::transformRGB_HSV(float* c) {
  const float r = c[0], g = c[1], b = c[2];
  const float max = std::max({r, g, b}), min = std::min({r, g, b});
  float hue;
  if (max == min) {
    hue = kNaN;
  } else {
    const float d = max - min;
    if (max == r) {
      hue = 60 * (g - b) / d;
      if (g < b) hue += 360;
    } else if (max == g) {
      hue = 60 * (b - r) / d + 120;
    } else {
      hue = 60 * (r - g) / d + 240;
    }
  }
  c[0] = hue;
  c[1] = max == 0 ? 0 : 1 - min / max;
  c[2] = max;
}

void CTGradient::transformHSV_RGB(float* c) {
  const float h = std::fmod(c[0], 359.0f), s = c[1], v = c[2];
  // An undefined hue (which the blending never leaves) counts as 0.
  const float sector = std::isfinite(h) ? std::floor(h / 60) : 0;
  const int i = int(sector) % 6;
  const float f = (std::isfinite(h) ? h / 60 : 0) - i;
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  float r, g, b;
  switch (i) {
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    case 5:
      r = v, g = p, b = q;
      break;
    default:
      r = v, g = t, b = p;
      break;
  }
  c[0] = r;
  c[1] = g;
  c[2] = b;
}

// ---- stops -------------------------------------------------------------------

CTGradientElement CTGradient::elementWithColor(const QColor& color, float position) {
  const QColor rgb = color.toRgb();
  float r, g, b, a;
  rgb.getRgbF(&r, &g, &b, &a);
  return {r, g, b, a, position};
}

CTGradientElement CTGradient::noElement() { return {0, 0, 0, 0, kNaN}; }

void CTGradient::setBlendingMode(int mode) {
  blendingMode_ = mode;
  switch (mode) {
    case CTInverseChromaticBlendingMode:
      gradientFunction_ = &CTGradient::inverseChromaticEvaluation;
      break;
    case CTChromaticBlendingMode:
      gradientFunction_ = &CTGradient::chromaticEvaluation;
      break;
    default:
      gradientFunction_ = &CTGradient::linearEvaluation;
      break;
  }
}

void CTGradient::addElement(const CTGradientElement& element) {
  if (elementList_.empty() || element.position < elementList_.front().position) {
    elementList_.insert(elementList_.begin(), element);
    return;
  }
  // After every stop at a smaller or equal position.
  auto at = std::find_if(elementList_.begin() + 1, elementList_.end(),
                         [&](const CTGradientElement& e) { return e.position > element.position; });
  elementList_.insert(at, element);
}

CTGradientElement CTGradient::removeElementAtIndex(int index) {
  if (index < 0 || size_t(index) >= elementList_.size()) return noElement();
  const CTGradientElement removed = elementList_[size_t(index)];
  elementList_.erase(elementList_.begin() + index);
  return removed;
}

CTGradientElement CTGradient::removeElementAtPosition(float position) {
  auto at = std::find_if(elementList_.begin(), elementList_.end(),
                         [&](const CTGradientElement& e) { return e.position == position; });
  if (at == elementList_.end()) return noElement();
  const CTGradientElement removed = *at;
  elementList_.erase(at);
  return removed;
}

const CTGradientElement* CTGradient::elementAtIndex(int index) const {
  if (index < 0 || size_t(index) >= elementList_.size()) return nullptr;
  return &elementList_[size_t(index)];
}

// ---- creation and presets ------------------------------------------------------

CTGradient CTGradient::gradientWithBeginningColor(const QColor& begin, const QColor& end) {
  CTGradient g;
  g.addElement(elementWithColor(begin, 0));
  g.addElement(elementWithColor(end, 1));
  return g;
}

namespace {

CTGradient fromStops(std::initializer_list<CTGradientElement> stops,
                     int mode = CTGradient::CTLinearBlendingMode) {
  CTGradient g;
  for (const CTGradientElement& e : stops)
    g = g.addColorStop(QColor::fromRgbF(e.red, e.green, e.blue, e.alpha), e.position);
  return g.gradientWithBlendingMode(mode);
}

CTGradientElement grey(float level, float position) { return {level, level, level, 1, position}; }

}  // namespace

CTGradient CTGradient::aquaSelectedGradient() {
  return fromStops({{0.58f, 0.86f, 0.98f, 1, 0},
                    {0.42f, 0.68f, 0.90f, 1, 0.5f},
                    {0.64f, 0.80f, 0.94f, 1, 0.5f},
                    {0.56f, 0.70f, 0.90f, 1, 1}});
}

CTGradient CTGradient::aquaNormalGradient() {
  return fromStops({grey(0.95f, 0), grey(0.83f, 0.5f), grey(0.95f, 0.5f), grey(0.92f, 1)});
}

CTGradient CTGradient::aquaPressedGradient() {
  return fromStops({grey(0.80f, 0), grey(0.64f, 0.5f), grey(0.80f, 0.5f), grey(0.77f, 1)});
}

CTGradient CTGradient::unifiedSelectedGradient() {
  return fromStops({grey(0.85f, 0), grey(0.95f, 1)});
}
CTGradient CTGradient::unifiedNormalGradient() {
  return fromStops({grey(0.75f, 0), grey(0.90f, 1)});
}
CTGradient CTGradient::unifiedPressedGradient() {
  return fromStops({grey(0.60f, 0), grey(0.75f, 1)});
}
CTGradient CTGradient::unifiedDarkGradient() { return fromStops({grey(0.68f, 0), grey(0.83f, 1)}); }

CTGradient CTGradient::sourceListSelectedGradient() {
  return fromStops({{0.06f, 0.37f, 0.85f, 1, 0}, {0.30f, 0.60f, 0.92f, 1, 1}});
}

CTGradient CTGradient::sourceListUnselectedGradient() {
  return fromStops({grey(0.43f, 0), grey(0.60f, 1)});
}

CTGradient CTGradient::rainbowGradient() {
  return fromStops({{1, 0, 0, 1, 0}, {0.54f, 0, 1, 1, 1}}, CTChromaticBlendingMode);
}

CTGradient CTGradient::hydrogenSpectrumGradient() {
  struct Line {
    float hue, position, width;
  };
  static const Line lines[] = {
      {22, 0.145f, 0.01f}, {200, 0.71f, 0.008f}, {253, 0.885f, 0.005f}, {275, 0.965f, 0.003f}};
  CTGradient g;
  auto hsv = [](float h, float s, float v, float position) {
    float c[4] = {h, s, v, 1};
    transformHSV_RGB(c);
    return CTGradientElement{c[0], c[1], c[2], 1, position};
  };
  for (const Line& l : lines) {
    g.addElement(hsv(l.hue - 180 * l.width, 1, 0.001f, l.position - l.width));
    g.addElement(hsv(l.hue, 1, 1, l.position));
    g.addElement(hsv(l.hue + 180 * l.width, 1, 0.001f, l.position + l.width));
  }
  g.setBlendingMode(CTChromaticBlendingMode);
  return g;
}

// ---- derivations -------------------------------------------------------------

CTGradient CTGradient::gradientWithAlphaComponent(float alpha) const {
  CTGradient g;
  for (CTGradientElement e : elementList_) {
    e.alpha = alpha;
    g.addElement(e);
  }
  return g;
}

CTGradient CTGradient::gradientWithBlendingMode(int mode) const {
  CTGradient g(*this);
  g.setBlendingMode(mode);
  return g;
}

CTGradient CTGradient::addColorStop(const QColor& color, float position) const {
  CTGradient g(*this);
  g.addElement(elementWithColor(color, position));
  return g;
}

std::optional<CTGradient> CTGradient::removeColorStopAtIndex(int index) const {
  CTGradient g(*this);
  if (std::isnan(g.removeElementAtIndex(index).position)) {
    IM_Logger::share().error("-[CTGradient removeColorStopAtIndex:]: index (%i) beyond bounds",
                             index);
    return std::nullopt;
  }
  return g;
}

std::optional<CTGradient> CTGradient::removeColorStopAtPosition(float position) const {
  CTGradient g(*this);
  if (std::isnan(g.removeElementAtPosition(position).position)) {
    IM_Logger::share().error(
        "-[CTGradient removeColorStopAtPosition:]: no such colorStop at position (%f)",
        double(position));
    return std::nullopt;
  }
  return g;
}

// ---- queries -----------------------------------------------------------------

std::optional<QColor> CTGradient::colorStopAtIndex(int index) const {
  const CTGradientElement* e = elementAtIndex(index);
  if (!e) {
    IM_Logger::share().error("-[CTGradient colorStopAtIndex:]: index (%i) beyond bounds", index);
    return std::nullopt;
  }
  return toColor(componentsOf(*e));
}

QColor CTGradient::colorAtPosition(float position) const { return toColor(evaluate(position)); }

// ---- drawing -------------------------------------------------------------------

CTGradient::Axis CTGradient::axialEndPoints(const QRectF& r, float angle) {
  if (angle == 0) return {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y())};
  if (angle == 90) return {QPointF(r.x(), r.y()), QPointF(r.x(), r.y() + r.height())};
  const double theta = double(angle) * M_PI / 180.0;
  const QPointF direction(std::cos(theta), std::sin(theta));
  // The rectangle's extent along the direction.
  const double length = r.width() * std::abs(direction.x()) + r.height() * std::abs(direction.y());
  const QPointF centre = r.center();
  return {centre - direction * (length / 2), centre + direction * (length / 2)};
}

std::vector<std::pair<qreal, QColor>> CTGradient::sampledStops() const {
  // Enough samples that a blend around the hue circle keeps its colours
  // between them; Qt mixes neighbouring samples in RGB.
  constexpr int kSamples = 256;
  constexpr float kEdge = 1e-4f;
  std::map<float, Components> samples;
  for (int i = 0; i <= kSamples; ++i) {
    const float t = float(i) / kSamples;
    samples[t] = evaluate(t);
  }
  for (const CTGradientElement& e : elementList_) {
    if (!(e.position > 0 && e.position < 1)) continue;
    samples[e.position] = evaluate(e.position);
    const float above = std::min(1.0f, e.position + kEdge);
    samples[above] = evaluate(above);
  }
  std::vector<std::pair<qreal, QColor>> stops;
  stops.reserve(samples.size());
  for (const auto& [t, c] : samples) stops.emplace_back(qreal(t), toColor(c));
  return stops;
}

void CTGradient::fillRect(QPainter* painter, const QRectF& rect, float angle, bool flipped) const {
  if (!painter || !rect.isValid() || rect.isEmpty()) return;
  Axis axis = axialEndPoints(rect, angle);
  if (!flipped) {
    // Worked out with y upwards: mirror about the rectangle's middle.
    const qreal mirror = rect.top() + rect.bottom();
    axis.start.setY(mirror - axis.start.y());
    axis.end.setY(mirror - axis.end.y());
  }
  if (axis.start == axis.end) return;
  QLinearGradient gradient(axis.start, axis.end);
  for (const auto& [t, c] : sampledStops()) gradient.setColorAt(t, c);
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  painter->fillRect(rect, gradient);
  painter->restore();
}

void CTGradient::radialFillRect(QPainter* painter, const QRectF& rect) const {
  if (!painter || !rect.isValid() || rect.isEmpty()) return;
  const QPointF centre = rect.center();
  const qreal radius = std::max(rect.width(), rect.height()) / 2;
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  if (radius <= 1) {
    // No room between the inner circle and the outer one.
    painter->fillRect(rect, colorAtPosition(1));
  } else {
    // Position t lies on the circle of radius 1 + t (radius - 1); inside the
    // inner circle the first colour continues.
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, colorAtPosition(0));
    for (const auto& [t, c] : sampledStops())
      gradient.setColorAt((1 + t * (radius - 1)) / radius, c);
    painter->fillRect(rect, gradient);
  }
  painter->restore();
}

void CTGradient::drawSwatchInRect(QPainter* painter, const QRectF& rect) const {
  fillRect(painter, rect, 45);
}

// ---- archiving -----------------------------------------------------------------

namespace {

QString sequenceKey(int n) { return QStringLiteral("$%1").arg(n); }

}  // namespace

QStringList CTGradient::archiveClassHierarchy() const {
  return {QStringLiteral("CTGradient"), QStringLiteral("NSObject")};
}

void CTGradient::encodeWithCoder(platform::KeyedArchiver& coder) const {
  int n = 0;
  for (const CTGradientElement& e : elementList_) {
    for (float v : {e.red, e.green, e.blue, e.alpha, e.position})
      coder.encodeDouble(v, sequenceKey(n++));
  }
  coder.encodeInt32(qint32(elementList_.size()), QStringLiteral("CTGradientElementCount"));
  coder.encodeInt32(blendingMode_, QStringLiteral("CTGradientBlendingMode"));
}

CTGradient CTGradient::initWithCoder(platform::KeyedUnarchiver& coder) {
  CTGradient g;
  g.setBlendingMode(coder.decodeInt32(QStringLiteral("CTGradientBlendingMode")));
  const qint32 count = coder.decodeInt32(QStringLiteral("CTGradientElementCount"));
  int n = 0;
  for (qint32 i = 0; i < count; ++i) {
    // A damaged archive may claim more stops than it holds.
    if (!coder.containsValueForKey(sequenceKey(n + 4))) {
      IM_Logger::share().error("CTGradient: archive holds fewer stops than its count (%d)",
                               int(count));
      break;
    }
    float v[5];
    for (float& x : v) x = float(coder.decodeDouble(sequenceKey(n++)));
    g.addElement({v[0], v[1], v[2], v[3], v[4]});
  }
  return g;
}

void CTGradient::registerArchiveClass() {
  platform::KeyedUnarchiver::registerClass(
      QStringLiteral("CTGradient"), [](platform::KeyedUnarchiver& coder) {
        return platform::CodingPtr(std::make_shared<CTGradient>(initWithCoder(coder)));
      });
}
