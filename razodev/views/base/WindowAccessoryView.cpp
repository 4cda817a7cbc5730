#include "WindowAccessoryView.h"

#include <QEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

// Keeps a title strip across the top of its window while the window resizes;
// owned by the strip, so it goes when the strip goes, giving back the part of
// the title bar it added.
class TitleStripKeeper : public QObject {
 public:
  TitleStripKeeper(QWidget* window, QWidget* strip, int height, int added)
      : QObject(strip), window_(window), strip_(strip), height_(height), added_(added) {
    window->installEventFilter(this);
  }
  ~TitleStripKeeper() override {
    if (window_ && added_ > 0) {
      QMargins m = window_->contentsMargins();
      m.setTop(std::max(0, m.top() - added_));
      window_->setContentsMargins(m);
    }
  }
  void place() {
    if (window_ && strip_) strip_->setGeometry(0, 0, window_->width(), height_);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
      place();
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> strip_;
  int height_;
  int added_;
};

int wholePoints(qreal v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  return int(std::lround(std::min(v, 1.0e6)));
}

}  // namespace

qreal heightOfTitleBar(const QWidget* window) {
  return window ? window->contentsMargins().top() : 0;
}

void addViewToTitleBarEX(QWidget* window, QWidget* view, qreal x, qreal height) {
  Q_UNUSED(x);
  if (!window || !view || view == window) return;
  const int h = wholePoints(height);
  // A strip added before (to this or another window) gives its growth back.
  for (QObject* child : view->children()) {
    if (auto* keeper = dynamic_cast<TitleStripKeeper*>(child)) delete keeper;
  }
  if (view->parentWidget() != window) view->setParent(window);
  QMargins m = window->contentsMargins();
  const int added = std::max(0, h - m.top());
  m.setTop(m.top() + added);
  window->setContentsMargins(m);
  auto* keeper = new TitleStripKeeper(window, view, h, added);
  keeper->place();
  view->raise();
  view->show();
}

void addViewToTitleBar(QWidget* window, QWidget* view, qreal x) {
  if (!window || !view || view == window) return;
  const int d = wholePoints(kTitleStripHeight - heightOfTitleBar(window));
  if (d > 0) {
    QRect g = window->geometry();
    g.setTop(g.top() - d);  // grows upwards: the contents stay where they are
    if (window->minimumHeight() == window->maximumHeight()) window->setFixedHeight(g.height());
    window->setGeometry(g);
    QMargins m = window->contentsMargins();
    m.setTop(m.top() + d);
    window->setContentsMargins(m);
    window->update();
  }
  addViewToTitleBarEX(window, view, x, heightOfTitleBar(window));
}
