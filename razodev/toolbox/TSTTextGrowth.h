#pragma once
// A text field that grows with its text: wrapped text that needs more room
// than the field had when it was laid out makes the field taller (never
// shorter than that first size). Direction 0 keeps the top edge, direction
// 1 keeps the bottom edge. Every change of the frame's height is told with
// frameHeightChanged(delta) so that the views below can follow.
//
// An optional length formatter refuses an edit that makes the text longer
// than its limit (the text stays as it was).

#include <QPointer>
#include <QSize>
#include <QTextEdit>

#include "MaxLengthFormatter.h"

class TSTTextGrowth : public QTextEdit {
  Q_OBJECT
 public:
  explicit TSTTextGrowth(QWidget* parent = nullptr);

  // Records the laid-out size as the smallest size (awakeFromNib).
  void awakeFromNib();
  QSize originalSize() const { return originalSize_; }

  bool useAutoLayout() const { return useAutoLayout_; }
  void setUseAutoLayout(bool use) { useAutoLayout_ = use; }
  unsigned direction() const { return direction_; }
  void setDirection(unsigned direction) { direction_ = direction; }

  QString stringValue() const { return toPlainText(); }
  // Sets the text and lays out with the width-bounded size.
  void setStringValue(const QString& text);

  void setFormatter(MaxLengthFormatter* formatter) { formatter_ = formatter; }
  MaxLengthFormatter* formatter() const { return formatter_; }

  // The size the text needs at the current width (unbounded height).
  QSize intrinsicContentSize1() const;
  // The live size while editing: the used text height plus 5; cached and
  // reused while not editing.
  QSize intrinsicContentSize();
  // Height to the larger of the original and the measured height.
  void adjustFrame(const QSize& measured);

 signals:
  void frameHeightChanged(int delta);
  // The user changed the text (not setStringValue()).
  void userTextChanged();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void textDidChange();
  int chromeHeight() const;

  bool useAutoLayout_ = false;
  unsigned direction_ = 0;
  bool hasLastIntrinsicSize_ = false;
  bool isEditing_ = false;
  bool settingText_ = false;
  QSize originalSize_;
  QSize lastIntrinsicSize_;
  QString lastAccepted_;
  QPointer<MaxLengthFormatter> formatter_;
};
