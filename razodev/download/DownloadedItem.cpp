/*
 * Keeps a library record's state and follows its conversion from start to end. The task's
 * callbacks change the fields first and notify the observers afterwards, so an observer reads the
 * new state through the getters. The end callback sorts by the task's final state, adopts or
 * discards the output file and then detaches the task. fieldMutex_ guards the fields and
 * observerMutex_ the observer list; neither is held while an observer or the record writer runs,
 * so both may call back into the item.
 */
#include "DownloadedItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "Bundle.h"
#include "DownloadedItemObserver.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "IM_MediaItem.h"
#include "MacOSXManager.h"
#include "MediaItemExtended.h"
#include "NotificationCenter.h"
#include "Workspace.h"

namespace {

// A function-local static exists from its first use on, so a writer can be installed even while
// other static objects are still being built.
std::mutex& recordWriterMutex() {
  static std::mutex m;
  return m;
}

DownloadedItem::RecordWriter& recordWriter() {
  static DownloadedItem::RecordWriter writer;
  return writer;
}

// QFileInfo::exists() follows links and is false for a dangling one. The second test counts such a
// link as present, so its name is not offered as free and it can still be moved to the trash.
bool fileExists(const QString& path) {
  const QFileInfo fi(path);
  return fi.exists() || fi.isSymLink();
}

}  // namespace

DownloadedItem::DownloadedItem() = default;

// A record that goes away mid-conversion no longer keeps the system awake.
DownloadedItem::~DownloadedItem() { MacOSXManager::keepAwake(this, false); }

DownloadedItemPtr DownloadedItem::create() { return std::make_shared<DownloadedItem>(); }

DownloadedItemPtr DownloadedItem::initWithFileInfoItem(const FileInfoItem& item) {
  auto created = create();
  created->takeFields(item);
  return created;
}

// Defines a locked getter and setter; the getter returns a copy, which later changes do not touch.
// Two setter calls are two separate steps for other threads, so code that must change several
// fields at once takes fieldMutex_ itself, as the start callback does.
#define RAZODEV_FIELD(Type, getter, setter, member) \
  Type DownloadedItem::getter() const {             \
    std::lock_guard<std::mutex> lock(fieldMutex_);  \
    return member;                                  \
  }                                                 \
  void DownloadedItem::setter(const Type& value) {  \
    std::lock_guard<std::mutex> lock(fieldMutex_);  \
    member = value;                                 \
  }

// Differs from RAZODEV_FIELD just in taking the new value by copy, which suits numbers and flags.
#define RAZODEV_SCALAR(Type, getter, setter, member) \
  Type DownloadedItem::getter() const {              \
    std::lock_guard<std::mutex> lock(fieldMutex_);   \
    return member;                                   \
  }                                                  \
  void DownloadedItem::setter(Type value) {          \
    std::lock_guard<std::mutex> lock(fieldMutex_);   \
    member = value;                                  \
  }

RAZODEV_FIELD(QDateTime, addDate, setAddDate, addDate_)
RAZODEV_FIELD(QString, playlistName, setPlaylistName, playlistName_)
RAZODEV_FIELD(QString, playlistUId, setPlaylistUId, playlistUId_)
RAZODEV_SCALAR(qint32, playlistIndex, setPlaylistIndex, playlistIndex_)
RAZODEV_FIELD(QStringList, videoPaths, setVideoPaths, videoPaths_)
RAZODEV_FIELD(QStringList, audioPaths, setAudioPaths, audioPaths_)
RAZODEV_SCALAR(qint32, percent, setPercent, percent_)
RAZODEV_FIELD(QString, taskStateStr, setTaskStateStr, taskStateStr_)
RAZODEV_FIELD(QString, task2StateStr, setTask2StateStr, task2StateStr_)
RAZODEV_FIELD(QString, taskFinishStr, setTaskFinishStr, taskFinishStr_)
RAZODEV_SCALAR(quint32, taskStatus, setTaskStatus, taskStatus_)
RAZODEV_SCALAR(qint32, status, setStatus, status_)
RAZODEV_SCALAR(bool, isAddToItunes, setIsAddToItunes, isAddToItunes_)
RAZODEV_SCALAR(bool, isOpenConvertedFile, setIsOpenConvertedFile, isOpenConvertedFile_)
RAZODEV_FIELD(QVariantMap, convertParam, setConvertParam, convertParam_)
RAZODEV_FIELD(QString, covertedFilePath, setCovertedFilePath, covertedFilePath_)
RAZODEV_SCALAR(bool, isReplace, setIsReplace, isReplace_)
RAZODEV_SCALAR(bool, isDownAndConvertOneMode, setIsDownAndConvertOneMode, isDownAndConvertOneMode_)
RAZODEV_SCALAR(bool, isUnreadable, setIsUnreadable, isUnreadable_)

