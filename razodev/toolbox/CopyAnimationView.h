#pragma once
// The moving picture of a running disc copy: on a dark fill, a centred stage
// (750 x 410 points, raised 68 points above the middle) shows the source
// picture and, 18 points to its right, a row of 12 connection lights in
// which a bright light with a fading tail runs endlessly (one round in 2 s).
// The picture and the lights are made on the first showCopyAnimation() and
// kept for the next copy; the lights stop while the view is hidden.

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

class QVariantAnimation;

class CopyAnimationView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStageWidth = 750;
  static constexpr int kStageHeight = 410;
  static constexpr int kStageRaise = 68;
  static constexpr int kLights = 12;
  static constexpr int kLightPitch = 29;
  static constexpr int kLightWidth = 17;
  static constexpr int kLightHeight = 16;
  static constexpr int kLightsWidth = 336;
  static constexpr int kGap = 18;
  static constexpr int kCycleMilliseconds = 2000;

  static QColor fillColor() { return QColor(50, 45, 46); }
  static QString castSourceSliceName() { return QStringLiteral("illustration-221_"); }

  explicit CopyAnimationView(QWidget* parent = nullptr);
  CopyAnimationView(const QRect& frame, QWidget* parent = nullptr);
  ~CopyAnimationView() override;

  // May be called from any thread; the work is done later on the main thread.
  void showCopyAnimation();

  // The stage's rectangle in a view of `size` (top-down coordinates).
  static QRect stageRect(const QSize& size);

  QWidget* animationView() const { return _animationView; }
  QLabel* castSource() const { return _castSource; }
  QWidget* connectLights() const { return _connectLights; }
  QLabel* light(int index) const;
  // The slice each light shows now, and the frame (1..12) of the round.
  QString lightSliceName(int index) const;
  int currentFrame() const { return frame_; }
  QVariantAnimation* lightsAnimation() const { return lightsAnimation_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void doShowCopyAnimation();
  void showFrame(int frame);

  QWidget* _animationView = nullptr;
  QLabel* _castSource = nullptr;
  QWidget* _connectLights = nullptr;
  std::array<QLabel*, kLights> lights_{};
  std::array<QString, kLights> lightNames_{};
  QVariantAnimation* lightsAnimation_ = nullptr;
  int frame_ = 0;
};
