#include "AutoLoadDVDPrompt.h"

namespace {
AutoLoadDVDPrompt::Factory& factory() {
  static AutoLoadDVDPrompt::Factory f;
  return f;
}
}  // namespace

AutoLoadDVDPrompt::~AutoLoadDVDPrompt() = default;

void AutoLoadDVDPrompt::setFactory(Factory f) { factory() = std::move(f); }

bool AutoLoadDVDPrompt::hasFactory() { return bool(factory()); }

std::unique_ptr<AutoLoadDVDPrompt> AutoLoadDVDPrompt::create() {
  return factory() ? factory()() : nullptr;
}
