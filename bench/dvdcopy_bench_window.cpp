#include "dvdcopy_bench_window.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "ApplicationPages.h"
#include "BenchSupport.h"
#include "ToolBoxLaunchers.h"

namespace {

constexpr int kLimitMs = 20000;

// Notes when the first window other than the main window has painted and
// the event queue has been worked off after that paint (a call queued from
// the paint runs once the events before it are done), then ends the modal
// session by closing that window.
class OpenWatch : public QObject {
 public:
  OpenWatch(QWidget* mainWindow, const QElapsedTimer* clock)
      : mainWindow_(mainWindow), clock_(clock) {}
  double idleAtMs = -1;
  QWidget* window = nullptr;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !window) {
      auto* widget = qobject_cast<QWidget*>(watched);
      QWidget* top = widget ? widget->window() : nullptr;
      if (top && top != mainWindow_ && top->isVisible()) {
        window = top;
        QTimer::singleShot(0, this, [this] {
          idleAtMs = double(clock_->nsecsElapsed()) / 1e6;
          close();
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }

  void close() {
    if (!window) return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
      dialog->reject();
    else
      window->close();
  }

 private:
  QWidget* mainWindow_;
  const QElapsedTimer* clock_;
};

double openOnce(QWidget* mainWindow, QString* note) {
  QElapsedTimer clock;
  clock.start();
  OpenWatch watch(mainWindow, &clock);
  qApp->installEventFilter(&watch);
  // Ends a session whose window never shows, or does not close when asked.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&] {
    if (watch.window) {
      watch.window->hide();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->hide();
    }
  });
  limit.start(kLimitMs);
  std::unique_ptr<DVDCopyLauncher> launcher = ToolBoxLaunchers::makeDVDCopy();
  if (!launcher) {
    *note = QStringLiteral("the toolbox has no DVD copy window registered");
    qApp->removeEventFilter(&watch);
    return -1;
  }
  launcher->runModal(mainWindow);
  launcher.reset();
  qApp->removeEventFilter(&watch);
  if (watch.idleAtMs < 0) *note = QStringLiteral("the DVD copy window did not show");
  return watch.idleAtMs;
}

}  // namespace

double measureDVDCopyWindowOpenMs(int runs, double* reopenMs, QString* note) {
  *reopenMs = -1;
  // The application's launchers, as the program registers them at start.
  registerApplicationPages();
  if (!ToolBoxLaunchers::hasDVDCopy()) {
    *note = QStringLiteral(
        "no DVD copy window is registered with the toolbox (ToolBoxLaunchers::hasDVDCopy() is "
        "false)");
    return -1;
  }
  QWidget mainWindow;
  mainWindow.resize(1000, 700);
  mainWindow.show();
  bench::waitFor([&] { return mainWindow.isVisible(); }, 5000);
  bench::waitFor([] { return false; }, 200);  // its first paint done
  const double first = openOnce(&mainWindow, note);
  if (first < 0) return -1;
  std::vector<double> later;
  for (int r = 0; r < runs; ++r) {
    bench::waitFor([] { return false; }, 100);
    const double ms = openOnce(&mainWindow, note);
    if (ms < 0) return -1;
    later.push_back(ms);
  }
  *reopenMs = bench::median(later);
  return first;
}
