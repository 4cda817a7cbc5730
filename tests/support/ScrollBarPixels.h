// Where a painted scroll bar shows its knob: the longest run of dark pixels
// along the middle of its groove, the knob being what stands out darker
// than the track. Header-only, for test programs that link Qt Widgets.
#pragma once

#include <QImage>
#include <algorithm>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace testsupport {

struct DarkRun {
  int first = -1;  // along the bar, in the bar's own pixels; -1: no run
  int last = -1;
  int grooveStart = 0, grooveEnd = 0;  // the groove's extent along the bar
  int lightest = 0, darkest = 0;       // grey levels seen in the groove
  // The run's middle as a share of the groove (0 its start, 1 its end).
  double middle() const {
    const int length = grooveEnd - grooveStart;
    return length > 0 ? ((first + last) / 2.0 - grooveStart) / length : -1;
  }
};

// `endMargin` pixels at each end of the groove are left out: the style's
// arrow buttons may draw their outline there (Qt 6.8's Fusion does).
inline DarkRun darkRunOf(QScrollBar* bar, int endMargin = 0) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  option.subControls = QStyle::SC_All;
  const QRect groove =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
  const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const bool horizontal = bar->orientation() == Qt::Horizontal;
  DarkRun run;
  run.grooveStart = horizontal ? groove.left() : groove.top();
  run.grooveEnd = horizontal ? groove.right() + 1 : groove.bottom() + 1;
  const int across = horizontal ? groove.center().y() : groove.center().x();
  QVector<int> grey;
  for (int i = run.grooveStart + endMargin; i < run.grooveEnd - endMargin; ++i) {
    const QRgb px = horizontal ? image.pixel(i, across) : image.pixel(across, i);
    grey << qGray(px);
  }
  if (grey.isEmpty()) return run;
  run.lightest = *std::max_element(grey.begin(), grey.end());
  run.darkest = *std::min_element(grey.begin(), grey.end());
  const int threshold = (run.lightest + run.darkest) / 2;
  int start = -1;
  for (int i = 0; i <= grey.size(); ++i) {
    const bool dark = i < grey.size() && grey[i] < threshold;
    if (dark && start < 0) start = i;
    if (!dark && start >= 0) {
      if (run.first < 0 || i - 1 - start > run.last - run.first) {
        run.first = run.grooveStart + endMargin + start;
        run.last = run.grooveStart + endMargin + i - 1;
      }
      start = -1;
    }
  }
  return run;
}

}  // namespace testsupport
