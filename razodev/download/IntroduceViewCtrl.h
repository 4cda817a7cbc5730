#pragma once
// The introduction a download list shows while it has no rows: a picture
// and the one line that tells how a download starts. The view fills its
// parent's area and keeps picture and text centred as it is resized.
//
// The controller lives as long as its view (it is the view's child).

#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

class IntroduceViewCtrl : public QObject {
  Q_OBJECT
 public:
  // Makes the view inside `parentView` (hidden until shown).
  explicit IntroduceViewCtrl(QWidget* parentView);

  QWidget* view() const { return view_; }
  QLabel* lblTitle() const { return lblTitle_; }
  QLabel* img1() const { return img1_; }
  QLabel* img2() const { return img2_; }
  QLabel* lblText1() const { return lblText1_; }
  QLabel* lblText2() const { return lblText2_; }

  static constexpr int kPictureWidth = 302;
  static constexpr int kPictureHeight = 200;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutView();

  QPointer<QWidget> view_;
  QLabel* lblTitle_ = nullptr;
  QLabel* img1_ = nullptr;
  QLabel* img2_ = nullptr;
  QLabel* lblText1_ = nullptr;
  QLabel* lblText2_ = nullptr;
};
