/*
 * Lays out the alert and turns whatever ends it into one response code. Button clicks, closing and
 * abortModal all pass through answer(), which stores the code and ends the loop that runModal is
 * waiting in. Changes to the texts, the accessory view or the buttons call fitToContents, so the
 * window follows its contents.
 */
#include "ThemedAlert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Bundle.h"

namespace {

constexpr int kIconSize = 64;
constexpr int kSideMargin = 20;
constexpr int kIconSpacing = 16;

// Limits the icon to 64 points while keeping its pixel density: a 256 x 256 image of ratio 2
// measures 128 points, is scaled to 128 x 128 pixels and is then drawn as 64 points. Smaller icons
// are not enlarged, and a null image gives an empty pixmap.
QPixmap iconPixmap(const QImage& image) {
  if (image.isNull()) return QPixmap();
  QPixmap pixmap = QPixmap::fromImage(image);
  const QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
  if (points.width() > kIconSize || points.height() > kIconSize) {
    pixmap = pixmap.scaled(QSize(kIconSize, kIconSize) * image.devicePixelRatio(),
                           Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
  }
  return pixmap;
}

}  // namespace

ThemedAlert::ThemedAlert(QWidget* parent) : QDialog(parent) {
  setWindowModality(Qt::ApplicationModal);
  setFixedWidth(kWidth);

  iconView_ = new QLabel(this);
  iconView_->setFixedSize(kIconSize, kIconSize);
  iconView_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  messageLabel_ = new QLabel(this);
  messageLabel_->setWordWrap(true);
  messageLabel_->setTextFormat(Qt::PlainText);
  QFont bold = messageLabel_->font();
  bold.setBold(true);
  messageLabel_->setFont(bold);

  informativeLabel_ = new QLabel(this);
  informativeLabel_->setWordWrap(true);
  informativeLabel_->setTextFormat(Qt::PlainText);
  QFont small = informativeLabel_->font();
  small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1));
  informativeLabel_->setFont(small);
  // Hidden until it has a text, so that the layout leaves no gap for it.
  informativeLabel_->hide();

  textColumn_ = new QVBoxLayout;
  textColumn_->setSpacing(8);
  textColumn_->addWidget(messageLabel_);
  textColumn_->addWidget(informativeLabel_);
  // Has to stay the last item: setAccessoryView inserts at count() - 1, just before it.
  textColumn_->addStretch(1);

  auto* body = new QHBoxLayout;
  body->setSpacing(kIconSpacing);
  body->addWidget(iconView_, 0, Qt::AlignTop);
  body->addLayout(textColumn_, 1);

  buttonRow_ = new QWidget(this);
  buttonLayout_ = new QHBoxLayout(buttonRow_);
  buttonLayout_->setContentsMargins(0, 0, 0, 0);
  buttonLayout_->setSpacing(10);
  // Item 0 of the row, which pushes the buttons to the right; addButtonWithTitle inserts at index
  // 1 and relies on it.
  buttonLayout_->addStretch(1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kSideMargin, 16, kSideMargin, 16);
  outer->setSpacing(16);
  outer->addLayout(body, 1);
  outer->addWidget(buttonRow_);

  setIcon(QApplication::windowIcon().pixmap(kIconSize).toImage());
}

ThemedAlert::~ThemedAlert() = default;

ThemedAlert* ThemedAlert::alertWithMessageText(const QString& message, const QString& defaultButton,
                                               const QString& alternateButton,
                                               const QString& otherButton,
                                               const QString& informativeText, QWidget* parent) {
  auto* alert = new ThemedAlert(parent);
  alert->setMessageText(message);
  alert->setInformativeText(informativeText);
  // The order of these calls decides the codes, not the parameter names: with an empty
  // alternateButton, otherButton becomes the second button and answers AlternateReturn.
  alert->addButtonWithTitle(
      defaultButton.isEmpty() ? platform::LocalizedString(QStringLiteral("OK")) : defaultButton);
  if (!alternateButton.isEmpty()) alert->addButtonWithTitle(alternateButton);
  if (!otherButton.isEmpty()) alert->addButtonWithTitle(otherButton);
  return alert;
}

QString ThemedAlert::messageText() const { return messageLabel_->text(); }

