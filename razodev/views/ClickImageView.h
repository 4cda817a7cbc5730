#pragma once
// A clickable promotion image: a click opens its web address in the
// desktop's browser. Only http and https addresses are opened, handed to the
// desktop as data (never through a shell); anything else is refused and
// logged.

#include <QImage>
#include <QString>
#include <QWidget>

class ClickImageView : public QWidget {
 public:
  explicit ClickImageView(QWidget* parent = nullptr);

  // The image, drawn centred and scaled down to fit when larger than the view.
  QImage image() const { return image_; }
  void setImage(const QImage& image);

  QString url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage image_;
  QString url_;
};
