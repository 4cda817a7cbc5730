/*
 * Builds a small modal dialog in code, runs it and hands out the typed name. The constructor makes
 * the controls, then awakeFromNib() sets their texts and windowDidLoad() the position and focus.
 * Each way out ends in done(), whose argument becomes the return value of runModal(); the name
 * stays in the field for customName() to read afterwards.
 */
#include "CustomNameWndCtl.h"

#include "Bundle.h"
#include "DialogPlacement.h"
#include "MGHoverButton.h"
#include "OTDataColleciton.h"
#include "WindowCommon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

CustomNameWndCtl::CustomNameWndCtl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CustomNameWnd"));
  setFixedSize(400, 130);
  setUpDialogChrome(this, nullptr, nullptr);

  lblCustomCaption_ = new QLabel(this);
  lblCustomCaption_->setObjectName(QStringLiteral("lblCustomCaption"));
  QFont f = QApplication::font();
  f.setPixelSize(13);
  lblCustomCaption_->setFont(f);
  QPalette p = lblCustomCaption_->palette();
  p.setColor(QPalette::WindowText, dialogLabelColor());
  lblCustomCaption_->setPalette(p);
  lblCustomCaption_->setGeometry(20, 16, 360, 20);

  txtEncSaveName_ = new QLineEdit(this);
  txtEncSaveName_->setObjectName(QStringLiteral("txtEncSaveName"));
  txtEncSaveName_->setFont(f);
  txtEncSaveName_->setGeometry(20, 42, 360, 26);

  btnCancel_ = new MGHoverButton(this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  btnCancel_->setButtonDisplayType(4);
  btnCancel_->setGeometry(200, 86, 84, 28);
  // The buttons are children of the dialog and go with it, so the captured pointer does not
  // outlive its object through them.
  btnCancel_->setAction([this](QObject* sender) { clickBtCancel(sender); });
  btnOK_ = new MGHoverButton(this);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnOK_->setButtonDisplayType(5);
  btnOK_->setGeometry(296, 86, 84, 28);
  btnOK_->setAction([this](QObject* sender) { clickBtnOK(sender); });

  // Both steps use the controls, so they must come after all of them are created.
  awakeFromNib();
  windowDidLoad();
}

CustomNameWndCtl::~CustomNameWndCtl() = default;

void CustomNameWndCtl::awakeFromNib() {
  lblCustomCaption_->setText(
      platform::LocalizedString(QStringLiteral("Please input a name for your customized format:")));
  btnOK_->setTitle(platform::LocalizedString(QStringLiteral("OK")));
  btnCancel_->setTitle(platform::LocalizedString(QStringLiteral("Cancel")));
  // Takes the caption's text, so it has to follow the setText() above.
  setWindowTitle(lblCustomCaption_->text());
}

void CustomNameWndCtl::windowDidLoad() {
  moveWindowToCenter(this, QRectF());
  // OK is the default button: Return in the dialog presses it.
  btnOK_->setFocusPolicy(Qt::StrongFocus);
  txtEncSaveName_->setFocus();
}

int CustomNameWndCtl::runModal() {
  // The field is emptied at the start of a run and not at its end, so the caller must read
  // customName() before the next run.
  txtEncSaveName_->clear();
  setWindowModality(Qt::ApplicationModal);
  txtEncSaveName_->setFocus();
  return exec();
}

QString CustomNameWndCtl::customName() const { return txtEncSaveName_->text(); }

void CustomNameWndCtl::clickBtnOK(QObject* sender) {
  (void)sender;
  // Only a text of no characters is held back; a name of blanks is accepted. The test stands
  // before the count, so a refused click is not counted.
  if (txtEncSaveName_->text().isEmpty()) return;
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("OutputSettingCount"),
                                                    QStringLiteral("CustomCount"));
  done(kOK);
}

void CustomNameWndCtl::clickBtCancel(QObject* sender) {
  (void)sender;
  done(kCancel);
}

bool CustomNameWndCtl::windowShouldClose() {
  done(kCancel);
  return true;
}

// Replaces QDialog's own handling, so the close box also ends the run with kCancel.
void CustomNameWndCtl::closeEvent(QCloseEvent* event) {
  windowShouldClose();
  event->accept();
}

// QDialog calls this for Escape, which thereby takes the same path as the close box.
void CustomNameWndCtl::reject() { windowShouldClose(); }

void CustomNameWndCtl::keyPressEvent(QKeyEvent* event) {
  // Handled here and not passed on, so Return obeys the empty-name test in clickBtnOK(). Other
  // keys, Escape among them, go to QDialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    clickBtnOK(btnOK_);
    return;
  }
  QDialog::keyPressEvent(event);
}
