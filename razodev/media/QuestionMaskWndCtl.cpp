/*
 * Builds and runs a fixed-size modal help dialog with two question-and-answer pairs. The
 * constructor creates all the labels and then calls awakeFromNib, which dereferences them to set
 * text, colours and chrome, so that call has to stay last. runModal places the finished dialog and
 * blocks until windowShouldClose, reached from both the close box and Escape, ends the run.
 */
#include "QuestionMaskWndCtl.h"

#include "BackgroundView.h"
#include "Bundle.h"
#include "DialogPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

namespace {

QLabel* makeText(QWidget* parent, const char* name, int pixelSize, bool bold) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  label->setFont(f);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

QuestionMaskWndCtl::QuestionMaskWndCtl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("QuestionMarkWnd"));
  setFixedSize(440, 196);
  titleBarView_ = new BackgroundView(this);
  titleBarView_->setObjectName(QStringLiteral("titleBarView"));
  // Has no parent yet, unlike the four texts; awakeFromNib hands it to setUpDialogChrome together
  // with the title strip.
  lblTitle_ = new QLabel(platform::LocalizedString(QStringLiteral("Help")));
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  questionSmartFit_ = makeText(this, "questionSmartFit", 13, true);
  keySmartFit_ = makeText(this, "keySmartFit", 12, false);
  questionCustom_ = makeText(this, "questionCustom", 13, true);
  keyCustom_ = makeText(this, "keyCustom", 12, false);
  questionSmartFit_->setGeometry(20, 38, 400, 20);
  keySmartFit_->setGeometry(20, 60, 400, 44);
  questionCustom_->setGeometry(20, 112, 400, 20);
  keyCustom_->setGeometry(20, 134, 400, 44);
  awakeFromNib();
}

QuestionMaskWndCtl::~QuestionMaskWndCtl() = default;

void QuestionMaskWndCtl::awakeFromNib() {
  // The escaped bytes are the UTF-8 form of the full-width question mark U+FF1F. They belong to
  // the string that is looked up, as do the two trailing spaces of the next text, so changing
  // either asks for a different key.
  questionSmartFit_->setText(platform::LocalizedString(QString::fromUtf8("What's Smart Fit\xEF\xBC\x9F")));
  keySmartFit_->setText(platform::LocalizedString(QStringLiteral(
      "Intelligently recognizes the input video's settings and preserves original quality.  ")));
  questionCustom_->setText(platform::LocalizedString(QString::fromUtf8("What's Create Custom\xEF\xBC\x9F")));
  keyCustom_->setText(platform::LocalizedString(
      QStringLiteral("Save an often-used format's settings to use next time without adjusting.")));
  setWindowTitle(lblTitle_->text());
  for (QLabel* text : {questionSmartFit_, keySmartFit_, questionCustom_, keyCustom_}) {
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, dialogLabelColor());
    text->setPalette(p);
  }
  setUpDialogChrome(this, titleBarView_, lblTitle_);
}

int QuestionMaskWndCtl::runModal(QWidget* parentWindow) {
  placeDialogOverParent(this, parentWindow);
  // Set before exec() shows the dialog, because Qt does not apply a new modality to a window that
  // is already visible.
  setWindowModality(Qt::ApplicationModal);
  return exec();
}

bool QuestionMaskWndCtl::windowShouldClose() {
  done(kAbortCode);
  return true;
}

void QuestionMaskWndCtl::closeEvent(QCloseEvent* event) {
  windowShouldClose();
  event->accept();
}

void QuestionMaskWndCtl::reject() { windowShouldClose(); }
