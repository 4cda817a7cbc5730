#pragma once
// A bar filled with the tiles of "DownloadingBottomMiddle", the tiles
// starting at the bar's own corner wherever it sits in its window.

#include <QImage>
#include <QWidget>

class MTDownloadingOptionsView : public QWidget {
  Q_OBJECT
 public:
  explicit MTDownloadingOptionsView(QWidget* parent = nullptr);

  // The three pictures, loaded once for the process.
  static const QImage& bottomLeft();
  static const QImage& bottomRight();
  static const QImage& bottomMiddle();

 protected:
  void paintEvent(QPaintEvent* event) override;
};
