/*
 * Shows a title styled as a link and, on a left press, opens the address stored separately from
 * the text.
 */
#include "FSURLTextField.h"

#include <QMouseEvent>
#include <QUrl>

#include "Bundle.h"
#include "Workspace.h"

FSURLTextField::FSURLTextField(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

void FSURLTextField::setLinkString(const QString& link, const QString& title) {
  mLinkString_ = link;
  mTitleString_ = title;
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF(11);
  f.setUnderline(true);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(pal);
  // Keeps markup in a title from being interpreted, so it appears literally.
  setTextFormat(Qt::PlainText);
  setText(title);
}

void FSURLTextField::awakeFromNib() {
  // A label without a parent is its own window, and its window title is left alone.
  if (QWidget* w = window(); w && w != this)
    w->setWindowTitle(platform::LocalizedString(QStringLiteral("Progress")));
}

void FSURLTextField::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  event->accept();
  platform::Workspace::openURL(QUrl(mLinkString_));
}
