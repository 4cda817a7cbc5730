// Gradients: evaluation under the three blending modes, the colour-space
// conversions, derivations that leave the receiver alone, failures, presets,
// archiving and painted fills.

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "CTGradient.h"
#include "KeyedArchiver.h"

namespace {

using C = CTGradient::Components;

::testing::AssertionResult near(const C& got, const C& want, float tol = 2e-3f) {
  // The comparison is written as a negated "within tolerance" because every comparison with NaN is
  // false: a NaN component therefore counts as a failure, where a plain "greater than tolerance"
  // test would let it through. That matters here, since greys get a NaN hue.
  for (int i = 0; i < 4; ++i) {
    if (!(std::abs(got[i] - want[i]) <= tol))
      return ::testing::AssertionFailure()
             << "component " << i << ": got (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
             << got[3] << ") want (" << want[0] << ", " << want[1] << ", " << want[2] << ", "
             << want[3] << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult nearColor(const QColor& got, const QColor& want, int tol = 3) {
  if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
      std::abs(got.blue() - want.blue()) <= tol && std::abs(got.alpha() - want.alpha()) <= tol)
    return ::testing::AssertionSuccess();
  // HexArgb prints alpha first, so opaque red reads #ffff0000.
  return ::testing::AssertionFailure() << "got " << got.name(QColor::HexArgb).toStdString()
                                       << " want " << want.name(QColor::HexArgb).toStdString();
}

// QColor stores its channels as 16-bit integers, so the floats come back slightly rounded; compare
// them through near() and not for equality.
C comps(const QColor& c) {
  float r, g, b, a;
  c.getRgbF(&r, &g, &b, &a);
  return {r, g, b, a};
}

// Arguments follow the aggregate order of CTGradientElement: red, green, blue, alpha, then the
// position along the gradient.
CTGradientElement stop(float r, float g, float b, float a, float p) { return {r, g, b, a, p}; }

TEST(GradientEvaluationTest, StopsAroundThePosition) {
  const std::vector<CTGradientElement> none;
  const std::vector<CTGradientElement> single{stop(0.2f, 0.4f, 0.6f, 0.8f, 0.3f)};
  // The stops sit inside the 0..1 range to leave room on both sides. Position 0.4 is (0.4 - 0.2) /
  // (0.6 - 0.2) = half of the span, which gives 0.5, 0.25, 0 and alpha 0.75.
  const std::vector<CTGradientElement> two{stop(0, 0, 0, 1, 0.2f), stop(1, 0.5f, 0, 0.5f, 0.6f)};
  // Two stops at 0.5: the first one up to 0.5, the later one above it.
  const std::vector<CTGradientElement> edge{stop(0, 0, 0, 1, 0), stop(1, 0, 0, 1, 0.5f),
                                            stop(0, 0, 1, 1, 0.5f), stop(0, 1, 0, 1, 1)};
  struct Case {
    const char* label;
    const std::vector<CTGradientElement>* stops;
    float t;
    C want;
  };
  // Around the double stop each side blends over its own half: 0.49 is 0.49 / 0.5 = 98% of the way
  // from black to red, while 0.51 is 2% of the way from blue to green.
  const Case cases[] = {
      {"no stops: white", &none, 0.4f, {1, 1, 1, 1}},
      {"single stop below", &single, 0, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"single stop above", &single, 1, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"before the first", &two, 0.1f, {0, 0, 0, 1}},
      {"after the last", &two, 0.9f, {1, 0.5f, 0, 0.5f}},
      {"between, alpha too", &two, 0.4f, {0.5f, 0.25f, 0, 0.75f}},
      {"at the edge: the first of the pair", &edge, 0.5f, {1, 0, 0, 1}},
      {"just below the edge", &edge, 0.49f, {0.98f, 0, 0, 1}},
      {"just above the edge: the later one", &edge, 0.51f, {0, 0.02f, 0.98f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(near(CTGradient::linearEvaluation(*c.stops, c.t), c.want));
  }
  for (float t : {0.0f, 0.5f, 1.0f}) {
    EXPECT_TRUE(near(CTGradient::chromaticEvaluation(none, t), {1, 1, 1, 1}));
    EXPECT_TRUE(near(CTGradient::inverseChromaticEvaluation(none, t), {1, 1, 1, 1}));
    EXPECT_TRUE(near(CTGradient::chromaticEvaluation(single, t), {0.2f, 0.4f, 0.6f, 0.8f}));
  }
}

TEST(GradientEvaluationTest, ChromaticBlendsTurnAroundTheHueCircle) {
  // Only the blue stop is translucent, so alpha has its own blend to check: it falls as 1 - 0.5 *
  // t, giving 0.875 at 0.25 and 0.75 halfway.
  const std::vector<CTGradientElement> redToBlue{stop(1, 0, 0, 1, 0), stop(0, 0, 1, 0.5f, 1)};
  // Rising from 0 to 240: yellow, then green.
  EXPECT_TRUE(near(CTGradient::chromaticEvaluation(redToBlue, 0.25f), {1, 1, 0, 0.875f}));
  // Halfway from hue 0 to 240 is 120, pure green; a linear blend would give purple here.
  EXPECT_TRUE(near(CTGradient::chromaticEvaluation(redToBlue, 0.5f), {0, 1, 0, 0.75f}));
  // Falling from 360 to 240: through magenta.
  EXPECT_TRUE(near(CTGradient::inverseChromaticEvaluation(redToBlue, 0.5f), {1, 0, 1, 0.75f}));
  // The first stop's hue was lifted to 360, which the conversion wraps at
  // 359: a hue of 1 degree.
  EXPECT_TRUE(near(CTGradient::inverseChromaticEvaluation(redToBlue, 0), {1, 1.0f / 60, 0, 1}));
  EXPECT_TRUE(near(CTGradient::inverseChromaticEvaluation(redToBlue, 1), {0, 0, 1, 0.5f}));

  // A grey keeps the colour's hue across the span.
  const std::vector<CTGradientElement> greyToGreen{stop(0.5f, 0.5f, 0.5f, 1, 0),
                                                   stop(0, 1, 0, 1, 1)};
  // The ends are left out on purpose: at 0 the colour is still a pure grey, so green would not
  // exceed red. Between them, a hue of 120 means red and blue are equal and green is the largest.
  for (float t : {0.2f, 0.5f, 0.8f}) {
    const C c = CTGradient::chromaticEvaluation(greyToGreen, t);
    EXPECT_NEAR(c[0], c[2], 1e-5) << t;  // red = blue: the hue stays green
    EXPECT_GT(c[1], c[0]) << t;
  }
  // Two greys blend as greys.
  const std::vector<CTGradientElement> greys{stop(0.2f, 0.2f, 0.2f, 1, 0),
                                             stop(0.8f, 0.8f, 0.8f, 1, 1)};
  // Neither stop has a hue to lend the other here, so a NaN that leaked into the result would make
  // near() fail.
  EXPECT_TRUE(near(CTGradient::chromaticEvaluation(greys, 0.5f), {0.5f, 0.5f, 0.5f, 1}));
}

TEST(GradientEvaluationTest, RgbAndHsv) {
  struct Case {
    C rgb;
    float hue, saturation, value;
  };
  // The 330 case covers a negative raw hue: 60 * (0 - 0.5) / 1 = -30, brought into range by adding
  // 360. The dull red has value 0.5 and saturation (0.5 - 0.25) / 0.5 = 0.5.
  const Case cases[] = {
      {{1, 0, 0, 1}, 0, 1, 1},
      {{0, 1, 0, 1}, 120, 1, 1},
      {{0, 0, 1, 1}, 240, 1, 1},
      {{1, 0, 0.5f, 1}, 330, 1, 1},
      {{0.5f, 0.25f, 0.25f, 1}, 0, 0.5f, 0.5f},
      {{1, 1, 0, 1}, 60, 1, 1},  // a tie goes to red
  };
  for (const Case& c : cases) {
    // Both conversions overwrite the array they are given, so they work on a copy and c.rgb stays
    // available for the round-trip check. Hue, saturation and value replace the first three
    // floats; alpha keeps its place.
    C x = c.rgb;
    CTGradient::transformRGB_HSV(x.data());
    EXPECT_NEAR(x[0], c.hue, 1e-4);
    EXPECT_NEAR(x[1], c.saturation, 1e-5);
    EXPECT_NEAR(x[2], c.value, 1e-5);
    EXPECT_EQ(x[3], 1.f);
    CTGradient::transformHSV_RGB(x.data());
    EXPECT_TRUE(near(x, c.rgb, 1e-4f));
  }
  C grey{0.3f, 0.3f, 0.3f, 1};
  CTGradient::transformRGB_HSV(grey.data());
  // NaN marks "no hue". It is unequal even to itself, so it has to be tested with isnan and not
  // with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(grey[0]));
  EXPECT_EQ(grey[1], 0.f);
  C black{0, 0, 0, 1};
  CTGradient::transformRGB_HSV(black.data());
  EXPECT_EQ(black[1], 0.f);  // no division by a zero maximum

  // Hues wrap at 359: 359 is red again, 718 is 0 too.
  for (float hue : {359.0f, 718.0f}) {
    C x{hue, 1, 1, 1};
    CTGradient::transformHSV_RGB(x.data());
    EXPECT_TRUE(near(x, {1, 0, 0, 1}, 1e-5f)) << hue;
  }
}

TEST(GradientTest, DerivationsLeaveTheReceiverAlone) {
  const CTGradient base =
      CTGradient::gradientWithBeginningColor(QColor(255, 0, 0), QColor(0, 0, 255));
  EXPECT_EQ(base.blendingMode(), 0);
  const CTGradient chroma = base.gradientWithBlendingMode(CTGradient::CTChromaticBlendingMode);
  EXPECT_EQ(chroma.blendingMode(), 1);
  EXPECT_EQ(base.blendingMode(), 0);
  // The same two stops at the same position tell the modes apart: chromatic blending passes hue
  // 120, linear blending averages red and blue to about 128 each.
  EXPECT_TRUE(nearColor(chroma.colorAtPosition(0.5f), QColor(0, 255, 0)));
  EXPECT_TRUE(nearColor(base.colorAtPosition(0.5f), QColor(128, 0, 128)));

  // Derived from the chromatic gradient and not from base, so that the mode going back to 0 can be
  // seen.
  const CTGradient faded = chroma.gradientWithAlphaComponent(0.5f);
  EXPECT_EQ(faded.blendingMode(), 0);  // always linear
  // An alpha of 0.5 has no exact 16-bit form (0.5 * 65535 = 32767.5), hence the tolerance.
  EXPECT_NEAR(faded.colorStopAtIndex(1)->alphaF(), 0.5f, 1e-4);
  EXPECT_EQ(chroma.colorStopAtIndex(1)->alphaF(), 1.f);

  // A stop at an existing position goes after it.
  const CTGradient added =
      base.addColorStop(QColor(0, 255, 0), 1).addColorStop(QColor(255, 255, 0), 0.5f);
  // After both additions the order is red at 0, yellow at 0.5, blue at 1 and green at 1. Yellow
  // was added last but is sorted in by position, which moves blue from index 1 to 2.
  EXPECT_EQ(*added.colorStopAtIndex(1), QColor(255, 255, 0));
  EXPECT_EQ(*added.colorStopAtIndex(2), QColor(0, 0, 255));
  EXPECT_EQ(*added.colorStopAtIndex(3), QColor(0, 255, 0));
  EXPECT_FALSE(base.colorStopAtIndex(2).has_value());

  const CTGradient removed = *added.removeColorStopAtIndex(1);
  EXPECT_EQ(*removed.colorStopAtIndex(1), QColor(0, 0, 255));
  EXPECT_EQ(*added.colorStopAtIndex(1), QColor(255, 255, 0));
  // The first stop at exactly that position goes.
  const CTGradient byPosition = *added.removeColorStopAtPosition(1);
  // Blue and green both sit at 1. Blue comes first and is removed alone, so green moves down to
  // index 2 and index 3 becomes empty.
  EXPECT_EQ(*byPosition.colorStopAtIndex(2), QColor(0, 255, 0));
  EXPECT_FALSE(byPosition.colorStopAtIndex(3).has_value());
}

TEST(GradientTest, MissingStopsFailWithTheReceiverUnchanged) {
  const CTGradient g = CTGradient::gradientWithBeginningColor(Qt::black, Qt::white);
  // With two stops, index 2 is the first one past the end. Removal reports failure through an
  // empty optional, so callers must check it before dereferencing.
  EXPECT_FALSE(g.removeColorStopAtIndex(2).has_value());
  EXPECT_FALSE(g.removeColorStopAtIndex(-1).has_value());
  // Removal by position needs a stop exactly there; 0.5 lies inside the gradient but holds none.
  EXPECT_FALSE(g.removeColorStopAtPosition(0.5f).has_value());
  EXPECT_FALSE(g.colorStopAtIndex(5).has_value());
  EXPECT_FALSE(CTGradient().removeColorStopAtIndex(0).has_value());
  EXPECT_EQ(*g.colorStopAtIndex(0), QColor(Qt::black));
  EXPECT_EQ(*g.colorStopAtIndex(1), QColor(Qt::white));
  EXPECT_FALSE(g.colorStopAtIndex(2).has_value());
  EXPECT_TRUE(nearColor(CTGradient().colorAtPosition(0.3f), QColor(Qt::white)));
}

TEST(GradientTest, Presets) {
  // The aqua looks jump at the middle.
  const CTGradient aqua = CTGradient::aquaNormalGradient();
  EXPECT_TRUE(near(comps(aqua.colorAtPosition(0.5f)), {0.83f, 0.83f, 0.83f, 1}));
  // This position is already slightly past the jump, so the tolerance is a little wider than for
  // the exact middle.
  EXPECT_TRUE(near(comps(aqua.colorAtPosition(0.5001f)), {0.95f, 0.95f, 0.95f, 1}, 3e-3f));
  EXPECT_TRUE(near(comps(CTGradient::aquaSelectedGradient().colorAtPosition(0.5f)),
                   {0.42f, 0.68f, 0.90f, 1}));
  EXPECT_TRUE(near(comps(*CTGradient::aquaPressedGradient().colorStopAtIndex(3)),
                   {0.77f, 0.77f, 0.77f, 1}));
  EXPECT_TRUE(near(comps(CTGradient::unifiedDarkGradient().colorAtPosition(0.5f)),
                   {0.755f, 0.755f, 0.755f, 1}));
  EXPECT_TRUE(near(comps(*CTGradient::sourceListSelectedGradient().colorStopAtIndex(0)),
                   {0.06f, 0.37f, 0.85f, 1}));

  const CTGradient rainbow = CTGradient::rainbowGradient();
  EXPECT_EQ(rainbow.blendingMode(), 1);
  // From hue 0 up to the violet's hue (about 272): green on the way.
  EXPECT_TRUE(nearColor(rainbow.colorAtPosition(120.0f / 272.2f), QColor(0, 255, 0), 4));

  const CTGradient hydrogen = CTGradient::hydrogenSpectrumGradient();
  EXPECT_EQ(hydrogen.blendingMode(), 1);
  EXPECT_TRUE(hydrogen.colorStopAtIndex(11).has_value());
  EXPECT_FALSE(hydrogen.colorStopAtIndex(12).has_value());
  // The expected colour is built from a hue of 22 at full saturation and value: 22 / 60 gives a
  // green of about 0.367 beside full red and no blue.
  C line{22, 1, 1, 1};
  CTGradient::transformHSV_RGB(line.data());
  EXPECT_TRUE(near(comps(hydrogen.colorAtPosition(0.145f)), line));
  EXPECT_TRUE(
      near(comps(hydrogen.colorAtPosition(0.5f)), {0, 0, 0, 1}, 3e-3f));  // dark between the lines
}

TEST(GradientTest, KeyedArchiveRoundTrip) {
  CTGradient::registerArchiveClass();
  // The mode is set to something other than 0 so that a field lost in the archive and read back as
  // zero would be noticed.
  const CTGradient g = CTGradient::aquaSelectedGradient().gradientWithBlendingMode(2);
  const QVariant root = QVariant::fromValue(platform::CodingPtr(std::make_shared<CTGradient>(g)));
  const QVariantMap plist = platform::KeyedArchiver::archivedPropertyList(root).toMap();
  const QVariantList objects = plist.value(QStringLiteral("$objects")).toList();
  // The assertion guards the indexing below. In a keyed archive slot 0 of $objects holds the null
  // placeholder, so the root object's record is at index 1.
  ASSERT_GE(objects.size(), 2);
  const QVariantMap record = objects[1].toMap();
  EXPECT_EQ(record.value(QStringLiteral("CTGradientElementCount")).toInt(), 4);
  EXPECT_EQ(record.value(QStringLiteral("CTGradientBlendingMode")).toInt(), 2);

  const QByteArray data = platform::KeyedArchiver::archivedData(root);
  const auto decoded = platform::KeyedUnarchiver::unarchiveObjectWithData(data);
  ASSERT_TRUE(decoded.has_value());
  const auto back = std::dynamic_pointer_cast<CTGradient>(decoded->value<platform::CodingPtr>());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->blendingMode(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*back->colorStopAtIndex(i), *g.colorStopAtIndex(i)) << i;
  EXPECT_FALSE(back->colorStopAtIndex(4).has_value());
  // Positions 0.5 and 0.51 lie on either side of the jump in this preset, so these checks also
  // cover the stops' positions and order, which the colour comparison above does not.
  for (float t : {0.1f, 0.5f, 0.51f, 0.9f})
    EXPECT_EQ(back->colorAtPosition(t), g.colorAtPosition(t)) << t;

  // An archive claiming more stops than it holds gives the stops it has.
  QVariantMap damaged = plist;
  // Qt containers behave as values: editing rec changes neither record nor the list it came from.
  // The changed record therefore has to be put back into the list, and the list into the property
  // list.
  QVariantMap rec = record;
  rec.insert(QStringLiteral("CTGradientElementCount"), qint64(1000000));
  QVariantList objs = objects;
  objs[1] = rec;
  damaged.insert(QStringLiteral("$objects"), objs);
  const auto partial = platform::KeyedUnarchiver::unarchiveObjectWithData(
      platform::PropertyList::toData(damaged, platform::PropertyList::Format::Binary));
  ASSERT_TRUE(partial.has_value());
  const auto some = std::dynamic_pointer_cast<CTGradient>(partial->value<platform::CodingPtr>());
  ASSERT_TRUE(some);
  EXPECT_TRUE(some->colorStopAtIndex(3).has_value());
  EXPECT_FALSE(some->colorStopAtIndex(4).has_value());
}

QImage canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels. Clearing it lets the tests read alpha 0 as "nothing was
  // painted here".
  img.fill(Qt::transparent);
  return img;
}
// pixel() returns unpremultiplied values, so translucent pixels compare with ordinary colours.
// fromRgba keeps the alpha, which the QColor constructor taking a QRgb would drop.
QColor at(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

TEST(GradientDrawingTest, AxisAlongTheAngle) {
  auto axis = CTGradient::axialEndPoints(QRectF(10, 20, 100, 50), 0);
  EXPECT_EQ(axis.start, QPointF(10, 20));
  EXPECT_EQ(axis.end, QPointF(110, 20));
  axis = CTGradient::axialEndPoints(QRectF(10, 20, 100, 50), 90);
  EXPECT_EQ(axis.start, QPointF(10, 20));
  EXPECT_EQ(axis.end, QPointF(10, 70));
  // 45 degrees on a square: the whole diagonal, about 141.4 long.
  axis = CTGradient::axialEndPoints(QRectF(0, 0, 100, 100), 45);
  EXPECT_NEAR(axis.start.x(), 0, 1e-9);
  EXPECT_NEAR(axis.start.y(), 0, 1e-9);
  EXPECT_NEAR(axis.end.x(), 100, 1e-9);
  EXPECT_NEAR(axis.end.y(), 100, 1e-9);
  EXPECT_NEAR(QLineF(axis.start, axis.end).length(), 141.42, 0.01);
  // The extent along any direction: 180 runs right to left.
  axis = CTGradient::axialEndPoints(QRectF(0, 0, 100, 40), 180);
  EXPECT_NEAR(axis.start.x(), 100, 1e-9);
  EXPECT_NEAR(axis.end.x(), 0, 1e-9);
  axis = CTGradient::axialEndPoints(QRectF(0, 0, 100, 40), 120);
  // The length is width * |cos| + height * |sin|: 100 * 0.5 + 40 * 0.866 = about 84.6. The cosine
  // of 120 degrees is negative, so its magnitude is what counts.
  EXPECT_NEAR(QLineF(axis.start, axis.end).length(), 100 * 0.5 + 40 * std::sqrt(3.0) / 2, 1e-9);
}

TEST(GradientDrawingTest, FillsAtAnglesClippedToTheRectangle) {
  const CTGradient g = CTGradient::gradientWithBeginningColor(QColor(255, 0, 0), QColor(0, 0, 255));
  QImage img = canvas(120, 20);
  {
    // The painter lives in its own block so that it has finished with the image before pixels are
    // read or img is replaced; the later drawing tests do the same.
    QPainter p(&img);
    g.fillRect(&p, QRectF(10, 0, 100, 20), 0);
  }
  // Colours are sampled at pixel centres: the first column is 0.5 / 100 along the axis, which
  // already moves about one level from red to blue.
  EXPECT_TRUE(nearColor(at(img, 10, 10), QColor(254, 0, 1), 4));
  EXPECT_TRUE(nearColor(at(img, 109, 10), QColor(1, 0, 254), 4));
  EXPECT_TRUE(nearColor(at(img, 60, 10), QColor(128, 0, 128), 4));
  EXPECT_EQ(at(img, 5, 10).alpha(), 0);  // outside the rectangle
  EXPECT_EQ(at(img, 115, 10).alpha(), 0);

  // 90 degrees runs from the bottom edge up; flipped, from the top down.
  for (bool flipped : {false, true}) {
    img = canvas(10, 100);
    {
      QPainter p(&img);
      g.fillRect(&p, QRectF(0, 0, 10, 100), 90, flipped);
    }
    EXPECT_TRUE(nearColor(at(img, 5, flipped ? 0 : 99), QColor(255, 0, 0), 4)) << flipped;
    EXPECT_TRUE(nearColor(at(img, 5, flipped ? 99 : 0), QColor(0, 0, 255), 4)) << flipped;
  }

  // 45 degrees spans the square's diagonal from the bottom-left corner.
  img = canvas(100, 100);
  {
    QPainter p(&img);
    g.drawSwatchInRect(&p, QRectF(0, 0, 100, 100));
  }
  EXPECT_TRUE(nearColor(at(img, 0, 99), QColor(255, 0, 0), 6));
  EXPECT_TRUE(nearColor(at(img, 99, 0), QColor(0, 0, 255), 6));
  // The other two corners lie on the line through the centre at right angles to the axis, so both
  // get the halfway colour.
  EXPECT_TRUE(nearColor(at(img, 0, 0), QColor(128, 0, 128), 4));  // across the middle
  EXPECT_TRUE(nearColor(at(img, 99, 99), QColor(128, 0, 128), 4));
}

TEST(GradientDrawingTest, ChromaticBlendsAndHardEdgesSurviveDrawing) {
  QImage img = canvas(256, 4);
  {
    QPainter p(&img);
    CTGradient::gradientWithBeginningColor(QColor(255, 0, 0), QColor(0, 0, 255))
        .gradientWithBlendingMode(CTGradient::CTChromaticBlendingMode)
        .fillRect(&p, QRectF(0, 0, 256, 4), 0);
  }
  // Column 64 of 256 is a quarter of the way, hue 60.
  EXPECT_TRUE(nearColor(at(img, 64, 2), QColor(255, 255, 0), 8));  // yellow, not a dark purple
  EXPECT_TRUE(nearColor(at(img, 128, 2), QColor(0, 255, 0), 8));
  img = canvas(200, 4);
  {
    QPainter p(&img);
    CTGradient::aquaNormalGradient().fillRect(&p, QRectF(0, 0, 200, 4), 0);
  }
  // Column 99 is sampled at 99.5 / 200 = 0.4975 and column 101 at 0.5075. The greys are about 212
  // and 242 of 255, so the limits of 215 and 238 leave little room for a smeared edge.
  EXPECT_LT(at(img, 99, 2).red(), 215);   // about 0.83 grey just before the middle
  EXPECT_GT(at(img, 101, 2).red(), 238);  // about 0.95 just after
}

TEST(GradientDrawingTest, RadialFromTheCentreExtendedBothWays) {
  const CTGradient g = CTGradient::gradientWithBeginningColor(QColor(255, 0, 0), QColor(0, 0, 255));
  // Odd sides put the centre of pixel (50, 30) exactly at the centre of the rectangle, (50.5,
  // 30.5).
  QImage img = canvas(101, 61);
  {
    QPainter p(&img);
    g.radialFillRect(&p, QRectF(0, 0, 101, 61));
  }
  EXPECT_TRUE(nearColor(at(img, 50, 30), QColor(255, 0, 0), 6));   // inside the inner circle
  EXPECT_TRUE(nearColor(at(img, 100, 30), QColor(0, 0, 255), 6));  // on the outer circle
  // The corner is about 58.3 from the centre, past the radius of 50.5 but still inside the
  // rectangle, so it is painted too.
  EXPECT_TRUE(nearColor(at(img, 0, 0), QColor(0, 0, 255), 4));     // beyond it: the end colour
  // Halfway out along the radius (radius 50.5 from an inner circle of 1).
  const QColor mid = at(img, 50 + 26, 30);
  // Pixel 76 is 26 from the centre: (26 - 1) / (50.5 - 1) = 0.505 of the blend, so red and blue
  // are nearly equal.
  EXPECT_NEAR(mid.red(), 127, 8);
  EXPECT_NEAR(mid.blue(), 128, 8);
  // A tiny rectangle has no room for the blend: no division by zero.
  img = canvas(4, 4);
  {
    QPainter p(&img);
    // Half of the side is 1, the same as the inner radius, so the blend has zero length and the
    // end colour fills the rectangle.
    g.radialFillRect(&p, QRectF(1, 1, 2, 2));
    g.fillRect(&p, QRectF(0, 0, 0, 4), 30);
  }
  EXPECT_TRUE(nearColor(at(img, 1, 1), QColor(0, 0, 255)));
  // Pixel (0, 0) is outside the radial rectangle and touches the zero-width one, so it staying
  // clear shows that neither call painted there.
  EXPECT_EQ(at(img, 0, 0).alpha(), 0);
}

}  // namespace
