// The thumbnail view of the rows (thumbnail rule, outline, badge, delegate)
// and the audio cover of the preview (when it draws, its layout, the name
// cut in the middle), and the rounded-rectangle path helper.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "AddRoundedRectToPath.h"
#include "IM_MediaItem.h"
#include "MTImageView.h"
#include "MTImageViewDelegate.h"
#include "MusicCoverImageView.h"
#include "UIManager.h"

namespace {

QImage clearShot(QWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}
QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }
bool allClear(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) != 0) return false;
  return true;
}
QImage solid(int w, int h, const QColor& c) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

TEST(MTImageViewTest, ThumbnailRuleOutlineAndNothingWithoutAPicture) {
  MTImageView v;
  v.resize(126, 70);
  EXPECT_TRUE(allClear(clearShot(v)));  // not even the outline

  // A tall picture: its centred band of 126 : 70.
  QImage tall(70, 300, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&tall);
    p.fillRect(0, 0, 70, 100, Qt::red);
    p.fillRect(0, 100, 70, 100, Qt::green);
    p.fillRect(0, 200, 70, 100, Qt::blue);
  }
  v.setImage(tall);
  ASSERT_EQ(v.image().size(), QSize(126, 70));
  EXPECT_EQ(at(v.image(), 63, 1), QColor(Qt::green));
  EXPECT_EQ(at(v.image(), 63, 68), QColor(Qt::green));
  // A wide one squeezed whole.
  QImage wide(400, 100, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&wide);
    p.fillRect(0, 0, 200, 100, Qt::red);
    p.fillRect(200, 0, 200, 100, Qt::blue);
  }
  v.setImage(wide);
  ASSERT_EQ(v.image().size(), QSize(126, 70));
  EXPECT_EQ(at(v.image(), 2, 35), QColor(Qt::red));
  EXPECT_EQ(at(v.image(), 123, 35), QColor(Qt::blue));

  const QImage img = clearShot(v);
  EXPECT_EQ(at(img, 0, 35), QColor(9, 139, 255));  // outline
  EXPECT_EQ(at(img, 63, 0), QColor(9, 139, 255));
  EXPECT_EQ(at(img, 125, 69), QColor(9, 139, 255));
  EXPECT_EQ(at(img, 20, 35), QColor(Qt::red));
  EXPECT_EQ(at(img, 100, 35), QColor(Qt::blue));

  v.setImage(QImage());
  EXPECT_TRUE(v.image().isNull());
  EXPECT_TRUE(allClear(clearShot(v)));
}

TEST(MTImageViewTest, ThumbnailSitsAtTheBottomAndTheBadgeAtTheRight) {
  EXPECT_EQ(MTImageView::imageRect({126, 70}), QRectF(0, 0, 126, 70));
  EXPECT_EQ(MTImageView::badgeRect({126, 80}, {20, 12}), QRectF(104, -1, 20, 12));

  MTImageView v;
  v.resize(126, 90);  // taller than the thumbnail: it sits on the bottom edge
  v.setImage(solid(126, 70, QColor(0, 128, 0)));
  QImage img = clearShot(v);
  EXPECT_EQ(at(img, 60, 10).alpha(), 0);
  EXPECT_EQ(at(img, 60, 50), QColor(0, 128, 0));

  const QImage badge = UIManager::sliceNamedInMain(MTImageView::playlistBadgeSliceName());
  ASSERT_FALSE(badge.isNull());
  EXPECT_FALSE(v.isChildrenNode());
  v.setIsChildrenNode(true);
  const QImage withBadge = clearShot(v);
  const QSizeF bs = QSizeF(badge.size()) / badge.devicePixelRatio();
  // Somewhere in the badge's place the picture changed; nowhere else.
  const QRect place =
      QRectF(126 - bs.width() - 2, 90 - bs.height() + 1, bs.width(), bs.height()).toAlignedRect();
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 126; ++x)
      if (withBadge.pixel(x, y) != img.pixel(x, y))
        ++(place.contains(x, y) ? changedInside : changedOutside);
  EXPECT_GT(changedInside, 0);
  EXPECT_EQ(changedOutside, 0);

  v.setIsTurboMode(true);
  EXPECT_TRUE(v.isTurboMode());
  // The answer is an RGB colour (QColor equality includes the colour model).
  const QColor rgb = MTImageView::CGColorWithNSColor(QColor::fromHsv(120, 255, 255));
  EXPECT_EQ(rgb, rgb.toRgb());
  EXPECT_EQ(rgb, QColor::fromHsv(120, 255, 255).toRgb());
}

