#pragma once
// The output title of a list row: a plain label (truncated in the middle)
// until its delegate lets a click make it an editable white field. Edits go
// through a TitleFormatter when one is set: a change the formatter refuses
// (typing, pasting, dropping, undo) puts back the text and selection from
// before it.
//
// Only a left click asks to edit; a label passes other clicks and its
// context menu on to the widget beneath.
//
// Escape puts back the text the edit started with, then ends the edit like
// Return does; the delegate is told once per edit.

#include "TitleFormatter.h"

#include <QLineEdit>

class TWEditTitleDelegate;

class TWEditTitle : public QLineEdit {
  Q_OBJECT
 public:
  explicit TWEditTitle(QWidget* parent = nullptr);
  ~TWEditTitle() override;

  TWEditTitleDelegate* delegate() const { return delegate_; }
  void setDelegate(TWEditTitleDelegate* delegate) { delegate_ = delegate; }
  // Not owned; nullptr accepts every edit.
  TitleFormatter* formatter() const { return formatter_; }
  void setFormatter(TitleFormatter* formatter) { formatter_ = formatter; }

  // True: editable, selectable, bordered white field with black text, and
  // the field takes the keyboard focus (its text selected). False: a label
  // in (52, 49, 58) without border or background, truncated in the middle.
  void setIsEditable(bool editable);
  bool isEditable() const { return editable_; }

  // The text colour of the label look.
  static QColor labelTextColor() { return QColor(52, 49, 58); }

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TitleFormatter::Range selection() const;
  void setSelectionRange(const TitleFormatter::Range& range);
  void endEditing();

  TWEditTitleDelegate* delegate_ = nullptr;
  TitleFormatter* formatter_ = nullptr;
  bool editable_ = false;
  bool ending_ = false;
  QString textAtEditStart_;
};