void ThemedAlert::setMessageText(const QString& text) {
  messageLabel_->setText(text);
  fitToContents();
}

QString ThemedAlert::informativeText() const { return informativeLabel_->text(); }

void ThemedAlert::setInformativeText(const QString& text) {
  informativeLabel_->setText(text);
  informativeLabel_->setVisible(!text.isEmpty());
  fitToContents();
}

void ThemedAlert::setIcon(const QImage& icon) {
  icon_ = icon;
  iconView_->setPixmap(iconPixmap(icon));
}

void ThemedAlert::setAccessoryView(QWidget* view) {
  // Setting the current view again must stop here, or the code below would delete the view it is
  // about to insert.
  if (accessoryView_ == view) return;
  if (accessoryView_) {
    textColumn_->removeWidget(accessoryView_);
    delete accessoryView_.data();
  }
  accessoryView_ = view;
  if (view) {
    view->setParent(this);
    // Under the texts, before the stretch that keeps them at the top.
    textColumn_->insertWidget(textColumn_->count() - 1, view, 0, Qt::AlignLeft);
    view->show();
  }
  fitToContents();
}

QPushButton* ThemedAlert::addButtonWithTitle(const QString& title) {
  auto* button = new QPushButton(title, buttonRow_);
  button->setMinimumWidth(90);
  // Codes follow the number of buttons already present: the third gets -1 - (2 - 2) = -1, a fourth
  // -1 - (3 - 2) = -2.
  const int response = buttons_.isEmpty()     ? DefaultReturn
                       : buttons_.size() == 1 ? AlternateReturn
                                              : OtherReturn - (int(buttons_.size()) - 2);
  // With autoDefault off, a focused button does not take Return for itself; the key reaches the
  // dialog, which presses the first button.
  button->setAutoDefault(false);
  if (buttons_.isEmpty()) button->setDefault(true);
  connect(button, &QPushButton::clicked, this, [this, response] { answer(response); });
  buttons_ << button;
  // The first button stands at the right, each further one left of the others.
  buttonLayout_->insertWidget(1, button);
  fitToContents();
  return button;
}

QList<QPushButton*> ThemedAlert::buttons() const { return buttons_; }

int ThemedAlert::runModal() {
  // Keeps a nested call from starting a second loop on the same dialog and overwriting the pending
  // response.
  if (running_) return AbortReturn;
  running_ = true;
  // Preset to the closing answer, in case the loop ends without passing through answer().
  lastResponse_ = closeResponse();
  fitToContents();
  exec();
  running_ = false;
  return lastResponse_;
}

void ThemedAlert::abortModal() {
  if (running_) answer(AbortReturn);
}

void ThemedAlert::answer(int response) {
  lastResponse_ = response;
  // Outside runModal only lastResponse_ changes.
  if (running_) done(response);
}

int ThemedAlert::closeResponse() const {
  return buttons_.size() >= 2 ? int(AlternateReturn) : int(DefaultReturn);
}

// QDialog sends both Escape and the close button here, so overriding this one method covers them.
void ThemedAlert::reject() { answer(closeResponse()); }

void ThemedAlert::keyPressEvent(QKeyEvent* event) {
  // Enter on the numeric pad arrives with KeypadModifier, hence the second test. Other modifiers,
  // or a disabled first button, leave the key to QDialog.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      if (!buttons_.isEmpty() && buttons_.first()->isEnabled()) {
        buttons_.first()->click();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}

void ThemedAlert::fitToContents() {
  QLayout* l = layout();
  if (!l) return;
  // Wide enough for the accessory view beside the icon.
  int w = kWidth;
  // Margins, icon and spacing take 2 * 20 + 64 + 16 = 120, so a view 400 wide needs 520, while one
  // of 300 needs 420 and leaves the width at 460.
  if (accessoryView_)
    w = std::max(w, 2 * kSideMargin + kIconSize + kIconSpacing +
                        std::max(accessoryView_->width(), accessoryView_->minimumWidth()));
  setFixedWidth(w);
  l->activate();
  // The height depends on the width because the labels wrap, so it is asked for only once the
  // width is settled.
  const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
  resize(w, std::max(h, l->totalMinimumSize().height()));
}
