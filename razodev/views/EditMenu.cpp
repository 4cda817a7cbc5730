#include "EditMenu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "BoxView.h"
#include "EditMenuBgView.h"
#include "EditMenuItem.h"

namespace {

int hexDigit(QChar c) {
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
  if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
  return -1;
}

}  // namespace

namespace editmenu {

QColor colorWithHexString(const QString& text) {
  QString s = text.trimmed().toUpper();
  if (s.size() >= 6) {
    if (s.startsWith(QLatin1String("0X"))) s.remove(0, 2);
    if (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
  }
  if (s.size() != 6) return QColor(Qt::transparent);
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = hexDigit(s.at(2 * i)), lo = hexDigit(s.at(2 * i + 1));
    if (hi < 0 || lo < 0) return QColor(Qt::transparent);  // not colour text
    rgb[i] = hi * 16 + lo;
  }
  return QColor(rgb[0], rgb[1], rgb[2]);
}

}  // namespace editmenu

std::unique_ptr<EditMenu> EditMenu::initWithView(QWidget* view) {
  if (!view) return nullptr;
  std::unique_ptr<EditMenu> menu(new EditMenu(Kind::View, QSizeF(view->size())));
  menu->view_ = view;
  menu->backgroundColor_ = editmenu::colorWithHexString(QStringLiteral("#f5f8fa"));
  menu->knobWidth_ = 20;
  view->setParent(menu.get());
  view->move(0, 0);
  view->show();
  menu->delegate_ = menu.get();
  menu->setMouseTracking(true);
  return menu;
}

std::unique_ptr<EditMenu> EditMenu::initWithImage(const QImage& image, const QSizeF& size) {
  const QSizeF s = image.isNull() ? size : image.deviceIndependentSize();
  std::unique_ptr<EditMenu> menu(new EditMenu(Kind::Image, s));
  menu->backgroundImage_ = image;
  menu->bgView_ = new EditMenuBgView(menu.get());
  menu->bgView_->setGeometry(0, 0, menu->width(), menu->height());
  menu->observesResignKey_ = true;
  return menu;
}

std::unique_ptr<EditMenu> EditMenu::initWithSize(const QSizeF& size, bool isScroll) {
  std::unique_ptr<EditMenu> menu(new EditMenu(Kind::Size, size));
  menu->isScroll_ = isScroll;
  menu->boxView_ = new BoxView;
  menu->boxView_->resize(menu->size());
  if (isScroll) {
    menu->scrollView_ = new QScrollArea(menu.get());
    menu->scrollView_->setFrameShape(QFrame::NoFrame);
    menu->scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu->scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    menu->scrollView_->setWidgetResizable(false);
    menu->scrollView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    menu->scrollView_->viewport()->setAutoFillBackground(false);
    menu->scrollView_->setAutoFillBackground(false);
    menu->scrollView_->setGeometry(0, 0, menu->width(), menu->height());
    menu->scrollView_->setWidget(menu->boxView_);
  } else {
    menu->boxView_->setParent(menu.get());
    menu->boxView_->move(0, 0);
  }
  menu->observesResignKey_ = true;
  return menu;
}

EditMenu::EditMenu(Kind kind, const QSizeF& size)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), kind_(kind) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  resize(size.toSize());
  setWindowOpacity(1.0);
}

EditMenu::~EditMenu() {
  if (delegate_ == this) delegate_ = nullptr;
}

QList<EditMenuItem*> EditMenu::liveItems() const {
  QList<EditMenuItem*> rows;
  for (const QPointer<EditMenuItem>& r : items_)
    if (r) rows << r.data();
  return rows;
}

qreal EditMenu::heightOfItems() const {
  qreal sum = 0;
  for (EditMenuItem* r : liveItems()) sum += r->height();
  return sum;
}

QRectF EditMenu::contentFrameOf(const QWidget* child) const {
  if (!child) return QRectF();
  const QRect g = child->geometry();
  return QRectF(g.x(), height() - g.y() - g.height(), g.width(), g.height());
}

void EditMenu::setContentFrame(QWidget* child, const QRectF& f) {
  if (!child) return;
  child->setGeometry(QRectF(f.x(), height() - f.y() - f.height(), f.width(), f.height()).toRect());
}

