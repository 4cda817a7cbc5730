/*
 * Builds and runs a small fixed-size modal dialog with two tagged pop-ups. The constructor only
 * names the dialog; loadWindow creates the controls, and runModal calls it before it places and
 * executes the window. The close box and Escape both end in windowShouldClose, which makes exec()
 * return kAbortCode.
 */
#include "ProfileLevelWndCtl.h"

#include "Bundle.h"
#include "CMMenu.h"
#include "DialogPlacement.h"
#include "MGPullDownButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>

namespace {

QFont systemFont(int size) {
  QFont f = QApplication::font();
  f.setPixelSize(size);
  return f;
}

// The parent owns the button, and the menu is passed on as a shared_ptr. Every item carries a tag,
// so a choice is identified by number and not by position: "Main" is the third item but has tag
// 77.
MGPullDownButton* makePopUp(QWidget* parent, const QList<QPair<QString, int>>& items) {
  auto* button = new MGPullDownButton(parent);
  button->setFont(systemFont(13));
  button->cell()->setFont(systemFont(13));
  button->setTitleColor(dialogLabelColor());
  auto menu = std::make_shared<CMMenu>();
  for (const auto& [title, tag] : items) menu->addItemWithTitleTag(title, tag);
  button->setCmmenu(menu);
  return button;
}

QLabel* makeLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setFont(systemFont(13));
  // The tooltip repeats the text, so a translation wider than the 90-pixel label can still be
  // read.
  label->setToolTip(text);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, dialogLabelColor());
  label->setPalette(p);
  return label;
}

}  // namespace

ProfileLevelWndCtl::ProfileLevelWndCtl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ProfileLevelWnd"));
}

ProfileLevelWndCtl::~ProfileLevelWndCtl() = default;

void ProfileLevelWndCtl::loadWindow() {
  if (loaded_) return;
  // Set before the controls are built, so a repeated call cannot put a second pair of pop-ups over
  // the first.
  loaded_ = true;
  setWindowTitle(platform::LocalizedString(QStringLiteral("Advanced")));
  setFixedSize(300, 110);
  setUpDialogChrome(this, nullptr, nullptr);
  QLabel* profile = makeLabel(this, platform::LocalizedString(QStringLiteral("Profile:")));
  profile->setGeometry(10, 20, 90, 24);
  cbxProfile_ = makePopUp(this, {{QStringLiteral("Auto"), 0},
                                 {QStringLiteral("Baseline"), 66},
                                 {QStringLiteral("Main"), 77},
                                 {QStringLiteral("High"), 100}});
  cbxProfile_->setObjectName(QStringLiteral("cbxProfile"));
  cbxProfile_->setGeometry(110, 20, 170, 24);
  QLabel* level = makeLabel(this, platform::LocalizedString(QStringLiteral("Level:")));
  level->setGeometry(10, 62, 90, 24);
  cbxLevel_ = makePopUp(this, {{QStringLiteral("Auto"), 0},
                               {QStringLiteral("3"), 30},
                               {QStringLiteral("3.1"), 31},
                               {QStringLiteral("4"), 40},
                               {QStringLiteral("4.1"), 41},
                               {QStringLiteral("4.2"), 42},
                               {QStringLiteral("5"), 50},
                               {QStringLiteral("5.1"), 51}});
  cbxLevel_->setObjectName(QStringLiteral("cbxLevel"));
  cbxLevel_->setGeometry(110, 62, 170, 24);
}

int ProfileLevelWndCtl::runModal(QWidget* parentWindow) {
  // Does nothing when the caller has already loaded the window to select tags, so those selections
  // survive into the run.
  loadWindow();
  placeDialogOverParent(this, parentWindow);
  setWindowModality(Qt::ApplicationModal);
  return exec();
}

bool ProfileLevelWndCtl::windowShouldClose() {
  done(kAbortCode);
  return true;
}

void ProfileLevelWndCtl::closeEvent(QCloseEvent* event) {
  windowShouldClose();
  event->accept();
}

// QDialog sends Escape here; its own reject() would end the run with Rejected, which is 0, instead
// of kAbortCode.
void ProfileLevelWndCtl::reject() { windowShouldClose(); }
