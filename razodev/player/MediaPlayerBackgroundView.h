#pragma once
// What the player window shows behind the video: a dark fill and, in a
// 750 x 410 animation view kept centred (68 points above the middle), the
// state pictures: nothing, stand-by, music, an error with its message,
// loading (a spinning ChrysanthemumLayer in front of the stand-by picture),
// connecting to a cast device (the cast source, a running row of twelve
// lights and the stand-by picture) and playing on a cast device.
//
// Pictures are slices of the "illustration" atlas shown at their own size,
// centred in the animation view (while connecting, the cast source, the
// lights and the stand-by picture stand in one centred row, 18 points
// apart; playing on the device keeps the picture and centres it again).
// The message is one line in a band 40 points high across the
// animation view; its height above the animation view's bottom is the
// bottom of the animation view in the frame given at construction, kept
// inside the animation view.
//
// Threads: the loading, connecting and playing states may be asked for from
// any thread: from another thread the change is queued to the main thread
// (and dropped when the view is gone); on the main thread it happens at once,
// so the states asked for on the main thread always apply in order. The
// other states are asked for on the main thread.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class ChrysanthemumLayer;
class QLabel;
class QVariantAnimation;

class MediaPlayerBackgroundView : public QWidget {
  Q_OBJECT

 public:
  enum class State { None, StandBy, Music, Error, Loading, Connecting, Playing };

  static constexpr int kAnimationWidth = 750;
  static constexpr int kAnimationHeight = 410;
  static constexpr int kAnimationRaise = 68;
  static constexpr int kTipsHeight = 40;
  static constexpr int kSpinnerSize = 125;
  static constexpr int kLights = 12;
  static constexpr int kLightWidth = 17;
  static constexpr int kLightHeight = 16;
  static constexpr int kLightPitch = 29;
  static constexpr int kLightsWidth = 336;
  static constexpr int kConnectGap = 18;
  static constexpr int kLightFrames = 12;
  static constexpr int kLightCycleMilliseconds = 2000;

  static QColor fillColor() { return QColor(50, 45, 46); }
  // The message's colour: light on the dark fill, so that it reads.
  static QColor tipsColor() { return QColor(221, 221, 221); }

  static QString standByPictureName() { return QStringLiteral("illustration-32_"); }
  static QString musicPictureName() { return QStringLiteral("illustration-175_"); }
  static QString errorPictureName() { return QStringLiteral("prompt_"); }
  static QString castSourcePictureName() { return QStringLiteral("illustration-221_"); }
  // The picture of light `light` (0..11) in frame `frame` (1..12) of the
  // connecting animation: the frame after a light's index lights it fully
  // ("dian-3_"), the next two fade it ("dian-2_", "dian-1_"), every other
  // frame it rests ("dian-4_"); so a bright light with a fading tail runs
  // along the row.
  static QString connectLightSliceName(int light, int frame);

  // The animation view's rectangle in a view of `size` (top-down).
  static QRect animationRect(const QSize& size);

  // `frame` is the view's geometry in its parent.
  explicit MediaPlayerBackgroundView(const QRect& frame, QWidget* parent = nullptr);
  ~MediaPlayerBackgroundView() override;

  void showNoneAnimation();
  void showStandByAnimation();
  void showMusicAnimation();
  void showErrorAnimation(const QString& message);
  void showLoadingAnimation();
  void showConnectAnimation(const QString& deviceName);
  void showPlayingAnimation(const QString& deviceName);

  // --- what is shown (for the window and for checks) ---
  State state() const { return state_; }
  QWidget* animationView() const { return animationView_; }
  // The slice the picture shows, empty while it is hidden.
  QString pictureName() const;
  QRect pictureFrame() const;
  // The message, empty while it is hidden.
  QString tipsText() const;
  QRect tipsFrame() const;
  // The spinner (nullptr until the first loading state).
  ChrysanthemumLayer* chrysanthemum() const { return chrysanthemum_; }
  bool isSpinnerShown() const;
  bool isCastSourceShown() const;
  QRect castSourceFrame() const;
  QRect lightsFrame() const;
  bool isConnectAnimationRunning() const;
  // The frame (1..12) the lights show now.
  int connectFrame() const { return connectFrame_; }
  // The slice light `index` shows now.
  QString lightSliceName(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Runs `work` at once on the main thread, else queues it there.
  void onMainThread(std::function<void()> work);
  void doLoading();
  void doConnect(const QString& deviceName);
  void doPlaying(const QString& deviceName);

  void showPicture(const QString& name);
  void placePictureCentred();
  void showTips(const QString& text);
  void hideSpinner();
  void hideCast();
  void setConnectFrame(int frame);

  State state_ = State::None;
  QLabel* moniter_ = nullptr;
  QWidget* connectLights_ = nullptr;
  std::array<QLabel*, kLights> lights_{};
  std::array<QString, kLights> lightNames_{};
  QLabel* castSource_ = nullptr;
  QLabel* tips_ = nullptr;
  QWidget* animationView_ = nullptr;
  ChrysanthemumLayer* chrysanthemum_ = nullptr;
  QVariantAnimation* lightsAnimation_ = nullptr;
  QString pictureName_;
  int connectFrame_ = 1;
};
