#pragma once
// The format row of the format picker's right list: the format's icon and
// title, a size or bit-rate text, a codec text, a settings button and a
// delete button. The delete button shows while the pointer is over the row
// (the hover row tells the cell through setMouseInside) unless the picker
// said it never shows (built-in formats). Each button shows its mouse-over
// image while the pointer is over it, its pressed image while pressed.
//
// The picker fills the texts and the icon name and wires the buttons; the
// cell only draws its states. Geometry is top-down, in the cell's own
// coordinates.

#include <QImage>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "FormatCategoryTCV.h"
#include "FormatItem.h"

class OVHoverButton;
class QLabel;

class FormatDetailTCV : public QWidget {
  Q_OBJECT

 public:
  static QString identifier() { return QStringLiteral("format cell view"); }
  static constexpr int kRowHeight = 50;
  static constexpr int kButtonSize = 20;

  // Slices of the "MainSlice" atlas.
  static QString modifyNormalSlice() { return QStringLiteral("Slice-picture-459_"); }
  static QString modifyHoverSlice() { return QStringLiteral("Slice-picture-461_"); }
  static QString modifyPressedSlice() { return QStringLiteral("Slice-picture-463_"); }
  static QString deleteNormalSlice() { return QStringLiteral("Slice-Delete-Normal"); }
  static QString deleteHoverSlice() { return QStringLiteral("Slice-Delete-Hover"); }
  static QString deletePressedSlice() { return QStringLiteral("Slice-Delete-Pressed"); }

  explicit FormatDetailTCV(QWidget* parent = nullptr);
  ~FormatDetailTCV() override;

  QLabel* textField() const { return textField_; }
  QLabel* imageView() const { return imageView_; }
  QLabel* lblSize() const { return lblSize_; }
  QLabel* lblAVEncoder() const { return lblAVEncoder_; }
  OVHoverButton* btnModify() const { return btnModify_; }
  OVHoverButton* btnDelete() const { return btnDelete_; }
  // Outlet setters: the settings button gets its normal and pressed images;
  // the delete button its normal and pressed images, and it hides. The cell
  // takes the button as a child (the one before is destroyed).
  void setBtnModify(OVHoverButton* button);
  void setBtnDelete(OVHoverButton* button);

  // The row's object: its catalogue entry (a FormatItemPtr), set by the
  // table from the picker's answer; the buttons' actions read it.
  QVariant objectValue() const { return objectValue_; }
  Q_INVOKABLE void setObjectValue(const QVariant& value) { objectValue_ = value; }
  // The entry held as the object, or null.
  FormatItemPtr formatItem() const { return objectValue_.value<FormatItemPtr>(); }

  QString iconName() const { return iconName_; }
  void setIconName(const QString& name);

  // True: the delete button never shows.
  bool shouldHideDeleteBtn() const { return shouldHideDeleteBtn_; }
  void setShouldHideDeleteBtn(bool hide);
  // Told by the hover row as the pointer enters or leaves it: the delete
  // button shows only while the pointer is inside and it may show.
  Q_INVOKABLE void setMouseInside(bool inside);
  bool mouseInside() const { return mouseInside_; }
  // Store the flag and show the mouse-over or normal image of that button.
  void setMouseInSideModifyBtn(bool inside);
  void setMouseInSideDeleteBtn(bool inside);
  bool mouseInSideModifyBtn() const { return mouseInSideModifyBtn_; }
  bool mouseInSideDeleteBtn() const { return mouseInSideDeleteBtn_; }

  // Takes the pointer's place now and sets both buttons' flags by whether it
  // lies over them (the cell does this whenever it is shown or laid out).
  void updateTrackingAreas();

  // Stores the style, then, while the cell lies in a table row, draws the
  // selected or normal look by that row's selection.
  int backgroundStyle() const { return backgroundStyle_; }
  Q_INVOKABLE void setBackgroundStyle(int style);
  bool showsSelectedLook() const { return selectedLook_; }

 protected:
  // The selected or normal look of the icon and the texts.
  virtual void applyLook(bool selected);
  virtual void layoutParts();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  static void colourLabel(QLabel* label, bool selected);

 private:
  void watchButton(OVHoverButton* button);

  QLabel* textField_ = nullptr;
  QLabel* imageView_ = nullptr;
  QLabel* lblSize_ = nullptr;
  QLabel* lblAVEncoder_ = nullptr;
  OVHoverButton* btnModify_ = nullptr;
  OVHoverButton* btnDelete_ = nullptr;
  QVariant objectValue_;
  QString iconName_;
  bool mouseInside_ = false;
  bool mouseInSideModifyBtn_ = false;
  bool mouseInSideDeleteBtn_ = false;
  bool shouldHideDeleteBtn_ = false;
  int backgroundStyle_ = 0;
  bool selectedLook_ = false;
};
