// What a row of the conversion list asks of it (start alone, pause, resume,
// cancel, formats, titles, editing) and the list as the player window's
// list of files.
#include <QFileInfo>
#include <QWidget>
#include <cstdio>

#include "Bundle.h"
#include "ConverterTableView.h"
#include "ConvertingViewCtrl.h"
#include "DAZGaCollectManager.h"
#include "EditingWindows.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "MacOSXManager.h"
#include "MediaItemExtended.h"
#include "MediaPlayerWinCtrl.h"
#include "OVMediaFileInfo.h"
#include "UserDefaults.h"

namespace {

// Answers a row's requests by acting on that row's own task, item and windows, then bringing the
// row and the table up to date. Single starts go through the convert task manager, while pause,
// resume and cancel reach the task directly through the row. Trimming, cropping, effects and
// subtitle changes set the item's format again, and a finished row is made ready again before a
// new title or subtitle counts. Trimming may split one item into several rows, whose pictures are
// then requested. For the player, the list turns rows into play requests and keeps a play index
// that opening, next and previous share.
bool isEditListType(int type) { return type == ConvertingViewCtrl::kListEdit; }

}  // namespace

// ---- row requests ------------------------------------------------------------------------

int ConvertingViewCtrl::singleTaskParallelCount() const {
  // Edit lists and lists holding a disc run one task at a time, whatever the setting says.
  // Otherwise a stored number from 1 to 8 is used as it is, and anything else falls back to 2: a
  // stored 4 gives 4, while 0 or 12 gives 2.
  if (_mediaListType == kListEdit || isHaveDiscDVDItem()) return 1;
  const qint64 n =
      platform::UserDefaults::standard().integerForKey(QStringLiteral("ConvertTaskNumber"));
  return n >= 1 && n <= 8 ? int(n) : 2;
}

void ConvertingViewCtrl::mediaItemStartConverter(MediaItemViewCtr* row) {
  // Held until the end of the call, so the row is still there after the task is added. A null
  // result ends the request before the row is touched.
  const MediaItemViewCtrPtr keep = rowPtr(row);
  if (!keep) return;
  IM_Logger::share().info("%s Enter converterstatus_:%d", __func__, row->converterStatus());
  if (!addConvertTaskWithItem(row, true)) return;
  // The task is read back from the row only after addConvertTaskWithItem has succeeded, since that
  // call decides whether there is one to run.
  const IM_ConvertTaskPtr task = row->converterItem();
  if (!task || !convertTaskManager) return;
  // The limit is set before the task is handed over, so that the start already goes by it.
  convertTaskManager->setMaxNumOfConvTasks(singleTaskParallelCount());
  convertTaskManager->startWithSingleTask(task);
  setMergeEnabledToDelegate(false);
  row->setIsConvertOrBurn(true);
  DAZGaCollectManager::collectConvertSingle(isEditListType(_mediaListType));
  // The machine stays awake while it converts.
  holdSystemAwake(true);
}

// Works only on a row with a task of its own. Starting a merge clears the rows' converter items,
// so a row that has only its part in the merge is left alone here.
void ConvertingViewCtrl::mediaItemwillPause(MediaItemViewCtr* row) {
  const IM_ConvertTaskPtr task = row ? row->converterItem() : nullptr;
  IM_Logger::share().info("%s Enter convertTask state:%d", __func__,
                          task ? int(task->state()) : -1);
  // A task that is already paused or has stopped is left out, otherwise a row showing its end
  // result would turn to paused.
  if (!task || task->isPaused() || task->isStop()) return;
  task->pause();
  row->setConverterStatus(MediaItemViewCtr::kStatusPaused);
  DAZGaCollectManager::collectConvertPause(isEditListType(_mediaListType));
}

