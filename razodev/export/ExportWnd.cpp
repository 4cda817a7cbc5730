/*
 * Keeps one process-wide factory function and makes export windows from it, so callers depend on
 * the abstract class and not on a particular window.
 */
#include "ExportWnd.h"

namespace {

ExportWnd::Factory& registeredFactory() {
  static ExportWnd::Factory factory;
  return factory;
}

}  // namespace

ExportWnd::~ExportWnd() = default;

void ExportWnd::setFactory(Factory factory) { registeredFactory() = std::move(factory); }

bool ExportWnd::hasFactory() { return bool(registeredFactory()); }

std::unique_ptr<ExportWnd> ExportWnd::create() {
  const Factory& factory = registeredFactory();
  return factory ? factory() : nullptr;
}
