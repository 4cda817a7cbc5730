// Formats of the conversion list's rows: the picker for the whole list or
// one row, applying a catalogue format to an item (encode record, output
// extension, the stream-copy decision), Smart-Fit for edited rows, and the
// removal of custom formats.
#include <QFileInfo>
#include <cstring>
#include <exception>

#include "ConvertingViewCtrl.h"
#include "EncFormatMgr.h"
#include "FormatSelector.h"
#include "GaCollectManager.h"
#include "IM_Logger.h"
#include "MediaItemExtended.h"
#include "WindowCommon.h"

namespace {

// The row whose format the picker is changing (shared by the lists, as there
// is one picker); null while the picker applies to a whole list.
QPointer<MediaItemViewCtr> g_seleteItemCtrl;

EncFormatMgr& catalogue() { return EncFormatMgr::sharedManager(QString(), QString()); }

// A missing attribute reads as 0, so a format without it counts as not the same as its source.
bool isSameAsSource(const FormatItem& format) {
  return format.attributes().value(QStringLiteral("sameAsSource")).toInt() != 0;
}

// Settings the user accepted for an item's format in the settings window,
// kept on the item with the format's id: applying that format again starts
// from them instead of the format's defaults.
const QString kChosenEncodeSettingsKey = QStringLiteral("ChosenEncodeSettingsKey");

// The struct is kept as its raw bytes under a single key, together with the id it belongs to.
// Accepting settings for format 12 after format 5 therefore replaces those of 5.
void setChosenSettings(IM_MediaItem& item, int formatID, const tagEncodeParamEx& settings) {
  item.setValue(QVariantMap{{QStringLiteral("FormatID"), formatID},
                            {QStringLiteral("Settings"),
                             QByteArray(reinterpret_cast<const char*>(&settings), sizeof settings)}},
                kChosenEncodeSettingsKey);
}

// An invalid value reads back as an empty map, so chosenSettings() finds no bytes of the right
// size and reports nothing kept.
void forgetChosenSettings(IM_MediaItem& item) { item.setValue(QVariant(), kChosenEncodeSettingsKey); }

// Writes to `settings` only when it returns true. On false the caller's record is untouched and
// can still be filled from the format's defaults.
bool chosenSettings(const IM_MediaItem& item, int formatID, tagEncodeParamEx* settings) {
  const QVariantMap kept = item.valueForKey(kChosenEncodeSettingsKey).toMap();
  const QByteArray bytes = kept.value(QStringLiteral("Settings")).toByteArray();
  // The size check protects the copy below: a shorter array would be read past its end. The id
  // check keeps settings made for one format from being applied to another.
  if (kept.value(QStringLiteral("FormatID"), -1).toInt() != formatID ||
      bytes.size() != int(sizeof *settings))
    return false;
  // Copying bytes works only while the struct holds plain data. A string or owning member would
  // come back as a bare, possibly stale pointer.
  std::memcpy(static_cast<void*>(settings), bytes.constData(), sizeof *settings);
  return true;
}

// Rows whose task has already read their settings; a new format passes them by.
bool isBusy(const MediaItemViewCtr& row) {
  // A status not listed falls to the default and counts as free, so a new running state has to be
  // added here or its rows will take new formats.
  switch (row.converterStatus()) {
    case MediaItemViewCtr::kStatusWaiting:
    case MediaItemViewCtr::kStatusConverting:
    case MediaItemViewCtr::kStatusPaused:
    case MediaItemViewCtr::kStatusAddingToiTunes:
    case MediaItemViewCtr::kStatusExportingChapters:
      return true;
    default:
      return false;
  }
}

// The picture settings of an item that a format's defaults must not change.
struct ItemPictureSettings {
  tagRECT crop;
  tagEffectData effect;
  tagRotationData rotation;
  int32_t resizeModel;
  int32_t outputWidth;
  int32_t outputHeight;
  int vrMode;

