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
