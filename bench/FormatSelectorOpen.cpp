/*
 * Times the shared format picker by opening and dismissing it above a plain page window. Both
 * public functions go through measure(), which does the work on the first call and keeps the
 * results in the two globals for later calls. While measuring, it changes the picker's delegate
 * and fade time and puts both back at the end; the format ID it sets stays.
 */
#include "FormatSelectorOpen.h"

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "FormatSelectViewCtrl.h"
#include "FormatSelector.h"
#include "WindowCommon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kOpens = 9;
constexpr int kPaintTimeoutMs = 5000;

double g_first = -1;
// Also serves as the mark that measuring is done: measure() returns at once when it is not empty.
std::vector<double> g_opens;

// Notes the end of the picker window's first paint: the paint of a window
// and all its views runs in one pass, so a call queued from the first paint
// event of any of its widgets runs right after that pass. Watches the whole
// application, as the window may be painted before the request returns.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(const QElapsedTimer* clock) : clock_(clock) {}
  double paintedAtMs = -1;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !queued_) {
      auto* widget = qobject_cast<QWidget*>(watched);
      QWidget* picker = FormatSelector::sharedFormatSelector().window();
      if (widget && picker && widget->window() == picker) {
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

void ensureCatalogue() {
  if (EncFormatMgr::sharedManager()) return;
  // Static, so the folder for the custom formats file lasts until the process ends and not just
  // for this call.
  static QTemporaryDir userFolder;
  EncFormatMgr::sharedManager(platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
                              userFolder.filePath(QStringLiteral("CustomFormat2.pro")));
}

// Runs pending deletions and the events they cause, so that a closed picker does not cost time in
// the next opening.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

double openOnce(QWidget* page) {
  FormatSelector& selector = FormatSelector::sharedFormatSelector();
  const QRectF screen = mainScreenFrame();
  QElapsedTimer clock;
  FirstPaintWatch watch(&clock);
  qApp->installEventFilter(&watch);
  clock.start();
  selector.popupAtLocation(QPointF(40, screen.height() - 40), page);
  QElapsedTimer limit;
  limit.start();
  // Also stops when the picker has no window, as there is then nothing to wait for; the time stays
  // -1 if no paint was noted.
  while (selector.window() && watch.paintedAtMs < 0 && limit.elapsed() < kPaintTimeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  qApp->removeEventFilter(&watch);
  const double ms = watch.paintedAtMs;
  selector.dismiss();
  settle();
  return ms;
}

void measure() {
  if (!g_opens.empty()) return;
  ensureCatalogue();
  FormatSelector& selector = FormatSelector::sharedFormatSelector();
  const int fade = FormatSelector::fadeOutDuration();
  // No fade, so that closing one picker does not run on into the next opening.
  FormatSelector::setFadeOutDuration(0);
  FormatSelectorDelegate* delegate = selector.delegate();
  // Detached while measuring, so the caller's delegate is not told of the bench's format choice
  // and openings.
  selector.setDelegate(nullptr);
  selector.setFormatID(102);
  {
    // The page lives in a block of its own, so it is gone before the delegate is put back.
    QWidget page;
    page.setGeometry(20, 20, 1000, 700);
    page.show();
    page.activateWindow();
    settle();
    for (int i = 0; i < kOpens; ++i) {
      const double ms = openOnce(&page);
      if (i == 0) g_first = ms;
      g_opens.push_back(ms);
    }
  }
  settle();
  selector.setDelegate(delegate);
  FormatSelector::setFadeOutDuration(fade);
}

}  // namespace

double formatSelectorOpenMs() {
  measure();
  std::vector<double> sorted = g_opens;
  // One failed opening spoils the whole figure: its -1 would sort first and pull the median
  // towards the fast side.
  if (sorted.empty() || std::any_of(sorted.begin(), sorted.end(), [](double v) { return v < 0; })) return -1;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

double formatSelectorFirstOpenMs() {
  measure();
  // Stays -1 when the first opening did not paint, even if later ones did.
  return g_first;
}
