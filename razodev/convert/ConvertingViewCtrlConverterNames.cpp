// Where the conversion list's outputs go and what they are called: the
// output folder, the "_converted" suffix that keeps an output beside its
// source from replacing it, free "(n)" titles, VR suffixes and the question
// before an existing file is replaced.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "CommonUtilities.h"
#include "ConvertingViewCtrl.h"
#include "IM_Logger.h"
#include "MediaItemExtended.h"
#include "OVVOBRepair.h"
#include "OutputNameClaim.h"
#include "Paths.h"
#include "ReplaceConfirmWndCtl.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

namespace {

// The same text is appended by the naming methods and taken off again by dealWithSameASSourcePath.
// Both match it exactly, at the very end of a title.
const QString kConvertedSuffix = QStringLiteral("_converted");
// Past this many "(n)" a folder is taken as having no free name.
constexpr int kMaxCounter = 100000;

// Only the part after the last dot counts: "a.tar.gz" gives "gz", and a name without a dot gives
// an empty string.
QString extensionOf(const QString& name) { return QFileInfo(name).suffix(); }

// Without an extension no dot is added. The three values go into one arg() call, which fills all
// places in a single pass; with chained calls a title containing "%2" would itself be filled in.
QString candidatePath(const QString& folder, const QString& title, const QString& ext) {
  return ext.isEmpty() ? folder + QLatin1Char('/') + title
                       : QStringLiteral("%1/%2.%3").arg(folder, title, ext);
}

// Sets the output title and keeps the file name in step with it.
void setTitle(IM_MediaItem& item, const QString& title) {
  // The extension is taken from the file name before that name is overwritten.
  const QString ext = extensionOf(item.dstName());
  item.setDstTitle(title);
  item.setDstName(ext.isEmpty() ? title : title + QLatin1Char('.') + ext);
}

}  // namespace

// The source's own folder is used only when the same-as-source option is on and the path has a
// folder part below the root. An empty path, or one such as "/clip.mov" with its only slash at 0,
// gives the folder from the settings, which differs between the edit list and the Convert page.
QString ConvertingViewCtrl::outputPathForSourceFile(const QString& sourcePath) const {
  const bool edit = isEditList();
  const platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const bool same = isSamePathAsSource();
  const qsizetype slash = sourcePath.lastIndexOf(QLatin1Char('/'));
  if (sourcePath.isEmpty() || !same || slash < 1)
    return defaults.stringForKey(edit ? KUDKeyEditedPath : KUDKeyConvertedPath);

  const QString repair = QFileInfo(DefaultVOBRepairPath()).fileName();
  const QString ext = extensionOf(sourcePath).toLower();
  const qsizetype at = repair.isEmpty() ? -1 : sourcePath.indexOf(repair);
  // If the repair folder were named "Fix", the copy "/tmp/Fix/Volumes/D/a.vob" would yield the
  // original "/Volumes/D/a.vob" and so the folder "/Volumes/D". If no usable folder remains after
  // the cut, the copy's own folder is returned below.
  if (at >= 0 && (ext == QLatin1String("vob") || ext == QLatin1String("vro"))) {
    // A repaired copy: its output belongs beside the damaged original, whose
    // full path the copy repeats below the repair folder.
    const QString original = sourcePath.mid(at + repair.size());
    const qsizetype cut = original.lastIndexOf(QLatin1Char('/'));
    if (cut >= 1) return original.left(cut);
  }
  return sourcePath.left(slash);
}

// True only when the output would carry the source's exact path, extension included: "clip.mov"
// converted to "clip.mp4" in the same folder does not count.
bool ConvertingViewCtrl::isSameAsSourcePathName(const IM_MediaItem& item) const {
  const QString path = candidatePath(outputPathForSourceFile(item.mediaPath()), item.dstTitle(),
                                     extensionOf(item.dstName()));
  return path == item.mediaPath();
}

// Takes off one counter at the end: "clip(12)" and "clip()" become "clip", and "clip(1)(2)"
// becomes "clip(1)". A title such as "clip(1a)" stays, because a letter is left after the digits
// are stripped from both ends. An opening bracket at position 0, as in "(3)", is left alone, so
// the result is never emptied by this.
QString ConvertingViewCtrl::removeTrailingCounter(const QString& title) {
  const qsizetype open = title.lastIndexOf(QLatin1Char('('));
  if (open < 1 || !title.endsWith(QLatin1Char(')'))) return title;
  QString inside = title.mid(open + 1, title.size() - open - 2);
  while (!inside.isEmpty() && inside.front().isDigit()) inside.remove(0, 1);
  while (!inside.isEmpty() && inside.back().isDigit()) inside.chop(1);
  return inside.isEmpty() ? title.left(open) : title;
}

