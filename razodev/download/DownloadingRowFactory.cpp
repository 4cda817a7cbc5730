/*
 * Keeps one process-wide factory and asks it for each queue row, falling back to the built-in row
 * when it is unset or returns null.
 */
#include "DownloadingRowFactory.h"

#include "DownloadingPlainRow.h"
#include "DownloadingTaskNodeData.h"

namespace {
DownloadingRowFactory::Factory& registered() {
  // Created on first use, so a factory can be registered even during static initialization.
  static DownloadingRowFactory::Factory factory;
  return factory;
}
}  // namespace

void DownloadingRowFactory::registerFactory(Factory factory) { registered() = std::move(factory); }

bool DownloadingRowFactory::hasFactory() { return bool(registered()); }

std::shared_ptr<DownloadingRowController> DownloadingRowFactory::createRow(
    const DownloadNodePtr& node) {
  if (!DownloadingTaskNodeData::taskOf(node)) return nullptr;
  if (const Factory& factory = registered()) {
    if (auto row = factory(node)) return row;
  }
  return std::make_shared<DownloadingPlainRow>(node);
}
