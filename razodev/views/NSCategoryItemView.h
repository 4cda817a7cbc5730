#pragma once
// One selectable row of a source-list style category panel: an icon, a
// label, a small spinning "busy" mark and a count badge. The view paints its
// icon and label; the busy mark, the badge background and the badge text
// are separate elements drawn over them (each with its own frame, picture,
// visibility and animation), made only by the constructor that takes a
// label.
//
// Geometry functions work in the view's coordinates with y growing upwards
// from its bottom edge; painting converts at the boundary.
//
// The badge background is "RecordCountBgDisable" only when the record
// colour is the platform's shared yellow colour itself: colours are shared
// objects here (SharedColor) and that one is told apart by identity, so a
// yellow made from components still gives "RecordCountBg".

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>

class QVariantAnimation;

class NSCategoryItemView : public QWidget {
  Q_OBJECT

 public:
  using SharedColor = std::shared_ptr<const QColor>;
  // The platform's one yellow colour object (made once).
  static const SharedColor& sharedYellowColor();

  // A row without busy mark or badge.
  explicit NSCategoryItemView(const QRect& frame, QWidget* parent = nullptr);
  // The full row, its elements made and hidden.
  NSCategoryItemView(const QRect& frame, const QString& label, QWidget* parent = nullptr);
  ~NSCategoryItemView() override;

  bool selected() const { return selected_; }
  void setSelected(bool selected);
  // The badge count: 0 hides the badge; above 999 it reads "...".
  void setNumber(unsigned number);
  // Shows or hides the busy mark.
  void showRotationAnimation(bool show);

  // Stored only (no redrawing).
  QImage icon4Normal() const { return icon4Normal_; }
  void setIcon4Normal(const QImage& icon) { icon4Normal_ = icon; }
  QImage icon4Selected() const { return icon4Selected_; }
  void setIcon4Selected(const QImage& icon) { icon4Selected_ = icon; }
  QString label() const { return label_; }
  void setLabel(const QString& label) { label_ = label; }
  SharedColor recordBackgroundColor() const { return recordBackgorundColor_; }
  void setRecordBackgroundColor(SharedColor color) { recordBackgorundColor_ = std::move(color); }

  // The badge background for the current state.
  QImage recordNumberBgImage() const;
  static QString recordNumberBgImageName(bool selected, bool sharedYellow);

  // One drawn element.
  struct Layer {
    bool hidden = true;
    QRectF frame;  // view coordinates, y up
    QImage contents;
  };
  struct TextLayer {
    bool hidden = true;
    QRectF frame;
    QString text;
    QColor color = Qt::white;
    qreal fontSize = 12;  // the model value; the pulse animates what is drawn
  };
  bool hasLayers() const { return hasLayers_; }
  const Layer& rotationLayer() const { return rotationLayer_; }
  const Layer& recordBackground() const { return recordBackground_; }
  const TextLayer& recordLayer() const { return recordLayer_; }
  // The busy mark's current turn (radians, counter-clockwise) and the badge
  // text's drawn size.
  qreal rotationAngle() const { return rotationAngle_; }
  qreal drawnFontSize() const { return drawnFontSize_; }
  QVariantAnimation* rotationAnimation() const { return rotationAnimation_; }
  QVariantAnimation* fontSizeAnimation() const { return fontSizeAnimation_; }

  // Geometry for a view of `bounds` size (y up).
  static QRectF rotationFrame(const QSizeF& bounds, const QSizeF& imageSize);
  static QRectF badgeFrame(const QSizeF& bounds, const QSizeF& imageSize);
  static QRectF badgeTextFrame(const QRectF& badge);
  static QString badgeText(unsigned number);
  static QRectF iconRect(const QSizeF& bounds, const QSizeF& iconSize);
  // Where the label goes, measured in the bounds left after the icon.
  static QRectF labelRect(const QSizeF& bounds, qreal iconWidth, const QSizeF& measured);
  // The label's size measured with that font in (w - icon width - 30, h).
  static QSizeF measureLabel(const QString& label, const QFont& font, const QSizeF& bounds,
                             qreal iconWidth);
  static QFont labelFont(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF toWidget(const QRectF& r) const;
  void buildLayers();

  QString label_;
  bool selected_ = false;
  QImage icon4Normal_;
  QImage icon4Selected_;
  bool hasLayers_ = false;
  Layer rotationLayer_;
  Layer recordBackground_;
  TextLayer recordLayer_;
  SharedColor recordBackgorundColor_;
  qreal rotationAngle_ = 0;
  qreal drawnFontSize_ = 12;
  QVariantAnimation* rotationAnimation_ = nullptr;
  QVariantAnimation* fontSizeAnimation_ = nullptr;
};
