// Rows of the media import views: the camcorder media browser grid with its
// thumbnail cells and section headers, the preview's seek slider, and the
// preview player with its control bar over the picture.

#include <QCheckBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <memory>

#include "HoverButton.h"
#include "ImageBackgroundView.h"
#include "ImageNamed.h"
#include "MTMediaBrowserItemView.h"
#include "MTMediaBrowserView.h"
#include "MTMediaBrowserViewDataSource.h"
#include "MTMediaBrowserViewDelegate.h"
#include "MTPlaySliderBar.h"
#include "MTPlayerView.h"
#include "MTPlayerViewController.h"
#include "MTScrollView.h"
#include "SheetRow.h"

namespace {

// Also takes char pointers known only at run time, such as the captions in the table of looks,
// which QStringLiteral cannot.
QString S(const char* s) { return QString::fromUtf8(s); }

// A stand-in thumbnail: a sky-to-grass picture with a sun, tinted per clip.
QImage thumbnail(int seed) {
  QImage image(176, 99, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 99);
  // The seed turns the hue by 25 degrees a step, wrapping at 360. Seeds are meant to be small: at
  // 5 the sun is at x = 140 of 176, while from 8 on it would lie wholly outside the picture.
  sky.setColorAt(0, QColor::fromHsv((200 + seed * 25) % 360, 120, 235));
  sky.setColorAt(0.65, QColor::fromHsv((190 + seed * 25) % 360, 60, 250));
  // Two stops only 0.01 apart turn the gradient into a hard horizon, near row 65 of 99.
  sky.setColorAt(0.66, QColor(90, 150 - seed * 8, 70));
  sky.setColorAt(1, QColor(60, 110, 50));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 220, 120));
  p.drawEllipse(QPointF(40 + seed * 20, 30), 12, 12);
  return image;
}

struct Browser : MTMediaBrowserViewDataSource, MTMediaBrowserViewDelegate {
  QStringList days{S("2026-05-02"), S("2026-04-28")};
  // Runs parallel to days: every day needs a count at the same index, because counts.at() is
  // called with the section number.
  QList<int> counts{5, 2};
  int numberOfSectionsInMediaBrowser(MTMediaBrowserView*) override { return int(days.size()); }
  int mediaBrowserNumberOfRowsInSection(MTMediaBrowserView*, int s) override {
    return counts.at(s);
  }
  QSizeF sizeForRowItemInMediaBrowser(MTMediaBrowserView*) override { return QSizeF(178, 138); }
  float mediaBrowserHeightForSectionAtSection(MTMediaBrowserView*, int) override { return 70; }
  QString mediaBrowserTitleForHeaderInSection(MTMediaBrowserView*, int s) override {
    return days.at(s);
  }
  MTMediaBrowserViewCell* mediaBrowserCellForRowAtIndexPath(MTMediaBrowserView* b,
                                                            const MTIndexPath& p) override {
    // The cast relies on every cell filed under "thumbcell" being an MTMediaBrowserItemView. A
    // reused cell still carries its former clip, so picture, name and tick are all set again
    // below.
    auto* cell =
        static_cast<MTMediaBrowserItemView*>(b->dequeueReuseableCellWithIdentify(S("thumbcell")));
    if (!cell) cell = new MTMediaBrowserItemView(0, S("thumbcell"));
    // Numbers the clips across both days: the 5 equals the first day's count, so the second day
    // continues with 5 and 6. Change that count and this factor has to follow. Clip 6 gets the
    // default icon, clip 2 is left unticked.
    const int n = p.section() * 5 + p.item();
    cell->setImage(n == 6 ? platform::imageNamed(S("VideoDefaultIcon")) : thumbnail(n));
    cell->checkBox()->setText(QStringLiteral("MAH0%1.MTS").arg(1400 + n));
    cell->checkBox()->setChecked(n != 2);
    return cell;
  }
};

// Sends the enter event straight to the cell, so the real pointer need not move. The centre of the
// picture is used so that the position counts as over the image, not just over the cell.
void hover(MTMediaBrowserItemView* cell) {
  const QPointF inside = QRectF(cell->imageRect()).center();
  QEnterEvent enter(inside, inside, cell->mapToGlobal(inside));
  QCoreApplication::sendEvent(cell, &enter);
}