struct RecordingThumbDelegate : MTImageViewDelegate {
  QStringList calls;
  void mtImageViewMouseEntered() override { calls << QStringLiteral("entered"); }
  void mtImageViewMouseExited() override { calls << QStringLiteral("exited"); }
};

TEST(MTImageViewTest, TellsTheDelegateWhereThePointerIs) {
  QWidget row;
  row.resize(400, 200);
  MTImageView v(&row);
  v.setGeometry(200, 100, 126, 70);  // away from the row's origin
  RecordingThumbDelegate delegate;
  QEnterEvent enter(QPointF(5, 5), QPointF(205, 105), QPointF(205, 105));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&v, &enter);  // no delegate yet
  v.setDelegate(&delegate);
  QApplication::sendEvent(&v, &enter);
  QApplication::sendEvent(&v, &leave);
  EXPECT_EQ(delegate.calls, (QStringList{"entered", "exited"}));

  // Moves are judged in the view's own coordinates: inside is inside
  // wherever the view sits in its row.
  delegate.calls.clear();
  QMouseEvent inside(QEvent::MouseMove, QPointF(10, 10), QPointF(210, 110), QPointF(210, 110),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&v, &inside);
  QMouseEvent outside(QEvent::MouseMove, QPointF(-5, 10), QPointF(195, 110), QPointF(195, 110),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&v, &outside);
  EXPECT_EQ(delegate.calls, (QStringList{"entered", "exited"}));

  // A delegate with neither operation is not told anything.
  MTImageViewDelegate silent;
  v.setDelegate(&silent);
  QApplication::sendEvent(&v, &enter);
  EXPECT_EQ(delegate.calls.size(), 2);
  v.setDelegate(nullptr);
}

TEST(MusicCoverImageViewTest, LayoutBesideTheCoverWithTheReflectionUnderIt) {
  // 800 x 400 view, 200 x 200 cover, a name 350 wide, a duration 120 wide.
  const auto l = MusicCoverImageView::coverLayout({800, 400}, {200, 200}, {350, 24}, {120, 24});
  EXPECT_EQ(l.textWidth, 300);  // at most 300
  EXPECT_EQ(l.cover, QRectF(130, 50, 200, 200));
  EXPECT_EQ(l.reflection, QRectF(130, 250, 200, 200));
  EXPECT_EQ(l.nameLine, QRectF(370, 136, 300, 24));
  EXPECT_EQ(l.durationLine, QRectF(370, 200, 300, 24));  // 40 below the name line
  EXPECT_EQ(l.region, QRectF(130, 50, 540, 400));
  // Narrow texts: the wider of the two.
  EXPECT_EQ(MusicCoverImageView::coverLayout({800, 400}, {200, 200}, {90, 20}, {120, 20}).textWidth,
            120);
}

class MusicCoverPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item_ = std::make_shared<IM_MediaItem>();
    item_->setDstTitle(
        QStringLiteral("A very long output title that cannot fit into the text column at all"));
    item_->setLength(125);
    view_.resize(800, 400);
    view_.setMusicCoverImg(solid(200, 200, QColor(255, 0, 0)));
  }
  IM_MediaItemPtr item_;
  QObject player_;
  MusicCoverImageView view_;
};

TEST_F(MusicCoverPaintTest, DrawsOnlyWithItemPlayerCoverAndNoPicture) {
  EXPECT_TRUE(view_.regionRect().isEmpty());
  EXPECT_TRUE(allClear(clearShot(view_)));  // neither item nor player
  view_.setMediaItem(item_);
  EXPECT_TRUE(allClear(clearShot(view_)));  // no player
  view_.setPlayer(&player_);
  EXPECT_FALSE(allClear(clearShot(view_)));

  // With video in the output the video shows instead.
  item_->mediaInfo()->nHasVideo = 1;
  EXPECT_TRUE(allClear(clearShot(view_)));
  item_->encodeParam()->bVideoDisable = 1;
  EXPECT_FALSE(allClear(clearShot(view_)));

  const QImage cover = view_.musicCoverImg();
  view_.setMusicCoverImg(QImage());
  EXPECT_TRUE(allClear(clearShot(view_)));
  view_.setMusicCoverImg(cover);

  // The player going away leaves nothing to draw.
  {
    QObject shortLived;
    view_.setPlayer(&shortLived);
  }
  EXPECT_EQ(view_.player(), nullptr);
  EXPECT_TRUE(allClear(clearShot(view_)));
}

