#include "RemindController.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "OVHPPopupPage.h"
#include "WebBrowser.h"

RemindController::RemindController(OVHPRemindManager* delegate, const OVHPRemind& remind)
    : delegate_(delegate) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  // A clicked link, also one meant for a new window, goes to the browser (web
  // addresses only); no window is ever opened.
  auto* page =
      new OVHPPopupPage(QStringLiteral("reminder window"), OVHPPopupPage::LinksLeave, view_);
  view_->setPage(page);
  connect(page, &OVHPPopupPage::linkFollowed, this, [](const QUrl& url) {
    WebBrowser::openWebAddress(url, QStringLiteral("reminder window"));
  });
  layout->addWidget(view_);
  setRemind(remind);
  resize(std::max(1, remind.width()), std::max(1, remind.height()));
  placeAtCorner();
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    // Only the reminder's own page failing gives the window up; a link the
    // user clicked later went to the browser, and the engine reports that
    // navigation it was refused as a failed load.
    if (loaded_) return;
    if (!ok) {
      tellClosed();
      return;
    }
    loaded_ = true;
    fadeTo(1.0, kFadeInMs);
  });
}

RemindController::~RemindController() = default;

OVHPRemindManager::WindowMaker RemindController::windowMaker() {
  return [](OVHPRemindManager& manager, const OVHPRemind& remind) -> OVHPRemindWindowControl* {
    auto* window = new RemindController(&manager, remind);
    window->showRemind();
    return window;
  };
}

void RemindController::install() { OVHPRemindManager::setDefaultWindowMaker(windowMaker()); }

void RemindController::setRemind(const OVHPRemind& remind) {
  remind_ = remind;
  setWindowTitle(remind.Caption());
}

void RemindController::showRemind() {
  view_->load(QUrl::fromEncoded(QUrl::toPercentEncoding(remind_.URL(), "!#$&'()*+,/:;=?@[]~%")));
  show();
  placeAtCorner();  // the frame is known once shown
}

void RemindController::placeAtCorner() {
  // The frame, title bar included, in the corner.
  move(cornerPosition(availableArea(), frameGeometry().size(), Qt::BottomRightCorner));
}

void RemindController::closeRemind() {
  told_ = true;  // the scheduler let go of this window
  hide();
  deleteLater();
}

void RemindController::closeEvent(QCloseEvent* event) {
  OVHPPopupWindow::closeEvent(event);
  tellClosed();
}

void RemindController::tellClosed() {
  if (told_) return;
  told_ = true;
  if (delegate_) delegate_->RemindControlerWillClose(this, remind_);
}
