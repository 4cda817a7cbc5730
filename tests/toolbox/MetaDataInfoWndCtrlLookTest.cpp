// What the metadata editor shows the user beyond its fields: the field
// list's scroll bar has its knob where the list is, an empty artwork well
// says how to put a picture in, and a save says that it was done.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MTWebImageView.h"
#include "MetaDataEditorSupport.h"
#include "MetaDataInfoWndCtrl.h"
#include "ModalWatch.h"
#include "ScrollBarPixels.h"
#include "TestSupport.h"

namespace {

QScrollArea* enclosingScrollArea(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
  return nullptr;
}

bool waitForStatus(const MetaDataInfoWndCtrl& wnd, unsigned status) {
  return testsupport::waitFor([&] { return wnd.mediaFileStatu() == status; }, 20000);
}

TEST(MetaDataInfoWndCtrlLook, FieldListKnobStandsWhereTheListIs) {
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  QScrollArea* area = enclosingScrollArea(wnd.episodeNameField());
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  ASSERT_GT(bar->maximum(), 0);  // the video fields are taller than the list

  bar->setValue(0);
  testsupport::DarkRun top = testsupport::darkRunOf(bar);
  ASSERT_GE(top.first, 0);
  // The knob stands out from the track, and at the top of the list it is in
  // the upper half of the bar.
  EXPECT_GE(top.lightest - top.darkest, 40) << top.lightest << " / " << top.darkest;
  EXPECT_LT(top.middle(), 0.5) << "knob rows " << top.first << "-" << top.last;
  EXPECT_LE(top.first - top.grooveStart, 2);

  bar->setValue(bar->maximum());
  testsupport::DarkRun bottom = testsupport::darkRunOf(bar);
  EXPECT_GT(bottom.middle(), 0.5) << "knob rows " << bottom.first << "-" << bottom.last;
  EXPECT_LE(bottom.grooveEnd - 1 - bottom.last, 2);
}

TEST(MetaDataInfoWndCtrlLook, EmptyArtworkWellSaysHowToPutAPictureIn) {
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  auto* well = wnd.findChild<MTWebImageView*>();
  ASSERT_NE(well, nullptr);
  ASSERT_TRUE(well->image().isNull());
  EXPECT_TRUE(well->toolTip().contains(QStringLiteral("Ctrl+V"))) << well->toolTip().toStdString();
  EXPECT_TRUE(well->toolTip().contains(QStringLiteral("drag"), Qt::CaseInsensitive));

  // The empty well paints its hint: dark text pixels in its middle.
  const auto darkPixels = [&] {
    const QImage shot = well->grab().toImage();
    int dark = 0;
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (qAlpha(shot.pixel(x, y)) > 128 && qGray(shot.pixel(x, y)) < 150) ++dark;
    return dark;
  };
  EXPECT_GT(darkPixels(), 40);

  // A picture in the well takes the hint's place.
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(QColor(250, 250, 250));
  well->setImage(picture);
  EXPECT_EQ(darkPixels(), 0);
}

TEST(MetaDataInfoWndCtrlLook, SaveSaysTheFileWasSavedUntilTheNextEdit) {
  QTemporaryDir dir;
  const QString path = metatest::mediaCopy(dir, QStringLiteral("mp3"));
  ASSERT_FALSE(path.isEmpty());
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  wnd.show();
  wnd.loadMediaMetaDataWithPath(path);
  ASSERT_TRUE(waitForStatus(wnd, MetaDataInfoWndCtrl::kStatusLoaded));
  auto* status = wnd.findChild<QLabel*>(QStringLiteral("saveStatusLabel"));
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->isVisible());

  wnd.nameField()->selectAll();
  QTest::keyClicks(wnd.nameField(), QStringLiteral("Evening Song"));
  testsupport::whenModalShows<MGMessageBox>(
      [](MGMessageBox* box) { box->clickButton(box->defaultButtion()); });
  QTest::mouseClick(wnd.btnOK(), Qt::LeftButton);
  ASSERT_TRUE(waitForStatus(wnd, MetaDataInfoWndCtrl::kStatusSaved));
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text(), QStringLiteral("The metadata was saved to “song.mp3”."));
  EXPECT_EQ(metatest::ffprobeTags(path).value("title"), QStringLiteral("Evening Song"));

  // The next edit is not saved yet: the message goes.
  QTest::keyClicks(wnd.nameField(), QStringLiteral("!"));
  EXPECT_FALSE(status->isVisible());
}

}  // namespace