void ConvertingViewCtrl::mediaItemwillResume(MediaItemViewCtr* row) {
  const IM_ConvertTaskPtr task = row ? row->converterItem() : nullptr;
  if (!task || !task->isPaused()) return;
  task->resume();
  row->setConverterStatus(MediaItemViewCtr::kStatusConverting);
  DAZGaCollectManager::collectConvertResume(isEditListType(_mediaListType));
}

void ConvertingViewCtrl::mediaItemwillCancel(MediaItemViewCtr* row) {
  const IM_ConvertTaskPtr task = row ? row->converterItem() : nullptr;
  if (!task) return;
  // Set before the cancel call: if the task reports its end during that call, the final status
  // comes later and stays.
  row->setConverterStatus(MediaItemViewCtr::kStatusCanceling);
  task->cancel();
  DAZGaCollectManager::collectConvertCancel(isEditListType(_mediaListType));
}

void ConvertingViewCtrl::mediaItemWillChangeFormat(MediaItemViewCtr* row) {
  if (rowPtr(row)) changeConverterFormatWithFormat(row);
}

// Hands the row's item to whoever observes the notification, with the list as sender, and then
// takes the item's tag title over as the row's name.
void ConvertingViewCtrl::mediaItemWillSearchMetaDataInfo(MediaItemViewCtr* row) {
  const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
  if (!item) {
    IM_Logger::share().info("Empty mediaItem when click media item...");
    return;
  }
  QVariantMap info;
  info.insert(QStringLiteral("toolbar item type"), 1);
  info.insert(QStringLiteral("media item"), QVariant::fromValue(item));
  if (!item->thumbnailPath().isEmpty())
    info.insert(QStringLiteral("origin image"), item->thumbnailPath());
  info.insert(QStringLiteral("sync"), true);
  platform::NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("ToolBoxSwitchViewNotification"), QVariant::fromValue<QObject*>(this), info);
  // Read after the post, so a title changed by an observer during it is picked up. It passes the
  // same checks as a typed name, so an empty title changes nothing.
  if (const IM_ID3InfoPtr id3 = item->ID3Info()) mediaitemDidChange(row, id3->title);
}

// The editor carries its item in the "mediaItem" property, and the row is found by that same item
// object, not by path, so two rows of one source stay apart. Null means that no row holds the item
// now, and the callers then drop the change.
MediaItemViewCtrPtr ConvertingViewCtrl::rowForMetaDataEditor(const QObject* editor) const {
  if (!editor) return nullptr;
  const IM_MediaItemPtr item = editor->property("mediaItem").value<IM_MediaItemPtr>();
  if (!item) return nullptr;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray)
    if (row && row->mediaItem() == item) return row;
  return nullptr;
}

void ConvertingViewCtrl::metaDataInfoCtrlShowNameDidChanged(QObject* editor, const QString& name) {
  if (const MediaItemViewCtrPtr row = rowForMetaDataEditor(editor))
    row->metaDataInfoCtrlShowNameDidChanged(editor, name);
}

void ConvertingViewCtrl::metaDataInfoCtrlId3PictureDidChanged(QObject* editor, const QImage& image) {
  if (const MediaItemViewCtrPtr row = rowForMetaDataEditor(editor))
    row->metaDataInfoCtrlId3PictureDidChanged(editor, image);
}

void ConvertingViewCtrl::mediaItemWillResetWhenFinish(MediaItemViewCtr* row) {
  if (!row || !row->isFinished()) return;
  // The row turns ready only if its old task could be removed; otherwise it keeps its finished
  // status.
  if (deleteConvertTaskWithItem(row)) row->setConverterStatus(MediaItemViewCtr::kStatusReady);
}

void ConvertingViewCtrl::mediaItemDidChangeSubtitle(MediaItemViewCtr* row) {
  if (!rowPtr(row)) return;
  // The finished task goes first, then the format is set again with the id the item already has.
  mediaItemWillResetWhenFinish(row);
  if (const IM_MediaItemPtr item = row->mediaItem()) setConverterFormat(row, item->formatId());
}

