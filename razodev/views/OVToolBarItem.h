#pragma once
// One item of the custom tool bar (OVToolBar): identifier, label, image, tag,
// enabled state and the target/action pair the bar uses on a click, plus what
// the bar's drawing needs — per-state images, slice names, fonts and colours —
// and the state flags the bar sets (selected, mouse over, mouse down).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>

class OVToolBarItem {
 public:
  // Sent after a click selects the item (only while the item has a target).
  using Action = std::function<void(OVToolBarItem* sender)>;

  explicit OVToolBarItem(const QString& itemIdentifier);

  QString itemIdentifier() const { return identifier_; }
  QString label() const { return label_; }
  void setLabel(const QString& label) { label_ = label; }
  QImage image() const { return image_; }
  void setImage(const QImage& image) { image_ = image; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // The receiver of the action; the action is sent only while it exists.
  QObject* target() const { return target_; }
  void setTarget(QObject* target) { target_ = target; }
  Action action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }

  QColor labelColor() const { return labelColor_; }
  void setLabelColor(const QColor& c) { labelColor_ = c; }
  QFont labelFont() const { return labelFont_; }
  void setLabelFont(const QFont& f) { labelFont_ = f; }
  int imageHorMargin() const { return imageHorMargin_; }
  void setImageHorMargin(int m) { imageHorMargin_ = m; }
  // Layout style 0 to 5: label only, image only, image left of the label,
  // image above the label, background with label, image above the label on
  // a slice.
  int imagePosition() const { return imagePosition_; }
  void setImagePosition(int p) { imagePosition_ = p; }
  bool isSelected() const { return selected_; }
  void setSelected(bool s) { selected_ = s; }
  QFont selectedFont() const { return selectedFont_; }
  void setSelectedFont(const QFont& f) { selectedFont_ = f; }
  QImage selectedImage() const { return selectedImage_; }
  void setSelectedImage(const QImage& i) { selectedImage_ = i; }
  QColor selectedLabelColor() const { return selectedLabelColor_; }
  void setSelectedLabelColor(const QColor& c) { selectedLabelColor_ = c; }
  QImage alternateImage() const { return alternateImage_; }
  void setAlternateImage(const QImage& i) { alternateImage_ = i; }
  bool mouseDown() const { return mouseDown_; }
  void setMouseDown(bool d) { mouseDown_ = d; }
  bool mouseOver() const { return mouseOver_; }
  void setMouseOver(bool o) { mouseOver_ = o; }
  QImage disabledImage() const { return disabledImage_; }
  void setDisabledImage(const QImage& i) { disabledImage_ = i; }
  // A hidden item takes no room and is not drawn.
  bool isVisabled() const { return visabled_; }
  void setVisabled(bool v) { visabled_ = v; }
  QVariant itemData() const { return itemData_; }
  void setItemData(const QVariant& d) { itemData_ = d; }
  // The registered slice atlas and the slices per state.
  QString imageName() const { return imageName_; }
  void setImageName(const QString& n) { imageName_ = n; }
  QString normalSliceName() const { return normalSliceName_; }
  void setNormalSliceName(const QString& n) { normalSliceName_ = n; }
  QString hoverSliceName() const { return hoverSliceName_; }
  void setHoverSliceName(const QString& n) { hoverSliceName_ = n; }
  QString downSliceName() const { return downSliceName_; }
  void setDownSliceName(const QString& n) { downSliceName_ = n; }
  QString disabledSliceName() const { return disabledSliceName_; }
  void setDisabledSliceName(const QString& n) { disabledSliceName_ = n; }
  // 1 three-part slice, 2 nine-part slice, other values one slice stretched.
  int drawMode() const { return drawMode_; }
  void setDrawMode(int m) { drawMode_ = m; }
  // The red dot of a new or hot item.
  bool newOrHot() const { return newOrHot_; }
  void setNewOrHot(bool n) { newOrHot_ = n; }
  // Set by the bar to the item's rectangle when style 5 draws an image.
  QRectF icoFrame() const { return icoFrame_; }
  void setIcoFrame(const QRectF& r) { icoFrame_ = r; }
  // A click that selects the item clears the red dot.
  bool clickHideNewOrHot() const { return clickHideNewOrHot_; }
  void setClickHideNewOrHot(bool c) { clickHideNewOrHot_ = c; }

  // The image of the current state: disabled, else selected, else under
  // the mouse; the plain image when that one is missing or in the normal
  // state.
  QImage currentImage() const;
  // The slice of the current state, chosen the same way (down slice when
  // selected), the normal slice when that one is missing.
  QString currentSliceName() const;

 private:
  QString identifier_;
  QString label_;
  QImage image_;
  int tag_ = 0;
  bool enabled_ = true;
  QPointer<QObject> target_;
  Action action_;

  QColor labelColor_;
  QFont labelFont_;
  int imageHorMargin_ = 5;
  int imagePosition_ = 2;
  bool selected_ = false;
  QFont selectedFont_;
  QImage selectedImage_;
  QColor selectedLabelColor_ = Qt::white;
  QImage alternateImage_;
  bool mouseDown_ = false;
  bool mouseOver_ = false;
  QImage disabledImage_;
  bool visabled_ = true;
  QVariant itemData_;
  QString imageName_;
  QString normalSliceName_;
  QString hoverSliceName_;
  QString downSliceName_;
  QString disabledSliceName_;
  int drawMode_ = 0;
  bool newOrHot_ = false;
  QRectF icoFrame_;
  bool clickHideNewOrHot_ = true;
};
