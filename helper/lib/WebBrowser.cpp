#include "WebBrowser.h"

#include "IM_Logger.h"
#include "Workspace.h"

bool WebBrowser::isWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool WebBrowser::openWebAddress(const QUrl& url, const QString& who) {
  if (!isWebAddress(url)) {
    IM_Logger::share().info(
        QStringLiteral("%1: not handed to the browser: %2").arg(who, url.toDisplayString()));
    return false;
  }
  return platform::Workspace::openURL(url);
}
