/*
 * Keeps two separate maps by tag, one of page factories and one of launch work, in a single shared
 * instance without locks. Registering an empty callable erases the entry, so a stored factory can
 * be called unchecked.
 */
#include "ModulePageRegistry.h"

ModulePageRegistry& ModulePageRegistry::share() {
  static ModulePageRegistry registry;
  return registry;
}

void ModulePageRegistry::registerPage(int tag, Factory factory) {
  // Launch work of the tag stays; only unregisterPage() drops both.
  if (!factory) {
    factories_.erase(tag);
    return;
  }
  factories_[tag] = std::move(factory);
}

void ModulePageRegistry::unregisterPage(int tag) {
  factories_.erase(tag);
  launchWork_.erase(tag);
}

void ModulePageRegistry::removeAll() {
  factories_.clear();
  launchWork_.clear();
}

void ModulePageRegistry::registerLaunchWork(int tag, LaunchWork work) {
  if (!work) {
    launchWork_.erase(tag);
    return;
  }
  launchWork_[tag] = std::move(work);
}

ModulePageRegistry::LaunchWork ModulePageRegistry::launchWork(int tag) const {
  const auto it = launchWork_.find(tag);
  // Returns a copy, which stays usable if the entry is erased later.
  return it == launchWork_.end() ? LaunchWork() : it->second;
}

bool ModulePageRegistry::hasPage(int tag) const { return factories_.count(tag) != 0; }

QList<int> ModulePageRegistry::registeredTags() const {
  QList<int> tags;
  // std::map yields the tags in ascending order, whatever the order of registration.
  for (const auto& entry : factories_) tags << entry.first;
  return tags;
}

std::unique_ptr<ModulePage> ModulePageRegistry::createPage(int tag) const {
  const auto it = factories_.find(tag);
  if (it == factories_.end()) return nullptr;
  return it->second();
}
