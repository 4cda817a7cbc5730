#pragma once
// A token field drawn by the skinned token field cell: finished tokens sit on
// the left, the text being typed follows them. Typing one of the tokenizing
// characters, pressing Return or leaving the field turns the typed text into
// a token; Backspace in an empty field takes the last token back into the
// text.

#include "MGTokenTextFieldCell.h"

#include <QLineEdit>

class MGTokenField : public QLineEdit {
  Q_OBJECT

 public:
  explicit MGTokenField(QWidget* parent = nullptr);

  MGTokenTextFieldCell& cell() { return cell_; }
  const MGTokenTextFieldCell& cell() const { return cell_; }

  QStringList tokens() const { return cell_.tokens(); }
  void setTokens(const QStringList& tokens);
  // Turns the typed text into tokens (split at the tokenizing characters,
  // blanks trimmed, empty parts dropped) and clears it.
  void tokenizeText();

 signals:
  void tokensChanged(const QStringList& tokens);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void onTextEdited(const QString& text);
  void updateEditor();

  MGTokenTextFieldCell cell_;
};
