// Rows of the chrome views: background views and boxes in their masks, the
// gradient presets and blend modes, the image helpers' results and the
// image views.

#include <QPainter>
#include <memory>

#include "ATBorderView.h"
#include "BackgroundView.h"
#include "CTGradient.h"
#include "ClickImageView.h"
#include "CustomBox.h"
#include "EditBackgroundView.h"
#include "FlipBackgroundView.h"
#include "GradientBackgroundBox.h"
#include "GradientBackgroundView.h"
#include "IM_MediaItem.h"
#include "ImageBackgroundView.h"
#include "ImageExtend.h"
#include "ImageFrameDrawer.h"
#include "ImageNamed.h"
#include "ImageReflectedImage.h"
#include "MTImageView.h"
#include "MusicCoverImageView.h"
#include "RoundBackgroundView.h"
#include "SheetRow.h"

namespace {

// A small landscape to feed the image helpers: sky, sun, hills.
QImage samplePicture(int w, int h) {
  // Places and sizes are fractions of w and h, so the same scene follows whatever shape is asked
  // for: at 200 x 100 the sun sits at (144, 30) with radius 14, at 100 x 200 at (72, 60) with
  // radius 28.
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(70, 140, 230));
  sky.setColorAt(1, QColor(190, 225, 250));
  // A new QImage starts with undefined pixels. This opaque fill covers all of them, so it has to
  // come before the shapes.
  p.fillRect(img.rect(), sky);
  p.setBrush(QColor(255, 200, 40));
  p.setPen(Qt::NoPen);
  // Both radii come from the height, which keeps the sun round in pictures that are not square.
  p.drawEllipse(QPointF(w * 0.72, h * 0.3), h * 0.14, h * 0.14);
  p.setBrush(QColor(60, 150, 70));
  // The hills reach past the lower edge (this one runs from 0.6 h to 1.4 h), so clipping leaves
  // just their rounded tops. The second is painted later and covers the first where they overlap,
  // between 0.35 w and 0.6 w.
  p.drawEllipse(QRectF(-w * 0.2, h * 0.6, w * 0.8, h * 0.8));
  p.setBrush(QColor(40, 120, 55));
  p.drawEllipse(QRectF(w * 0.35, h * 0.65, w * 0.9, h * 0.8));
  return img;
}

QImage solid(int w, int h, const QColor& c) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

// An image helper's result on a checker board, so its clear parts show.
QImage showImage(const QImage& image, const QSize& frame) {
  // The board is painted first and the image over it, centred at its own size without scaling. An
  // image larger than the frame gets a negative offset and so stays centred.
  return sheetPaint(frame, [&](QPainter* p, const QRectF& f) {
    const int cell = 6;
    // The parity of (x + y) / cell picks the colour: (6, 0) gives 1 and is grey, (6, 6) gives 2
    // and is white. std::min trims the last cells at the edges, so in a frame 134 wide the column
    // starting at 132 is 2 wide.
    for (int y = 0; y < int(f.height()); y += cell)
      for (int x = 0; x < int(f.width()); x += cell)
        p->fillRect(QRectF(f.x() + x, f.y() + y, std::min<qreal>(cell, f.width() - x),
                           std::min<qreal>(cell, f.height() - y)),
                    ((x + y) / cell) % 2 ? QColor(225, 225, 230) : QColor(255, 255, 255));
    // A helper that returns a null image leaves the bare board, so an empty result is still
    // visible as a cell.
    if (image.isNull()) return;
    // Logical size, not pixel size: an image of 160 pixels with a device pixel ratio of 2 counts
    // as 80 here, which is also how drawImage measures it at a point.
    const QSizeF s = image.deviceIndependentSize();
    p->drawImage(
        QPointF(f.x() + (f.width() - s.width()) / 2, f.y() + (f.height() - s.height()) / 2), image);
  });
}

