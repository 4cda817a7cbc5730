#pragma once
// A read-only field whose text carries links; a click on a link opens it
// (http and https only) and the pointer becomes a hand over every link.

#include <QLabel>
#include <QList>
#include <QRectF>
#include <QTextDocumentFragment>
#include <QVariant>

#include <memory>

class QTextDocument;

class HyperlinkTextField : public QLabel {
  Q_OBJECT

 public:
  explicit HyperlinkTextField(QWidget* parent = nullptr);
  ~HyperlinkTextField() override;

  // The text with its links (anchors).
  void setAttributedStringValue(const QTextDocumentFragment& text);
  QTextDocumentFragment attributedStringValue() const;
  void setStringValue(const QString& text);
  QString stringValue() const;

  struct HyperlinkInfo {
    int start = 0;
    int length = 0;
    QVariant url;  // the link value (string)
    QRectF rect;   // in the field's coordinates
  };
  // One entry per line rectangle of every link; empty without links.
  QList<HyperlinkInfo> hyperlinkInfos() const;

  // The laid-out copy of the text used for hit testing, placed at
  // titleRect().topLeft().
  std::unique_ptr<QTextDocument> textView() const;
  QRect titleRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<QTextDocument> text_;
};
