// The movies the renderer writes: codec, container, time scale, frame count
// and length for several frame rates, and what the frames show.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "Loomreel.h"
#include "LoomreelTestSupport.h"

using namespace loomreeltest;

namespace {

const QColor kBackground(60, 60, 60);

struct Timing {
  const char* name;
  float fps;
  double length;
  QSize picture;
  int64_t frameUnits;  // D
  QSize movieSize;
};

void PrintTo(const Timing& t, std::ostream* os) { *os << t.name; }

class LoomreelTimingTest : public ::testing::TestWithParam<Timing> {};

TEST_P(LoomreelTimingTest, WritesMpeg4InMovWithTheFramesAndLengthOfTheRate) {
  const Timing t = GetParam();
  QTemporaryDir dir;
  const QString background = writePicture(dir.path(), "back.png", t.picture, kBackground);
  auto renderer = Loomreel::initWithBackGroundImage(background, t.length);
  ASSERT_TRUE(renderer);
  RecordingDelegate delegate;
  const QString output = dir.path() + "/menu0.mov";
  renderer->setFramerate(t.fps);
  renderer->setOutputPath(output);
  renderer->setDelegate(&delegate);
  renderer->start();
  ASSERT_TRUE(delegate.waitFinished());
  ASSERT_TRUE(renderer->succeeded()) << renderer->errorText().toStdString();
  EXPECT_TRUE(renderer->errorText().isEmpty());

  // T = trunc(D x length x frame rate), the frame rate a float as set.
  const int64_t T = int64_t(double(t.frameUnits) * t.length * double(t.fps));
  const int frames = int((T + t.frameUnits - 1) / t.frameUnits);
  const MovieFacts facts = probe(output);
  ASSERT_TRUE(facts.ok);
  EXPECT_TRUE(facts.formatName.contains("mov")) << facts.formatName.toStdString();
  EXPECT_EQ(facts.video.value("codec_name").toString(), "mpeg4");
  EXPECT_EQ(facts.video.value("codec_tag_string").toString(), "mp4v");
  EXPECT_EQ(facts.video.value("pix_fmt").toString(), "yuv420p");
  EXPECT_EQ(facts.video.value("time_base").toString(), "1/30000");
  EXPECT_EQ(facts.video.value("nb_frames").toInt(), frames);
  EXPECT_EQ(facts.video.value("duration_ts").toLongLong(), T);
  EXPECT_EQ(facts.video.value("width").toInt(), t.movieSize.width());
  EXPECT_EQ(facts.video.value("height").toInt(), t.movieSize.height());
  EXPECT_TRUE(facts.audio.isEmpty());
  EXPECT_EQ(decodableFrames(output), frames);

  // One report per frame, growing by D up to T; the end once; the writing
  // phase from 0 to 100.
  const auto composites = delegate.composites();
  ASSERT_EQ(int(composites.size()), frames);
  for (size_t i = 0; i < composites.size(); ++i) {
    EXPECT_EQ(composites[i].second, T);
    EXPECT_EQ(composites[i].first, std::min<int64_t>(int64_t(i + 1) * t.frameUnits, T));
  }
  EXPECT_EQ(delegate.finishCount(), 1);
  EXPECT_EQ(delegate.finishedRenderer(), renderer.get());
  const auto exports = delegate.exports();
  ASSERT_FALSE(exports.empty());
  EXPECT_EQ(exports.front(), 0.0);
  EXPECT_EQ(exports.back(), 100.0);

  // The temporary file lay beside the output and is gone.
  const QFileInfo temp(renderer->tempFilePath());
  EXPECT_EQ(temp.absolutePath(), QFileInfo(output).absolutePath());
  EXPECT_TRUE(temp.fileName().startsWith("menu0_MenuCreator_")) << temp.fileName().toStdString();
  EXPECT_TRUE(temp.fileName().endsWith(".mov"));
  EXPECT_FALSE(temp.exists());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"back.png", "menu0.mov"}));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, LoomreelTimingTest,
    ::testing::Values(
        Timing{"fps25_10s", 25.0f, 10.0, {320, 240}, 1200, {320, 240}},
        Timing{"fps24_15s", 24.0f, 15.0, {320, 240}, 1250, {320, 240}},
        Timing{"fps2997_4s_odd_picture", 29.97f, 4.0, {161, 121}, 1001, {162, 122}},
        Timing{"fps24_fraction_of_a_frame", 24.0f, 0.5 + 0.5 / 24, {64, 48}, 1250, {64, 48}}),
    [](const ::testing::TestParamInfo<Timing>& info) { return std::string(info.param.name); });

// A menu of 320x240 at 24 fps with the red-then-blue clip, a picture with a
// transparent half over the clip's corner, another picture and two titles.
class LoomreelPictureTest : public ::testing::Test {
 protected:
  static constexpr int kHeight = 240;
  // Lower-left origin rectangles and their top-left-origin pixel areas.
  const QRectF videoArea{20, 30, 100, 60};         // pixels x 20..119, y 150..209
  const QRectF overlapArea{100, 70, 40, 40};       // x 100..139, y 130..169 (left half green)
  const QRectF pictureArea{200, 150, 80, 60};      // x 200..279, y 30..89
  const QRectF titleArea{20, 180, 150, 50};        // x 20..169, y 10..59
  const QRectF yellowTitleArea{200, 20, 100, 40};  // x 200..299, y 180..219