std::optional<bool> ConvertingViewCtrl::mediaitemDidChange(MediaItemViewCtr* row,
                                                           const QString& name) {
  // A name made only of spaces counts as empty and is refused without a message; "a b" passes, and
  // its spaces are kept.
  if (!row || name.isEmpty() || QString(name).remove(QLatin1Char(' ')).isEmpty()) return false;
  // The title becomes part of a file name, where "/" would separate folders, so "a/b" is refused.
  if (name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('/'))) {
    MGMessageBox::message(
        platform::LocalizedString(QStringLiteral(
            "Warning: Invalid characters in file name! \":\" \"/\"are not allowed!")),
        QString(), QString(), platform::LocalizedString(QStringLiteral("OK")), QImage(),
        windowFrame());
    return false;
  }
  if (existsOutputFileTitle(name, row)) {
    MGMessageBox::message(
        platform::LocalizedString(QStringLiteral("This output title has already been used!")),
        QString(), QString(), platform::LocalizedString(QStringLiteral("OK")), QImage(),
        windowFrame());
    return false;
  }
  row->setDisplayName(name);
  mediaItemWillResetWhenFinish(row);
  refreshTableRows();
  return true;
}

// Type 0 trims, 1 crops and 2 opens the effects; another type does nothing. The click is counted
// before the window is looked up, so it counts even when no window is registered.
void ConvertingViewCtrl::mediaItemwillEdit(MediaItemViewCtr* row, int type) {
  const MediaItemViewCtrPtr keep = rowPtr(row);
  const IM_MediaItemPtr item = keep ? row->mediaItem() : nullptr;
  if (!item) return;
  IM_Logger::share().debug("%s Enter type:%d file:%s", __func__, type,
                           qPrintable(item->mediaPath()));
  const bool edit = isEditListType(_mediaListType);
  EditingWindows* windows = EditingWindows::registered();
  if (type == 0) {
    DAZGaCollectManager::collectTrimClicked(edit);
    if (!windows) {
      IM_Logger::share().info("%s No trim window", __func__);
      return;
    }
    const int result = windows->runTrimWindow(item, windowFrame(), edit);
    // A result of 0 leaves the row as it was. The row is looked up again because it may have left
    // the list while the window was open; the held pointer alone would not show that.
    if (result == 0 || !rowPtr(row)) return;
    // Result 2 turns each trim section into a row of its own. No pictures are passed, so
    // cutTrimsMediaItem requests them itself.
    if (result == 2)
      cutTrimsMediaItem(row, {});
    else
      requestTrimThumbnails({keep});  // the row shows its first kept second
    setConverterFormat(row, item->formatId());
    row->updateMediaItem();
    row->setHasEdited();
    refreshTableRows();
  } else if (type == 1 || type == 2) {
    if (type == 1)
      DAZGaCollectManager::collectCropClicked(edit);
    else
      DAZGaCollectManager::collectEffectClicked(edit);
    if (!windows) {
      IM_Logger::share().info("%s No effect window", __func__);
      return;
    }
    const IM_MediaItemList changed =
        windows->runEffectWindow(type, getEffectMediaItemArray(), item, windowFrame(), edit);
    // The loop runs over a copy, so the list may change while formats are being set. Only rows
    // whose item the window returned as changed are touched.
    const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
    for (const MediaItemViewCtrPtr& r : rows) {
      const IM_MediaItemPtr it = r->mediaItem();
      if (!it || !changed.contains(it)) continue;
      setConverterFormat(r.get(), it->formatId());
      r->updateMediaItem();
      r->setHasEdited();
    }
    refreshTableRows();
  }
}

QString ConvertingViewCtrl::sourcePathOfItem(const IM_MediaItem& item) {
  QString path = item.mediaPath();
  const int colon = int(path.lastIndexOf(QLatin1Char(':')));
  // Cuts a short ending after the last colon, at most three characters long. In "/m/VIDEO_TS:3"
  // the colon is at 11 and the size is 13, so 11 >= 9 holds and "/m/VIDEO_TS" remains. A colon
  // further forward belongs to the name and stays.
  if (colon >= 0 && colon >= path.size() - 4) path = path.left(colon);
  return path;
}

