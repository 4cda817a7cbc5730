/*
 * Asks the user whether to load a DVD and passes a yes on to the delegate. Discs already present
 * come in through autoLoadDVD(), newly inserted ones through the detector's callback, and both
 * paths meet in autoLoadTheDVD(). The question blocks in a nested event loop, so state has to be
 * checked again once it returns.
 */
#include "AutoLoadDVDCtr.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QWidget>

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "UIDVDRomDetect.h"

AutoLoadDVDCtr::AutoLoadDVDCtr() = default;

AutoLoadDVDCtr::~AutoLoadDVDCtr() {
  *alive_ = false;
  // The detector is a shared instance that outlives this object, so it must not keep a pointer to
  // it. If another delegate has been set since, that one is left in place.
  if (dvdRomDetector_ && dvdRomDetector_->delegate() == this) dvdRomDetector_->setDelegate(nullptr);
}

void AutoLoadDVDCtr::registerFactory() {
  AutoLoadDVDPrompt::setFactory([] { return std::make_unique<AutoLoadDVDCtr>(); });
}

QString AutoLoadDVDCtr::offerMessage(const QString& path) {
  return platform::LocalizedString(QStringLiteral("Do you want to load the following DVD?")) +
         QStringLiteral("\r\n\r\n") + platform::LocalizedString(QStringLiteral("Name:")) +
         QStringLiteral(" ") + QFileInfo(path).fileName();
}

bool AutoLoadDVDCtr::mainWindowIsFree(QWidget* window) {
  if (!window || !window->isVisible() || QApplication::activeModalWidget()) return false;
  // A sheet is a window-modal dialog of the window.
  for (const QDialog* d : window->findChildren<QDialog*>()) {
    // A visible dialog counts when it is window-modal or application-modal; a modeless one does
    // not block the offer.
    if (d->isVisible() && d->windowModality() != Qt::NonModal) return false;
  }
  return true;
}

void AutoLoadDVDCtr::autoLoadDVD() {
  // The detector is fetched on the first call, so insertions are not reported to this controller
  // before autoLoadDVD() has run once.
  if (!dvdRomDetector_) {
    IM_Logger::share().info("init dvd rom detector");
    dvdRomDetector_ = &UIDVDRomDetect::defaultDVDRomDetect();
    dvdRomDetector_->setDelegate(this);
  }
  const QStringList list = dvdRomDetector_->getDVDList();
  if (list.isEmpty()) {
    IM_Logger::share().info("no existing dvd");
    return;
  }
  IM_Logger::share().info("existing dvd: \n%s", qUtf8Printable(list.join(QLatin1Char('\n'))));
  // A lone disc is offered; with two or more, none is, and the user is not asked to choose.
  if (list.size() == 1) {
    autoLoadTheDVD(list.first());
  } else {
    IM_Logger::share().info("大于2个光驱不弹");
  }
}

void AutoLoadDVDCtr::autoLoadTheDVD(const QString& path) {
  // The delegate can veto the offer before any box is shown. Without a delegate the question still
  // appears, but its answer leads to nothing.
  if (delegate_ && !delegate_->shouldLoadDvd(this)) return;
  strDVDPath_ = path;
  QWidget* window = applicationMainWindow();
  const QRect parentRect = window ? window->frameGeometry() : QRect();
  const QString message = offerMessage(path);
  // A copy on the stack keeps the flag readable even if the controller is destroyed while the box
  // is open; the members cannot be relied on until it has been checked.
  const std::shared_ptr<bool> alive = alive_;
  const int answer =
      question_ ? question_(message, parentRect)
                : MGMessageBox::question(message, QString(), platform::LocalizedString("OK"),
                                         platform::LocalizedString("Cancel"), QImage(), parentRect);
  // The box runs its own event loop: the controller or its delegate may
  // have gone meanwhile.
  if (!*alive || answer != 1 || !delegate_) return;
  delegate_->dvdAutoLoadDVDCtrAutoLoadDVDpath(path, 2);
}

void AutoLoadDVDCtr::dvdRomDetectorDidDetectNewDVD(const QString& path) {
  // A disc inserted while the window is busy is passed over here and not remembered for later.
  if (!mainWindowIsFree(applicationMainWindow())) return;
  autoLoadTheDVD(path);
}

void AutoLoadDVDCtr::dvdRomDetectorDidDetectDVDQuit(const QString& path) {
  if (delegate_) delegate_->dvdAutoLoadDVDCtrDidDetectDVDQuit(QVariant(path));
}
