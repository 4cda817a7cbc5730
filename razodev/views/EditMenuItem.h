#pragma once
// One row of an edit menu: a title (or a one-point separator), a check image
// shown while the row is selected, a hover look and an action.
//
// Rows are 30 points high. The geometry functions work in the row's own
// coordinates with y growing upwards from its bottom edge; painting converts
// to the widget's top-down coordinates.
//
// The action is sent only for an enabled row that has a target (a row whose
// target has gone away sends nothing); the row itself is the sender.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

#include "SkinTypes.h"

class EditMenuItem : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kRowHeight = 30;
  static constexpr qreal kSeparatorHeight = 1;
  static constexpr qreal kTitleLeft = 8.5;

  // A row sized to its title (measured width + 17 by 30); nullptr for a null
  // title. The row belongs to `parent`, or to the caller until a menu takes
  // it over.
  static EditMenuItem* initWithTitle(const QString& title, QObject* target, SkinAction action,
                                     QWidget* parent = nullptr);
  // A separator row, 57 by 1, without title, target or action.
  static EditMenuItem* initSeparator(QWidget* parent = nullptr);

  ~EditMenuItem() override;

  QString title() const { return title_; }
  void setTitle(const QString& title);
  QObject* target() const { return target_; }
  SkinAction action() const { return action_; }
  bool isSeparator() const { return separator_; }
  bool isMouseIn() const { return mouseIn_; }
  QVariant representedObject() const { return representedObject_; }
  void setRepresentedObject(const QVariant& object) { representedObject_ = object; }
  bool isEnable() const { return enabled_; }
  void setIsEnable(bool enable);
  bool isSelected() const { return selected_; }
  void setIsSelected(bool selected);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // Title font and colour while enabled and not hovered; a missing font
  // draws in the 12-point application font, an invalid colour in black.
  std::optional<QFont> titleFont() const { return titleFont_; }
  QColor titleColor() const { return titleColor_; }
  void setTitleFont(const std::optional<QFont>& font, const QColor& color);
  QImage selectImage() const { return selectImage_; }
  void setSelectImage(const QImage& image);
  QImage hightlightSelectImage() const { return hightlightSelectImage_; }
  void setHightlightSelectImage(const QImage& image);

  // Where the title is drawn (row coordinates, y up); its x follows the
  // check image at each drawing.
  QRectF titleRect() const { return titleRect_; }

  // Gives the row the hover look.
  void highlight();
  // Hover in and out (from the pointer, or from a menu following a drag).
  void mouseEntered();
  void mouseExited();
  // Sends the action to the target when the row is enabled.
  void sendTargetAction();
  bool acceptsFirstResponder() const { return true; }

  // Colours of a row in its state.
  struct Look {
    QColor background;
    QColor text;
  };
  static Look rowLook(bool enabled, bool hovered, bool separator, const QColor& titleColor);
  // The title measured as the row measures it (11-point font, 200 by 25 box).
  static QSizeF measureTitle(const QString& title);
  // The check image's rectangle in a row of that height.
  static QRectF checkImageRect(qreal rowHeight, const QSizeF& imageSize);
  // The title's x after a check image of that width.
  static qreal titleXAfterImage(qreal imageWidth) { return imageWidth + kTitleLeft + 5; }
  // The check image drawn for a selected row in that hover state (the
  // row's own images, else the main atlas's check marks).
  QImage checkImage(bool hovered) const;

  // A rectangle of the row's coordinates in widget coordinates.
  QRectF toWidget(const QRectF& r) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  EditMenuItem(const QString& title, QObject* target, SkinAction action, bool separator,
               QWidget* parent);

  QString title_;
  QPointer<QObject> target_;
  SkinAction action_;
  QRectF titleRect_;
  int seenWidth_ = 0;
  bool separator_ = false;
  bool mouseIn_ = false;
  QVariant representedObject_;
  bool enabled_ = true;
  bool selected_ = false;
  int tag_ = 0;
  std::optional<QFont> titleFont_;
  QColor titleColor_;
  QImage selectImage_;
  QImage hightlightSelectImage_;
};
