// A moving picture for the screen recorder's tests: a window over the whole
// X screen in which a box sweeps across and the background changes hue.
// Started with DISPLAY set to the test's own X server; runs until killed.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class MovingPicture : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromHsv(frame_ * 3 % 360, 120, 200));
    const int side = std::max(40, height() / 4);
    const int x = frame_ * 12 % std::max(1, width() - side);
    p.fillRect(QRect(x, (height() - side) / 2, side, side), Qt::black);
  }

 public:
  void tick() {
    ++frame_;
    update();
  }

 private:
  int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  MovingPicture w;
  w.setWindowFlag(Qt::FramelessWindowHint);
  w.setGeometry(app.primaryScreen()->geometry());
  w.show();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &w, &MovingPicture::tick);
  timer.start(33);
  return app.exec();
}