void addBrowserRows(std::vector<SheetRow>& rows) {
  Browser source;
  MTScrollView scroll;
  // Room for four columns of 178 and five gaps of 12, which makes 772.
  scroll.resize(4 * 178 + 5 * 12, 520);
  auto* grid = new MTMediaBrowserView;
  scroll.setWidget(grid);
  grid->setDataSource(&source);
  grid->setDelegate(&source);
  scroll.show();
  grid->reloadData();
  // Cells can be looked up only after reloadData. If none is found, the grid is shown without a
  // hover.
  if (auto* cell = qobject_cast<MTMediaBrowserItemView*>(
          grid->viewAtIndexPath(MTIndexPath::indexPathForItem(0, 1))))
    hover(cell);
  sheetWait(50);
  rows.push_back({S("Media browser grid (two days, one unticked, pointer over the second)"),
                  {{S("scrolled to the top"), sheetShot(&scroll, scroll.size())}}});
  // Detaches the grid from the local source before either of them is destroyed.
  grid->setDataSource(nullptr);
  grid->setDelegate(nullptr);

  SheetRow cells{S("Media browser cell"), {}};
  struct Look {
    const char* caption;
    bool ticked, hovered, picture;
  } looks[] = {{"ticked", true, false, true},
               {"unticked", false, false, true},
               {"pointer over the picture", true, true, true},
               {"no thumbnail", true, false, false}};
  for (const Look& l : looks) {
    MTMediaBrowserItemView cell(0, S("thumbcell"));
    // The size that sizeForRowItemInMediaBrowser reports, so a single cell looks as it does in the
    // grid.
    cell.resize(178, 138);
    cell.setImage(l.picture ? thumbnail(3) : platform::imageNamed(S("VideoDefaultIcon")));
    cell.checkBox()->setText(S("MAH01410.MTS"));
    cell.checkBox()->setChecked(l.ticked);
    cell.show();
    if (l.hovered) hover(&cell);
    cells.cells.push_back({S(l.caption), sheetShot(&cell, cell.size())});
  }
  rows.push_back(cells);
}

void addPreviewRows(std::vector<SheetRow>& rows) {
  SheetRow slider{S("Preview seek slider (on the control bar)"), {}};
  // The first three values are slider positions; -1 is only a marker that switches trim mode on
  // and is then replaced by 45.
  for (float value : {0.0f, 30.0f, 100.0f, -1.0f}) {
    ImageBackgroundView bar;
    bar.resize(280, 24);
    bar.setBackgroundImage(platform::imageNamed(S("PlayControlBG")));
    // A stack object with a parent: declared after bar, it is destroyed first and leaves the
    // parent's child list, so bar does not try to delete it. The shot is taken of bar and includes
    // it.
    MTPlaySliderBar s(QRect(0, 4, 280, 16), &bar);
    s.setSliderLeftDistance(10);
    s.setSliderRightDistance(10);
    s.setSliderHeight(6);
    s.setSliderBottomDistance(5);
    s.setKnobSize(QSizeF(14, 14));
    s.setKnobBottomDistance(1);
    s.setPlayedSectionImage(platform::imageNamed(S("play_played_bkg")));
    s.setSliderImage(platform::imageNamed(S("play_notplayed_bkg")));
    s.setKnobImage(platform::imageNamed(S("play_drag_normal")));
    s.setTrimMode(value < 0);
    s.setValue(value < 0 ? 45 : value);
    slider.cells.push_back({value < 0 ? S("45 %, trim mode") : QStringLiteral("%1 %").arg(value),
                            sheetShot(&bar, bar.size())});
  }
  rows.push_back(slider);

  SheetRow preview{S("Camcorder preview"), {}};
  for (int state = 0; state < 2; ++state) {
    MTPlayerViewController ctrl;
    MTPlayerView* view = ctrl.view();
    view->resize(640, 400);
    // A picture in place of the video, which the sheet does not play.
    auto* picture = new QLabel(view);
    // scaled() ignores the aspect ratio by default, so the 176 x 99 picture fills the whole 640 x
    // 400 view.
    picture->setPixmap(QPixmap::fromImage(thumbnail(1).scaled(640, 400)));
    picture->setGeometry(view->rect());
    // Keeps the picture below the control bar; as a newer child it would otherwise be stacked on
    // top and cover it.
    picture->stackUnder(ctrl.playControlView());
    view->show();
    if (state == 0) {
      ctrl.startLoading();
    } else {
      // No item is opened, so everything a playing item would change is set by hand in this
      // branch.
      for (HoverButton* b : {ctrl.playOrPauseButton(), ctrl.playNextButton(), ctrl.playPreButton(),
                             ctrl.forwardSeekButton(), ctrl.prevSeekButton()})
        b->setEnabled(true);
      ctrl.playOrPauseButton()->setImage(platform::imageNamed(S("PuaseBtn_normal")));
      ctrl.playSlider()->setEnabled(true);
      // The range is set before the value. The figures agree: 31 s played and 1:04, or 64 s,
      // remaining make 95.
      ctrl.playSlider()->setMaxValue(95);
      ctrl.playSlider()->setValue(31);
      ctrl.playTimeText()->setText(S("00:00:31"));
      ctrl.remainedTimeText()->setText(S("00:01:04"));
      view->setControlsVisible(true);
    }
    sheetWait(300);
    preview.cells.push_back(
        {state == 0 ? S("opening an item (spinner)") : S("playing, pointer over the picture"),
         sheetShot(view, view->size())});
  }
  rows.push_back(preview);
}

}  // namespace

// The grid rows come first in the sheet, then the slider and the preview; the two calls share no
// other state.
void addImportRows(std::vector<SheetRow>& rows) {
  addBrowserRows(rows);
  addPreviewRows(rows);
}
