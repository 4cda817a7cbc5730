#pragma once
// The application's icon with the download badge: while the count is above
// zero, a light disc in the icon's lower right corner with a green wedge for
// the progress, the count, and a ring around it. One shared view; the
// download queue feeds it and the picture becomes the windows' icon (the
// tile docks and task bars show), except while a conversion run shows its
// own badge there.
//
// Main thread only.

#include <QImage>
#include <QWidget>

class MTDockIconContentView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kIconSize = 128;

  // The shared view, made on first use with the application's icon,
  // progress 0 and count 0.
  static MTDockIconContentView* shareDockIconContentView();

  MTDockIconContentView(const QImage& image, double progress, int num);
  ~MTDockIconContentView() override;

  double progress() const { return progress_; }
  int num() const { return num_; }
  QImage logoImage() const { return logoImage_; }
  // Stores both and redraws; the windows' icon follows.
  void setProgress(double progress, int num);

  // The picture of an icon of side `size` points at `scale` device pixels
  // per point: the logo and, for a count above 0, the badge.
  static QImage render(const QImage& logo, double progress, int num, int size, qreal scale = 1);
  // The count's text and its point size: "%d" at 20 points, from 1000 on
  // "999+" at 16 points with the "+" raised.
  static QString numText(int num);
  static int numFontSize(int num) { return num >= 1000 ? 16 : 20; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static void draw(QPainter& p, const QImage& logo, double progress, int num, qreal w, qreal h);
  void installIcon();

  double progress_ = 0;
  int num_ = 0;
  QImage logoImage_;
  bool installed_ = false;
};