QRectF EditMenu::rowFrame(const QSizeF& window, qreal k, qreal heightAbove, qreal rowHeight) {
  return QRectF(k + 1, window.height() - heightAbove - rowHeight, window.width() - k - 2,
                rowHeight);
}

QRectF EditMenu::panelFrame(const QRectF& panel, const QSizeF& window, qreal heightAbove,
                            qreal rowHeight) {
  return QRectF(panel.x(), window.height() - heightAbove - rowHeight - 4, panel.width(),
                heightAbove + rowHeight + 4);
}

qreal EditMenu::arrangedBoxHeight(int count) { return count <= 0 ? 30 : 30.0 * count + 4; }

QRectF EditMenu::arrangedRowFrame(int index, qreal boxWidth, qreal k) {
  return QRectF(k + 1, 2 + 30.0 * index, boxWidth - k - 2, 30);
}

QRectF EditMenu::popUpFrame(const QPointF& point, const QPointF& anchor, const QSizeF& size) {
  return QRectF(point.x() - anchor.x(), point.y() + anchor.y() - size.height(), size.width(),
                size.height());
}

QRect EditMenu::toQtScreen(const QRectF& f, const QRect& primary) {
  return QRectF(primary.x() + f.x(), primary.y() + primary.height() - f.y() - f.height(), f.width(),
                f.height())
      .toRect();
}

QRectF EditMenu::fromQtScreen(const QRect& f, const QRect& primary) {
  return QRectF(f.x() - primary.x(), primary.y() + primary.height() - f.y() - f.height(), f.width(),
                f.height());
}

void EditMenu::placeInContent(EditMenuItem* row, const QRectF& frame) {
  if (row->parentWidget() != this) row->setParent(this);
  setContentFrame(row, frame);
  row->raise();
  row->show();
}

void EditMenu::updatePanel(qreal heightAbove, qreal rowHeight) {
  if (!bgView_) return;
  setContentFrame(bgView_,
                  panelFrame(contentFrameOf(bgView_), QSizeF(size()), heightAbove, rowHeight));
}

EditMenuItem* EditMenu::addItemWithTitle(const QString& title, QObject* target, SkinAction action) {
  EditMenuItem* row = EditMenuItem::initWithTitle(title, target, std::move(action), this);
  if (!row) return nullptr;
  const qreal above = 4 + heightOfItems();
  items_ << row;
  placeInContent(row, rowFrame(QSizeF(size()), knobWidth_, above, kRowHeight));
  updatePanel(above, kRowHeight);
  return row;
}

EditMenuItem* EditMenu::addItemTarget(const QString& title, QObject* target, SkinAction action) {
  EditMenuItem* row = EditMenuItem::initWithTitle(title, target, std::move(action), spareHolder());
  if (!row) return nullptr;
  items_ << row;
  return row;
}

void EditMenu::addItem(EditMenuItem* row) {
  if (!row) return;
  const qreal above = heightOfItems();
  const qreal h = row->isSeparator() ? EditMenuItem::kSeparatorHeight : kRowHeight;
  items_ << row;
  placeInContent(row, rowFrame(QSizeF(size()), knobWidth_, above, h));
  updatePanel(above, h);
}

void EditMenu::addSeparator() {
  EditMenuItem* row = EditMenuItem::initSeparator(this);
  const qreal above = 4 + heightOfItems();
  items_ << row;
  placeInContent(row, rowFrame(QSizeF(size()), knobWidth_, above, EditMenuItem::kSeparatorHeight));
}

void EditMenu::resetItems(const QList<EditMenuItem*>& rows) {
  removeAllItemsView();
  qreal total = 0;
  int given = 0;
  for (EditMenuItem* r : rows)
    if (r) {
      total += r->height();
      ++given;
    }
  if (given == 0) return;
  const int oldHeight = height();
  const int newHeight = qRound(total);
  // The window keeps its bottom edge on screen, and its children keep their
  // places measured from that edge.
  const QRect g = geometry();
  setGeometry(g.x(), g.y() + g.height() - newHeight, g.width(), newHeight);
  for (QObject* o : children()) {
    QWidget* w = qobject_cast<QWidget*>(o);
    if (w && w != spare_ && !w->isWindow()) w->move(w->x(), w->y() + newHeight - oldHeight);
  }
  if (boxView_) {
    if (isScroll_)
      boxView_->resize(width(), newHeight);
    else
      setContentFrame(boxView_, QRectF(0, 0, width(), newHeight));
  }
  for (EditMenuItem* r : rows)
    if (r) addItem(r);
  repaint();
}

