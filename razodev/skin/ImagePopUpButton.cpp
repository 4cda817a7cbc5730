/*
 * Joins a menu, a selected index and a cell that does the drawing. A left press is passed to the
 * cell, whose answer either opens the menu or lets the base class track a normal click; such a
 * click runs the first item's action. Choosing a menu item selects it and runs its own action. The
 * cell receives the title and state only in paintEvent(), so changes here have to ask for a
 * repaint.
 */
#include "ImagePopUpButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

ImagePopUpButton::ImagePopUpButton(QWidget* parent)
    : QAbstractButton(parent),
      cell_(std::make_unique<ImagePopUpButtonCell>()),
      menu_(new QMenu(this)) {
  connect(this, &QAbstractButton::clicked, this, [this] { runFirstItem(); });
  // The pressed look is read from isDown() while painting, hence a repaint on both press and
  // release.
  connect(this, &QAbstractButton::pressed, this, [this] { update(); });
  connect(this, &QAbstractButton::released, this, [this] { update(); });
}

ImagePopUpButton::~ImagePopUpButton() = default;

// The action is kept twice: in itemActions_, in the order added, for runFirstItem(), and in the
// connection for a choice from the menu. The first item added becomes the selection if there is
// none.
QAction* ImagePopUpButton::addItem(const QString& title, std::function<void()> action) {
  QAction* a = menu_->addAction(title);
  const PopUpTitleAttributes attrs = cell_->titleAttribute();
  if (attrs.font) a->setFont(*attrs.font);
  itemActions_.push_back(action);
  connect(a, &QAction::triggered, this, [this, a, action] {
    // The selection changes before the action runs, so the action already sees the new title.
    selectItemAtIndex(int(menu_->actions().indexOf(a)));
    if (action) action();
  });
  if (selected_ < 0) selected_ = 0;
  update();
  return a;
}

// An index outside the menu clears the selection to -1, and titleOfSelectedItem() is then empty.
void ImagePopUpButton::selectItemAtIndex(int index) {
  const int count = int(menu_->actions().size());
  selected_ = (index >= 0 && index < count) ? index : -1;
  update();
}

QString ImagePopUpButton::titleOfSelectedItem() const {
  const auto actions = menu_->actions();
  return (selected_ >= 0 && selected_ < actions.size()) ? actions[selected_]->text() : QString();
}

void ImagePopUpButton::setIconImage(const QImage& image) {
  cell_->setIconImage(image);
  update();
}

void ImagePopUpButton::setArrowAndBgImage(const QImage& image) {
  cell_->setArrowAndBgImage(image);
  update();
}

void ImagePopUpButton::setTitleAttribute(const PopUpTitleAttributes& attributes) {
  cell_->setTitleAttribute(attributes);
  for (QAction* a : menu_->actions())
    if (attributes.font) a->setFont(*attributes.font);
  update();
}

void ImagePopUpButton::paintEvent(QPaintEvent*) {
  cell_->setTitle(titleOfSelectedItem());
  cell_->setEnabled(isEnabled());
  cell_->setHighlighted(isDown());
  cell_->setFont(font());
  QPainter p(this);
  cell_->drawWithFrame(&p, QRectF(rect()));
  // The keyboard focus shows as the style's focus ring around the face.
  if (hasFocus()) {
    QStyleOptionFocusRect ring;
    ring.initFrom(this);
    ring.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &ring, &p, this);
  }
}

void ImagePopUpButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    QAbstractButton::mousePressEvent(event);
    return;
  }
  switch (cell_->pressAt(event->position(), QRectF(rect()))) {
    case ImagePopUpButtonCell::Press::StandardMenu:
      // The base class is not called when a menu opens, so the button does not go down and no
      // click follows.
      openMenu(mapToGlobal(QPoint(0, height())));
      return;
    case ImagePopUpButtonCell::Press::OpenMenuAtArrow: {
      // The parent's coordinates grow downwards here: the control's lower
      // left corner, 5 points further down, is the place.
      QWidget* parentView = parentWidget();
      const int parentHeight = parentView ? parentView->height() : height();
      const QPoint bottomLeft =
          parentView ? geometry().bottomLeft() + QPoint(0, 1) : QPoint(0, height());
      // The cell works with y upwards, so the position is flipped on the way in and back out. With
      // a parent 300 high and a control at y 40, 20 high, the lower edge is 60 and the cell gets
      // 240; an answer of 235 becomes 65, 5 points below the control.
      const QPointF up =
          cell_->resolveMenuShowLocation(QPointF(bottomLeft.x(), parentHeight - bottomLeft.y()));
      const QPoint local(int(up.x()), int(parentHeight - up.y()));
      openMenu(parentView ? parentView->mapToGlobal(local) : mapToGlobal(local));
      return;
    }
    case ImagePopUpButtonCell::Press::TrackButton:
      // The base class sets the down state and emits clicked() on a release inside, which leads to
      // runFirstItem().
      QAbstractButton::mousePressEvent(event);
      return;
  }
}

static bool isActivationKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter;
}

void ImagePopUpButton::keyPressEvent(QKeyEvent* event) {
  if (!isActivationKey(event)) {
    QAbstractButton::keyPressEvent(event);
    return;
  }
  // Accepted even when no menu opens, so these keys never reach the base class; keyReleaseEvent()
  // holds back their release as well. Auto-repeat is ignored so that a held key opens the menu
  // once.
  event->accept();
  if (!cell_->showsMenuWhenArrowClicked() && !event->isAutoRepeat())
    openMenu(mapToGlobal(QPoint(0, height())));
}

void ImagePopUpButton::keyReleaseEvent(QKeyEvent* event) {
  if (isActivationKey(event)) {
    event->accept();
    return;
  }
  QAbstractButton::keyReleaseEvent(event);
}

void ImagePopUpButton::openMenu(const QPoint& globalPos) {
  if (menu_->isEmpty()) return;
  // popup() returns at once; a choice arrives later through the item's triggered signal.
  menu_->popup(globalPos);
}

void ImagePopUpButton::runFirstItem() {
  // Only the first item's action runs; the selection stays.
  if (!itemActions_.empty() && itemActions_.front()) itemActions_.front()();
}