#undef RAZODEV_FIELD
#undef RAZODEV_SCALAR

QImage DownloadedItem::thumbnail() const {
  {
    // The lock is given up before the disk read, so other threads can use the fields while the
    // picture loads.
    std::lock_guard<std::mutex> lock(fieldMutex_);
    if (thumbnailLoaded_) return thumbnail_;
  }
  const QString path = thumbnailPath();
  QImage image;
  if (!path.isEmpty() && QFileInfo::exists(path)) image.load(path);
  // The fallback is cached like a real picture: a thumbnail file that appears later is not noticed
  // until setThumbnail() is called.
  if (image.isNull()) image = GolobFun::defaultThumbnail();
  std::lock_guard<std::mutex> lock(fieldMutex_);
  // Another thread may have loaded or set a picture while the lock was free. The one stored first
  // stays and this load is thrown away.
  if (!thumbnailLoaded_) {
    thumbnail_ = image;
    thumbnailLoaded_ = true;
  }
  return thumbnail_;
}

void DownloadedItem::setThumbnail(const QImage& image) {
  std::lock_guard<std::mutex> lock(fieldMutex_);
  thumbnail_ = image;
  // A null image clears the mark, so the next thumbnail() call goes back to the disk.
  thumbnailLoaded_ = !image.isNull();
}

// The item holds a weak reference; the strong one returned here keeps the task alive for as long
// as the caller uses it.
IM_ConvertTaskPtr DownloadedItem::converterItem() const {
  std::lock_guard<std::mutex> lock(fieldMutex_);
  return converterItem_.lock();
}

void DownloadedItem::setConverterItem(const IM_ConvertTaskPtr& task) {
  {
    std::lock_guard<std::mutex> lock(fieldMutex_);
    converterItem_ = task;
    if (task) covertedFilePath_.clear();
  }
  // Called with the mutex released: std::mutex is not recursive, so a callback that reached one of
  // the setters from inside this call would deadlock.
  if (task) task->addDelegate(this);
  setTaskStatus(kTaskWaiting);
}

QString DownloadedItem::percentString() const { return QStringLiteral("%1%").arg(percent()); }

// ---- observers ----