// Titles are compared without folder or extension, so two rows with different formats still count
// as a clash. The row being named is passed as skip, or it would collide with itself.
bool ConvertingViewCtrl::existsOutputFileTitle(const QString& title,
                                               const QList<MediaItemViewCtrPtr>& rows,
                                               const MediaItemViewCtr* skip,
                                               const QSet<const MediaItemViewCtr*>& unnamed) const {
  for (const MediaItemViewCtrPtr& row : rows) {
    if (!row || row.get() == skip || !row->mediaItem() || unnamed.contains(row.get())) continue;
    if (row->mediaItem()->dstTitle() == title) return true;
  }
  return false;
}

void ConvertingViewCtrl::autoRenameMediaItemView(MediaItemViewCtr* row,
                                                 const QSet<const MediaItemViewCtr*>& unnamed) {
  // A row that has a task keeps its title, since the task was already created with an output path
  // built from it.
  if (!row || !row->mediaItem() || row->converterItem()) return;
  IM_MediaItem& item = *row->mediaItem();
  const bool same = isSamePathAsSource();
  QString title = item.dstTitle();
  if ((same || isSameAsSourcePathName(item)) && !title.endsWith(kConvertedSuffix))
    title += kConvertedSuffix;
  title = removeTrailingCounter(title);

  const QString folder = outputPathForSourceFile(item.mediaPath());
  const QString ext = extensionOf(item.dstName());
  const QStringList inUse = OutputNameClaim::pathsInUse();
  QString chosen = title;
  // The plain title is tried first, then "(1)", "(2)" and so on. A name must be free both among
  // the rows and for OutputNameClaim. It is not reserved here: claimOutputFile checks again when
  // the task is made.
  for (int n = 1; n <= kMaxCounter; ++n) {
    if (!existsOutputFileTitle(chosen, _mediaNodeArray, row, unnamed) &&
        OutputNameClaim::isFree(candidatePath(folder, chosen, ext), item.mediaPath(), inUse))
      break;
    chosen = title + QStringLiteral("(%1)").arg(n);
  }
  row->setDisplayName(chosen);
}

// Settles the title and returns the full output path, or an empty string when no name is free, in
// which case addConvertTaskWithItem makes no task. A non-empty testFolder replaces the usual
// folder and turns off the "_converted" rule and the comparison with other rows.
QString ConvertingViewCtrl::claimOutputFile(MediaItemViewCtr* row, const QString& testFolder) {
  if (!row || !row->mediaItem()) return {};
  IM_MediaItem& item = *row->mediaItem();
  const bool vr = shouldHandleVRSuffix(item);
  QString base = item.dstTitle();
  // A title that still carries the suffix of an earlier start goes back to
  // its own first: the suffix belongs to the name that is checked.
  if (vr && !item.originTitleForVR().isEmpty()) base = item.originTitleForVR();
  // Cleared for every row; only a successful claim below sets it again. removeVRSuffix2AllItem
  // reads a non-empty value as a suffix it has to take off.
  item.setOriginTitleForVR(QString());
  // Only the part beyond the present title is kept, so that a counter can be placed between the
  // title and the suffix.
  const QString suffix = vr ? dstVRTitle(item).mid(item.dstTitle().size()) : QString();
  const QString folder =
      testFolder.isEmpty() ? outputPathForSourceFile(item.mediaPath()) : testFolder;
  const QString ext = extensionOf(item.dstName());
  const QString source = item.mediaPath();
  // The rule that keeps an output beside its source from taking its name:
  // also for a title left without its suffix by an earlier run's end.
  if (testFolder.isEmpty() &&
      (isSamePathAsSource() || candidatePath(folder, base + suffix, ext) == source) &&
      !removeTrailingCounter(base).endsWith(kConvertedSuffix))
    base += kConvertedSuffix;

  const QStringList inUse = OutputNameClaim::pathsInUse();
  auto acceptable = [&](const QString& title) {
    // In a test run the rows are copies of one sample and may share a title; their separate
    // folders keep the outputs apart.
    if (testFolder.isEmpty() && existsOutputFileTitle(title, _mediaNodeArray, row)) return false;
    return OutputNameClaim::isFree(candidatePath(folder, title + suffix, ext), source, inUse);
  };
  QString chosen;
  if (acceptable(base)) {
    chosen = base;
  } else {
    // A taken name is counted afresh from its stem: when "clip(2)" is not acceptable, "clip" is
    // tried, then "clip(1)", "clip(2)" and onwards. The loop ends as soon as a title has been
    // chosen.
    const QString stem = removeTrailingCounter(base);
    for (int n = 0; n <= kMaxCounter && chosen.isEmpty(); ++n) {
      const QString title = n == 0 ? stem : stem + QStringLiteral("(%1)").arg(n);
      if (acceptable(title)) chosen = title;
    }
  }
  if (chosen.isEmpty()) {
    IM_Logger::share().error("%s no free name for %s in %s", __func__, qUtf8Printable(base),
                             qUtf8Printable(folder));
    return {};
  }
  row->setDisplayName(chosen);
  if (vr) {
    // The title without the suffix is kept, counter included, so that the end of the run can
    // restore it on the row.
    item.setOriginTitleForVR(chosen);
    row->setDisplayName(chosen + suffix);
  }
  // Built from the same folder, title, suffix and extension that were tested above, so the path
  // handed to the task is the one found free.
  return candidatePath(folder, chosen + suffix, ext);
}