IM_MediaItemList ConvertingViewCtrl::getEffectMediaItemArray() const {
  IM_MediaItemList out;
  for (const MediaItemViewCtrPtr& row : _mediaNodeArray) {
    const IM_MediaItemPtr item = row->mediaItem();
    if (!item || !item->hasVideo()) continue;
    // An item without encode parameters counts as having its video enabled.
    if (item->encodeParam() && item->encodeParam()->bVideoDisable) continue;
    if (!QFileInfo::exists(sourcePathOfItem(*item))) continue;
    out.append(item);
  }
  return out;
}

// The row keeps the first section and every further one gets a new item, placed right below it in
// order. With three sections, the row holds section 0 and the new items hold 1 and 2. Pictures in
// the thumbnails list go by section index, and the list may be shorter or empty.
void ConvertingViewCtrl::cutTrimsMediaItem(MediaItemViewCtr* row, const QList<QImage>& thumbnails) {
  const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
  if (!item) return;
  const QList<TrimSectionPtr> sections = item->trimSections();
  if (sections.isEmpty()) return;
  IM_Logger::share().info("%s MediaItem split to %d mediaItem.", __func__, int(sections.size()));
  item->removeAllTrimSections();
  item->addTrimSection(sections.first());
  // The start is cut to whole seconds: a section starting at 0.6 counts as starting at 0 and keeps
  // the item's present picture.
  if (int(sections.first()->start()) > 0 && !thumbnails.isEmpty())
    item->setImage(thumbnails.first());
  IM_MediaItemList parts;
  for (int i = 1; i < sections.size(); ++i) {
    const IM_MediaItemPtr part =
        item->mediaType() == IM_MediaItem::kMediaTypeDVD
            ? IM_MediaItem::initDVDItemWithTitleInfo(item->programInfo(), item->mediaFileInfo())
            : IM_MediaItem::initMediaItemWithProgramInfo(item->programInfo(),
                                                         item->mediaFileInfo());
    if (!part) continue;
    if (const IM_ID3InfoPtr id3 = part->ID3Info()) id3->videoKind = part->hasVideo() ? 9 : 1;
    *part->mediaInfo() = *item->mediaInfo();
    // Whatever sections the new item was made with are dropped, so it holds section i alone.
    part->removeAllTrimSections();
    part->addTrimSection(sections.at(i));
    if (i < thumbnails.size()) part->setImage(thumbnails.at(i));
    parts.append(part);
  }
  // Must come before the search below, which finds the new rows through the items inserted here.
  if (sections.size() >= 2 && !parts.isEmpty()) insertMediaFiles(parts, indexOfRow(row) + 1, true);
  // Sections without a picture of their own get one taken at their start.
  QList<MediaItemViewCtrPtr> unpictured;
  if (thumbnails.isEmpty()) unpictured.append(rowPtr(row));
  // With four sections and two pictures, sections 2 and 3 are asked for.
  for (int i = 1; i < sections.size() && i - 1 < parts.size(); ++i)
    if (i >= thumbnails.size())
      for (const MediaItemViewCtrPtr& r : _mediaNodeArray)
        if (r->mediaItem() == parts.at(i - 1)) unpictured.append(r);
  // Here a section starting at 0 causes no request; its row gets the source's own picture back if
  // one is known.
  requestTrimThumbnails(unpictured);
}

// ---- playing ----------------------------------------------------------------------------------

