// The VR view's direction, zoom and the filter chain it asks libmpv for.

#include "VRViewFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectVRViewFilter, TurningWrapsLeftRightAndStopsUpDown) {
  VRViewFilter vr;
  vr.rotate(0, 170, 60);
  vr.rotate(0, 30, 50);
  EXPECT_DOUBLE_EQ(vr.yaw(), -160.0);  // 200 degrees round is -160
  EXPECT_DOUBLE_EQ(vr.pitch(), 90.0);  // stops straight up
  vr.rotate(0, -400, -250);
  EXPECT_DOUBLE_EQ(vr.yaw(), 160.0);
  EXPECT_DOUBLE_EQ(vr.pitch(), -90.0);
  vr.rotate(190, std::nan(""), 0);
  EXPECT_DOUBLE_EQ(vr.roll(), -170.0);
  EXPECT_DOUBLE_EQ(vr.yaw(), 160.0);  // not a number: unchanged
}

TEST(EffectVRViewFilter, ZoomStaysInItsRange) {
  VRViewFilter vr;
  const std::pair<double, double> cases[] = {{0.5, 0.5}, {0.1, 0.2}, {-3, 0.2}, {1.2, 1.2}, {7, 1.2}};
  for (const auto& [asked, kept] : cases) {
    vr.setScale(asked);
    EXPECT_DOUBLE_EQ(vr.scale(), kept) << asked;
  }
  vr.setScale(std::nan(""));
  EXPECT_DOUBLE_EQ(vr.scale(), 1.2);
  // Closer is a narrower view; the height follows the view's shape.
  vr.setScale(0.5);
  vr.setViewAspect(2.0);
  EXPECT_DOUBLE_EQ(vr.horizontalFieldOfView(), 45.0);
  EXPECT_LT(vr.verticalFieldOfView(), 45.0);
  EXPECT_GT(vr.verticalFieldOfView(), 22.0);
}

TEST(EffectVRViewFilter, FilterPerModeAndProjection) {
  struct Case {
    int mode;
    int project;
    const char* expected;  // part of the option; "" for no filter
  };
  const Case cases[] = {
      {0, 0, ""},
      {1, 0, ""},
      {2, 0, "@vr:crop=w=iw/2:h=ih:x=0:y=0"},
      {5, 0, "@vr:crop=w=iw:h=ih/2:x=0:y=0"},
      {0, 1, "@vr:v360=input=hequirect:output=flat:in_stereo=2d:"},
      {1, 1, "@vr:v360=input=e:output=flat:in_stereo=2d:"},
      {3, 1, "@vr:v360=input=e:output=flat:in_stereo=sbs:"},
      {4, 1, "@vr:v360=input=hequirect:output=flat:in_stereo=tb:"},
      {9, 1, "@vr:v360=input=hequirect:"},  // unknown mode: 2D 180 degrees
  };
  for (const Case& c : cases) {
    VRViewFilter vr;
    vr.setShowMode(c.mode);
    vr.setProjectMode(c.project);
    const QString option = vr.filterOption();
    if (*c.expected == 0)
      EXPECT_TRUE(option.isEmpty()) << c.mode << "/" << c.project << ": " << option.toStdString();
    else
      EXPECT_TRUE(option.startsWith(QLatin1String(c.expected))) << option.toStdString();
    EXPECT_EQ(vr.commands().isEmpty(), c.project == 0);
  }
}

TEST(EffectVRViewFilter, TheOptionCarriesTheDirectionAndZoom) {
  VRViewFilter vr;
  vr.setShowMode(1);
  vr.setProjectMode(1);
  vr.setSourceSize(QSize(3840, 1920));
  vr.rotate(0, 180, -30);
  vr.setScale(0.2);
  const QString option = vr.filterOption();
  for (const char* part : {":w=960:h=540", ":yaw=180.000", ":pitch=-30.000", ":roll=0.000", ":h_fov=18.000"})
    EXPECT_TRUE(option.contains(QLatin1String(part))) << part << " in " << option.toStdString();
  // No wider than the view, no narrower than the lower bound.
  vr.setViewWidth(700);
  EXPECT_EQ(vr.outputSize(), QSize(700, 394));
  vr.setViewWidth(100);
  EXPECT_EQ(vr.outputSize(), QSize(320, 180));
  // The same values go to a running filter as commands.
  const auto commands = vr.commands();
  ASSERT_EQ(commands.size(), 5);
  EXPECT_EQ(commands[0], qMakePair(QStringLiteral("yaw"), QStringLiteral("180.000")));
  EXPECT_EQ(commands[3], qMakePair(QStringLiteral("h_fov"), QStringLiteral("18.000")));
}

}  // namespace
