#include "LinkOpener.h"

#include "IM_Logger.h"
#include "Workspace.h"

bool LinkOpener::isOpenable(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool LinkOpener::openWebURL(const QUrl& url) {
  if (!isOpenable(url)) {
    IM_Logger::share().error(QStringLiteral("refused to open link (only http and https are opened): %1")
                                 .arg(url.toString(QUrl::FullyEncoded)));
    return false;
  }
  IM_Logger::share().info(QStringLiteral("mouse click to open url: %1").arg(url.toString(QUrl::FullyEncoded)));
  if (!platform::Workspace::openURL(url)) {
    IM_Logger::share().error(QStringLiteral("could not open url: %1").arg(url.toString(QUrl::FullyEncoded)));
    return false;
  }
  return true;
}

QUrl LinkOpener::urlFromLinkValue(const QVariant& value) {
  if (!value.isValid()) return QUrl();
  if (value.metaType().id() == QMetaType::QUrl) return value.toUrl();
  const QString text = value.toString().trimmed();
  if (text.isEmpty()) return QUrl();
  return QUrl(text, QUrl::StrictMode);
}
