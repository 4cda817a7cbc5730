#pragma once
// The borderless window of one tip: it fades in and out and stacks with the
// other tip windows upwards from the bottom-right corner of the primary
// screen's available area, in a table of ten slots shared by all of them. A
// window made while every slot is taken keeps its place and holds no slot
// (so its closing frees none). A thin line edges it, so that stacked windows
// read as windows of their own; its close button sits at the top right, over
// the page. It never takes the focus.

#include <array>

#include "OVHPPopupWindow.h"

class QToolButton;

class TipsWindow : public OVHPPopupWindow {
  Q_OBJECT
 public:
  static constexpr int kSlotCount = 10;
  // The width of the edge around the content.
  static constexpr int kEdge = 1;
  // The fades move the opacity by one step a tick.
  static constexpr double kFadeStep = 0.1;
  static constexpr int kFadeTickMs = 100;

  explicit TipsWindow(const QSize& size, QWidget* parent = nullptr);
  ~TipsWindow() override;

  // Fades out, then closes: the slot is freed and the windows above move down.
  void closeTips();
  // The slot held, or -1.
  int tipsIndex() const { return tipsIndex_; }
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
  void fadeBy(double target);
  void finishClose();
  void placeInSlot(int slot);

  static std::array<TipsWindow*, kSlotCount>& slotTable();

  QToolButton* btn_;
  int tipsIndex_ = -1;
  bool closing_ = false;
  bool closed_ = false;
};
