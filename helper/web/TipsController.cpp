/*
 * Runs one tip from loading its page to reporting the outcome. A clicked link first stores the
 * result, address and parameters, then closes the window; when the window reports that it has
 * closed, these stored values go to the delegate. The told_ flag lets that report happen at most
 * once and also silences it when the owner ends the tip itself.
 */
#include "TipsController.h"

#include <QVBoxLayout>
#include <QWebEngineView>

#include "OVHPPopupPage.h"
#include "OVPProtocolString.h"
#include "TipsWindow.h"
#include "WebBrowser.h"

namespace {

// Tells the scheduler that owns the window what the user chose.
class SchedulerLink : public TipsControllerDelegate {
 public:
  // Keeps a reference only, so the manager must outlive the controller that holds this link.
  explicit SchedulerLink(OVHPTipManager& manager) : manager_(manager) {}
  void tipControlerWillClose(TipsController& controller, int result, const OVHPTip& tip,
                             const QString& urlString,
                             const QMap<QString, QString>& tipParams) override {
    manager_.tipControlerWillClose(&controller, result, tip, urlString, tipParams);
  }

 private:
  OVHPTipManager& manager_;
};

}  // namespace

OVHPTipManager::WindowMaker TipsController::windowMaker() {
  return [](OVHPTipManager& manager, const OVHPTip& tip) -> OVHPTipWindowControl* {
    auto* controller = new TipsController;
    controller->setDelegate(std::make_shared<SchedulerLink>(manager));
    controller->setTip(tip);
    return controller;
  };
}

void TipsController::install() { OVHPTipManager::setDefaultWindowMaker(windowMaker()); }

TipsController::TipsController(const QSize& size, QObject* parent)
    : QObject(parent), window_(new TipsWindow(size)) {
  // The margins leave the window's painted border uncovered by the page.
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(TipsWindow::kEdge, TipsWindow::kEdge, TipsWindow::kEdge,
                             TipsWindow::kEdge);
  view_ = new QWebEngineView(window_);
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  // A clicked link, also one meant for a new window, is handled here; no
  // window is ever opened.
  auto* page = new OVHPPopupPage(QStringLiteral("tip window"), OVHPPopupPage::LinksLeave, view_);
  view_->setPage(page);
  connect(page, &OVHPPopupPage::linkFollowed, this, &TipsController::linkClicked);
  layout->addWidget(view_);
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    if (ok) loaded_ = true;  // a refused link later reports a failed load
  });
  connect(window_, &TipsWindow::tipsClosed, this, [this] {
    if (told_) return;
    told_ = true;
    // The delegate must not delete the controller directly here, because closed() is still emitted
    // afterwards; deleteLater() is fine.
    if (delegate_)
      delegate_->tipControlerWillClose(*this, tipResult_, tip_, URLString_, tipParams_);
    emit closed();
  });
}

TipsController::~TipsController() {
  // Must come before the delete: a window not yet closed emits tipsClosed from its destructor, and
  // the handler above would otherwise call the delegate from a half-destroyed controller.
  told_ = true;  // whoever deletes the window is not told of it
  delete window_;
}

void TipsController::setTip(const OVHPTip& tip) {
  tip_ = tip;
  // The percent sign is among the characters left alone, so "%20" stays as it is instead of
  // becoming "%2520", while a plain space becomes "%20".
  const QUrl url = QUrl::fromEncoded(QUrl::toPercentEncoding(tip.URL(), "!#$&'()*+,/:;=?@[]~%"));
  view_->load(url);
  window_->show();
}

void TipsController::close() { window_->closeTips(); }

// The window keeps its screen slot until the deferred deletion destroys it.
void TipsController::closeTip() {
  told_ = true;
  window_->hide();
  deleteLater();
}

void TipsController::linkClicked(const QUrl& url) {
  if (WebBrowser::isWebAddress(url)) {
    WebBrowser::openWebAddress(url, QStringLiteral("tip window"));
    return;
  }
  OVPProtocolString protocol(
      url.toString(QUrl::FullyEncoded), QStringLiteral("ovp://"),
      {QStringLiteral("url"), QStringLiteral("downloadurl"), QStringLiteral("updateurl")});
  const auto params = protocol.ovpProtocolParams();
  if (!params) return;  // neither the browser's nor ours: not followed
  tipParams_ = *params;
  URLString_ = params->value(QStringLiteral("url"));
  // Listed by priority: the first key present wins, whatever its value. A link with both "ignore"
  // and "update" gives Ignore and keeps the address from "url". With none of the keys the result
  // stays as it was, Closed at first. WebBrowser here is the result code; before "::" the same
  // name means the class, since that lookup skips enumerators.
  const std::pair<const char*, int> keys[] = {{"content", Content},
                                              {"webBrowser", WebBrowser},
                                              {"ignore", Ignore},
                                              {"remindme", RemindMe},
                                              {"update", Update}};
  for (const auto& [key, code] : keys) {
    if (params->contains(QLatin1String(key))) {
      tipResult_ = code;
      if (code == Update) URLString_ = params->value(QStringLiteral("updateurl"));
      break;
    }
  }
  // Comes last because a fully transparent window closes at once and the delegate then reads the
  // values set above.
  close();
}
