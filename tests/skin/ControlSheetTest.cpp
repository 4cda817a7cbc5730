// The review sheet of the skinned controls: the program runs offscreen and
// writes a picture in which the controls were really drawn from the atlases.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

// Pixels that are neither the sheet's white nor its light page grey.
int colouredPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QColor c = image.pixelColor(x, y);
      if (c.saturation() > 80 && c.value() > 60) ++n;
    }
  return n;
}

}  // namespace

TEST(ControlSheet, RendersEveryControlAtOneAndTwoTimes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString program = QStringLiteral(RAZODEV_BIN_DIR "/control-sheet");
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  // The whole kit on one page is a large picture at 2x.
  QImageReader::setAllocationLimit(1024);
  QSize one;
  for (const char* scale : {"1", "2"}) {
    SCOPED_TRACE(scale);
    const QString out = dir.filePath(QStringLiteral("sheet-%1.png").arg(QLatin1String(scale)));
    QByteArray output;
    // Drawing the whole kit takes seconds, and several times that under the
    // sanitizers on a machine busy with other tests.
    ASSERT_EQ(testsupport::runProgram(program, {out, QStringLiteral("--scale"), QLatin1String(scale)}, &output,
                                      nullptr, 300000),
              0)
        << output.constData();
    QImage sheet(out);
    ASSERT_FALSE(sheet.isNull());
    if (one.isEmpty()) {
      one = sheet.size();
      EXPECT_GT(one.width(), 800);
      EXPECT_GT(one.height(), 1500);
    } else {
      EXPECT_EQ(sheet.size(), one * 2);
    }
    // The blue and orange buttons, the icons and the message-box strips are
    // drawn from the art: a sheet of empty frames would have next to no colour.
    const int f = sheet.width() / one.width();
    EXPECT_GT(colouredPixels(sheet), 8000 * f * f) << "scale " << f;
  }
}
