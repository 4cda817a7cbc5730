#include "MetaWindowOpen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "MTWebImageView.h"
#include "MetaDataInfoWndCtrl.h"

namespace {

constexpr int kLimitMs = 20000;

// Notes the end of the first paint of the editor's window that comes after
// its tags and artwork are in place: a call queued from a paint event runs
// right after the paint pass of the window.
class ShownPaintWatch : public QObject {
 public:
  ShownPaintWatch(MetaDataInfoWndCtrl* wnd, const QElapsedTimer* clock)
      : wnd_(wnd), clock_(clock) {}
  double paintedAtMs = -1;
  bool ready() const {
    return wnd_->mediaFileStatu() == MetaDataInfoWndCtrl::kStatusLoaded && !wnd_->isMaskShown() &&
           !wnd_->imageView()->image().isNull() && !wnd_->imageView()->showsDefaultImage();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !queued_ && ready()) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window() == wnd_) {
        queued_ = true;
        QTimer::singleShot(0, this, [this] { paintedAtMs = double(clock_->nsecsElapsed()) / 1e6; });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  MetaDataInfoWndCtrl* wnd_;
  const QElapsedTimer* clock_;
  bool queued_ = false;
};

}  // namespace

double measureMetaWindowOpenMs(const QString& taggedFileWithArt) {
  QElapsedTimer clock;
  clock.start();
  MetaDataInfoWndCtrl wnd(MetaDataInfoWndCtrl::kStyleFile);
  ShownPaintWatch watch(&wnd, &clock);
  qApp->installEventFilter(&watch);
  wnd.show();
  wnd.pathField()->setText(taggedFileWithArt);
  wnd.loadMediaMetaDataWithPath(taggedFileWithArt);
  bool repaintAsked = false;
  while (watch.paintedAtMs < 0 && clock.elapsed() < kLimitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The fill may land between paints: ask for one once everything is in.
    if (!repaintAsked && watch.ready()) {
      repaintAsked = true;
      wnd.update();
    }
  }
  qApp->removeEventFilter(&watch);
  wnd.hide();
  return watch.paintedAtMs;
}
