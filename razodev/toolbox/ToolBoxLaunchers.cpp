/*
 * Holds the registered factories and the recording query in one process-wide registry and calls
 * them on request. The registry is a local static, built at its first use, so registering does not
 * depend on the order in which static objects are initialised.
 */
#include "ToolBoxLaunchers.h"

#include <utility>

namespace {

struct Registry {
  ToolBoxLaunchers::DVDCopyFactory dvdCopy;
  ToolBoxLaunchers::ScreenRecordFactory screenRecorder;
  ToolBoxLaunchers::RecordingQuery isRecording;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void ToolBoxLaunchers::registerDVDCopy(DVDCopyFactory factory) {
  registry().dvdCopy = std::move(factory);
}

void ToolBoxLaunchers::registerScreenRecorder(ScreenRecordFactory factory,
                                              RecordingQuery isRecording) {
  registry().screenRecorder = std::move(factory);
  // Tests the stored factory, because the parameter has been moved from. An empty factory drops
  // the query too, so isScreenRecording() then answers false.
  registry().isRecording = registry().screenRecorder ? std::move(isRecording) : RecordingQuery();
}

void ToolBoxLaunchers::removeAll() { registry() = Registry(); }

bool ToolBoxLaunchers::hasDVDCopy() { return bool(registry().dvdCopy); }

bool ToolBoxLaunchers::hasScreenRecorder() { return bool(registry().screenRecorder); }

std::unique_ptr<DVDCopyLauncher> ToolBoxLaunchers::makeDVDCopy() {
  return registry().dvdCopy ? registry().dvdCopy() : nullptr;
}

std::unique_ptr<ScreenRecordLauncher> ToolBoxLaunchers::makeScreenRecorder() {
  return registry().screenRecorder ? registry().screenRecorder() : nullptr;
}

bool ToolBoxLaunchers::isScreenRecording() {
  return registry().isRecording && registry().isRecording();
}
