// The first paint of the ad window: from asking for the window to the moment
// its loaded page is on the screen and the engine has painted it. The page
// comes from a file; the first run includes the engine's start.

#include <QColor>
#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEngineView>

#include "HelperDataParts.h"
#include "OVHPAdsWindowCtr.h"

namespace helperdatabench {

namespace {

OVHPAdsInfo benchAd(const QUrl& page) {
  QDomDocument doc;
  doc.setContent(
      QStringLiteral("<info title=\"An offer\" id=\"bench\" urltype=\"1\" opentype=\"2\" "
                     "usertype=\"1\" duration=\"600\" before=\"0\" pid=\"4000\">"
                     "<link href=\"%1\" icon=\"\" width=\"300\" height=\"250\"/></info>")
          .arg(page.toString().toHtmlEscaped()));
  OVHPAdsInfo ad;
  ad.loadFromXMLNode(doc.documentElement());
  return ad;
}

// Shows the window as soon as its page has loaded, as the ads manager does.
struct ShowOnLoad : OVHPAdsWindowCtrDelegate {
  void ovhpAdsWindowCtrADSDidLoadFinished(OVHPAdsWindow* ctr) override {
    if (ctr->isLoadSuccess()) ctr->showAds();
  }
};

bool runUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace

double adWindowFirstPaintMsOnce() {
  // The page from a file: the bench measures the window, not a server.
  static QTemporaryDir folder;
  const QString page = folder.filePath(QStringLiteral("ad.html"));
  if (!QFileInfo::exists(page)) {
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly)) return -1;
    file.write(
        "<html><body style='margin:0;background:rgb(200,40,40)'>"
        "<h1 style='color:white'>An offer</h1></body></html>");
  }
  ShowOnLoad delegate;
  QElapsedTimer clock;
  clock.start();
  OVHPAdsWindowCtr window(benchAd(QUrl::fromLocalFile(page)), &delegate);
  // Painted: the page's own colour shows in the view.
  const bool painted = runUntil(
      [&] {
        if (!window.isShown()) return false;
        const QImage shot = window.webView()->grab().toImage();
        return !shot.isNull() && shot.pixelColor(5, shot.height() - 5) == QColor(200, 40, 40);
      },
      60000);
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return painted ? ms : -1;
}

}  // namespace helperdatabench