  // Copies the values rather than keeping a pointer, so they survive setEncodeParam(). The item
  // must have media info, since the pointer is used directly.
  static ItemPictureSettings of(IM_MediaItem& item) {
    const tagMediaInfo* info = item.mediaInfo();
    return {info->rcCrop,       info->effect,        info->rotation, info->nImageResizeModel,
            info->nOutputWidth, info->nOutputHeight, getVRMode(item)};
  }
  // Asks the item for its media info again instead of relying on the pointer seen by of(), as a
  // new encode record is set in between.
  void restore(IM_MediaItem& item) const {
    tagMediaInfo* info = item.mediaInfo();
    info->rcCrop = crop;
    info->effect = effect;
    info->rotation = rotation;
    info->nImageResizeModel = resizeModel;
    info->nOutputWidth = outputWidth;
    info->nOutputHeight = outputHeight;
    setVRMode(item, vrMode);
  }
};

}  // namespace

// ---- the picker -------------------------------------------------------------

ConvertingViewCtrl::FormatSelectorBridge::FormatSelectorBridge(ConvertingViewCtrl* list)
    : list_(list) {}

ConvertingViewCtrl::FormatSelectorBridge::~FormatSelectorBridge() {
  if (!handedToPicker) return;  // never make the picker just to detach from it
  FormatSelector& picker = FormatSelector::sharedFormatSelector();
  // Another list may have opened the picker since and become its delegate; that connection has to
  // stay.
  if (picker.delegate() == this) picker.setDelegate(nullptr);
}

void ConvertingViewCtrl::FormatSelectorBridge::formatSelectorDidSelectItem(int formatId) {
  list_->formatSelectorDidSelectItem(formatId);
}

// The result goes back to the picker: false means that the format id is unknown or that applying
// the settings threw.
bool ConvertingViewCtrl::FormatSelectorBridge::formatSelectorDidChangeSettings(
    int formatId, const tagEncodeParamEx& settings) {
  return list_->formatSelectorDidChangeSettings(formatId, settings);
}

void ConvertingViewCtrl::FormatSelectorBridge::formatSelectorWillDismiss() {
  list_->formatSelectorWillDismiss();
}

// The QPointer clears itself when the row is destroyed, so a row removed while the picker is open
// reads as null and not as a dangling pointer.
MediaItemViewCtr* ConvertingViewCtrl::seleteItemCtrl() { return g_seleteItemCtrl.data(); }

namespace {

// The row the picker was opened for when it is one of `rows`; a row of the
// other page's list is that list's. Null while the picker applies to a
// whole list.
MediaItemViewCtr* pickerRowOf(const QList<MediaItemViewCtrPtr>& rows) {
  MediaItemViewCtr* row = g_seleteItemCtrl.data();
  for (const MediaItemViewCtrPtr& r : rows)
    if (r.get() == row) return row;
  return nullptr;
}

}  // namespace

void ConvertingViewCtrl::changeAllItemFormat() {
  // Cleared before the picker opens, because the pointer decides both where it pops up and, later,
  // whether the choice goes to one row or to the whole list.
  g_seleteItemCtrl = nullptr;
  showConverterFormat(defaultFormatID);
}

