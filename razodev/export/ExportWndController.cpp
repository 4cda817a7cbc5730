#include "ExportWndController.h"

namespace {

ExportWndController::Factory& registeredFactory() {
  static ExportWndController::Factory factory;
  return factory;
}

}  // namespace

ExportWndController::~ExportWndController() = default;

void ExportWndController::setFactory(Factory factory) { registeredFactory() = std::move(factory); }

bool ExportWndController::hasFactory() { return bool(registeredFactory()); }

std::unique_ptr<ExportWndController> ExportWndController::create() {
  const Factory& factory = registeredFactory();
  return factory ? factory() : nullptr;
}
