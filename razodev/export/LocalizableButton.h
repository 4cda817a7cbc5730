#pragma once
// A push button that translates its texts (title, alternate title, tool
// tip) through the main bundle's table, the text itself being the key and
// the fallback, and that grows to fit a new title but never shrinks.
//
// The alternate title is shown while a checkable button is checked. With a
// cell (LocalizableButtonCell) the title is drawn by the cell's rule.

#include <QPushButton>
#include <QString>
#include <memory>

#include "AttributedString.h"

class LocalizableButtonCell;

class LocalizableButton : public QPushButton {
  Q_OBJECT

 public:
  explicit LocalizableButton(QWidget* parent = nullptr);
  ~LocalizableButton() override;

  // Translates the title and the tool tip it was built with (each only when
  // present); for buttons set up in code before they are shown.
  virtual void awakeFromNib();

  QString title() const { return text(); }
  void setTitle(const QString& title);
  QString alternateTitle() const { return alternateTitle_.text; }
  void setAlternateTitle(const QString& title);
  void setToolTip(const QString& tip);
  // Attributed titles are shown as given (not translated).
  AttributedString attributedTitle() const;
  void setAttributedTitle(const AttributedString& title);
  AttributedString attributedAlternateTitle() const { return alternateTitle_; }
  void setAttributedAlternateTitle(const AttributedString& title);

  // Fits the button to its title; keeps the fitted frame only when it is
  // wider than the frame before, else the frame before stays.
  void autoAdjustSizeToFitTitle();

  LocalizableButtonCell* cell() const { return cell_.get(); }
  void setCell(std::unique_ptr<LocalizableButtonCell> cell);

  // The size the button needs for its current title.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The title shown now (the alternate one while checked, when there is one).
  AttributedString shownTitle() const;
  bool showsAlternateTitle() const;
  void applyTitle(const AttributedString& title);

 private:
  AttributedString attributedTitle_;
  AttributedString alternateTitle_;
  std::unique_ptr<LocalizableButtonCell> cell_;
};