// Stopped tasks are left out, which releases their names. A task held both by the manager and by
// its row is listed twice, so the size of the result is not a number of tasks.
QStringList ConvertingViewCtrl::outputsInUse() const {
  QStringList paths;
  auto add = [&paths](const IM_ConvertTaskPtr& task) {
    if (task && !task->isStop()) paths << task->outputFile();
  };
  if (convertTaskManager)
    for (const IM_ConvertTaskPtr& task : convertTaskManager->tasks()) add(task);
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray)
    if (row) add(row->converterItem());
  add(_mergerTask);
  return paths;
}

void ConvertingViewCtrl::autoRenameAllItem(const QList<MediaItemViewCtrPtr>& rows) {
  // Rows of one title are numbered in list order: the parts of a split clip
  // come out as "clip(1)", "clip(2)", "clip(3)" in their timeline order even
  // when "clip" itself is taken, whatever counters they showed before. A
  // row not yet named here does not hold on to its old title against an
  // earlier one; rows that keep their titles (those with a task) still count.
  QSet<const MediaItemViewCtr*> unnamed;
  // Only rows that autoRenameMediaItemView will really rename go into the set. A row with a task
  // stays out, so its title blocks the others from the start.
  for (const MediaItemViewCtrPtr& row : rows)
    if (row && row->mediaItem() && !row->converterItem()) unnamed.insert(row.get());
  for (const MediaItemViewCtrPtr& row : rows) {
    if (!row) continue;
    // From here on the row's title counts for the rows after it. If it stayed in the set, a second
    // "clip" would not see the first one's choice, and with no file on disk yet both could be
    // named "clip".
    unnamed.remove(row.get());
    autoRenameMediaItemView(row.get(), unnamed);
  }
}

// Names the merged output. Besides the usual checks, the path must not be that of any clip being
// merged, or the output would land on one of its own inputs.
void ConvertingViewCtrl::autoRenameMegerItem(const IM_MediaItemPtr& mergeItem) {
  if (!mergeItem) return;
  const QString title = removeTrailingCounter(mergeItem->dstTitle());
  const QString folder = outputPathForSourceFile(mergeItem->mediaPath());
  const QString ext = extensionOf(mergeItem->dstName());
  const QStringList inUse = OutputNameClaim::pathsInUse();
  auto free = [&](const QString& candidate) {
    const QString path = candidatePath(folder, candidate, ext);
    if (!OutputNameClaim::isFree(path, mergeItem->mediaPath(), inUse)) return false;
    for (const IM_MediaItemPtr& child : mergeItem->children())
      if (child && OutputNameClaim::samePath(path, child->mediaPath())) return false;
    return true;
  };
  QString chosen = title;
  for (int n = 1; n <= kMaxCounter && !free(chosen); ++n)
    chosen = title + QStringLiteral("(%1)").arg(n);
  setTitle(*mergeItem, chosen);
}