void ConvertingViewCtrl::showConverterFormat(int formatID) {
  try {
    FormatSelector& picker = FormatSelector::sharedFormatSelector();
    picker.setDelegate(&_formatSelectorBridge);
    // Lets the bridge's destructor know that the shared picker exists and may still point to this
    // bridge.
    _formatSelectorBridge.handedToPicker = true;
    picker.setFormatID(formatID);
    QWidget* window = view() ? view()->window() : nullptr;
    const QRectF frame = window ? ::windowFrame(window) : QRectF();
    // The picker opens at the top right of the list's window; a row's picker
    // sits further left, under the row's format control.
    const qreal fromRight = g_seleteItemCtrl ? 874 : 574;
    // With a frame at x 100, y 50, 1200 wide and 800 high, the whole-list picker opens at (726,
    // 694) and a row's picker at (426, 694).
    picker.popupAtLocation(
        QPointF(frame.x() + frame.width() - fromRight, frame.y() + frame.height() - 156), window);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

void ConvertingViewCtrl::changeConverterFormatWithFormat(MediaItemViewCtr* row) {
  if (!row || !row->mediaItem()) return;
  g_seleteItemCtrl = row;
  // The picker starts from the row's own format, which can differ from the list's default.
  showConverterFormat(row->mediaItem()->formatId());
}

// Back to the whole-list state: a choice reported after this would apply to all rows that are not
// busy.
void ConvertingViewCtrl::formatSelectorWillDismiss() { g_seleteItemCtrl = nullptr; }

void ConvertingViewCtrl::formatSelectorDidSelectItem(int formatID) {
  // Null settings mean a plain choice of format, which drops settings accepted earlier.
  applyPickedFormat(formatID, nullptr);
}

bool ConvertingViewCtrl::formatSelectorDidChangeSettings(int formatID,
                                                         const tagEncodeParamEx& settings) {
  return applyPickedFormat(formatID, &settings);
}

bool ConvertingViewCtrl::applyPickedFormat(int formatID, const tagEncodeParamEx* settings) {
  try {
    // Checked before anything is stored, so an unknown id leaves the rows, their kept settings and
    // the default as they were.
    if (!catalogue().formatItemForID(formatID)) {
      IM_Logger::share().error("%s unknown format id %d", __func__, formatID);
      return false;
    }
    // A format chosen in the picker comes with its own defaults; accepted
    // settings stay with the rows they were made for.
    auto keepOn = [&](IM_MediaItem& item) {
      // This has to run before the format is applied, because applyFormatToRow() reads the kept
      // settings to build the encode record.
      if (settings)
        setChosenSettings(item, formatID, *settings);
      else
        forgetChosenSettings(item);
    };
    // Keeps the same choice for the list as a whole, where takeDefaultSettings() finds it for an
    // item that is given the default format.
    auto keepAsDefault = [&] {
      if (settings)
        _defaultSettings = DefaultSettings{formatID, *settings};
      else
        _defaultSettings.reset();
    };
    MediaItemViewCtr* row = pickerRowOf(_mediaNodeArray);
    if (!row) {
      keepAsDefault();
      // Busy rows are skipped here as they are in the format change below, so their kept settings
      // still belong to the format they are converting with.
      for (const MediaItemViewCtrPtr& r : _mediaNodeArray)
        if (r->mediaItem() && !isBusy(*r)) keepOn(*r->mediaItem());
      // Applies the format to the rows as well as storing it, so the settings must already be on
      // the items.
      setDefaultFormatID(formatID);
      return true;
    }
    if (row->mediaItem()) keepOn(*row->mediaItem());
    changeItemCtrlEncParam(row, formatID, true);
    // A choice for one row counts as the list's choice once all rows agree. With formats 12, 12
    // and 5, picking 12 for the last row saves 12 as the default; picking 7 does not. A row
    // without an item prevents agreement.
    bool allSame = true;
    for (const MediaItemViewCtrPtr& r : _mediaNodeArray)
      if (!r->mediaItem() || r->mediaItem()->formatId() != formatID) allSame = false;
    if (_mediaNodeArray.size() == 1 || allSame) {
      keepAsDefault();
      saveDefaultFormatID(formatID);
    }
    return true;
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
    return false;
  }
}

void ConvertingViewCtrl::takeDefaultSettings(IM_MediaItem& item, int formatID) const {
  // Both ids are compared because the default can move on without these settings. If they were
  // made for format 12 and the default is now 5, neither an item with 12 nor one with 5 receives
  // them.
  if (_defaultSettings && _defaultSettings->formatID == formatID && formatID == defaultFormatID)
    setChosenSettings(item, formatID, _defaultSettings->settings);
}

void ConvertingViewCtrl::setDefaultFormatID(int formatID) {
  // Set before the rows are updated, since that update takes its format from this field.
  defaultFormatID = formatID;
  saveDefaultFormatID(formatID);
  setAllMediaViewCtrForChangedEncParamUseAutoMatchfourCC(true);
}

void ConvertingViewCtrl::formatCustomDidDelete(const platform::Notification& note) {
  try {
    const int removed = note.userInfo.value(KeyRemovedFormatItemID).toInt();
    const int replacement = note.userInfo.value(KeyDefaultFormatItemID).toInt();
    // The default is moved even when no row uses the removed format; otherwise later uses of it
    // would look up an id that has gone.
    if (defaultFormatID == removed) {
      defaultFormatID = replacement;
      saveDefaultFormatID(replacement);
    }
    changeAllRemoveFormat(removed, replacement);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

// ---- applying a format ------------------------------------------------------

void ConvertingViewCtrl::applyFormatToRow(MediaItemViewCtr* row, int formatID,
                                          bool useAutoMatchfourCC) {
  if (!row) return;
  const IM_MediaItemPtr item = row->mediaItem();
  const FormatItemPtr format = catalogue().formatItemForID(formatID);
  // Both are checked before the first change, so a failed lookup leaves the row with its old
  // format intact.
  if (!item || !format) {
    IM_Logger::share().error("%s no item or no format %d", __func__, formatID);
    return;
  }
  tagEncodeParamEx record;
  // Gives every byte a defined value, including fields that the format's defaults may not set.
  std::memset(&record, 0, sizeof record);
  if (!chosenSettings(*item, formatID, &record)) format->getDefaultSettings(&record);
  // The name is rebuilt from the title, so extensions don't pile up: "clip" with ".mkv" gives
  // "clip.mkv" even if it was "clip.mp4" before. The extension must bring its own dot, and an
  // empty one leaves the name alone.
  if (!format->formatExt().isEmpty()) item->setDstName(item->dstTitle() + format->formatExt());
  item->setFormatId(formatID);
  row->setSeleteFormatTitle(format->title());
  // Taken before the new record is set and put back right after it, so a change of format keeps
  // the user's crop, effects, rotation and size.
  const ItemPictureSettings kept = ItemPictureSettings::of(*item);
  item->setEncodeParam(&record);
  kept.restore(*item);
  // Decided after the restore, so the stream-copy check sees the item's own picture settings and
  // not the format's defaults.
  const bool lossless = isMediaItemLossless(*item, useAutoMatchfourCC);
  // Comes after the restore, which would otherwise overwrite the adjusted size with the earlier
  // one.
  if (format->isVR()) specialAdjustVRResolution(*item);
  row->setIsSmartCovert(lossless);
  // Passes on the item's record and not the local one, as the steps above work on the item and may
  // have changed it.
  row->setEncodeParam(*item->encodeParam());
}

void ConvertingViewCtrl::changeItemCtrlEncParam(MediaItemViewCtr* row, int formatID,
                                                bool useAutoMatchfourCC) {
  try {
    // Exceptions end in this method, so a caller carries on with its next step even if the row
    // could not be changed.
    if (!row || !row->mediaItem()) return;
    applyFormatToRow(row, formatID, useAutoMatchfourCC);
    // The row has no view of its own to redraw: its record changed, and the
    // list repaints it from there.
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

void ConvertingViewCtrl::setConverterFormat(MediaItemViewCtr* row, int formatID) {
  changeItemCtrlEncParam(row, formatID, true);
}

void ConvertingViewCtrl::setAllMediaViewCtrForChangedEncParamUseAutoMatchfourCC(
    bool useAutoMatchfourCC) {
  try {
    // Iterating over a copy keeps the rows alive and the loop valid if applying a format alters
    // the list. An exception ends the loop, leaving the remaining rows with their old format.
    const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
    for (const MediaItemViewCtrPtr& row : rows)
      if (!isBusy(*row)) applyFormatToRow(row.get(), defaultFormatID, useAutoMatchfourCC);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

void ConvertingViewCtrl::setAllMediaViewCtrForChangedEncParam() {
  setAllMediaViewCtrForChangedEncParamUseAutoMatchfourCC(false);
}

void ConvertingViewCtrl::changeAllRemoveFormat(int removedID, int newID) {
  try {
    IM_Logger::share().info("********** encode param changed, neeed  refresh all view item!!!!!!");
    const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
    // Rows are matched by id, so those with other formats keep their settings. The replacement
    // must exist in the catalogue, or applyFormatToRow() logs an error and the row keeps the
    // removed id.
    for (const MediaItemViewCtrPtr& row : rows)
      if (row->mediaItem() && row->mediaItem()->formatId() == removedID)
        applyFormatToRow(row.get(), newID, true);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

// ---- Smart-Fit --------------------------------------------------------------

int ConvertingViewCtrl::smartFitFormatID(MediaItemViewCtr* row) {
  try {
    const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
    int categoryID = 0;
    // Video is tested first, so a file with both picture and sound is looked up among the video
    // formats. An item with neither has no match.
    if (item && item->hasVideo())
      categoryID = 7;
    else if (item && item->hasAudio())
      categoryID = 8;
    else {
      IM_Logger::share().error("%s MediaItem Type Error!", __func__);
      return -1;
    }
    FormatCategoryPtr category;
    for (const FormatCategoryPtr& c : catalogue().formatCategorys())
      if (c->cID() == categoryID) {
        category = c;
        break;
      }
    // A missing category gives an empty list, so the check below covers both that case and a
    // category without children.
    const QList<FormatCategoryPtr> children =
        category ? category->subCategories() : QList<FormatCategoryPtr>();
    if (children.isEmpty()) {
      IM_Logger::share().error("%s Not Find childCategory", __func__);
      return -1;
    }
    // Takes the part after the last dot, without the dot: "trip.day1.MKV" gives "MKV", which
    // matches a child titled "mkv" because case is ignored.
    const QString extension = QFileInfo(item->mediaPath()).suffix();
    for (const FormatCategoryPtr& child : children) {
      if (child->title().compare(extension, Qt::CaseInsensitive) != 0) continue;
      for (const FormatItemPtr& format : child->formatItems()) {
        if (!isSameAsSource(*format)) continue;
        // An id of -1 can't be told from the "nothing found" result, so it ends the search and is
        // logged as a failure.
        if (format->iD() != -1) return format->iD();
        break;
      }
      // Only the first child with a matching title is searched; a later one with the same title is
      // not tried.
      break;
    }
    IM_Logger::share().error("%s Not Find FormatID", __func__);
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
  return -1;
}

// ---- analytics --------------------------------------------------------------

void ConvertingViewCtrl::collectFormatInfoByID(int formatID, bool supportVTB, bool success) {
  try {
    const FormatItemPtr format = catalogue().formatItemForID(formatID);
    if (!format) return;
    const FormatCategoryPtr category = format->category();
    const FormatCategoryPtr top = category ? category->category() : nullptr;
    // The event needs two levels of titles above the format, so a format directly under a top
    // category is not reported.
    if (!category || !top || top->title().isEmpty() || category->title().isEmpty()) return;
    GaCollectManager& ga = GaCollectManager::shareGaCollectManager();
    // The titles are joined without a separator: "MP4" and "HD" become "MP4HD".
    const QString name = category->title() + format->title();
    ga.sendAnalyticsWithEvent(
        ga.getDicWith(QStringLiteral("ConvertFormat"), top->title(), name, QString()));
    // `success` matters only here. The format event above is sent whatever the outcome, while
    // these two give the result overall and for this format.
    if (supportVTB) {
      const QString yesNo = success ? QStringLiteral("YES") : QStringLiteral("NO");
      ga.sendAnalyticsWithEvent(
          ga.getDicWith(QStringLiteral("VTBRate"), yesNo, QString(), QString()));
      ga.sendAnalyticsWithEvent(ga.getDicWith(QStringLiteral("VTBForamt"), name, yesNo, QString()));
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}