void backgroundRows(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Background views (masks)"), {}};
  const QSize size(120, 40);
  // Takes ownership of v at once, so callers can pass a plain new expression. The common colour is
  // set before the callback runs, which lets a callback replace it, and the shot comes last. The
  // view dies on return; the row keeps only its picture.
  auto view = [&](const QString& caption, BackgroundView* v,
                  const std::function<void(BackgroundView*)>& set) {
    std::unique_ptr<BackgroundView> owned(v);
    owned->setBackgroundColor(QColor(90, 110, 140));
    set(owned.get());
    row.cells.push_back({caption, sheetShot(owned.get(), size)});
  };
  view(QStringLiteral("mask 0, bottom line"), new BackgroundView,
       [](BackgroundView* v) { v->setBottomLineColor(QColor(255, 120, 0)); });
  view(QStringLiteral("mask 1 (title bar)"), new BackgroundView, [](BackgroundView* v) {
    v->setBoundsToMask(1);
    v->setCornerRadius(8);
    v->setBottomLineColor(QColor(255, 120, 0));
  });
  // The subclass travels through the BackgroundView pointer, so the callback can use base setters
  // only. Mask and radius equal those of the title bar cell, which makes the two directly
  // comparable.
  view(QStringLiteral("mask 1, flipped"), new FlipBackgroundView, [](BackgroundView* v) {
    v->setBoundsToMask(1);
    v->setCornerRadius(8);
  });
  view(QStringLiteral("mask 5 (one corner)"), new BackgroundView, [](BackgroundView* v) {
    v->setBoundsToMask(5);
    v->setCornerRadius(8);
  });
  view(QStringLiteral("mask 3, outline"), new BackgroundView, [](BackgroundView* v) {
    v->setBoundsToMask(3);
    v->setCornerRadius(8);
    v->setBoundsLineColor(QColor(255, 120, 0));
    v->setBottomLineColor(QColor(0, 200, 0));  // never drawn here
  });
  view(QStringLiteral("mask 15, margin 10"), new BackgroundView, [](BackgroundView* v) {
    v->setBoundsToMask(15);
    v->setMarginHeight(10);
  });
  // An invalid QColor withdraws the colour the helper has just set, so this cell shows the view
  // without the one shared by its neighbours.
  view(QStringLiteral("dark panel"), new GradientBackgroundView,
       [](BackgroundView* v) { v->setBackgroundColor(QColor()); });
  // push_back stores a copy of the row, so cells added to the local row after this point would not
  // reach the sheet.
  rows.push_back(row);
}

void boxRows(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Boxes, rounded view, bubble, editing container"), {}};
  const QSize size(120, 40);
  // Same ownership as the helper in backgroundRows, but the settings are plain parameters because
  // the boxes differ only in mask and top line. Passing QColor() as top hands the box an invalid
  // colour, as the two masked boxes do.
  auto box = [&](const QString& caption, CustomBox* b, quint32 mask, const QColor& top) {
    std::unique_ptr<CustomBox> owned(b);
    owned->setBackgroundColor(QColor(90, 110, 140));
    owned->setBoundsToMask(mask);
    owned->setCornerRadius(8);
    owned->setTopLineColor(top);
    row.cells.push_back({caption, sheetShot(owned.get(), size)});
  };
  box(QStringLiteral("box, top line"), new CustomBox, 0, QColor(255, 120, 0));
  box(QStringLiteral("box, mask 3"), new CustomBox, 3, QColor());
  box(QStringLiteral("box, mask 15"), new CustomBox, 15, QColor());
  {
    // This and the widgets below live on the stack, each in its own block, so each is gone before
    // the next is built. sheetShot gets a bare address and must not keep or delete it.
    GradientBackgroundBox dark;
    row.cells.push_back({QStringLiteral("dark box"), sheetShot(&dark, size)});
  }
  {
    RoundBackgroundView round;
    round.setBgColor(QColor(220, 236, 255));
    round.setCornerRadius(10);
    row.cells.push_back({QStringLiteral("rounded view"), sheetShot(&round, size)});
  }
  {
    ATBorderView bubble;
    // Has a frame of its own, 10 higher than the size shared by the other cells.
    row.cells.push_back({QStringLiteral("bubble border"), sheetShot(&bubble, QSize(120, 50))});
  }
  {
    EditBackgroundView edit;
    row.cells.push_back({QStringLiteral("editing container"), sheetShot(&edit, size)});
  }
  rows.push_back(row);
}