// Undoes the "_converted" ending after a run, or when none started, so the list shows plain titles
// again. It must come after removeVRSuffix2AllItem: with a VR suffix still at the end, the title
// would not be recognised.
void ConvertingViewCtrl::dealWithSameASSourcePath() {
  const bool same = isSamePathAsSource();
  if (!same) return;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    if (!row || !row->mediaItem()) continue;
    IM_MediaItem& item = *row->mediaItem();
    const QString title = item.dstTitle();
    // A source that is itself called "clip_converted.mov" keeps its title, because there the
    // ending belongs to its own name. For "clip.mov" the title "clip_converted" goes back to
    // "clip".
    if (title == QFileInfo(item.mediaPath()).completeBaseName() ||
        !title.endsWith(kConvertedSuffix))
      continue;
    row->setDisplayName(title.left(title.size() - kConvertedSuffix.size()));
  }
}

void ConvertingViewCtrl::addVRSuffix2MediaItemView(MediaItemViewCtr* row) {
  if (!row || !row->mediaItem()) return;
  IM_MediaItem& item = *row->mediaItem();
  if (!shouldHandleVRSuffix(item)) return;
  // The plain title is saved before the row's name changes; afterwards it could not be told apart
  // from the suffix.
  item.setOriginTitleForVR(item.dstTitle());
  row->setDisplayName(dstVRTitle(item));
}

void ConvertingViewCtrl::addVRSuffix2AllItem(const QList<MediaItemViewCtrPtr>& rows) {
  for (const MediaItemViewCtrPtr& row : rows)
    if (row && row->mediaItem() && !row->converterItem()) addVRSuffix2MediaItemView(row.get());
}

void ConvertingViewCtrl::removeVRSuffix2AllItem(const QList<MediaItemViewCtrPtr>& rows) {
  for (const MediaItemViewCtrPtr& row : rows) {
    if (!row || !row->mediaItem()) continue;
    IM_MediaItem& item = *row->mediaItem();
    // An empty saved title means that no suffix is on the row. Since it is cleared below, a second
    // call changes nothing.
    if (!shouldHandleVRSuffix(item) || item.originTitleForVR().isEmpty()) continue;
    const QString origin = item.originTitleForVR();
    item.setOriginTitleForVR(QString());
    row->setDisplayName(origin);
  }
}

namespace {

QString replaceQuestion(const IM_MediaItem& item) {
  QString text = platform::LocalizedString(
      QStringLiteral("An item named \"%@\" with extension \"%@\" already exists in Output Folder. "
                     "Do you want to replace it?"));
  const qsizetype first = text.indexOf(QStringLiteral("%@"));
  if (first >= 0) text.replace(first, 2, item.dstTitle());
  // The search goes on behind the inserted title, so a title that itself contains "%@" is not
  // mistaken for the place of the extension.
  const qsizetype second =
      text.indexOf(QStringLiteral("%@"), first >= 0 ? first + item.dstTitle().size() : 0);
  if (second >= 0) text.replace(second, 2, QFileInfo(item.dstName()).suffix());
  return text;
}

}  // namespace

// Asks about each row whose output file exists and edits the given list to match: rows still in it
// afterwards are those to convert, and Stop leaves it empty. Rows with a task are kept without a
// question.
void ConvertingViewCtrl::renameReplaceConfirm(QList<MediaItemViewCtrPtr>& rows) {
  if (!_replaceConfirmWnd) _replaceConfirmWnd = std::make_shared<ReplaceConfirmWndCtl>();
  ReplaceConfirmWndCtl& dialog = *_replaceConfirmWnd;
  dialog.setApplyToAllState(false);
  dialog.hideApplyToAllButton(rows.size() == 1);
  const bool same = isSamePathAsSource();
  bool skipAllExisting = false;
  for (auto it = rows.begin(); it != rows.end();) {
    MediaItemViewCtr* row = it->get();
    if (!row || !row->mediaItem() || row->converterItem()) {
      ++it;
      continue;
    }
    IM_MediaItem& item = *row->mediaItem();
    if ((same || isSameAsSourcePathName(item)) && !item.dstTitle().endsWith(kConvertedSuffix)) {
      row->setDisplayName(item.dstTitle() + kConvertedSuffix);
    }
    const QString path =
        outputPathForSourceFile(item.mediaPath()) + QLatin1Char('/') + item.dstName();
    if (!QFileInfo::exists(path)) {
      ++it;
      continue;
    }
    // After Skip All, later rows with an existing file are dropped without asking, while rows
    // whose name is free have already been kept above.
    if (skipAllExisting) {
      it = rows.erase(it);
      continue;
    }
    dialog.setMessage(replaceQuestion(item));
    dialog.showCustomDialog(applicationMainWindow());
    switch (dialog.result()) {
      case ReplaceConfirmWndCtl::kResultStop:
        // Clearing the list invalidates the iterator, so the method has to leave at once.
        rows.clear();
        return;
      case ReplaceConfirmWndCtl::kResultSkip:
        it = rows.erase(it);
        break;
      // This row and those behind it stay in the list with no further questions; rows skipped
      // earlier are already gone.
      case ReplaceConfirmWndCtl::kResultReplaceAll:
        return;
      case ReplaceConfirmWndCtl::kResultReplace:
        ++it;
        break;
      case ReplaceConfirmWndCtl::kResultSkipAll:
        skipAllExisting = true;
        it = rows.erase(it);
        break;
      default:
        ++it;
        break;
    }
  }
}

