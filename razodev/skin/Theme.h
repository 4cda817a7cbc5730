#pragma once
// A named set of colours for the painted (not sliced) parts of the interface.
// Every operation answers a new opaque colour; a theme with other colours is
// a subclass.

#include <QColor>

class Theme {
 public:
  virtual ~Theme() = default;

  virtual QColor headerBackgroundColor() const;
  virtual QColor toolBarSelectedColor() const;
  virtual QColor hoverButtonStrokeNormalTextColor() const;
  virtual QColor hoverButtonStrokeOverTextColor() const;
  virtual QColor hoverButtonStrokeDownTextColor() const;
  virtual QColor hoverButtonStrokeDisableTextColor() const;
  virtual QColor hoverButtonFillNormalTextColor() const;
  virtual QColor hoverButtonFillOverTextColor() const;
  virtual QColor hoverButtonFillDownTextColor() const;
  virtual QColor hoverButtonFillDisableTextColor() const;
  virtual QColor textFieldColor() const;
  virtual QColor textFieldHighlightColor() const;
};
