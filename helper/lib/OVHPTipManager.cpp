#include "OVHPTipManager.h"

#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "OVHPConfig.h"
#include "OVHPProductManager.h"
#include "OVHPRemindManager.h"
#include "OVHPXMLHelper.h"
#include "WebBrowser.h"

namespace {

constexpr int kAfterRemindSeconds = 300;

int toMs(quint64 seconds) {
  constexpr quint64 kMax = quint64(std::numeric_limits<int>::max()) / 1000;
  return int(std::min(seconds, kMax) * 1000);
}

std::unique_ptr<QTimer> makeTimer(quint64 seconds, bool single, std::function<void()> slot) {
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(single);
  timer->setInterval(toMs(seconds));
  QObject::connect(timer.get(), &QTimer::timeout, std::move(slot));
  timer->start();
  return timer;
}

OVHPTipManager::WindowMaker& defaultMaker() {
  static OVHPTipManager::WindowMaker maker;
  return maker;
}

}  // namespace

int OVHPTipManagerDelegate::showTip(OVHPTipManager& manager, const OVHPTip& tip) {
  return manager.showTipWindow(tip);
}

void OVHPTipManager::setDefaultWindowMaker(WindowMaker maker) { defaultMaker() = std::move(maker); }

OVHPTipManager& OVHPTipManager::shareTipManager() {
  static OVHPTipManager* instance = new OVHPTipManager;
  return *instance;
}

OVHPTipManager::OVHPTipManager()
    : startShowTipInterval_(quint64(std::max(0, OVHPConfig::startShowTipInterval()))),
      showTipInterval_(quint64(std::max(0, OVHPConfig::showTipInterval()))),
      checkNewTipInterval_(quint64(std::max(0, OVHPConfig::checkNewTipInterval()))) {}

OVHPTipManager::~OVHPTipManager() {
  stop();
  delete tipCtrl_;
}

void OVHPTipManager::start() {
  startShowTipTimer_ =
      makeTimer(startShowTipInterval_, true, [this] { startShowTipTimerMethod(); });
  if (delegate_) delegate_->checkTip(*this);
  checkNewTipTimer_ = makeTimer(checkNewTipInterval_, false, [this] { checkTipTimerMethod(); });
}

void OVHPTipManager::stop() {
  startShowTipTimer_.reset();
  showTipTimer_.reset();
  checkNewTipTimer_.reset();
  afterRemindTimer_.reset();
}

void OVHPTipManager::startShowTimer() {
  showTipTimer_ = makeTimer(showTipInterval_, false, [this] { showTipTimerMethod(); });
}

void OVHPTipManager::startShowTipTimerMethod() { startShowTimer(); }

void OVHPTipManager::checkTipTimerMethod() {
  if (delegate_) delegate_->checkTip(*this);
}

void OVHPTipManager::showTipsAfterCloseRemind() {
  afterRemindTimer_.reset();
  startShowTimer();
  doShowTip();
}

bool OVHPTipManager::showTimerActive() const { return showTipTimer_ && showTipTimer_->isActive(); }

bool OVHPTipManager::afterRemindTimerActive() const {
  return afterRemindTimer_ && afterRemindTimer_->isActive();
}

void OVHPTipManager::newComeTips(const OVHPTipList& list) {
  QMutexLocker lock(&mutex_);
  shouldShowTipList_.addNewComeList(list);
}

void OVHPTipManager::readTip(const OVHPTip& tip) {
  QMutexLocker lock(&mutex_);
  newShowupReadedTipList_.addTip(tip);
}

bool OVHPTipManager::checkTipIsReaded(const OVHPTip& tip) const {
  QMutexLocker lock(&mutex_);
  return tipsInfoFileReadedTipList_.checkTipIsExist(tip) ||
         newShowupReadedTipList_.checkTipIsExist(tip);
}

bool OVHPTipManager::checkTipEnable(const QStringList& productIds) const {
  return checkTipEnable(productIds, nullptr);
}

bool OVHPTipManager::checkTipEnable(const QStringList& productIds,
                                    QHash<QString, bool>* known) const {
  for (const QString& id : productIds) {
    std::optional<bool> on;
    if (known) {
      if (const auto it = known->constFind(id); it != known->cend()) on = *it;
    }
    if (!on) {
      on =
          tipsEnableCheck_ ? tipsEnableCheck_(id) : OVHPProductManager::share().checkTipsEnable(id);
      if (known) known->insert(id, *on);
    }
    if (*on) return true;
  }
  return false;
}

