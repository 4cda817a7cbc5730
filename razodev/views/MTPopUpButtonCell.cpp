/*
 * Paints a pop-up button in two layers, a three-part bezel and then an optional title image with
 * the chosen item's title. Styling and painting meet only in the item model: opening or closing
 * the list writes font and colour roles into the items, and the next paint reads them back for the
 * current item. The images and the model pointer are the cell's only state, and a missing image or
 * model leads to less being drawn or styled, not to an error.
 */
#include "MTPopUpButtonCell.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFontMetricsF>
#include <QPainter>

#include "CustomPopUpButtonCell.h"
#include "ImageNamed.h"
#include "TextFieldFont.h"
#include "ThreePartImageDrawer.h"

namespace {

PopUpTitleAttributes menuAttributes(const QColor& color) {
  PopUpTitleAttributes a;
  a.font = systemFontOfSize(12);
  a.color = color;
  return a;
}

}  // namespace

// The result is dropped on purpose: the call loads the shared images when the first cell is built,
// not during a first paint.
MTPopUpButtonCell::MTPopUpButtonCell() { defaultImages(); }

MTPopUpButtonCell::~MTPopUpButtonCell() = default;

// The static is filled once per run and shared by all cells, so an image that fails to load stays
// null and is not tried again.
const QVector<QImage>& MTPopUpButtonCell::defaultImages() {
  static const QVector<QImage> images{platform::imageNamed(QStringLiteral("select_l.png")),
                                      platform::imageNamed(QStringLiteral("select_m.png")),
                                      platform::imageNamed(QStringLiteral("select_r.png"))};
  return images;
}

QVector<QImage> MTPopUpButtonCell::bezelImages() const {
  // The choice is all or nothing, so a bezel never mixes the cell's own parts with default ones.
  if (!leftImage_.isNull() && !middleImage_.isNull() && !rightImage_.isNull())
    return {leftImage_, middleImage_, rightImage_};
  const QVector<QImage>& d = defaultImages();
  if (d.size() == 3 && !d[0].isNull() && !d[1].isNull() && !d[2].isNull()) return d;
  return {};
}

QRectF MTPopUpButtonCell::drawingFrame(const QRectF& frame) const {
  const QImage left = leftImage_.isNull() ? defaultImages().value(0) : leftImage_;
  QRectF f = frame;
  if (!left.isNull()) f.setHeight(left.deviceIndependentSize().height());
  return f;
}

void MTPopUpButtonCell::drawBezelWithFrame(QPainter* painter, const QRectF& frame,
                                           const QComboBox*) const {
  const QVector<QImage> images = bezelImages();
  if (!painter || images.size() != 3) return;
  QRectF f = frame;
  f.setHeight(images[0].deviceIndependentSize().height());
  ThreePartImageDrawer::draw(painter, f, images[0], images[1], images[2], false);
}

QRectF MTPopUpButtonCell::titleRectForBounds(const QRectF& bounds) const {
  QRectF t = CustomPopUpButtonCell::standardTitleRectForBounds(bounds, 0);
  if (!titleImage_.isNull()) {
    // The image is drawn from x 5, so starting 7 points after its width leaves a gap of 2. With an
    // image 16 wide and bounds at x 0, the image covers 5 to 21 and the title starts at 23.
    t.moveLeft(titleImage_.deviceIndependentSize().width() + bounds.x() + 7);
    // moveLeft kept the width, so it is cut separately; the floor of 0 lets drawInteriorWithFrame
    // skip a title that has no room.
    t.setWidth(std::max<qreal>(0, t.width() - 10));
  }
  return t;
}

QRectF MTPopUpButtonCell::titleImageRectForFrame(const QRectF& frame) const {
  if (titleImage_.isNull()) return QRectF();
  const QSizeF s = titleImage_.deviceIndependentSize();
  return QRectF(QPointF(frame.x() + 5, frame.y() + (frame.height() - s.height()) / 2), s);
}

void MTPopUpButtonCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame,
                                              const QComboBox* view) const {
  if (!painter) return;
  const QRectF f = drawingFrame(frame);
  if (!titleImage_.isNull()) painter->drawImage(titleImageRectForFrame(f), titleImage_);
  // The title image needs no view and is already drawn; without a view or a chosen item there is
  // no title to add.
  if (!view || view->currentIndex() < 0) return;
  const QString title = view->currentText();
  const QRectF t = titleRectForBounds(f);
  if (title.isEmpty() || t.width() <= 0 || t.height() <= 0) return;
  const QModelIndex index =
      view->model()->index(view->currentIndex(), view->modelColumn(), view->rootModelIndex());
  const QVariant fontValue = index.data(Qt::FontRole);
  const QVariant colorValue = index.data(Qt::ForegroundRole);
  // An item that has not been styled yet, as before the list is first opened, has no such role and
  // takes the view's font and button text colour.
  const QFont font = fontValue.canConvert<QFont>() ? fontValue.value<QFont>() : view->font();
  QColor color = colorValue.canConvert<QBrush>() ? colorValue.value<QBrush>().color()
                                                 : view->palette().color(QPalette::ButtonText);
  // Halves whatever opacity the colour has, so a disabled button keeps its hue and looks faded.
  if (!view->isEnabled()) color.setAlphaF(color.alphaF() * 0.5);
  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  painter->drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetricsF(font).elidedText(title, Qt::ElideRight, t.width()));
  painter->restore();
}

void MTPopUpButtonCell::drawWithFrame(QPainter* painter, const QRectF& frame,
                                      const QComboBox* view) const {
  drawBezelWithFrame(painter, frame, view);
  drawInteriorWithFrame(painter, frame, view);
}

void MTPopUpButtonCell::attachPopUpWithFrame(const QRectF&, QWidget*) {
  setTitleAttribute(menuAttributes(Qt::black));
}

void MTPopUpButtonCell::dismissPopUp() { setTitleAttribute(menuAttributes(Qt::white)); }

void MTPopUpButtonCell::setTitleAttribute(const PopUpTitleAttributes& attributes) {
  // Null before setMenu and again once the model has been destroyed, since the pointer is a
  // QPointer.
  if (!menu_) return;
  for (int row = 0; row < menu_->rowCount(); ++row) {
    // Only column 0 of the top-level rows is styled, the column a combo box shows by default.
    const QModelIndex index = menu_->index(row, 0);
    // An unset font or an invalid colour is written as an empty QVariant, which sends drawing back
    // to the view's own font or colour.
    menu_->setData(index, attributes.font ? QVariant(*attributes.font) : QVariant(), Qt::FontRole);
    menu_->setData(index,
                   attributes.color.isValid() ? QVariant(QBrush(attributes.color)) : QVariant(),
                   Qt::ForegroundRole);
  }
}
