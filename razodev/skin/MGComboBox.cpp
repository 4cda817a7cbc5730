/*
 * Paints the closed box through the cell and, when the box is editable, keeps the line edit on the
 * rectangle where the cell would draw the text. QComboBox lays out its line edit by itself, so
 * event() and eventFilter() call placeLineEdit() after the base class to put it back.
 */
#include "MGComboBox.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

MGComboBox::MGComboBox(QWidget* parent) : QComboBox(parent) {
  cell_.attachToComboBox(this);
}

QRect MGComboBox::textRect() const {
  const QRectF frame(rect());
  const QRectF arrow =
      cell_.pullDownButtonCell()->frameForComponents(MGPullDownButtonCell::ArrowComponent, frame);
  return MGComboBoxCell::textRect(frame, arrow).toAlignedRect();
}

// One-time setup runs whenever the box has a different line edit. watchedEdit_ is a QPointer and
// turns null when its edit is deleted, so a later edit at the same address is still set up.
void MGComboBox::placeLineEdit() {
  QLineEdit* edit = lineEdit();
  if (!edit) return;
  if (edit != watchedEdit_) {
    watchedEdit_ = edit;
    edit->installEventFilter(this);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    edit->setTextMargins(int(MGComboBoxCell::kTextInset), 0, 0, 0);
  }
  // The cell moves the text 2 points down over the full height; the line
  // edit keeps the box's height so its text sits where the cell's would.
  const QRect wanted = textRect();
  // The comparison ends a loop: setGeometry() sends move and resize events, which eventFilter()
  // answers by calling this method again.
  if (edit->geometry() != wanted) edit->setGeometry(wanted);
}

bool MGComboBox::event(QEvent* event) {
  const bool handled = QComboBox::event(event);
  switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
      placeLineEdit();
      break;
    default:
      break;
  }
  return handled;
}

bool MGComboBox::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = QComboBox::eventFilter(watched, event);
  if (watched == watchedEdit_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    placeLineEdit();
  return handled;
}

void MGComboBox::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  // The face takes its enabled state at paint time, so nothing has to keep the cell up to date
  // between paints.
  cell_.pullDownButtonCell()->setEnabled(isEnabled());
  // An editable box shows its text in the line edit.
  const QString text = isEditable() ? QString() : currentText();
  cell_.drawWithFrame(&painter, QRectF(rect()), text, font(),
                      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                      QPalette::ButtonText));
}
