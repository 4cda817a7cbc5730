#pragma once
// A text field drawn by one of the kit's text field cells: the cell paints
// the background and, while the field is not being edited, the text; while
// editing, the line edit's editor sits in the cell's editing frame.

#include <QLineEdit>
#include <memory>

#include "SkinTextFieldCell.h"

class SkinTextField : public QLineEdit {
  Q_OBJECT

 public:
  // A field with the plain cell, or with `cell` (must not be null).
  explicit SkinTextField(QWidget* parent = nullptr);
  explicit SkinTextField(std::unique_ptr<SkinTextFieldCell> cell, QWidget* parent = nullptr);
  ~SkinTextField() override;

  SkinTextFieldCell* cell() const { return cell_.get(); }
  // Replaces the cell; the field's text, placeholder, font and alignment go
  // to the new one. A null cell is ignored.
  void setCell(std::unique_ptr<SkinTextFieldCell> cell);

  // The editor's margins for a field of `size` drawn by `cell`.
  static QMargins editorMargins(const SkinTextFieldCell& cell, const QSize& size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void syncCell();
  void updateEditor();

  std::unique_ptr<SkinTextFieldCell> cell_;
};