void OVHPTipManager::doShowTip() {
  QMutexLocker lock(&mutex_);
  if (!showTip_) return;
  OVHPRemindManager& remind = remind_ ? *remind_ : OVHPRemindManager::share();
  if (!remind.remindWindowClosed()) {
    showTipTimer_.reset();
    afterRemindTimer_ =
        makeTimer(kAfterRemindSeconds, true, [this] { showTipsAfterCloseRemind(); });
    return;
  }
  const QList<OVHPTip> tips = shouldShowTipList_.list();
  if (tips.isEmpty()) return;
  if (currentShowIndex_ >= quint64(tips.size())) {
    currentShowIndex_ = 0;
    return;
  }
  // A tick passes over every tip read before, each asking for its products'
  // switch: the registry is asked once per product and tick (it reads the
  // products' files each time).
  QHash<QString, bool> enabled;
  while (currentShowIndex_ < quint64(tips.size())) {
    const OVHPTip tip = tips.at(qsizetype(currentShowIndex_));
    ++currentShowIndex_;
    if (!checkTipEnable(tip.productIDList(), &enabled)) return;
    if (checkTipIsReaded(tip)) continue;
    const int answer = delegate_ ? delegate_->showTip(*this, tip) : showTipWindow(tip);
    if (answer == 2) {
      readTip(tip);
      saveromFile(tipsInfoFile_.isNull() ? OVHPConfig::tipsInfoFile() : tipsInfoFile_);
    } else if (answer == 1) {
      --currentShowIndex_;
    }
    return;
  }
}

int OVHPTipManager::showTipWindow(const OVHPTip& tip) {
  if (tip.URL().isEmpty()) return 0;  // nothing to show: the next tip
  if (tipCtrl_ != nullptr || !tipWindowClosed_) return 1;
  const WindowMaker& maker = windowMaker_ ? windowMaker_ : defaultMaker();
  if (!maker) return 1;
  OVHPTipWindowControl* window = maker(*this, tip);
  if (window == nullptr) return 1;
  tipCtrl_ = window;
  tipWindowClosed_ = false;
  return 2;
}

void OVHPTipManager::tipControlerWillClose(OVHPTipWindowControl* controller, int result,
                                           const OVHPTip& tip, const QString& urlString,
                                           const QMap<QString, QString>& tipParams) {
  (void)tip;
  (void)tipParams;
  if (controller == nullptr || controller != tipCtrl_) return;
  tipCtrl_ = nullptr;
  tipWindowClosed_ = true;
  controller->closeTip();  // the window deletes itself once closed
  if (result != OVHPTipWindowControl::Content && result != OVHPTipWindowControl::WebBrowser &&
      result != OVHPTipWindowControl::Update)
    return;
  // Only web addresses leave for the browser.
  WebBrowser::openWebAddress(QUrl(urlString, QUrl::StrictMode), QStringLiteral("OVHPTipManager"));
}

bool OVHPTipManager::saveromFile(const QString& path) {
  QMutexLocker lock(&mutex_);
  if (!docHeld_) {
    QDomDocument doc;
    QFile file(path);
    if (file.exists()) {
      if (!file.open(QIODevice::ReadOnly) || !OVHPXMLHelper::setBoundedContent(doc, file.readAll()))
        return false;
    } else {
      doc.appendChild(doc.createElement(QStringLiteral("tipsInfo")));
    }
    tipInfoXmlDoc_ = doc;
    docHeld_ = true;
  }
  QDomElement root = tipInfoXmlDoc_.documentElement();
  if (root.isNull() || newShowupReadedTipList_.count() == 0) return false;
  QDomDocument written = tipInfoXmlDoc_.cloneNode(true).toDocument();
  QDomElement writtenRoot = written.documentElement();
  if (!newShowupReadedTipList_.saveToXMLNode(writtenRoot)) return false;
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(written.toByteArray(2));
  if (!out.commit()) return false;
  tipInfoXmlDoc_ = written;
  for (const OVHPTip& tip : newShowupReadedTipList_.list()) tipsInfoFileReadedTipList_.addTip(tip);
  newShowupReadedTipList_.clear();
  return true;
}

bool OVHPTipManager::loadFromFile(const QString& path) {
  QMutexLocker lock(&mutex_);
  tipInfoXmlDoc_ = QDomDocument();
  docHeld_ = false;
  QFile file(path);
  QDomDocument doc;
  if (!file.open(QIODevice::ReadOnly) || !OVHPXMLHelper::setBoundedContent(doc, file.readAll()))
    return false;
  tipInfoXmlDoc_ = doc;
  docHeld_ = true;
  OVHPTipList read;
  read.loadFromXMLNode(doc.documentElement());
  tipsInfoFileReadedTipList_.addNewComeList(read);
  return true;
}

void OVHPTipManager::setTipsEnable(const QString& productId, const QString& value) {
  QMutexLocker lock(&mutex_);
  tipsEnableDict_.insert(productId, value);
}

QMap<QString, QString> OVHPTipManager::tipsEnableDict() const {
  QMutexLocker lock(&mutex_);
  return tipsEnableDict_;
}

QList<OVHPTip> OVHPTipManager::shouldShowTipList() const { return shouldShowTipList_.list(); }
QList<OVHPTip> OVHPTipManager::newShowupReadedTipList() const {
  return newShowupReadedTipList_.list();
}
QList<OVHPTip> OVHPTipManager::tipsInfoFileReadedTipList() const {
  return tipsInfoFileReadedTipList_.list();
}
