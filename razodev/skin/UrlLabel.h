#pragma once
// A small blue label that opens its address (or, without one, its own text
// as an address) when the mouse is released over it. The text is truncated
// in the middle when it does not fit.

#include <QLabel>
#include <QUrl>

class UrlLabel : public QLabel {
  Q_OBJECT

 public:
  explicit UrlLabel(QWidget* parent = nullptr);

  QUrl url() const { return url_; }
  void setUrl(const QUrl& url) { url_ = url; }

  QString stringValue() const { return text(); }
  void setStringValue(const QString& value) { setText(value); }

  // What a click opens.
  QUrl urlToOpen() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QUrl url_;
};
