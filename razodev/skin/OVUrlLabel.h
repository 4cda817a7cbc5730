#pragma once
// A label whose underlined text opens a web address when clicked: a normal
// colour and a colour while the pointer is over the text, an optional
// target and action sent first, and the clickable area `textFrame` computed
// from the text by resetAttributedString (empty until then: clicks then go
// to the label itself).

#include "SkinTypes.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QRect>

class OVUrlLabel : public QLabel {
  Q_OBJECT

 public:
  // Clicks enabled; normal colour (255, 113, 0), not applied until
  // setNormalForegroundColor or resetAttributedString; no mouse-over colour.
  explicit OVUrlLabel(QWidget* parent = nullptr);

  QString url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }

  bool enableClick() const { return enableClick_; }
  void setEnableClick(bool enable);

  QColor normalForegroundColor() const { return normalForegroundColor_; }
  // Stores the colour and shows the text in it at once.
  void setNormalForegroundColor(const QColor& color);
  QColor moveOverForegroundColor() const { return moveOverForegroundColor_; }
  void setMoveOverForegroundColor(const QColor& color) { moveOverForegroundColor_ = color; }

  QRect textFrame() const { return textFrame_; }
  void setTextFrame(const QRect& frame) { textFrame_ = frame; }

  // Target (not owned; forgotten when it is destroyed) and action sent with
  // the label as sender on a click.
  void setClickURLAction(QObject* target, SkinAction action);

  QString stringValue() const { return text(); }
  // A null string becomes "".
  void setStringValue(const QString& value);

  // Normal colour and single underline over the whole text; textFrame from
  // the text's width plus 10 points and the alignment.
  void resetAttributedString();
  // The same with the mouse-over colour; textFrame = width + 10 from the left.
  void resetMoveOverAttributedString();
  // Underline only; textFrame = the text's rectangle inside the bounds.
  void resetAttributedStringEx();
  // The area that follows the pointer is textFrame.
  void resetTrackingArea();

  // The clickable area for bounds, text width and alignment (0 left,
  // 1 right, other values: the whole bounds).
  static QRect textFrameFor(const QRect& bounds, int textWidth, int alignment);
  static QRect moveOverTextFrameFor(const QRect& bounds, int textWidth);

  // Whether the pointer is over the clickable area now.
  bool isPointerOver() const { return over_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int textWidthPlusMargin() const;
  int alignmentCode() const;
  void applyLook(const QColor& color, bool underline);
  void pointerMoved(const QPoint& pos);
  void mouseEntered();
  void mouseExited();

  QString url_;
  QPointer<QObject> target_;
  bool hasTarget_ = false;
  SkinAction action_;
  bool enableClick_ = true;
  QColor normalForegroundColor_;
  QColor moveOverForegroundColor_;
  QRect textFrame_;
  QRect trackingRect_;
  bool over_ = false;
};