void DownloadedItem::addDelegate(DownloadedItemObserver* observer) {
  if (!observer) return;
  std::lock_guard<std::mutex> lock(observerMutex_);
  // A second registration is ignored, so an observer is told once per change and a single
  // removeDelegate() is enough.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void DownloadedItem::removeDelegate(DownloadedItemObserver* observer) {
  std::lock_guard<std::mutex> lock(observerMutex_);
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Walks a copy of the list and makes the calls unlocked, so an observer may add or remove
// observers from inside its callback. One added during a round is first called in the next round.
template <typename Fn>
void DownloadedItem::notifyObservers(Fn fn) {
  std::vector<DownloadedItemObserver*> snapshot;
  {
    std::lock_guard<std::mutex> lock(observerMutex_);
    snapshot = observers_;
  }
  for (DownloadedItemObserver* observer : snapshot) {
    // An observer removed by an earlier one in this round may be gone already.
    bool stillThere;
    {
      std::lock_guard<std::mutex> lock(observerMutex_);
      stillThere = std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
    }
    if (stillThere) fn(observer);
  }
}

void DownloadedItem::sendTaskProgressChanged(int percent) {
  notifyObservers(
      [this, percent](DownloadedItemObserver* o) { o->taskDidChangeProgress(this, percent); });
}

void DownloadedItem::sendTaskDidChangeState() {
  notifyObservers([this](DownloadedItemObserver* o) { o->taskDidChangeState(this); });
}

void DownloadedItem::sendFileInfoItemDataChange() {
  notifyObservers([this](DownloadedItemObserver* o) { o->fileInfoItemDataChange(this); });
}

// ---- files ----

bool DownloadedItem::deleteFileToTrash(const QString& path, bool madeByThisTask) {
  if (path.isEmpty() || !fileExists(path)) return false;
  QString error;
  if (platform::Workspace::moveToTrash(path, nullptr, &error)) return true;
  IM_Logger::share().info(QStringLiteral("move %1 to trash failed!!!").arg(path));
  // Only a file this record's own task has just made may go without a way
  // back; anything else stays where it is.
  if (!madeByThisTask) {
    IM_Logger::share().info(QStringLiteral("%1 stays where it is: %2").arg(path, error));
    return false;
  }
  const QFileInfo fi(path);
  // A link to a folder is removed as a link. Treated as a folder, it would have the contents of
  // the folder it points to deleted.
  if (fi.isDir() && !fi.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
}

QString DownloadedItem::getUnUsedLocalFileName(const QString& path) {
  if (!fileExists(path)) return path;
  const QFileInfo fi(path);
  const QString folder = fi.path();
  const QString name = fi.fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot at the very start or end does not begin an extension: ".profile" becomes ".profile(1)",
  // not "(1).profile".
  const bool hasExt = dot > 0 && dot < name.size() - 1;
  QString base = hasExt ? name.left(dot) : name;
  const QString ext = hasExt ? name.mid(dot) : QString();
  // A counter from an earlier clash is replaced, not stacked.
  const qsizetype open = base.lastIndexOf(QLatin1Char('('));
  // For "clip(2).mp4" open is 4, inner is "2" and the base shrinks to "clip". Requiring open to be
  // at least 1 keeps the base from becoming empty: "(2).mp4" turns into "(2)(1).mp4".
  if (open >= 1 && base.endsWith(QLatin1Char(')'))) {
    const QString inner = base.mid(open + 1, base.size() - open - 2);
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    if (digits.match(inner).hasMatch()) base = base.left(open);
  }
  // Counting starts again at 1 whatever counter was cut off, so a taken "clip(2).mp4" can give
  // "clip(1).mp4" when that name is free.
  for (int n = 1;; ++n) {
    const QString candidate =
        folder + QLatin1Char('/') + QStringLiteral("%1(%2)").arg(base).arg(n) + ext;
    if (!fileExists(candidate)) return candidate;
  }
}

// One writer serves the whole process. A later call replaces the earlier one, and an empty
// function switches writing off.
void DownloadedItem::setRecordWriter(RecordWriter writer) {
  std::lock_guard<std::mutex> lock(recordWriterMutex());
  recordWriter() = std::move(writer);
}

void DownloadedItem::finishConvertAfterDoSomething(IM_ConvertTask* task) {
  const QString out = task ? task->outputFile() : QString();
  const IM_MediaItemPtr media = task ? task->mediaItem() : nullptr;
  // Without a task or media item the height is 0, a resolution the row view hides.
  const auto outputHeight = [&media]() -> qint32 {
    return media ? static_cast<qint32>(dstResolutionSize(*media).height()) : 0;
  };
  if (isDownAndConvertOneMode()) {
    const QString source = filePath();
    if (!out.isEmpty() && fileExists(out)) {
      // Joins the output's folder and suffix with the record's name: with fileName() "Song" and
      // the output "/out/x1.mp4" the target is "/out/Song.mp4", or "/out/Song(1).mp4" when that is
      // taken.
      const QString target = getUnUsedLocalFileName(
          QFileInfo(out).path() + QLatin1Char('/') + fileName() +
          (QFileInfo(out).suffix().isEmpty() ? QString()
                                             : QLatin1Char('.') + QFileInfo(out).suffix()));
      // The download goes only once the converted file has taken its
      // place: a failed move must not cost the user both files.
      QFile output(out);
      if (output.rename(target)) {
        setFilePath(target);
        // The paths can be equal when the download had already gone from the disk and the output
        // has just taken its exact path. Trashing the source would then remove the new file.
        if (source != target) deleteFileToTrash(source);
      } else {
        IM_Logger::share().info(QStringLiteral("sDownAndConvertOneMode : %1 error:%2")
                                    .arg(target, output.errorString()));
      }
      setResolution(outputHeight());
      setVideoSize(getFileSize(out));
      const QFileInfo now(filePath());
      // After a successful move nothing is left at the old output path, so the size that stays is
      // read from the path the record now names.
      if (now.exists()) setVideoSize(now.size());
    }
    RecordWriter writer;
    {
      // The writer is copied under the lock and run without it, so a slow write does not hold up
      // other items and the writer may call setRecordWriter() itself.
      std::lock_guard<std::mutex> lock(recordWriterMutex());
      writer = recordWriter();
    }
    if (writer) writer(*this);
  } else {
    setResolution(outputHeight());
    const QFileInfo converted(covertedFilePath());
    if (!covertedFilePath().isEmpty() && converted.exists()) setVideoSize(converted.size());
  }
  setStatus(kStatusConverted);
}

// ---- conversion task delegate ----

QString DownloadedItem::remainingTimeText(unsigned r) {
  using platform::LocalizedString;
  // 5400 seconds give "1.5 hours remaining" and 90 give "1.5 minutes remaining"; exactly 3600 and
  // 60 have singular texts of their own. Zero falls through to the last line and reads as one
  // second. The printf-style placeholder is replaced as plain text because QString::arg() does not
  // know it.
  if (r >= 3601)
    return LocalizedString(QStringLiteral("%0.1f hours remaining"))
        .replace(QStringLiteral("%0.1f"), QString::number(r / 3600.0, 'f', 1));
  if (r == 3600) return LocalizedString(QStringLiteral("1 hour remaining"));
  if (r >= 61)
    return LocalizedString(QStringLiteral("%0.1f minutes remaining"))
        .replace(QStringLiteral("%0.1f"), QString::number(r / 60.0, 'f', 1));
  if (r == 60) return LocalizedString(QStringLiteral("1 minute remaining"));
  if (r >= 2)
    return LocalizedString(QStringLiteral("%d seconds remaining"))
        .replace(QStringLiteral("%d"), QString::number(r));
  return LocalizedString(QStringLiteral("1 second remaining"));
}

void DownloadedItem::mediaConvertStartTask(IM_ConvertTask* task) {
  (void)task;
  IM_Logger::share().info(QStringLiteral("DownloadedItem converter start:%1").arg(filePath()));
  // The system stays awake while any conversion, merge or download runs.
  MacOSXManager::keepAwake(this, true);
  {
    // One lock covers the group, so no reader sees the old percent beside the new status.
    // previousPercent_ must go back to 0, or the progress callback would refuse the new task's low
    // values as steps back.
    std::lock_guard<std::mutex> lock(fieldMutex_);
    previousPercent_ = 0;
    percent_ = 0;
    taskStatus_ = kTaskWaiting;
    covertedFilePath_.clear();
  }
  sendTaskDidChangeState();
}

void DownloadedItem::mediaConvertProgressTask(IM_ConvertTask* task) {
  setTaskStatus(kTaskConverting);
  if (!task) return;
  const int p = task->progressPercent();
  {
    std::lock_guard<std::mutex> lock(fieldMutex_);
    // Progress does not run backwards: after 40, a report of 38 is dropped with its text and
    // notification. An equal value passes, so the remaining time keeps being refreshed.
    if (p < previousPercent_) return;
    previousPercent_ = p;
    percent_ = p;
  }
  const QString text = task->state() == kConvertTaskConverting ? remainingTimeText(task->tmRemain())
                                                               : QString(QLatin1String(""));
  setTaskStateStr(text);
  sendTaskProgressChanged(p);
}

void DownloadedItem::mediaConvertWillPauseTask(IM_ConvertTask* task) { (void)task; }

void DownloadedItem::mediaConvertWillExportToiTunes(IM_ConvertTask* task) {
  (void)task;
  IM_Logger::share().info("mediaConvertWillExportToiTunes");
}

void DownloadedItem::discardOutputOf(IM_ConvertTask* task) {
  // Attaching a task and starting it both clear this path, so one found here was set after that.
  const QString converted = covertedFilePath();
  if (converted.isEmpty()) return;
  // Only the output of the task that just ended goes; a path that names any
  // other file (an earlier conversion's result) is forgotten, not trashed.
  if (task && converted == task->outputFile())
    deleteFileToTrash(converted, true);
  else
    IM_Logger::share().info(
        QStringLiteral("DownloadedItem keeps %1: not made by the ended task").arg(converted));
  setCovertedFilePath(QString());
}

void DownloadedItem::mediaConvertEndTask(IM_ConvertTask* task) {
  // Comes before the state is looked at, so the hold on sleep ends with any outcome and also for a
  // null task.
  MacOSXManager::keepAwake(this, false);
  const unsigned state = task ? task->state() : 0;
  if (state == kConvertTaskCanceled) {
    IM_Logger::share().info(QStringLiteral("DownloadedItem converter Stop:%1").arg(filePath()));
    setTaskStatus(kTaskNone);
    discardOutputOf(task);
    setConvertParam(QVariantMap());
    setTaskStateStr(QString());
  } else if (state == kConvertTaskFailed) {
    IM_Logger::share().info(QStringLiteral("DownloadedItem converter failed:%1").arg(filePath()));
    // Unlike a cancelled or finished task, a failed one leaves convertParam in place.
    setTaskStatus(kTaskFailed);
    discardOutputOf(task);
    // A failure ends the task as surely as a success: the main window then
    // looks whether anything else still runs before its when-finished action.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("TimeForScheduledTask"));
  } else if (state == kConvertTaskFinished) {
    IM_Logger::share().info(QStringLiteral("DownloadedItem converter Finished:%1").arg(filePath()));
    // Set before finishConvertAfterDoSomething(), whose record writer runs ahead of that method's
    // own setStatus() call and would otherwise store the old status.
    setStatus(kStatusConverted);
    setTaskStatus(kTaskConverted);
    setPercent(100);
    // Has to precede finishConvertAfterDoSomething(), which outside one-step mode takes the file
    // size from this path.
    setCovertedFilePath(task->outputFile());
    setConvertParam(QVariantMap());
    finishConvertAfterDoSomething(task);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("TimeForScheduledTask"));
  }
  // Sent before the lock is taken, because observers use getters that need the same mutex, and
  // before the detach, so converterItem() can still give them the ended task.
  sendTaskDidChangeState();
  std::lock_guard<std::mutex> lock(fieldMutex_);
  converterItem_.reset();
}

// Lists the classes from the most derived one to the root.
QStringList DownloadedItem::archiveClassHierarchy() const {
  return {QStringLiteral("DownloadedItem"), QStringLiteral("FileInfoItem"),
          QStringLiteral("NSObject")};
}

void DownloadedItem::encodeWithCoder(platform::KeyedArchiver& coder) const {
  FileInfoItem::encodeWithCoder(coder);
  // A reader has to take a missing key as false.
  if (isUnreadable()) coder.encodeBool(true, QLatin1String(kKeyUnreadable));
}