void EditMenu::arrangeFrame() {
  if (!boxView_) return;
  const QList<EditMenuItem*> rows = liveItems();
  const qreal boxHeight = arrangedBoxHeight(int(rows.size()));
  if (isScroll_) {
    boxView_->resize(boxView_->width(), qRound(boxHeight));
  } else {
    const QRectF f = contentFrameOf(boxView_);
    setContentFrame(boxView_, QRectF(f.x(), f.y(), f.width(), boxHeight));
  }
  for (int i = 0; i < rows.size(); ++i) {
    EditMenuItem* row = rows[i];
    if (row->parentWidget() != boxView_) row->setParent(boxView_);
    row->setGeometry(arrangedRowFrame(i, boxView_->width(), knobWidth_).toRect());
    row->show();
  }
  if (scrollView_) scrollView_->verticalScrollBar()->setValue(0);
}

EditMenuItem* EditMenu::menuItemAtIndex(int index) const {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_[index].data();
}

int EditMenu::indexOfItemWithObjectValue(const EditMenuItem* row) const {
  if (!row) return NSNotFound;
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].data() == row) return i;
  return NSNotFound;
}

void EditMenu::selectItemWithValue(const QString& title) {
  for (EditMenuItem* r : liveItems()) {
    if (r->title() == title) {
      r->highlight();
      return;
    }
  }
}

void EditMenu::cancelAllSelected() {
  for (EditMenuItem* r : liveItems()) r->setIsSelected(false);
}

void EditMenu::removeAllItems() { items_.clear(); }

QWidget* EditMenu::spareHolder() {
  if (!spare_) {
    spare_ = new QWidget(this);
    spare_->hide();
  }
  return spare_;
}

void EditMenu::removeAllItemsView() {
  for (EditMenuItem* r : liveItems()) r->setParent(spareHolder());
  items_.clear();
}

void EditMenu::popUpAtPoint(const QPointF& point) {
  if (delegate_) delegate_->editMenuWillOpen(this);
  if (bgView_) bgView_->update();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect primary = screen ? screen->geometry() : QRect();
  setGeometry(toQtScreen(popUpFrame(point, anchorPoint_, QSizeF(size())), primary));
  if (isVisible())
    raise();  // a newly shown window comes up in front by itself
  else
    show();
  activateWindow();
  update();
}

void EditMenu::hideMenu() {
  // Hiding the active window deactivates it; that is not a second closing.
  hiding_ = true;
  hide();
  hiding_ = false;
  if (delegate_) delegate_->editMenuWillClose(this);
}

void EditMenu::dropDown() {
  if (isVisible()) hideMenu();
}

bool EditMenu::rowContains(const EditMenuItem* row, const QPointF& menuPos) const {
  if (!row || !isAncestorOf(row) || !row->isVisibleTo(this)) return false;
  if (scrollView_ && scrollView_->isAncestorOf(row)) {
    const QWidget* vp = scrollView_->viewport();
    if (!vp->rect().contains(vp->mapFrom(this, menuPos.toPoint()))) return false;
  }
  return QRectF(row->rect()).contains(row->mapFrom(this, menuPos));
}

void EditMenu::mousePressEvent(QMouseEvent* event) { event->accept(); }

void EditMenu::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  // While the button is held the hover follows the pointer.
  for (EditMenuItem* r : liveItems()) {
    if (rowContains(r, event->position()))
      r->mouseEntered();
    else
      r->mouseExited();
  }
}

void EditMenu::mouseReleaseEvent(QMouseEvent* event) {
  for (EditMenuItem* r : liveItems()) {
    if (rowContains(r, event->position())) {
      r->sendTargetAction();
      break;
    }
  }
}

void EditMenu::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancelOperation();
    return;
  }
  QWidget::keyPressEvent(event);
}

void EditMenu::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && observesResignKey_ && !hiding_ &&
      !isActiveWindow() && isVisible())
    hideMenu();
}

void EditMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (kind_ == Kind::View) {
    p.fillRect(rect(), backgroundColor_);
  } else if (kind_ == Kind::Image && !backgroundImage_.isNull()) {
    p.fillRect(rect(), QBrush(backgroundImage_));
  }
}
