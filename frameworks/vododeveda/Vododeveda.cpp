/*
 * Holds the engine's process-wide settings and builds its managers and tasks. The settings are
 * strings at file level, read and written under one mutex, so they can be set and asked for from
 * different threads. The ways to create a task all end in the createConvertTask() without the
 * process flag; the one that takes a file first probes it and makes a media item from its first
 * program. The remaining methods pass straight on to other classes.
 */
#include "Vododeveda.h"

#include "ConvertJournal.h"
#include "HardwareEncoderProbe.h"
#include "IM_Logger.h"

#include <QMutex>

namespace {
// Guards the three key names and also g_ffmpegProgram further down. It is not recursive, so no
// function holding it may call another that takes it.
QMutex g_lock;
QString g_addToiTunesKey;
QString g_openChapterKey;
QString g_keepMetadataKey;

// `slot` has to be one of the strings guarded by g_lock; the reference itself is passed without
// the lock, and the string is touched only under it.
void store(QString& slot, const QString& key) {
  QMutexLocker l(&g_lock);
  slot = key;
}
QString load(const QString& slot) {
  QMutexLocker l(&g_lock);
  // The copy to return is made before the locker is destroyed, so a store() on another thread
  // cannot change it halfway.
  return slot;
}
}  // namespace

void Vododeveda::setUserDefaultsConvertedAddFilesToiTunesKey(const QString& key) { store(g_addToiTunesKey, key); }
void Vododeveda::setUserDefaultsConvertedOpenChapterOfDvdKey(const QString& key) { store(g_openChapterKey, key); }
void Vododeveda::setUserDefaultsConvertedKeepMediaMetadataKey(const QString& key) { store(g_keepMetadataKey, key); }
QString Vododeveda::userDefaultsConvertedAddFilesToiTunesKey() { return load(g_addToiTunesKey); }
QString Vododeveda::userDefaultsConvertedOpenChapterOfDvdKey() { return load(g_openChapterKey); }
QString Vododeveda::userDefaultsConvertedKeepMediaMetadataKey() { return load(g_keepMetadataKey); }

// ---- factory -------------------------------------------------------------------

namespace {
// Empty means that no program was set; ffmpegProgram() then answers "ffmpeg".
QString g_ffmpegProgram;
}  // namespace

IM_ConvertTaskManagerPtr Vododeveda::createConvertTaskManager(IM_ConvertTaskManagerDelegate* delegate) {
  return std::make_shared<IM_ConvertTaskManager>(delegate);
}

IM_ConvertTaskPtr Vododeveda::createConvertTask(const IM_MediaItemPtr& item, const QString& outputFile,
                                                IM_ConvertTaskDelegate* delegate, bool useProcess) {
  (void)useProcess;  // conversions always run in an ffmpeg child process
  return createConvertTask(item, outputFile, delegate);
}

IM_ConvertTaskPtr Vododeveda::createConvertTask(const IM_MediaItemPtr& item, const QString& outputFile,
                                                IM_ConvertTaskDelegate* delegate) {
  // Callers have to check for nullptr: a missing item is logged and gives no task, and the
  // delegate is not told.
  if (!item) {
    IM_Logger::share().error("Vododeveda createConvertTask: no media item");
    return nullptr;
  }
  // The item is read when the task starts; changes made until then count.
  auto task = std::make_shared<IM_ConvertTask>(item, outputFile);
  task->addDelegate(delegate);
  return task;
}

IM_ConvertTaskPtr Vododeveda::createConvertTaskWithFile(const QString& sourceFile, const QString& outputFile,
                                                        IM_ConvertTaskDelegate* delegate) {
  // Probed now, so that the caller can change the task's item before the start.
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(sourceFile);
  // A null `info` is tested first, here and again in the message, since errorString() can only be
  // asked of an object that exists.
  if (!info || !info->isValid()) {
    IM_Logger::share().error(QStringLiteral("Vododeveda createConvertTaskWithFile: %1 cannot be read: %2")
                                 .arg(sourceFile, info ? info->errorString() : QString()));
    return nullptr;
  }
  // Only the first program becomes the task's item; further ones in the same file are not looked
  // at.
  const ProgramInfoPtr program = info->programInfos().itemAtIndex(0);
  if (!program) {
    IM_Logger::share().error(QStringLiteral("Vododeveda createConvertTaskWithFile: %1 holds no program").arg(sourceFile));
    return nullptr;
  }
  const IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(program, info);
  if (!item) return nullptr;
  return createConvertTask(item, outputFile, delegate);
}

QString Vododeveda::ffmpegProgram() {
  QMutexLocker l(&g_lock);
  return g_ffmpegProgram.isEmpty() ? QStringLiteral("ffmpeg") : g_ffmpegProgram;
}

void Vododeveda::setFFmpegProgram(const QString& program) {
  QMutexLocker l(&g_lock);
  // Setting an empty string brings back the default name.
  g_ffmpegProgram = program;
}

void Vododeveda::startHardwareEncoderProbe() { HardwareEncoderProbe::share().start(); }

PlannedBitrates Vododeveda::plannedOutputBitrates(const IM_MediaItem& item) {
  return PlanOutputBitrates(item);
}

int Vododeveda::removeLeftoversOfEarlierRuns() { return ConvertJournal::removeLeftovers(); }
