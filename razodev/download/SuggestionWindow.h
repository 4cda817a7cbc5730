#pragma once
// A borderless pop-up that acts like a menu: it floats above the page,
// casts a shadow on a clear background and, while it is up
// (beginFakeMenu), closes at the first mouse press, key press or scroll
// that is meant for any other window, swallowing that event; scrolling is
// never passed on. It also closes when it stops being the active window.

#include <QRect>
#include <QWidget>

class SuggestionWindow : public QWidget {
  Q_OBJECT
 public:
  // A pop-up of the given frame (global coordinates); `defer` is accepted
  // for symmetry with other windows and changes nothing.
  explicit SuggestionWindow(const QRect& contentRect = QRect(), bool defer = true,
                            QWidget* parent = nullptr);
  ~SuggestionWindow() override;

  bool canBecomeKeyWindow() const { return true; }
  void beginFakeMenu();
  void endFakeMenu();
  bool isInFakeMenu() const { return monitoring_; }

 signals:
  void fakeMenuEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool monitoring_ = false;
};
