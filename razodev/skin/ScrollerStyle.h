#pragma once
// The look of the platform's scroll bars in this application: a light track
// with a darker knob, drawn from the scroller slices of the "window" atlas
// (the knob lit while the pointer is on it or it is dragged), as the
// skinned scrollers draw theirs. The underlying style keeps the geometry,
// the arrows, the hit testing and everything that is not a scroll bar.
//
// Qt's own styles paint the knob lighter than its groove here, so a list at
// its top seemed to have its knob at the bottom; every plain scroll bar and
// every skinned scroller that leaves its knob to the platform goes through
// this style once it is installed.

#include <QProxyStyle>

class ScrollerStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // Wraps `base` (the application's current style when null); takes it.
  explicit ScrollerStyle(QStyle* base = nullptr);

  // Makes a ScrollerStyle over the current style the application's style;
  // nothing when it already is one. Call it on the main thread, after the
  // application object exists.
  static void install();

  // Colours drawn when the atlas has no scroller slices.
  static QColor trackColor();
  static QColor knobColor(bool lit);

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget = nullptr) const override;
};
