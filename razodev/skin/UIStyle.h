#pragma once
// A style of a hover button: the slice names of its four states (normal,
// hover, down, disabled), parsed from one comma-separated string, with an
// optional title, tool tip, title colour and draw mode.
//
// A null QString stands for "none" (the button's own value is left alone);
// an invalid QColor likewise. Styles are handed around as shared pointers;
// the string constructors answer nullptr for a null slice string.

#include <QColor>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

class UIStyle;
using UIStylePtr = std::shared_ptr<UIStyle>;

class UIStyle {
 public:
  UIStyle() = default;

  // The string is trimmed of white space and line ends at both ends and split
  // on every "," (pieces kept as they are, empty ones included). nullptr for
  // a null string.
  static UIStylePtr styleWithSlice(const QString& slices, const QString& stringValue, const QString& toolTip);
  static UIStylePtr styleWithSlice(const QString& slices);
  static UIStylePtr styleWithSliceStringValue(const QString& slices, const QString& stringValue);
  static UIStylePtr styleWithSliceToolTip(const QString& slices, const QString& toolTip);
  static UIStylePtr styleWithSliceTextColor(const QString& slices, const QColor& textColor);
  // A ready array of names, not trimmed; draw mode 0, no title or tool tip.
  static UIStylePtr styleWithSliceArray(const QStringList& sliceArray);
  // The names up to the first null string (the list's end marker), in order.
  static UIStylePtr styleWithSliceNames(std::initializer_list<QString> names);

  QString stringValue() const { return stringValue_; }
  void setStringValue(const QString& value) { stringValue_ = value; }
  QString toolTip() const { return toolTip_; }
  void setToolTip(const QString& value) { toolTip_ = value; }
  QStringList sliceArray() const { return sliceArray_; }
  void setSliceArray(const QStringList& value) { sliceArray_ = value; }
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& value) { textColor_ = value; }
  int drawMode() const { return drawMode_; }
  void setDrawMode(int value) { drawMode_ = value; }

  // The state names: the entry of that state trimmed, the normal name when
  // the array is too short for the state; an entry present but empty stays
  // empty. normalSlice() is null for an empty array.
  QString normalSlice() const;
  QString hoverSlice() const;
  QString downSlice() const;
  QString disableSlice() const;

 private:
  QString stringValue_;
  QString toolTip_;
  QStringList sliceArray_;
  QColor textColor_;
  int drawMode_ = 0;
};
