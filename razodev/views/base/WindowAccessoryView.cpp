#include "WindowAccessoryView.h"

#include <QEvent>
#include <QPointer>

#include <cmath>

namespace {

// Keeps a title strip across the top of its window while the window resizes;
// owned by the strip, so it goes when the strip goes.
class TitleStripKeeper : public QObject {
 public:
  TitleStripKeeper(QWidget* window, QWidget* strip, int height)
      : QObject(strip), window_(window), strip_(strip), height_(height) {
    window->installEventFilter(this);
  }
  ~TitleStripKeeper() override {
    if (window_) {
      QMargins m = window_->contentsMargins();
      m.setTop(std::max(0, m.top() - height_));
      window_->setContentsMargins(m);
    }
  }
  QWidget* window() const { return window_; }
  int stripHeight() const { return height_; }
  void place() {
    if (window_ && strip_) strip_->setGeometry(0, 0, window_->width(), height_);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> strip_;
  int height_;
};

}  // namespace

void addViewToTitleBarEX(QWidget* window, QWidget* view, qreal x, qreal height) {
  Q_UNUSED(x);
  if (!window || !view || view == window) return;
  const int h = std::max(0, int(std::lround(height)));
  // A strip added before (to this or another window) gives its margin back.
  for (QObject* child : view->children()) {
    if (auto* keeper = dynamic_cast<TitleStripKeeper*>(child)) delete keeper;
  }
  if (view->parentWidget() != window) view->setParent(window);
  QMargins m = window->contentsMargins();
  m.setTop(m.top() + h);
  window->setContentsMargins(m);
  auto* keeper = new TitleStripKeeper(window, view, h);
  keeper->place();
  view->raise();
  view->show();
}
