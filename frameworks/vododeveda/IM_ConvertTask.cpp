/*
 * Forwards the calls on a conversion task to the ConvertTaskCore in d->core, which does the work
 * and holds the state. The queries isActive, isPaused and isStop are worked out here from the
 * state in a snapshot of the core. Destroying the task abandons the core, and destroying a
 * delegate detaches it from the cores.
 */
#include "IM_ConvertTask.h"

#include "ConvertTaskImpl.h"

// A delegate can be destroyed while still registered, without a removeDelegate call first.
IM_ConvertTaskDelegate::~IM_ConvertTaskDelegate() { ConvertTaskCore::detachDelegateEverywhere(this); }

IM_ConvertTask::IM_ConvertTask(const IM_MediaItemPtr& item, const QString& outputFile) : d(new Impl) {
  // The core receives `this` before d->core is set, so its constructor must not call back into the
  // task's methods, which go through that pointer.
  d->core = std::make_shared<ConvertTaskCore>(this, item, outputFile);
}

IM_ConvertTask::~IM_ConvertTask() {
  // No report reaches anyone after this; a running child is stopped and
  // its partial output removed before the task is gone.
  d->core->abandon();
}

void IM_ConvertTask::setOutputFile(const QString& path) { d->core->setOutputFile(path); }
QString IM_ConvertTask::outputFile() const { return d->core->outputFile(); }
void IM_ConvertTask::setAccelerateDisabled(bool disabled) { d->core->setAccelerateDisabled(disabled); }
void IM_ConvertTask::setHttpMp4Repair(bool repair) { d->core->setHttpMp4Repair(repair); }
void IM_ConvertTask::setReplaceOutputAllowed(bool allowed) {
  d->core->setReplaceOutputAllowed(allowed);
}
void IM_ConvertTask::setExportChapters(bool exportChapters) { d->core->setExportChapters(exportChapters); }
void IM_ConvertTask::setExportToiTunes(bool exportToMusicLibrary) { d->core->setExportToiTunes(exportToMusicLibrary); }

void IM_ConvertTask::start() { d->core->start(); }
void IM_ConvertTask::pause() { d->core->pause(); }
void IM_ConvertTask::resume() { d->core->resume(); }
void IM_ConvertTask::cancel() { d->core->cancel(); }
void IM_ConvertTask::addDelegate(IM_ConvertTaskDelegate* delegate) { d->core->addDelegate(delegate); }
void IM_ConvertTask::removeDelegate(IM_ConvertTaskDelegate* delegate) { d->core->removeDelegate(delegate); }

unsigned IM_ConvertTask::state() const { return d->core->snapshot().state; }
bool IM_ConvertTask::isActive() const {
  // Read once, so that both comparisons judge the same moment even if the state changes in
  // between.
  const unsigned s = state();
  return s == kConvertTaskPreparing || s == kConvertTaskConverting;
}
bool IM_ConvertTask::isPaused() const {
  const unsigned s = state();
  return s == kConvertTaskPausedBeforeStart || s == kConvertTaskPaused;
}
bool IM_ConvertTask::isStop() const {
  const unsigned s = state();
  // A cancelled or failed task counts as stopped too; compare state() with kConvertTaskFinished to
  // learn whether it succeeded.
  return s == kConvertTaskCanceled || s == kConvertTaskFailed || s == kConvertTaskFinished;
}
int IM_ConvertTask::progressPercent() const { return d->core->snapshot().percent; }
// Takes a snapshot of its own, so the value may belong to a later moment than a percentage read
// just before.
unsigned IM_ConvertTask::tmRemain() const { return d->core->snapshot().remain; }
bool IM_ConvertTask::isAccelerate() const { return d->core->isAccelerate(); }
bool IM_ConvertTask::isSupportAccelerate() const { return d->core->isSupportAccelerate(); }
IM_MediaItemPtr IM_ConvertTask::mediaItem() const { return d->core->mediaItem(); }
int IM_ConvertTask::exportToiTunesState() const { return d->core->exportToiTunesState(); }
QString IM_ConvertTask::lastErrorString() const { return d->core->lastErrorString(); }

bool IM_ConvertTask::waitForFinished(int timeoutMs) { return d->core->waitForFinished(timeoutMs); }
