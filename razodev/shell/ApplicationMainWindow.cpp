/*
 * Finds the main window through a registered provider, whose atomic pointer is read once so that
 * the null test and the call use the same value.
 */
#include "ApplicationMainWindow.h"

#include <QApplication>
#include <QWidget>

#include <atomic>

namespace {
std::atomic<MainWindowProvider*> g_provider{nullptr};
}  // namespace

void setMainWindowProvider(MainWindowProvider* provider) { g_provider.store(provider); }

MainWindowProvider* mainWindowProvider() { return g_provider.load(); }

QWidget* applicationMainWindow() {
  if (MainWindowProvider* provider = g_provider.load()) return provider->mainWindow();
  return QApplication::activeWindow();
}