void imageBackdropRows(std::vector<SheetRow>& rows) {
  SheetRow row{QStringLiteral("Image backdrops, click image"), {}};
  const QSize size(140, 50);
  // Deliberately unlike the 140 x 50 views in shape: 90 x 60 has to be distorted to fill one, and
  // at its own size it is 50 narrower and 10 higher than the view.
  const QImage picture = samplePicture(90, 60);
  {
    ImageBackgroundView v;
    v.setBackgroundImage(picture);
    row.cells.push_back({QStringLiteral("stretched"), sheetShot(&v, size)});
  }
  {
    ImageBackgroundView v;
    // Centred at its own size the picture leaves 25 free on the left and on the right, and this
    // colour is there to fill that space.
    v.setBackgroundColor(QColor(40, 40, 48));
    v.setBackgroundImage(picture);
    v.setIsSourceOverMode(false);
    row.cells.push_back({QStringLiteral("own size, centred"), sheetShot(&v, size)});
  }
  // Builds the view afresh for both cells, so the part left out in the second cannot linger from
  // the first. The whole picture is set as well, which puts both kinds of content in the view when
  // three-part mode is switched on.
  auto strip = [&](const QString& caption, bool missing) {
    ImageBackgroundView v;
    v.setBackgroundColor(QColor(200, 200, 206));
    v.setBackgroundImage(picture);
    // The parts are as high as the view, 50. The two ends take 12 each, which leaves 116 of the
    // 140 to the middle, whose image is just 1 wide.
    v.setLeftPartImg(solid(12, 50, QColor(9, 141, 255)));
    // When missing, the setter is not called at all, so the middle part keeps whatever the view
    // starts with.
    if (!missing) v.setMiddlePartImg(solid(1, 50, QColor(120, 190, 255)));
    v.setRightPartImg(solid(12, 50, QColor(9, 141, 255)));
    v.setIsThreePartMode(true);
    row.cells.push_back({caption, sheetShot(&v, size)});
  };
  strip(QStringLiteral("three parts"), false);
  strip(QStringLiteral("three parts, one missing"), true);
  {
    ClickImageView v;
    v.setImage(picture);
    v.setUrl(QStringLiteral("https://example.org/offer"));
    row.cells.push_back({QStringLiteral("click image"), sheetShot(&v, size)});
  }
  rows.push_back(row);
}

void gradientRows(std::vector<SheetRow>& rows) {
  const QSize size(96, 28);
  // Holding g by reference is enough even for the temporaries passed in below: they live until the
  // full expression ends, and by then swatch has returned a finished picture.
  auto swatch = [&](const CTGradient& g, float angle) {
    return sheetPaint(size, [&](QPainter* p, const QRectF& f) { g.fillRect(p, f, angle); });
  };
  {
    SheetRow row{QStringLiteral("Gradient presets (90 degrees)"), {}};
    // Pairs each caption with a pointer to the static factory that makes the gradient; the loop
    // below calls it while filling the row. A further preset needs just one more entry.
    const struct {
      const char* caption;
      CTGradient (*make)();
    } presets[] = {
        {"aqua selected", &CTGradient::aquaSelectedGradient},
        {"aqua normal", &CTGradient::aquaNormalGradient},
        {"aqua pressed", &CTGradient::aquaPressedGradient},
        {"unified selected", &CTGradient::unifiedSelectedGradient},
        {"unified normal", &CTGradient::unifiedNormalGradient},
        {"unified pressed", &CTGradient::unifiedPressedGradient},
        {"unified dark", &CTGradient::unifiedDarkGradient},
        {"source list sel.", &CTGradient::sourceListSelectedGradient},
        {"source list unsel.", &CTGradient::sourceListUnselectedGradient},
    };
    for (const auto& preset : presets)
      row.cells.push_back({QLatin1String(preset.caption), swatch(preset.make(), 90)});
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Gradient blend modes and fills"), {}};
    // Const and shared by several cells: the gradientWith... calls return a new gradient and leave
    // this one as it is, so the order of the cells does not matter.
    const CTGradient redBlue =
        CTGradient::gradientWithBeginningColor(QColor(255, 0, 0), QColor(0, 0, 255));
    row.cells.push_back({QStringLiteral("linear"), swatch(redBlue, 0)});
    row.cells.push_back(
        {QStringLiteral("chromatic"), swatch(redBlue.gradientWithBlendingMode(1), 0)});
    row.cells.push_back(
        {QStringLiteral("inverse chromatic"), swatch(redBlue.gradientWithBlendingMode(2), 0)});
    row.cells.push_back({QStringLiteral("rainbow"), swatch(CTGradient::rainbowGradient(), 0)});
    // The factory's stops are used as they come, with no blending mode applied on top.
    row.cells.push_back(
        {QStringLiteral("hydrogen spectrum"), swatch(CTGradient::hydrogenSpectrumGradient(), 0)});
    // Pure grey has no saturation and therefore no hue, so this cell shows what mode 1 does when
    // one end offers no hue to start from.
    row.cells.push_back(
        {QStringLiteral("grey to green"),
         swatch(CTGradient::gradientWithBeginningColor(QColor(128, 128, 128), QColor(0, 200, 0))
                    .gradientWithBlendingMode(1),
                0)});
    const QSize square(48, 48);
    // drawSwatchInRect takes no angle, so the 45 in the caption belongs to the method and is not
    // set here.
    row.cells.push_back(
        {QStringLiteral("swatch, 45"), sheetPaint(square, [&](QPainter* p, const QRectF& f) {
           redBlue.drawSwatchInRect(p, f);
         })});
    row.cells.push_back(
        {QStringLiteral("radial"), sheetPaint(square, [&](QPainter* p, const QRectF& f) {
           CTGradient::gradientWithBeginningColor(QColor(255, 255, 255), QColor(9, 141, 255))
               .radialFillRect(p, f);
         })});
    row.cells.push_back(
        {QStringLiteral("alpha 0.3"), sheetPaint(square, [&](QPainter* p, const QRectF& f) {
           // Blackens the lower half, from 24 to 48 in this square, so the translucent gradient
           // can be judged over two backgrounds. It must be painted before the gradient or it
           // would hide it.
           p->fillRect(f.adjusted(0, f.height() / 2, 0, 0), Qt::black);
           redBlue.gradientWithAlphaComponent(0.3f).fillRect(p, f, 0);
         })});
    rows.push_back(row);
  }
}

