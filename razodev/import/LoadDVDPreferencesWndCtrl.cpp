/*
 * Builds the load-DVD dialog and runs it as a reusable sheet. beginSheet() reloads the stored
 * choice, keeps the callback and shows the window; loadDVD() saves the settings and ends with 1,
 * reject() ends with 0. Both meet in endSheet(), which hides the dialog, detaches it from its
 * window and then calls back.
 */
#include "LoadDVDPreferencesWndCtrl.h"

#include <QLabel>

#include "BackgroundView.h"
#include "Bundle.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

}  // namespace

LoadDVDPreferencesWndCtrl::LoadDVDPreferencesWndCtrl(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LoadDVDPreferencesWndCtrl"));
  setWindowTitle(localized("Load DVD Files..."));
  setFixedSize(360, 170);

  auto* background = new BackgroundView(this);
  background->setGeometry(0, 0, 360, 170);
  background->setBackgroundColor(QColor(239, 239, 239));

  title_ = new QLabel(localized("Load DVD Files..."), this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setGeometry(20, 14, 320, 20);
  title_->setStyleSheet(QStringLiteral("color: rgb(52, 49, 58);"));

  // Makes one choice button whose click goes through selectTag(), which sets both buttons and so
  // keeps them exclusive.
  auto radio = [this](const char* name, const char* text, int tag, int y) {
    auto* b = new MGCheckButton(this);
    b->setObjectName(QLatin1String(name));
    b->setCheckBoxStyle(1);
    b->setTitle(localized(text));
    b->setGeometry(30, y, 300, 20);
    b->setAction([this, tag](QObject*) { selectTag(tag); });
    b->setTextColor(QColor(61, 57, 58));
    return b;
  };
  mainMovies_ = radio("mainMovies", "Main Movies Only", kTagMainMovies, 44);
  allMovies_ = radio("allMovies", "All Movies", kTagAllMovies, 70);

  dontShowAgain_ = new MGCheckButton(this);
  dontShowAgain_->setObjectName(QStringLiteral("dontShowAgain"));
  dontShowAgain_->setCheckBoxStyle(0);
  dontShowAgain_->setTitle(localized("Don't show again"));
  dontShowAgain_->setGeometry(20, 130, 200, 20);
  dontShowAgain_->setTextColor(QColor(52, 49, 58));

  load_ = new MGHoverButton(this);
  load_->setObjectName(QStringLiteral("load"));
  load_->setButtonDisplayType(3);
  load_->setTitle(localized("Load"));
  load_->setGeometry(250, 126, 90, 26);
  connect(load_, &QAbstractButton::clicked, this, [this] { loadDVD(); });

  // Needs both choice buttons, as selectTag() uses them without a null check.
  windowDidLoad();
}

LoadDVDPreferencesWndCtrl::~LoadDVDPreferencesWndCtrl() {
  IM_Logger::share().error(QStringLiteral("LoadDVDPreferencesWndCtrl dealloced"));
}

void LoadDVDPreferencesWndCtrl::windowDidLoad() {
  const qint64 stored =
      platform::UserDefaults::standard().integerForKey(KUDKeyConvertExportContent);
  // A stored 0 selects the main movies; any other value, such as 1 or 7, selects all movies.
  selectTag(stored == kTagMainMovies ? kTagMainMovies : kTagAllMovies);
}

int LoadDVDPreferencesWndCtrl::selectedTag() const {
  return mainMovies_->state() == 1 ? kTagMainMovies : kTagAllMovies;
}

void LoadDVDPreferencesWndCtrl::selectTag(int tag) {
  mainMovies_->setState(tag == kTagMainMovies ? 1 : 0);
  allMovies_->setState(tag == kTagMainMovies ? 0 : 1);
}

void LoadDVDPreferencesWndCtrl::beginSheet(QWidget* parentWindow, std::function<void(int)> didEnd) {
  windowDidLoad();
  didEnd_ = std::move(didEnd);
  // setParent() hides a widget, so it has to come before show().
  if (parentWidget() != parentWindow) setParent(parentWindow, Qt::Dialog);
  setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
  if (parentWindow) {
    const QRect pf = parentWindow->geometry();
    // Centred across the window and aligned with its top: a window at x = 100, 1000 wide, puts the
    // 360 wide dialog at 100 + 320 = 420.
    move(pf.x() + (pf.width() - width()) / 2, pf.y());
  }
  show();
  raise();
}

void LoadDVDPreferencesWndCtrl::loadDVD() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(selectedTag(), KUDKeyConvertExportContent);
  // The box asks the opposite of what is stored: ticked (state 1) saves false, so the question is
  // not to be shown again.
  defaults.setBool(dontShowAgain_->state() != 1, KUDKeyShowLoadDVDPreferencesWindow);
  defaults.synchronize();
  endSheet(1);
}

// QDialog also comes here for the Escape key and the window's close button, so these report 0 as
// well.
void LoadDVDPreferencesWndCtrl::reject() { endSheet(0); }

// After detaching, no parent widget deletes the dialog any more; whoever holds the pointer owns
// it.
void LoadDVDPreferencesWndCtrl::endSheet(int code) {
  hide();
  // Detached, so the importing window may go away before the next question.
  if (parentWidget()) setParent(nullptr, Qt::Dialog);
  // Moved out before the call, so the callback can start another sheet without its new handler
  // being cleared, and a second endSheet() calls nobody.
  auto didEnd = std::move(didEnd_);
  didEnd_ = nullptr;
  if (didEnd) didEnd(code);
}
