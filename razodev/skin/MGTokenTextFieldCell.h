#pragma once
// A token field cell skinned like the kit's text fields. A private skinned
// text field cell (style 1, nine-part) draws the background and answers the
// focus-ring and style settings; this cell draws the tokens and the text
// being typed. Its editor's insertion point has the kit's dark text colour.

#include "MGTextFieldCell.h"

#include <QStringList>
#include <memory>
#include <vector>

class QLineEdit;

class MGTokenTextFieldCell {
 public:
  MGTokenTextFieldCell();
  MGTokenTextFieldCell(const MGTokenTextFieldCell& other);
  MGTokenTextFieldCell& operator=(const MGTokenTextFieldCell& other);
  virtual ~MGTokenTextFieldCell();

  static QColor insertionPointColor() { return QColor(52, 49, 58); }
  // The standard token look.
  static QColor tokenFillColor() { return QColor(222, 231, 248); }
  static QColor tokenBorderColor() { return QColor(164, 189, 236); }
  static constexpr qreal kTokenGap = 3;
  static constexpr qreal kTokenPadding = 6;

  QStringList tokens() const { return tokens_; }
  void setTokens(const QStringList& tokens) { tokens_ = tokens; }
  // The text typed after the last token.
  QString text() const { return text_; }
  void setText(const QString& text) { text_ = text; }
  // Characters that end a token while typing; "," by default.
  QString tokenizingCharacterSet() const { return tokenizing_; }
  void setTokenizingCharacterSet(const QString& chars) { tokenizing_ = chars; }
  QFont font() const { return font_; }
  void setFont(const QFont& font) { font_ = font; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // The private skinned cell (never null).
  MGTextFieldCell* textFieldCell() const { return inner_.get(); }

  // Forwarded to the private cell.
  void setDrawMode(int mode) { inner_->setDrawMode(mode); }
  void setStyle(unsigned style) { inner_->setStyle(style); }
  unsigned style() const { return inner_->style(); }
  void setStyleLink(unsigned style) { inner_->setStyleLink(style); }
  unsigned styleLink() const { return inner_->styleLink(); }
  void setImageName(const QString& name) { inner_->setImageName(name); }
  QString imageName() const { return inner_->imageName(); }
  void setNormalBGImageSliceName(const QString& name) { inner_->setNormalBGImageSliceName(name); }
  QString normalBGImageSliceName() const { return inner_->normalBGImageSliceName(); }
  bool drawsFocusRing() const { return inner_->drawsFocusRing(); }
  bool drawsBackground() const { return inner_->drawsBackground(); }

  // Where the tokens go in `frame`, one rectangle each, left to right on one
  // line, vertically centred in the title rectangle.
  std::vector<QRectF> tokenRects(const QRectF& frame) const;
  // Where the typed text starts: after the last token (or at the title
  // rectangle's left edge when there is none).
  QRectF textRect(const QRectF& frame) const;

  // The background from the private cell, then the tokens and the text.
  void drawWithFrame(QPainter* painter, const QRectF& frame) const;
  void drawInteriorWithFrame(QPainter* painter, const QRectF& frame, bool withText = true) const;

  // Prepares the editor that edits the cell's text: its insertion point gets
  // the kit's dark text colour. Answers the editor.
  QLineEdit* setUpFieldEditorAttributes(QLineEdit* editor) const;

 private:
  QRectF titleRect(const QRectF& frame) const;

  std::unique_ptr<MGTextFieldCell> inner_;
  QStringList tokens_;
  QString text_;
  QString tokenizing_ = QStringLiteral(",");
  QFont font_;
  bool enabled_ = true;
};