void imageHelperRows(std::vector<SheetRow>& rows) {
  // One source is 2:1 and the other 1:2, so the helpers have to deal with sources both wider and
  // taller than the size they are asked for.
  const QImage wide = samplePicture(200, 100);
  const QImage tall = samplePicture(100, 200);
  {
    SheetRow row{QStringLiteral("Image helpers: frames and thumbnails"), {}};
    // The frame is 8 larger than the requested size in both directions, which leaves 4 of checker
    // board around the result and shows where its edges lie. Most cells below keep that margin.
    row.cells.push_back({QStringLiteral("round rect, border 10"),
                         showImage(imageWithRoundRectSize(wide, {126, 70}, 10), QSize(134, 78))});
    row.cells.push_back({QStringLiteral("round rect, tall source"),
                         showImage(imageWithRoundRectSize(tall, {126, 70}, 0), QSize(134, 78))});
    row.cells.push_back({QStringLiteral("oval, border 4"),
                         showImage(imageWithRoundSize(wide, {70, 70}, 4), QSize(78, 78))});
    // Fitted whole into 100 x 100, the 200 x 100 source becomes 100 x 50 and leaves 25 above and
    // below for the bands.
    row.cells.push_back({QStringLiteral("letter box 100 x 100"),
                         showImage(prepareThumbnail(wide, {100, 100}), QSize(108, 108))});
    // With a size of zero the helper has to choose the dimensions itself; the frame is fixed here
    // and does not follow that choice.
    row.cells.push_back({QStringLiteral("letter box, zero size"),
                         showImage(prepareThumbnail(tall, {0, 0}), QSize(116, 80))});
    row.cells.push_back({QStringLiteral("square crop"),
                         showImage(prepareSquareThumbnail(wide, {100, 100}), QSize(108, 108))});
    QImage mask(100, 56, QImage::Format_ARGB32_Premultiplied);
    // Most of the mask is never painted, and its fresh pixels are undefined, so it has to be
    // cleared first.
    mask.fill(Qt::transparent);
    {
      // The block ends the painter before the mask is handed on. The bar covers the lowest 16 rows
      // at alpha 150 of 255, about 59 percent, while the white triangle is fully opaque.
      QPainter p(&mask);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor(0, 0, 0, 150));
      p.setPen(Qt::NoPen);
      p.drawRect(0, 40, 100, 16);
      p.setBrush(Qt::white);
      QPolygonF play({QPointF(42, 12), QPointF(42, 32), QPointF(60, 22)});
      p.drawPolygon(play);
    }
    // Mask and requested size are both 100 x 56, so the bar and the triangle land where they were
    // drawn.
    row.cells.push_back({QStringLiteral("under a mask"),
                         showImage(compositeThumbnail(tall, {100, 56}, mask), QSize(108, 64))});
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Image helpers: plain images, reflection"), {}};
    // An invalid colour and an empty size ask for the helper's own defaults; the next cell passes
    // both values explicitly. The single-line pair below repeats the same contrast.
    row.cells.push_back({QStringLiteral("white, defaults"),
                         showImage(generatePureColorImage(QColor(), {0, 0}), QSize(96, 72))});
    row.cells.push_back(
        {QStringLiteral("pure colour"),
         showImage(generatePureColorImage(QColor(9, 141, 255), {40, 24}), QSize(96, 72))});
    row.cells.push_back({QStringLiteral("single line, defaults"),
                         showImage(generateSingleLineImage(QColor(), {0, 0}), QSize(118, 43))});
    row.cells.push_back(
        {QStringLiteral("single line, blue"),
         showImage(generateSingleLineImage(QColor(9, 141, 255), {110, 35}), QSize(118, 43))});
    QImage icon = platform::imageNamed(QStringLiteral("refresh"));
    // Without the named image a plain square takes its place, so the cell still shows how an icon
    // is placed.
    if (icon.isNull()) icon = solid(16, 16, QColor(9, 141, 255));
    row.cells.push_back(
        {QStringLiteral("icon on a background"),
         showImage(generateBgImage(QColor(220, 236, 255), icon, {120, 30}), QSize(128, 38))});
    const QImage cover = platform::imageNamed(QStringLiteral("AudioCover"));
    // scaled() works in pixels, hence the factor: at a ratio of 2 the target is 160 x 160 pixels,
    // which is 80 x 80 in logical units. A cover that is not square comes out shorter on one side,
    // so the drawing code asks for its size again.
    const QImage small = cover.isNull()
                             ? samplePicture(80, 80)
                             : cover.scaled(QSize(80, 80) * cover.devicePixelRatio(),
                                            Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The cell fits an 80 x 80 cover exactly: 4 + 80 + 80 + 4 = 168 high and 4 + 80 + 4 = 88 wide.
    // The reflection starts where the cover ends, and its target rectangle stretches the helper's
    // result to the cover's size.
    row.cells.push_back({QStringLiteral("reflection, 0.5"),
                         sheetPaint(QSize(88, 168), [&](QPainter* p, const QRectF& f) {
                           p->fillRect(f, Qt::black);
                           const QSizeF s = small.deviceIndependentSize();
                           p->drawImage(QRectF(f.x() + 4, f.y() + 4, s.width(), s.height()), small);
                           p->drawImage(
                               QRectF(f.x() + 4, f.y() + 4 + s.height(), s.width(), s.height()),
                               reflectedImage(small, 0.5f));
                         })});
    rows.push_back(row);
  }
}