// Returns false only for a missing item or when the user chose Stop. True means go on, and
// _mergeReplacePath then tells whether replacing was agreed: it is filled only after a Replace
// answer.
bool ConvertingViewCtrl::renameMegerItemConfirm(const IM_MediaItemPtr& mergeItem) {
  // Cleared before anything else, so that consent given for an earlier merge cannot carry over to
  // this one.
  _mergeReplacePath.clear();
  if (!mergeItem) return false;
  setTitle(*mergeItem, removeTrailingCounter(mergeItem->dstTitle()));
  const QString path = candidatePath(outputPathForSourceFile(mergeItem->mediaPath()),
                                     mergeItem->dstTitle(), extensionOf(mergeItem->dstName()));
  // Only a plain file of the user's is offered for replacing: a name a live
  // task writes or a source of this merge is renamed without a question.
  auto usersFile = [&] {
    struct stat st {};
    // lstat looks at the entry itself and does not follow it, so a symbolic link is not offered
    // for replacing, nor is a folder.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
      return false;
    // The paths in use are fetched anew on each call, so the second check, after the dialog, also
    // sees tasks that started while the question was open.
    for (const QString& used : OutputNameClaim::pathsInUse())
      if (OutputNameClaim::samePath(path, used)) return false;
    if (OutputNameClaim::samePath(path, mergeItem->mediaPath())) return false;
    for (const IM_MediaItemPtr& child : mergeItem->children())
      if (child && OutputNameClaim::samePath(path, child->mediaPath())) return false;
    return true;
  };
  // Also the way out when there is no such file. The replace path stays empty, so nothing has been
  // approved for replacing.
  if (!usersFile()) return true;
  if (!_replaceConfirmWnd) _replaceConfirmWnd = std::make_shared<ReplaceConfirmWndCtl>();
  ReplaceConfirmWndCtl& dialog = *_replaceConfirmWnd;
  dialog.setApplyToAllState(false);
  dialog.hideApplyToAllButton(true, true);
  dialog.setMessage(replaceQuestion(*mergeItem));
  dialog.showCustomDialog(applicationMainWindow());
  switch (dialog.result()) {
    case ReplaceConfirmWndCtl::kResultStop:
      return false;
    case ReplaceConfirmWndCtl::kResultReplace:
    case ReplaceConfirmWndCtl::kResultReplaceAll:
      // Still the user's own file after the question: only then replaced.
      if (usersFile()) _mergeReplacePath = path;
      return true;
    // Any other answer lets the merge go on without permission to replace the existing file.
    default:
      return true;
  }
}

// Creates the folder only when the path is exactly the movies folder plus the application's
// display name and does not exist yet. Any other missing folder is left missing, for
// checkSelectedPath to report.
void ConvertingViewCtrl::setSelectedItem(const QString& path) {
  // canonicalFilePath resolves links and gives an empty string when the folder does not exist,
  // which the check below catches. The path passed in is compared as it stands, so it must be in
  // resolved form to match.
  const QString movies = QFileInfo(platform::Paths::movies()).canonicalFilePath();
  const QString name = platform::Bundle::main()
                           .objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName"))
                           .toString();
  if (movies.isEmpty() || name.isEmpty()) return;
  if (path == movies + QLatin1Char('/') + name && !QFileInfo::exists(path))
    MakeSureFolderExist(path);
}
