#pragma once
// The borderless window of one tip: it fades in and out and stacks with the
// other tip windows upwards from the bottom-right corner of the primary
// screen's available area, in a table of ten slots shared by all of them. A
// window made while every slot is taken keeps its place and holds no slot
// (so its closing frees none). A thin line edges it, so that stacked windows
// read as windows of their own; its close button sits at the top right, over
// the page. It never takes the focus.

#include <QTimer>
#include <QWidget>
#include <array>

class QToolButton;

class TipsWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSlotCount = 10;
  // The width of the edge around the content.
  static constexpr int kEdge = 1;

  explicit TipsWindow(const QSize& size, QWidget* parent = nullptr);
  ~TipsWindow() override;

  // Fades out, then closes: the slot is freed and the windows above move down.
  void closeTips();
  // The slot held, or -1.
  int tipsIndex() const { return tipsIndex_; }
  double alpha() const { return alpha_; }
  // Moves every window in the slots above the slot down by one.
  static void assertTips(int slot);
  static TipsWindow* windowInSlot(int slot);
  QToolButton* btn() const { return btn_; }

 signals:
  void tipsClosed();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeButton();
  void fadeEffect();
  void fadingEffect();
  void finishClose();
  void setAlpha(double alpha);
  void placeInSlot(int slot);

  static std::array<TipsWindow*, kSlotCount>& slotTable();

  QToolButton* btn_;
  int tipsIndex_ = -1;
  double alpha_ = 0;
  bool closing_ = false;
  bool closed_ = false;
  QTimer fadeIn_;
  QTimer fadeOut_;
};
