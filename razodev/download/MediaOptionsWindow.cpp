/*
 * Keeps one window factory for the whole process in a function-local static, which is built on
 * first use, so registering works even during the start-up of other static objects.
 */
#include "MediaOptionsWindow.h"

namespace {
MediaOptionsWindow::Factory& registered() {
  static MediaOptionsWindow::Factory factory;
  return factory;
}
}  // namespace

MediaOptionsWindow::~MediaOptionsWindow() = default;

void MediaOptionsWindow::registerFactory(Factory factory) { registered() = std::move(factory); }

bool MediaOptionsWindow::hasFactory() { return bool(registered()); }

std::unique_ptr<MediaOptionsWindow> MediaOptionsWindow::create(
    const std::shared_ptr<OVMediaDownloadTaskDispatcher>& dispatcher) {
  const Factory& factory = registered();
  return factory ? factory(dispatcher) : nullptr;
}
