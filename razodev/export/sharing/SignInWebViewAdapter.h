#pragma once
// The upload bridge's view of an FSWebView (SignInWebView): made with the view
// as its parent, so it goes with the view.

#include <QObject>

#include "SignInWebView.h"

class FSWebView;

class SignInWebViewAdapter : public QObject, public SignInWebView {
 public:
  // A new FSWebView in parent, with its adapter.
  static SignInWebViewAdapter* create(QWidget* parent);

  FSWebView* view() const { return view_; }

  QWidget* widget() override;
  void setEvents(Events events) override;
  void setNavigationFilter(std::function<bool(const QUrl& url)> filter) override;
  void setPageBackgroundColor(const QColor& color) override;
  void setStrUrlRequest(const QString& url) override;
  void load(const QUrl& url) override;
  void setHtml(const QString& html) override;
  void reqeustDefault() override;
  QString errorHtmlPath() const override;
  QUrl url() const override;
  void stop() override;
  void runJavaScript(const QString& script) override;

 private:
  explicit SignInWebViewAdapter(FSWebView* view);

  FSWebView* view_;
  Events events_;
};