  void SetUp() override {
    ASSERT_FALSE(clipRedThenBlue().isEmpty());
    background_ = writePicture(dir_.path(), "back.png", {320, kHeight}, kBackground);
    QImage half(40, 40, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    QPainter(&half).fillRect(0, 0, 20, 40, Qt::green);
    overlap_ = dir_.path() + "/half.png";
    ASSERT_TRUE(half.save(overlap_, "PNG"));
    picture_ = writePicture(dir_.path(), "magenta.png", {16, 16}, Qt::magenta);
  }

  // Renders the menu with the elements in this order and answers the frames asked for.
  QList<QImage> render(const QString& movie, const QList<int>& frames, double length = 4.0) {
    auto renderer = Loomreel::initWithBackGroundImage(background_, length);
    if (!renderer) return {};
    RecordingDelegate delegate;
    const QString output = dir_.path() + "/menu.mov";
    QFont font;
    font.setPixelSize(36);
    font.setBold(true);
    renderer->addVideoElement(movie, videoArea, 1.0f, 0.0);
    renderer->addImageElement(overlap_, overlapArea, 1.0f, 0.0);
    renderer->addImageElement(picture_, pictureArea, 1.0f, 0.0);
    renderer->addTextElement("MMMMMMMMMMMM", titleArea, 1.0f, 0.0, {{"font", font}});
    renderer->addTextElement("MMMM", yellowTitleArea, 1.0f, 0.0,
                             {{"font", font}, {"color", QColor(Qt::yellow)}});
    renderer->setFramerate(24.0f);
    renderer->setOutputPath(output);
    renderer->setDelegate(&delegate);
    renderer->start();
    if (!delegate.waitFinished() || !renderer->succeeded()) return {};
    return framesOf(output, frames);
  }

  QTemporaryDir dir_;
  QString background_, overlap_, picture_;
};

TEST_F(LoomreelPictureTest, DrawsEachElementInItsFlippedRectangleInOrder) {
  const QList<QImage> frames = render(clipRedThenBlue(), {2});
  ASSERT_EQ(frames.size(), 1);
  const QImage& f = frames[0];
  // The clip fills its area; the background shows around it.
  EXPECT_TRUE(near(f.pixelColor(30, 160), Qt::red)) << f.pixelColor(30, 160).name().toStdString();
  EXPECT_TRUE(near(f.pixelColor(90, 200), Qt::red));
  EXPECT_TRUE(near(f.pixelColor(30, 140), kBackground));
  EXPECT_TRUE(near(f.pixelColor(30, 218), kBackground));
  EXPECT_TRUE(near(f.pixelColor(12, 180), kBackground));
  // The later picture lies over the clip where it is opaque; its
  // transparent half shows what is under it.
  EXPECT_TRUE(near(f.pixelColor(108, 160), Qt::green));
  EXPECT_TRUE(near(f.pixelColor(128, 160), kBackground));
  EXPECT_TRUE(near(f.pixelColor(115, 200), Qt::red));
  // The small picture is stretched over its whole area.
  for (const QPoint p : {QPoint(203, 33), QPoint(276, 86), QPoint(240, 60)})
    EXPECT_TRUE(near(f.pixelColor(p), Qt::magenta)) << p.x() << "," << p.y();
  EXPECT_TRUE(near(f.pixelColor(240, 95), kBackground));
  EXPECT_TRUE(near(f.pixelColor(240, 24), kBackground));
  // Titles: white text in the first area, yellow in the second, nothing of
  // them outside their areas.
  int white = 0, outsideTitle = 0, yellow = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const QColor c = f.pixelColor(x, y);
      const bool inTitle = x >= 20 && x < 170 && y >= 10 && y < 60;
      if (inTitle && c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
      if (!inTitle && y < 30 && c.lightness() > 120) ++outsideTitle;
      if (x >= 200 && x < 300 && y >= 180 && y < 220 && c.red() > 200 && c.green() > 200 &&
          c.blue() < 80)
        ++yellow;
    }
  EXPECT_GT(white, 300);
  EXPECT_EQ(outsideTitle, 0);
  EXPECT_GT(yellow, 100);
}

TEST_F(LoomreelPictureTest, AShortClipLoopsFromItsBeginning) {
  // The clip has 48 frames (red 0..23, blue 24..47); the menu steps one clip
  // frame per menu frame and starts the clip again after its last.
  const QList<int> numbers{2, 30, 47, 50, 60, 80, 95};
  const QList<QColor> expected{Qt::red, Qt::blue, Qt::blue, Qt::red, Qt::red, Qt::blue, Qt::blue};
  const QList<QImage> frames = render(clipRedThenBlue(), numbers);
  ASSERT_EQ(frames.size(), numbers.size());
  for (int i = 0; i < numbers.size(); ++i)
    EXPECT_TRUE(near(frames[i].pixelColor(70, 180), expected[i]))
        << "menu frame " << numbers[i] << ": "
        << frames[i].pixelColor(70, 180).name().toStdString();
}

TEST_F(LoomreelPictureTest, AMovieThatCannotBeReadDrawsNothing) {
  const QString notAMovie = dir_.path() + "/broken.mp4";
  QFile f(notAMovie);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  f.close();
  for (const QString& movie : {notAMovie, dir_.path() + "/missing.mp4"}) {
    const QList<QImage> frames = render(movie, {0, 40});
    ASSERT_EQ(frames.size(), 2) << movie.toStdString();
    for (const QImage& frame : frames) {
      EXPECT_TRUE(near(frame.pixelColor(70, 180), kBackground));
      EXPECT_TRUE(near(frame.pixelColor(240, 60), Qt::magenta));  // the rest is drawn
    }
  }
}

}  // namespace