void ConvertingViewCtrl::mediaItemwillPlay(MediaItemViewCtr* row) {
  const int index = indexOfRow(row);
  const IM_MediaItemPtr item = index >= 0 ? row->mediaItem() : nullptr;
  if (!item || !QFileInfo::exists(sourcePathOfItem(*item))) return;
  std::fprintf(stderr, "_mediaNodeArray:%d  -- %d\n", int(_mediaNodeArray.size()), index);
  IM_Logger::share().info("playWillStart:%d", _playIndex);
  // Next and previous step on from this index.
  _playIndex = index;
  const MediaPlayerItemPtr request = playItemAtIndex(index);
  MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
  player->setCastPlayBtnHidden(true);
  player->setListDelegate(this);
  _isPlayerListDelegate = true;
  player->setOriginVRMode(getVRMode(*item));
  // Only an item with neither a video mode nor a VR projection takes the first path; the other one
  // starts from the item and sets the request afterwards.
  if (row->videoMode() == 0 && item->vrProjectForPlayer() == 0) {
    player->playItemWithDevice(request, nullptr);
    player->setCurrentMediaItem(item);
  } else {
    player->playItemByMPlayer(item);
    player->setPlayItem(request);
  }
}

MediaPlayerItemPtr ConvertingViewCtrl::playItemAtIndex(int index) const {
  if (index < 0 || index >= _mediaNodeArray.size()) return nullptr;
  const IM_MediaItemPtr item = _mediaNodeArray.at(index)->mediaItem();
  if (!item) return nullptr;
  const OVMediaFileInfoPtr info = item->mediaFileInfo();
  // Without a path in the file info, the item's path is used with its disc ending removed.
  const QString file =
      info && !info->filePath().isEmpty() ? info->filePath() : sourcePathOfItem(*item);
  MediaPlayerItemPtr request =
      MediaPlayerItem::playItemWithFilePath(file, item->externalSubtitlePathArray());
  if (item->useExternalSubtitle())
    request->setSelectedExternalSubtitle(item->externalSubtitlePath());
  else
    request->setSelectedInnerSubtitleId(item->iDOfSelectedSubtitle());
  // The file path alone does not tell which title is meant, so the program's ID goes along with
  // the request.
  if ((item->isDVDChapter() || item->isDVDTitle()) && item->programInfo()) {
    request->setProgramID(item->programInfo()->ID());
    request->setSourceType(3);
  }
  request->setAudioStreamID(item->iDOfSelectedAudioStream());
  return request;
}

// The play index may point past the rows after removals: every step checks
// it against the rows as they are now.
bool ConvertingViewCtrl::nextPlayItemEnabled() {
  // The count is made signed before 1 is taken off, so an empty list compares with -1 and gives
  // false. With three rows, index 1 has a next item and index 2 has none.
  return _playIndex >= 0 && _playIndex < int(_mediaNodeArray.size()) - 1;
}

MediaPlayerItemPtr ConvertingViewCtrl::nextPlayItem() {
  const int count = int(_mediaNodeArray.size());
  if (count == 0) return nullptr;
  int next = _playIndex + 1;
  // Wraps to the first row: with three rows, index 2 leads to 0, and so does an outdated index of
  // 7.
  if (next < 0 || next >= count) next = 0;
  _playIndex = next;
  const IM_MediaItemPtr item = _mediaNodeArray.at(next)->mediaItem();
  return item ? MediaPlayerItem::playItemWithFilePath(item->mediaPath(), {}) : nullptr;
}

MediaPlayerItemPtr ConvertingViewCtrl::previousItem() {
  const int count = int(_mediaNodeArray.size());
  if (count == 0) return nullptr;
  int previous = _playIndex - 1;
  // Wraps to the last row: with three rows, index 0 leads to 2, and an outdated 7 gives 6, which
  // is also brought to 2. The index moves even if that row has no item and null is returned.
  if (previous < 0 || previous >= count) previous = count - 1;
  _playIndex = previous;
  const IM_MediaItemPtr item = _mediaNodeArray.at(previous)->mediaItem();
  return item ? MediaPlayerItem::playItemWithFilePath(item->mediaPath(), {}) : nullptr;
}
