#pragma once
// The sub-category row of the format picker's left list: the sub-category's
// icon (a slice of the "FormatIcons" atlas) and its title. The picker fills
// the title and the icon name; the cell draws its selected look: the icon's
// "-Alt" slice and the title in the accent colour.
//
// Geometry is top-down, in the cell's own coordinates.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

class FormatCategoryTCV : public QWidget {
  Q_OBJECT

 public:
  // The identifier the picker asks its table for this kind of cell by.
  static QString identifier() { return QStringLiteral("category table cell view"); }
  static constexpr int kRowHeight = 36;

  // The picker's colours (device RGB): text (61, 57, 58), accent
  // (52, 129, 254) for selected rows.
  static QColor textColor() { return QColor(61, 57, 58); }
  static QColor accentColor() { return QColor(52, 129, 254); }
  // The atlas of the row icons and the slice a row shows: the icon name, or
  // the icon name followed by "-Alt" while the row is selected.
  static QString iconAtlas() { return QStringLiteral("FormatIcons"); }
  static QString iconSliceName(const QString& iconName, bool selected);
  // Gives a text label of a cell its colour.
  static void colourText(QLabel* label, const QColor& color);


  explicit FormatCategoryTCV(QWidget* parent = nullptr);
  ~FormatCategoryTCV() override;

  QLabel* textField() const { return textField_; }
  QLabel* imageView() const { return imageView_; }

  // The icon's base name (copied); the icon shows at once.
  QString iconName() const { return iconName_; }
  void setIconName(const QString& name);

  // Stores the style (TableRowView::BackgroundStyle), then, while the cell
  // lies in a table row, draws the selected or normal look by that row's
  // selection. The row sends it whenever its selection changes.
  int backgroundStyle() const { return backgroundStyle_; }
  Q_INVOKABLE void setBackgroundStyle(int style);
  // The look last drawn: selected or not.
  bool showsSelectedLook() const { return selectedLook_; }

  // Whether the cell's parent is a selected table row; false (and `inRow`
  // false) when its parent is no table row.
  static bool rowSelectionOf(const QWidget* cell, bool* inRow);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLook(bool selected);
  void layoutParts();

  QLabel* textField_ = nullptr;
  QLabel* imageView_ = nullptr;
  QString iconName_;
  int backgroundStyle_ = 0;
  bool selectedLook_ = false;
};
