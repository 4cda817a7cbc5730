#pragma once
// Addresses the helper's windows hand to the user's browser. Only web
// addresses (http, https) leave the helper; anything else (file:, data:,
// javascript:, the pages' own schemes) is logged and dropped.

#include <QString>
#include <QUrl>

class WebBrowser {
 public:
  WebBrowser() = delete;

  static bool isWebAddress(const QUrl& url);
  // Opens a web address in the default browser; false (logged under `who`)
  // for any other address or when it could not be handed over.
  static bool openWebAddress(const QUrl& url, const QString& who);
};
