#include "WebEngineSetup.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <atomic>
#include <cstdlib>

namespace platform {
namespace {
std::atomic<QWebEngineProfile*> g_profile{nullptr};
}  // namespace

void WebEngineSetup::prepareBeforeApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // The views hand the engine's pictures to the window through Qt Quick. On
  // an X server without working OpenGL (Xvfb, remote sessions) its OpenGL
  // back end paints only the parts of a page under the pointer; the software
  // one paints every page, and sign-in pages need no more. A choice made in
  // the environment stands.
  ::setenv("QT_QUICK_BACKEND", "software", 0);
}

QWebEngineProfile* WebEngineSetup::offTheRecordProfile() {
  if (QWebEngineProfile* p = g_profile.load()) return p;
  // No storage name: off the record.
  auto* profile = new QWebEngineProfile();
  profile->setHttpCacheType(QWebEngineProfile::NoCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  // Pages say nothing to the user when a load fails; the views show their
  // own page for that.
  profile->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  g_profile.store(profile);
  return profile;
}

bool WebEngineSetup::isEngineStarted() { return g_profile.load() != nullptr; }

}  // namespace platform
