/*
 * Opens the export window again and again and times each opening with a clock shared with an
 * application-wide event filter. openOnce() pumps events until the filter has noted the paint or
 * the limit is reached, then destroys the window before the next round. The factory has to be
 * registered before the first opening.
 */
#include "ExportWindowOpen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "ExportWndController.h"

namespace {

constexpr int kPaintTimeoutMs = 5000;

// The end of the window's first paint: a call queued from the first paint
// event of any of its widgets runs right after the pass that paints them all.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(const QElapsedTimer* clock) : clock_(clock) {}
  QPointer<QWidget> window;
  double paintedAtMs = -1;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Paints are ignored until openOnce() has set the window, and queued_ lets just the first one
    // count.
    if (event->type() == QEvent::Paint && !queued_ && window) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window() == window) {
        queued_ = true;
        QTimer::singleShot(0, this, [this] { paintedAtMs = double(clock_->nsecsElapsed()) / 1e6; });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer* clock_;
  bool queued_ = false;
};

double openOnce() {
  QElapsedTimer clock;
  FirstPaintWatch watch(&clock);
  qApp->installEventFilter(&watch);
  clock.start();
  std::unique_ptr<ExportWnd> wnd = ExportWnd::create();
  wnd->loadWindow();
  watch.window = wnd->window();
  wnd->window()->show();
  wnd->showYoutubePage(nullptr);
  QElapsedTimer limit;
  limit.start();
  while (watch.paintedAtMs < 0 && limit.elapsed() < kPaintTimeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  qApp->removeEventFilter(&watch);
  const double ms = watch.paintedAtMs;
  wnd.reset();
  // Deleting objects can post further deletions, hence several rounds; leftovers would otherwise
  // be charged to the next opening.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  return ms;
}

}  // namespace

// An opening that timed out stays in the list as -1 and sorts to the front. With nine values the
// answer is sorted[4].
double ExportWindowOpenTimes::medianLaterMs() const {
  if (laterMs.empty()) return -1;
  std::vector<double> sorted = laterMs;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

ExportWindowOpenTimes measureExportWindowOpen(int laterOpens) {
  ExportWndController::registerFactory();
  ExportWindowOpenTimes times;
  times.firstMs = openOnce();
  for (int i = 0; i < laterOpens; ++i) times.laterMs.push_back(openOnce());
  return times;
}