TEST_F(MusicCoverPaintTest, CoverReflectionAndTextCutInTheMiddle) {
  view_.setMediaItem(item_);
  view_.setPlayer(&player_);
  const QImage img = clearShot(view_);
  const QFontMetricsF fm(MusicCoverImageView::titleFont());
  const QString name = view_.nameText();
  ASSERT_TRUE(name.startsWith(QStringLiteral("Name: A very long")));
  ASSERT_GT(fm.horizontalAdvance(name), 300);
  EXPECT_EQ(view_.durationText(), QStringLiteral("Duration: 00:02:05"));

  const auto l = MusicCoverImageView::coverLayout(
      {800, 400}, {200, 200}, {fm.horizontalAdvance(name), fm.height()},
      {fm.horizontalAdvance(view_.durationText()), fm.height()});
  EXPECT_EQ(view_.regionRect(), l.region);
  EXPECT_EQ(l.textWidth, 300);

  EXPECT_EQ(at(img, 2, 2), QColor(Qt::black));
  EXPECT_EQ(at(img, int(l.cover.center().x()), int(l.cover.center().y())), QColor(255, 0, 0));
  // The reflection: half-strength red just under the cover, black further down.
  const QColor under = at(img, int(l.cover.center().x()), int(l.reflection.top()) + 1);
  EXPECT_NEAR(under.red(), 127, 6);
  const int pastFade = int(l.reflection.top() + l.reflection.height() * 0.6);
  ASSERT_LT(pastFade, 400);
  EXPECT_EQ(at(img, int(l.cover.center().x()), pastFade), QColor(Qt::black));

  // White text in both lines, never beyond the 300-point column.
  auto whiteIn = [&](const QRectF& r) {
    int n = 0;
    const QRect box = r.toAlignedRect().intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (qRed(img.pixel(x, y)) > 128) ++n;
    return n;
  };
  EXPECT_GT(whiteIn(l.nameLine), 0);
  EXPECT_GT(whiteIn(l.durationLine), 0);
  EXPECT_EQ(whiteIn(QRectF(l.nameLine.right() + 1, 0, 800 - l.nameLine.right() - 1, 400)), 0);
  // The name's end survives the cut: it is cut in the middle.
  const QString shown = fm.elidedText(name, Qt::ElideMiddle, l.textWidth);
  EXPECT_TRUE(shown.contains(QChar(0x2026)));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("all")));
}

TEST(AddRoundedRectToPathTest, RoundedOrPlain) {
  QPainterPath plain;
  addRoundedRectToPath(plain, QRectF(10, 10, 100, 50), 0, 8);
  EXPECT_EQ(plain.boundingRect(), QRectF(10, 10, 100, 50));
  EXPECT_TRUE(plain.contains(QPointF(10.5, 10.5)));  // square corner

  QPainterPath rounded;
  addRoundedRectToPath(rounded, QRectF(10, 10, 100, 50), 10, 8);
  EXPECT_EQ(rounded.boundingRect(), QRectF(10, 10, 100, 50));
  for (const QPointF& corner :
       {QPointF(11, 11), QPointF(109, 11), QPointF(11, 59), QPointF(109, 59)})
    EXPECT_FALSE(rounded.contains(corner)) << corner.x() << "," << corner.y();
  EXPECT_TRUE(rounded.contains(QPointF(60, 35)));
  EXPECT_TRUE(rounded.contains(QPointF(12, 35)));  // straight sides
  EXPECT_TRUE(rounded.contains(QPointF(60, 11)));
  // Oval radii of 10 across and 8 up and down: the corner arc passes (10 - 10cos45, 8 - 8sin45)
  // from the corner.
  EXPECT_TRUE(rounded.contains(QPointF(10 + 3.5, 10 + 2.8)));
  EXPECT_FALSE(rounded.contains(QPointF(10 + 2.5, 10 + 2.0)));
  // Added to what the path holds already.
  EXPECT_EQ(rounded.toSubpathPolygons().size(), 1);
  addRoundedRectToPath(rounded, QRectF(200, 10, 20, 20), 4, 4);
  EXPECT_EQ(rounded.toSubpathPolygons().size(), 2);
}

}  // namespace
