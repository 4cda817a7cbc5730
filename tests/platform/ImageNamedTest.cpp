// Images shipped by name: the 1x file, the 2x file beside it, extensions and
// missing names.

#include "Bundle.h"
#include "ImageNamed.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using platform::Bundle;

namespace {

// Points the bundle at an empty temporary folder for one scope. The guard is constructed before
// the constructor body sets the variable, and it is destroyed before dir, so the variable is
// restored while the folder still exists.
struct ResourcesFolder {
  QTemporaryDir dir;
  testsupport::EnvGuard guard{"RAZODEV_RESOURCES"};
  ResourcesFolder() {
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(dir.path()).constData(), 1);
    // The reload must follow setenv to pick up the new folder, and clearing the cache keeps a
    // picture loaded earlier under the same name from being returned.
    Bundle::main().reload();
    platform::clearImageNamedCache();
  }
  // The guard restores the variable after this body, so callers reload the
  // bundle once the folder has gone.
  ~ResourcesFolder() { platform::clearImageNamedCache(); }
  void write(const QString& file, const QSize& size, QColor colour) const {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    // ASSERT_TRUE needs a void function and leaves just this one, so after a failed save the
    // calling test runs on.
    ASSERT_TRUE(image.save(dir.filePath(file)));
  }
};

}  // namespace

TEST(ImageNamed, PicksTheFileForTheScaleAndKeepsThePointSize) {
  {
    ResourcesFolder r;
    // Different colours and sizes show which of the two files was read.
    r.write(QStringLiteral("Big_PopUpLeft.png"), QSize(8, 24), Qt::red);
    r.write(QStringLiteral("Big_PopUpLeft@2x.png"), QSize(16, 48), Qt::blue);
    r.write(QStringLiteral("OnlyOne.png"), QSize(10, 10), Qt::green);
    r.write(QStringLiteral("photo.jpg"), QSize(4, 4), Qt::white);

    const QImage one = platform::imageNamed(QStringLiteral("Big_PopUpLeft"), 1);
    EXPECT_EQ(one.size(), QSize(8, 24));
    EXPECT_EQ(one.devicePixelRatio(), 1.0);
    EXPECT_EQ(one.pixelColor(2, 2), QColor(Qt::red));

    const QImage two = platform::imageNamed(QStringLiteral("Big_PopUpLeft"), 2);
    EXPECT_EQ(two.size(), QSize(16, 48));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // 16 by 48 pixels at ratio 2 are 8 by 24 points, the size of the 1x picture.
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(8, 24));
    EXPECT_EQ(two.pixelColor(2, 2), QColor(Qt::blue));

    // Without a 2x file the 1x picture serves every scale.
    const QImage fallback = platform::imageNamed(QStringLiteral("OnlyOne"), 2);
    EXPECT_EQ(fallback.size(), QSize(10, 10));
    EXPECT_EQ(fallback.devicePixelRatio(), 1.0);

    EXPECT_EQ(platform::imageNamed(QStringLiteral("photo.jpg"), 1).size(), QSize(4, 4));
    EXPECT_TRUE(platform::imageNamed(QStringLiteral("Missing"), 1).isNull());
    EXPECT_TRUE(platform::imageNamed(QString(), 1).isNull());
  }
  // The inner braces have ended the folder's scope, so this reload sees the restored variable.
  Bundle::main().reload();
}

TEST(ImageNamed, CachedUntilCleared) {
  {
    ResourcesFolder r;
    r.write(QStringLiteral("Knob.png"), QSize(6, 6), Qt::red);
    EXPECT_EQ(platform::imageNamed(QStringLiteral("Knob"), 1).pixelColor(1, 1), QColor(Qt::red));
    r.write(QStringLiteral("Knob.png"), QSize(6, 6), Qt::blue);
    // The file is blue by now; red shows that the cache answered.
    EXPECT_EQ(platform::imageNamed(QStringLiteral("Knob"), 1).pixelColor(1, 1), QColor(Qt::red));
    platform::clearImageNamedCache();
    EXPECT_EQ(platform::imageNamed(QStringLiteral("Knob"), 1).pixelColor(1, 1), QColor(Qt::blue));
  }
  Bundle::main().reload();
}