void imageViewRows(std::vector<SheetRow>& rows) {
  {
    SheetRow row{QStringLiteral("Thumbnail view (126 x 70)"), {}};
    const QSize size(126, 70);
    {
      MTImageView v;
      row.cells.push_back({QStringLiteral("no image: nothing"), sheetShot(&v, size)});
    }
    {
      MTImageView v;
      // 320 x 180 is 1.78:1 and the view 1.8:1, so nearly the whole picture can be seen; the 1:2
      // source of the next cell is the opposite extreme.
      v.setImage(samplePicture(320, 180));
      row.cells.push_back({QStringLiteral("video"), sheetShot(&v, size)});
    }
    {
      MTImageView v;
      v.setImage(samplePicture(120, 240));
      row.cells.push_back({QStringLiteral("tall source"), sheetShot(&v, size)});
    }
    {
      MTImageView v;
      v.setImage(samplePicture(320, 180));
      v.setIsChildrenNode(true);
      row.cells.push_back({QStringLiteral("playlist entry"), sheetShot(&v, size)});
    }
    rows.push_back(row);
  }
  {
    SheetRow row{QStringLiteral("Audio cover of the preview"), {}};
    // A bare QObject is all the views are given as a player. It is declared ahead of them and so
    // outlives both.
    QObject player;
    auto item = std::make_shared<IM_MediaItem>();
    item->setDstTitle(
        QStringLiteral("Summer evening by the lake, live recording (extended version)"));
    item->setLength(245);
    QImage cover = platform::imageNamed(QStringLiteral("AudioCover"));
    if (cover.isNull()) cover = samplePicture(200, 200);
    {
      MusicCoverImageView v;
      v.setMediaItem(item);
      v.setPlayer(&player);
      v.setMusicCoverImg(cover);
      row.cells.push_back(
          {QStringLiteral("long name cut in the middle"), sheetShot(&v, QSize(640, 340))});
    }
    {
      auto video = item->copy();
      // Apart from the frame size, this flag is the one setting that differs from the cell before,
      // so it accounts for the empty result named in the caption.
      video->mediaInfo()->nHasVideo = 1;
      MusicCoverImageView v;
      v.setMediaItem(video);
      v.setPlayer(&player);
      v.setMusicCoverImg(cover);
      row.cells.push_back(
          {QStringLiteral("output with video: nothing"), sheetShot(&v, QSize(160, 90))});
    }
    rows.push_back(row);
  }
}

}  // namespace

// The order of the calls is the order of the rows in the sheet; the functions share nothing but
// the vector. They create widgets, so a QApplication has to exist before this is called.
void addChromeViewRows(std::vector<SheetRow>& rows) {
  backgroundRows(rows);
  boxRows(rows);
  imageBackdropRows(rows);
  gradientRows(rows);
  imageHelperRows(rows);
  imageViewRows(rows);
}
