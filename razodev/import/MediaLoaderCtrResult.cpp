// The end of an import: which of the loader's items are kept, the repair of
// damaged VOB files before loading, and the result handed to the delegate
// with its failure message, codec check and analytics.

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AdvertisementCtrl.h"
#include "Bundle.h"
#include "CodecFourCC.h"
#include "DAZGaCollectManager.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGProgressIndicator.h"
#include "MainThread.h"
#include "MediaItemExtended.h"
#include "MediaLoaderCtr.h"
#include "OTDataColleciton.h"
#include "OVIFOFileInfo.h"
#include "OVVOBRepair.h"
#include "Paths.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "VuvavadorFunctions.h"
#include "Workspace.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Lengths are in seconds. The two DVD limits apply to different cases in filterItems: the first to
// the one title picked as the main movie, the second to each title when several may stay.
constexpr double kMainMovieMinLength = 3.0;
constexpr double kDVDTitleMinLength = 3.0;
constexpr double kFileMinLength = 0.2;

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// A key missing from the info dictionary comes back as an empty string, so a caller that needs a
// link has to supply its own fallback, as the VLC message does.
QString infoString(const char* key) {
  return platform::Bundle::main().objectForInfoDictionaryKey(QString::fromUtf8(key)).toString();
}

// cleanPath drops a trailing slash first: "/media/DISC/" gives "DISC", where QFileInfo alone would
// give an empty name.
QString lastComponent(const QString& path) { return QFileInfo(QDir::cleanPath(path)).fileName(); }

// Accepts both shapes a notification may carry: the typed list, returned as it is, or a plain
// variant list, from which entries that hold no item are dropped. An invalid variant gives an
// empty list, so callers need not test for the key first.
IM_MediaItemList itemsOf(const QVariant& v) {
  if (v.canConvert<IM_MediaItemList>()) return v.value<IM_MediaItemList>();
  IM_MediaItemList out;
  for (const QVariant& e : v.toList())
    if (auto item = e.value<IM_MediaItemPtr>()) out << item;
  return out;
}

}  // namespace

// ---- the title filter -----------------------------------------------------------------------

IM_MediaItemPtr MediaLoaderCtr::longestItem(const IM_MediaItemList& items) {
  // The comparison is strict, so the first of equally long items wins: lengths 40, 95, 95 give the
  // second item. Null entries are skipped, and a list without items gives null, which callers have
  // to expect.
  IM_MediaItemPtr best;
  for (const IM_MediaItemPtr& item : items)
    if (item && (!best || item->length() > best->length())) best = item;
  return best;
}

// Decides what an import keeps, in the loader's order. An empty result means that nothing was
// usable, and mediaLoaderIsLoadingFailedForFile treats an empty list as a failure.
IM_MediaItemList MediaLoaderCtr::filterItems(const IM_MediaItemList& items, bool isDVD,
                                             int importType, qint64 exportContent) {
  // Here a DVD yields one title or none. Titles of 2 s and 5400 s give the second; a disc whose
  // longest title runs 2.9 s gives an empty list. A main movie of length 0 is refused too, unlike
  // the items in the loop below.
  if (isDVD && (exportContent == 0 || importType == 8 || importType == 9)) {
    const IM_MediaItemPtr main = longestItem(items);
    if (!main || !main->hasVideo() || main->length() < kMainMovieMinLength) return {};
    return {main};
  }
  IM_MediaItemList kept;
  for (const IM_MediaItemPtr& item : items) {
    if (!item) continue;
    if ((importType == 10 || importType == 11) && !item->hasVideo()) continue;
    // A length of 0 or less passes both limits, so an item that reports no length is kept.
    // Otherwise the kind decides: at 2.5 s a DVD title is dropped but a plain file stays, while a
    // file of 0.1 s goes.
    const double length = item->length();
    if (item->mediaType() != IM_MediaItem::kMediaTypeFile && length > 0 &&
        length < kDVDTitleMinLength)
      continue;
    if (item->mediaType() == IM_MediaItem::kMediaTypeFile && length > 0 && length < kFileMinLength)
      continue;
    // This changes the loader's own item, not a copy: the lists hold shared pointers, so every
    // holder of the item sees the cleared parameter.
    if (importType == 0 || importType == 1) item->setEncodeParam(nullptr);
    kept << item;
  }
  return kept;
}

IM_MediaItemList MediaLoaderCtr::mediaLoaderItemsShouldLoadFromItems(
    OVMediaLoader* loader, const IM_MediaItemList& items, const QVariantMap& loadingInfo) {
  (void)loader;
  IM_Logger::share().info(QStringLiteral("itemsShouldLoadFromItems %1").arg(items.size()));
  // The import type and export content come from the atomic loading... members, not from
  // importType_, which mediaLoaderDidEndLoad reads.
  return filterItems(items, loadingInfo.value(kIsDVDKey).toBool(), loadingImportType_.load(),
                     loadingExportContent_.load());
}

bool MediaLoaderCtr::mediaLoaderIsLoadingFailedForFile(OVMediaLoader* loader, const QVariant& file,
                                                       const IM_MediaItemList& items) {
  (void)loader, (void)file;
  // Only the emptiness of the list counts; neither the loader nor the file is looked at.
  return items.isEmpty();
}

// ---- the failure message --------------------------------------------------------------------

QString MediaLoaderCtr::failedFilesMessage(
    const QVariantList& failed, const std::function<QString(const QString&)>& displayName,
    QSize* boxSize) {
  const int count = int(failed.size());
  const QString crlf = QStringLiteral("\r\n");
  // The two "%@" are filled from left to right, and the second search relies on the first one
  // being gone already. One failure reads "1 file failed to load! The failed file is:", three read
  // "3 files failed to load! The failed files are:". A translation that lacks a placeholder just
  // skips that step.
  QString text = localized("Loading completed. %d %@ failed to load! The failed %@:\r\n");
  text.replace(QStringLiteral("%d"), QString::number(count));
  const int first = text.indexOf(QStringLiteral("%@"));
  if (first >= 0)
    text.replace(first, 2, count < 2 ? QStringLiteral("file") : QStringLiteral("files"));
  const int second = text.indexOf(QStringLiteral("%@"));
  if (second >= 0)
    text.replace(second, 2, count < 2 ? QStringLiteral("file is") : QStringLiteral("files are"));
  auto name = [&](const QString& path) { return displayName ? displayName(path) : path; };
  // At most 20 names are listed, to keep the box on the screen; the number in the heading still
  // counts every failure.
  for (int i = 0; i < count && i < 20; ++i) {
    const QVariant& entry = failed.at(i);
    QString shown;
    // A failure is either a map with a name and a reason or a bare path. In a map "name" goes
    // first and "FileNameID" stands in when it is empty; a bare path is shown without a reason.
    if (entry.typeId() == QMetaType::QVariantMap) {
      const QVariantMap map = entry.toMap();
      QString key = map.value(QStringLiteral("name")).toString();
      if (key.isEmpty()) key = map.value(QStringLiteral("FileNameID")).toString();
      shown = lastComponent(name(key));
      const QString why = failureReasonInWords(map.value(QStringLiteral("reason")).toString());
      if (!why.isEmpty()) shown += QStringLiteral(" \u2014 ") + why;
    } else {
      shown = lastComponent(name(entry.toString()));
    }
    text += shown;
    if (i != count - 1) text += crlf;
  }
  if (count >= 20) text += crlf + QStringLiteral("......") + crlf;
  // The height grows by 17 for each name: 3 failures give 231 and 19 give 503. From 20 on it stays
  // at 537, which is 17 * 21 + 180, one row more than the 20 names for the line of dots.
  if (boxSize) *boxSize = QSize(600, count < 20 ? 17 * count + 180 : 537);
  return text;
}

// Turns a reason into the short phrase shown after a file name. An empty or blank reason gives an
// empty string, which failedFilesMessage takes as "no reason to show".
QString MediaLoaderCtr::failureReasonInWords(const QString& reason) {
  const QString text = reason.trimmed();
  if (text.isEmpty()) return QString();
  // The loader's and the probe's sentences, most particular first.
  static const struct {
    const char* contains;
    const char* words;
  } kWords[] = {
      {"DVD folder is loaded only on its own",
       "a DVD folder, loaded only on its own: add it alone with Add Files"},
      {"ISO image is loaded only on its own",
       "an ISO image, loaded only on its own: add it alone with Add Files"},
      {"DVD package is loaded only on its own",
       "a DVD package, loaded only on its own: add it alone with Add Files"},
      {"burn list takes video files only",
       "not a video file: the burn list takes video files only"},
      {"not a video or audio file razodev can read",
       "not a video or audio file razodev can read: add video or audio files, DVD folders or ISO "
       "images"},
      {"holds no media files", "the folder holds no media files"},
      {"took too long", "reading it took too long"},
      {"symbolic link to something that does not exist", "a symbolic link to nothing"},
      {"loop of symbolic links", "a loop of symbolic links"},
      {"permission", "permission denied"},
      {"is empty", "the file is empty"},
      {"not a regular file", "not a regular file"},
      {"is a folder", "a folder, not a media file"},
      {"not a media file", "not a media file"},
      {"holds no video or audio", "no video or audio in it"},
      {"does not exist", "the file does not exist"},
      {"a part of its path is a file", "a part of its path is a file, not a folder"},
      {"too long", "its name is too long"},
      {"input/output error", "the disk reported an input/output error"},
      {"No item of the file was kept", "nothing in it could be imported"},
  };
  // The first match wins, so the order of the table matters: "took too long" also contains "too
  // long", and with those two entries swapped a slow read would be reported as a name that is too
  // long.
  for (const auto& w : kWords)
    if (text.contains(QLatin1String(w.contains), Qt::CaseInsensitive)) return localized(w.words);
  // Any other sentence as it is, without its capital and full stop.
  QString words = text;
  while (words.endsWith(QLatin1Char('.'))) words.chop(1);
  // "Cannot open it." becomes "cannot open it", while "ISO damaged" keeps its capital because the
  // second letter is a capital too. The test for emptiness covers a reason made of full stops
  // alone, where words[0] would not exist.
  if (!words.isEmpty() && !(words.size() > 1 && words.at(1).isUpper()))
    words[0] = words.at(0).toLower();
  return words;
}

// ---- the end of a load ----------------------------------------------------------------------

void MediaLoaderCtr::endDVDCopyLoad(const QVariantMap& info, bool cancelled,
                                    const QVariantList& cancelList) {
  // A cancelled load ends here, without a failure message and without items.
  if (cancelled) return endImport(std::nullopt, cancelList);
  const IM_MediaItemList items = itemsOf(info.value(kLoadedItemsKey));
  const QString dvdPath = info.value(kDVDPathKey).toString();
  if (!items.isEmpty()) {
    postAnalytics([] { DAZGaCollectManager::collectLoadSuccess(0); });
    const qint64 content =
        platform::UserDefaults::standard().integerForKey(KUDKeyConvertExportContent);
    // With an export content of 0 the longest title stands for the whole disc, otherwise the first
    // one the loader delivered.
    const IM_MediaItemPtr chosen = content == 0 ? longestItem(items) : items.first();
    // The record is copied, so writing the DVD's path into it leaves the chosen title's own record
    // as it was. The whole path field is zeroed first, so no tail of the longer title path can
    // remain behind a shorter DVD path.
    tagMediaInfo record = *chosen->mediaInfo();
    std::memset(record.szSrcPath, 0, sizeof record.szSrcPath);
    StringToWChar(dvdPath, record.szSrcPath);
    IM_MediaItemPtr item = IM_MediaItem::initWithMediaInfo(&record, IM_MediaItem::kMediaTypeDVD);
    // The record holds what fits of the path; the item keeps all of it.
    if (!dvdPath.isEmpty()) item->setMediaPath(dvdPath);
    // The new item is built from the record alone, so the program, the file info and the length
    // are carried over from the chosen title by hand. They are set before initVideoImage is given
    // the item.
    item->setProgramInfo(chosen->programInfo());
    item->setMediaFileInfo(chosen->mediaFileInfo());
    item->setLength(chosen->length());
    // completeBaseName cuts at the last dot: "/films/My.Film.iso" is shown as "My.Film", and a
    // folder "/media/DISC/" as "DISC".
    item->setDisplayName(dvdPath.isEmpty()
                             ? localized("Unknown")
                             : QFileInfo(QDir::cleanPath(dvdPath)).completeBaseName());
    initVideoImage(*item);
    return endImport(IM_MediaItemList{item}, cancelList);
  }
  QString message = localized("Loading completed. Failed to load %@");
  message.replace(QStringLiteral("%@"), lastComponent(dvdPath));
  // Why, when the loader says it (a DVD whose files may not be read names
  // the entry and what to do), so the user can mend it.
  QString why;
  // The first entry with a reason is enough. An entry that is a bare path converts to an empty
  // map, gives no reason and is passed over.
  for (const QVariant& entry : info.value(kFailLoadFilesKey).toList()) {
    why = entry.toMap().value(QStringLiteral("reason")).toString().trimmed();
    if (!why.isEmpty()) break;
  }
  QSize size(600, 197);
  if (!why.isEmpty()) {
    message += QStringLiteral("\r\n") + why;
    // Adds 17 for each full 80 characters of the reason: 200 characters give 2 * 17, so the box is
    // 231 high instead of 197. A reason under 80 characters adds nothing.
    size.rheight() += 17 * int(why.size() / 80);
  }
  MGMessageBox::beginSheetMessage(
      message, localized("For more information, please click here to contact our support team."),
      infoString("SupportURL"), localized("OK"), QImage(), size,
      parentWnd_ ? parentWnd_->window() : nullptr);
  OTDataColleciton::share().autoCreatedIncreaseDataCollect(QStringLiteral("CopyloaddvdfailDVD"),
                                                           lastComponent(dvdPath));
  endImport(std::nullopt, cancelList);
}

// Takes the sheet down, completes the list of failures, reports them, narrows and titles the
// items, queues the analytics, holds back risky codecs and last calls endImport. The progress
// sheet has to go first, since the messages below are sheets themselves.
void MediaLoaderCtr::mediaLoaderDidEndLoad(const platform::Notification& n) {
  const QVariantMap info = n.userInfo;
  if (mgProgressIndicator_) mgProgressIndicator_->stopAnimation();
  endSheet();
  IM_Logger::share().info(QStringLiteral("importFileDidEnd:result:  %1 items")
                              .arg(itemsOf(info.value(kLoadedItemsKey)).size()));

  const bool cancelled = info.value(kIsCancelKey).toBool();
  // Keeps "no list was sent" apart from "an empty list was sent", and endImport receives that
  // difference. The DVD copy path does not need it and gets an empty list for both.
  const std::optional<QVariantList> cancelList =
      info.contains(kCancelItemsKey)
          ? std::optional<QVariantList>(info.value(kCancelItemsKey).toList())
          : std::nullopt;
  if (cancelled) {
    const int count = cancelList ? int(cancelList->size()) : 0;
    postAnalytics([count] { DAZGaCollectManager::collectLoadCancel(count); });
  }

  // Import types 8 and 9 hand over a single item for the whole disc, so they take their own way
  // out.
  if (importType_ == 8 || importType_ == 9)
    return endDVDCopyLoad(info, cancelled, cancelList.value_or(QVariantList()));

  const bool hasItems = info.contains(kLoadedItemsKey);
  IM_MediaItemList items = itemsOf(info.value(kLoadedItemsKey));
  QVariantList failed = info.value(kFailLoadFilesKey).toList();
  // A file of no known type that the loader found no media in is said to
  // be no video or audio file razodev reads (its name promised nothing).
  const QString notMedia = failureReasonInWords(QStringLiteral("not a media file"));
  // Only files noted in unlistedFiles_ are reworded; a file of a known type keeps the loader's
  // reason.
  for (QVariant& entry : failed) {
    if (entry.typeId() != QMetaType::QVariantMap) continue;
    QVariantMap map = entry.toMap();
    if (!unlistedFiles_.contains(map.value(QStringLiteral("FileNameID")).toString())) continue;
    // Both sides are compared after failureReasonInWords, so each loader sentence that leads to
    // the same phrase matches, in whatever language the phrase is shown.
    if (failureReasonInWords(map.value(QStringLiteral("reason")).toString()) != notMedia) continue;
    map.insert(QStringLiteral("reason"),
               QStringLiteral("The file is not a video or audio file razodev can read."));
    // toMap gave a copy, so the changed map has to be written back into the list.
    entry = map;
  }
  // After a cancel the files in notLoaded_ are not reported, but both lists are still emptied, so
  // the next import does not show the names of this one.
  if (!cancelled) failed += notLoaded_;
  notLoaded_.clear();
  unlistedFiles_.clear();
  const bool isDVD = info.value(kIsDVDKey).toBool();
  const QString dvdPath = info.value(kDVDPathKey).toString();
  QWidget* parent = parentWnd_ ? parentWnd_->window() : nullptr;

  if (!cancelled && !failed.isEmpty()) {
    QSize size;
    const QString message = failedFilesMessage(
        failed, [this](const QString& path) { return displayNameForPath(path); }, &size);
    MGMessageBox::beginSheetMessage(
        message, localized("For more information, please click here to contact our support team."),
        infoString("SupportURL"), localized("OK"), QImage(), size, parent);
  }
  if (!cancelled && isDVD) {
    // The disc's name says what failed; the rest of its path is the user's own.
    if (items.isEmpty())
      OTDataColleciton::share().autoCreatedIncreaseDataCollect(QStringLiteral("loaddvdfailDVD"),
                                                               lastComponent(dvdPath));
    if (info.contains(kFailLoadFilesKey))
      OTDataColleciton::share().autoCreatedIncreaseDataCollect(
          QStringLiteral("Convert_loadDVD_Crashname"), lastComponent(dvdPath));
  }

  // The test for items is needed: longestItem gives null for an empty list, and the loop below
  // would then call a method on a null item.
  if (isDVD && !items.isEmpty()) {
    const qint64 content =
        platform::UserDefaults::standard().integerForKey(KUDKeyConvertExportContent);
    if (content == 0 || importType_ == 5 || importType_ == 6) items = {longestItem(items)};
  }
  // Destination titles first (the delegate sees them); the analytics of the
  // items are only read from here on, so a snapshot of each goes to the
  // analytics worker, which builds and sends the batches off this thread.
  QHash<QString, QString> shownNames;
  // The first entry with a display name wins for a path. Entries without one are left out, so the
  // lookup further down falls back to the path and leaves the item's title alone.
  for (const MediaAdderInfoPtr& entry : adderEntries_)
    if (entry && !shownNames.contains(entry->urlString()) && !entry->displayName().isEmpty())
      shownNames.insert(entry->urlString(), entry->displayName());
  std::vector<LoadedItemFacts> facts;
  facts.reserve(size_t(items.size()));
  const int module = analyticsModule(delegate_);
  for (const IM_MediaItemPtr& item : items) {
    const QString path = item->mediaPath();
    const QString shown = shownNames.value(path, path);
    if (shown != path) item->setDstTitle(shown);
    facts.push_back(factsOf(*item));
    countAudioEncoder(facts.back());
  }
  // 0 stands for "not a DVD" and sends no event. With a DVD path the code is 4 for a disc, 8 for
  // an ISO image and 5 for the rest. Without one it is 6, or 8 when the first item's suffix
  // contains "iso:", as in "film.iso:1".
  int dvdType = 0;
  if (isDVD && !items.isEmpty()) {
    const auto ifo = std::dynamic_pointer_cast<OVIFOFileInfo>(items.first()->mediaFileInfo());
    dvdType = 6;
    if (!dvdPath.isEmpty())
      dvdType = ifo && ifo->isDiskDVD() ? 4 : (ifo && ifo->isISOImage() ? 8 : 5);
    else if (QFileInfo(items.first()->mediaPath())
                 .suffix()
                 .toLower()
                 .contains(QLatin1String("iso:")))
      dvdType = 8;
  }
  // Failures given as bare paths are shown to the user but not counted here: two maps and one path
  // give 2.
  int dictionaryFailures = 0;
  for (const QVariant& f : failed)
    if (f.typeId() == QMetaType::QVariantMap) ++dictionaryFailures;
  // Taken before the risky codecs are removed below, so the analytics count those items as loaded.
  const int loadedCount = int(items.size());
  // The work runs later on another thread, so it captures values alone and neither the controller
  // nor an item, which may be gone or changed by then.
  postAnalytics([facts = std::move(facts), module, dvdType, dictionaryFailures, loadedCount] {
    for (const LoadedItemFacts& f : facts) {
      const QVariantList events = DataCollect(f, module);
      if (events.isEmpty()) continue;
      GaEventList batch;
      for (const QVariant& e : events) batch << e.toMap();
      DAZGaCollectManager::sendAnalyticsWithEvents(batch);
    }
    if (dvdType != 0) DAZGaCollectManager::collectLoadDVDType(dvdType);
    if (dictionaryFailures > 0)
      DAZGaCollectManager::collectLoadSuccess(loadedCount, dictionaryFailures);
    else
      DAZGaCollectManager::collectLoadSuccess(loadedCount);
  });

  if (!items.isEmpty()) {
    // An item is held back when its codec is on the risk list, the system cannot decode it, the
    // switch does not allow it and VLC is not installed. The cheap tests run first. The items to
    // drop are collected apart, because the loop may not change the list it walks.
    IM_MediaItemList risky;
    // Risk-listed codecs the system's own codec libraries decode are read
    // as any other.
    for (const IM_MediaItemPtr& item : items)
      if (isRiskCode(*item) && !systemDecodes(*item)) risky << item;
    // The remote switch is asked only when an item needs it.
    if (!risky.isEmpty() && !isAllowRiskCodeImport() && !isInstallVLC()) {
      QString link = infoString("VlcPlayerSupportURL");
      if (link.isEmpty()) link = QStringLiteral("https://www.videolan.org/vlc/");
      MGMessageBox::beginSheetMessage(
          localized("Zidivuv Razodev does not support this type of codec.") +
              localized("1.Install the VLC player."),
          localized("2.Click here to download the codec package from VLC."), link, localized("OK"),
          QImage(), QSize(600, 180), parent);
      for (const IM_MediaItemPtr& item : risky) items.removeAll(item);
    }
  }
  // The delegate's side can tell two cases apart: a load that brought no item list gives nullopt,
  // while one whose items were all dropped as risky gives an empty list.
  endImport(hasItems || !items.isEmpty() ? std::optional<IM_MediaItemList>(items) : std::nullopt,
            cancelList);
}

// ---- codecs with a patent risk --------------------------------------------------------------

bool MediaLoaderCtr::isAllowRiskCodeImport() {
  // The switch is asked once and the answer holds until the process ends, so a later change takes
  // effect at the next start. Threads that call during the first request wait for it.
  static std::once_flag once;
  static bool allowed = false;
  std::call_once(once, [] {
    // The switch ON (or unreachable) means the risky codecs are avoided.
    allowed = !AdvertisementCtrl::zazSwitchWithURL(infoString("AvoidPatentRiskURL"));
  });
  return allowed;
}

bool MediaLoaderCtr::isInstallVLC() {
  // Looks for the application by its name and then by its identifier. A result of one or two
  // characters does not count as a find.
  return platform::Workspace::findApplication(QStringLiteral("VLC")).size() > 2 ||
         platform::Workspace::findApplication(QStringLiteral("org.videolan.VLC")).size() > 2;
}

namespace {

// The FourCC's name in lower case: its four characters, or the code's bytes
// lowest first when those are not printable.
QString fourCCName(uint32_t code) {
  // The fallback reads the lowest byte first, so 0x33564D57 gives "WMV3" and then "wmv3". The trim
  // matters for short codes padded with blanks: "DV  " has to become "dv" to equal an entry of the
  // risk list.
  QString name = FourCCToString(code);
  if (name.isEmpty() || name.contains(QLatin1Char('?'))) {
    name.clear();
    for (int i = 0; i < 4; ++i) {
      const char c = char((code >> (8 * i)) & 0xff);
      if (i == 0 && c == 0) continue;
      if (c) name += QLatin1Char(c);
    }
  }
  return name.trimmed().toLower();
}

// Whole "-"-separated tokens; an empty name matches none.
bool inTokenList(const QString& name, const char* list) {
  // Comparing whole tokens keeps "rm" from matching inside "rmvb", which a plain search in the
  // string would do.
  if (name.isEmpty()) return false;
  const QStringList tokens = QString::fromLatin1(list).split(QLatin1Char('-'), Qt::SkipEmptyParts);
  return tokens.contains(name);
}

// Null when the item has no program or the selected ID names no video stream; each caller tests
// for it.
std::shared_ptr<IM_VideoStreamInfo> currentVideo(const IM_MediaItem& item) {
  const ProgramInfoPtr program = item.programInfo();
  if (!program) return nullptr;
  return program->videoStreamInfos().itemWithID(item.iDOfSelectedVideoStream());
}

std::shared_ptr<IM_AudioStreamInfo> currentAudio(const IM_MediaItem& item) {
  const ProgramInfoPtr program = item.programInfo();
  if (!program) return nullptr;
  // Unlike video, audio falls back to the first track when the selected ID matches none.
  auto audio = program->audioStreamInfos().itemWithID(item.iDOfSelectedAudioStream());
  return audio ? audio : program->audioStreamInfos().itemAtIndex(0);
}

}  // namespace

// The file extension decides before any codec is looked at, so a ".rmvb" file is on the list
// whatever it holds. Beyond that only the selected video stream counts, and an item without one is
// not listed.
bool MediaLoaderCtr::isRiskCode(const IM_MediaItem& item) {
  if (inTokenList(QFileInfo(item.mediaPath()).suffix().toLower(), "ra-rm-ram-rmvb")) return true;
  if (const auto video = currentVideo(item))
    return inTokenList(fourCCName(video->fourCC()), "dv-dv4-dv5-sdv-ra-rv30-rv40-pa3-sorenson");
  return false;
}

// Each stream that is present must have a decoder; one that is absent does not count against the
// item. An item with neither is refused, since there is nothing to show it can be read.
bool MediaLoaderCtr::systemDecodes(const IM_MediaItem& item) {
  const auto video = currentVideo(item);
  const auto audio = currentAudio(item);
  if (!video && !audio) return false;
  auto decodes = [](uint32_t fourcc) {
    const AVCodecID id = CodecIDFromFourCC(fourcc);
    // A FourCC that maps to no codec counts as not decodable. The lookup asks the libavcodec this
    // process runs with, so the answer depends on how that library was built.
    return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr;
  };
  return (!video || decodes(video->fourCC())) && (!audio || decodes(audio->fourCC()));
}

// ---- analytics of a loaded item -------------------------------------------------------------

namespace {

// Crosses the class's interface as a plain int, because this type is visible in this file only;
// analyticsModule casts it to int, and getRate and DataCollect cast it back.
enum class Module { Convert, Burn, Other };

// Convert events keep their names. Burn turns "InputFrame" into "burn_InputFrame", and Other into
// "burn_InputFrame_other", with the suffix on the action alone. Two names do not follow the prefix
// rule and are mapped by hand.
QVariant gaEvent(Module module, const QString& action, const QString& label) {
  QString a = action;
  QString l = label;
  if (module != Module::Convert) {
    a = action == QLatin1String("InResolution") ? QStringLiteral("burn_Inputresolution")
                                                : QStringLiteral("burn_") + action;
    l = label == QLatin1String("In_Inter1280_720_1920_1080")
            ? QStringLiteral("burn_Inter1280_720_1920_1080")
            : QStringLiteral("burn_") + label;
    if (module == Module::Other) a += QStringLiteral("_other");
  }
  return DAZGaCollectManager::getDicWithLoadState(a, l);
}

// Takes seconds. The two lower limits belong to the band above and the two upper ones to the band
// below: 1800 and 3600 both fall into "Inter30_60".
QString lengthBand(double s) {
  if (s < 360) return QStringLiteral("less6");
  if (s < 1800) return QStringLiteral("Inter6_30");
  if (s <= 3600) return QStringLiteral("Inter30_60");
  if (s <= 10800) return QStringLiteral("Inter60_180");
  return QStringLiteral("Greater180");
}

// Limits are decimal bytes, and a size equal to a limit belongs to the next band: 50,000,000 gives
// "In_Inter50mb_100mb".
QString sizeBand(qint64 b) {
  if (b < 50000000LL) return QStringLiteral("In_Less50mb");
  if (b < 100000000LL) return QStringLiteral("In_Inter50mb_100mb");
  if (b < 500000000LL) return QStringLiteral("In_Inter100mb_500mb");
  if (b < 1000000000LL) return QStringLiteral("In_Inter500mb_1G");
  if (b < 2000000000LL) return QStringLiteral("In_Inter1G_2G");
  if (b < 4000000000LL) return QStringLiteral("In_Inter2G_4G");
  if (b < 9000000000LL) return QStringLiteral("In_Inter4G_9G");
  if (b < 20000000000LL) return QStringLiteral("In_Inter9G_20G");
  return QStringLiteral("in_Greater20G");
}

// Both sides must fit, so the larger mismatch decides: 720x576 is too high for the 720x480 band
// and lands in "In_Inter720_480_1280_720", and an upright 1080x1920 counts as greater than
// 1920x1080.
QString resolutionBand(int w, int h) {
  if (w <= 640 && h <= 480) return QStringLiteral("In_Less640_480");
  if (w <= 720 && h <= 480) return QStringLiteral("In_Inter640_480_720_480");
  if (w <= 1280 && h <= 720) return QStringLiteral("In_Inter720_480_1280_720");
  if (w <= 1920 && h <= 1080) return QStringLiteral("In_Inter1280_720_1920_1080");
  return QStringLiteral("in_Greater1920_1080");
}

// Takes bits per second. A rate of exactly 128000 belongs to the band from 128 to 192, and a
// stream that reports 0 falls into the lowest band.
QString audioBitrateBand(qint64 r) {
  if (r < 64000) return QStringLiteral("audiobitrate_less64");
  if (r < 96000) return QStringLiteral("audioInter_less64_96");
  if (r < 128000) return QStringLiteral("audioInter_less96_128");
  if (r < 192000) return QStringLiteral("audioInter_less128_192");
  if (r < 256000) return QStringLiteral("audioInter_less192_256");
  return QStringLiteral("Greater256");
}

const char kDefaultImportVideoExt[] =
    "mts;m2ts;mov;mp4;m4v;wmv;asf;flv;f4v;dat;m2v;dpg;mpg;mpeg;ps;vob;mod;evo;ts;trp;tod;avi;3gp;"
    "3gpp;3g2;"
    "divx;mkv;dv;dif;dv-avi;rm;rmvb;ogm;ogv;webm;m2t;ifo;bup;tp;mxf;dvr-ms;nsv;";

// The serial queue the end of an import hands its analytics to: batches
// leave in the order the imports ended, and the main thread only takes the
// snapshot of each item.
QThreadPool& analyticsPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;  // lives until the process ends, like the analytics client
    p->setObjectName(QStringLiteral("MediaLoaderCtr.analytics"));
    // One thread is what keeps the batches in order, as a second could overtake the first. It ends
    // after five idle seconds and is started again by the next batch.
    p->setMaxThreadCount(1);
    p->setExpiryTimeout(5000);
    return p;
  }();
  return *pool;
}

}  // namespace

// Exceptions are caught here because one that left the pool's thread would end the whole process;
// a failed batch costs a log line and no more.
void MediaLoaderCtr::postAnalytics(std::function<void()> work) {
  analyticsPool().start([work = std::move(work)] {
    try {
      work();
    } catch (const std::exception& e) {
      IM_Logger::share().error("import analytics: %s", e.what());
    } catch (...) {
      IM_Logger::share().error("import analytics failed");
    }
  });
}

bool MediaLoaderCtr::waitForLoadAnalytics(int timeoutMs) {
  // The queue is shared by the whole process, so this waits for the batches of every controller;
  // false means that work was still pending at the timeout.
  return analyticsPool().waitForDone(timeoutMs);
}

// A null delegate, or one that is not a QObject, counts as Other. The class name has to match
// exactly, and a "medialistType" property that is missing reads as 0 and so means Convert.
int MediaLoaderCtr::analyticsModule(const MediaLoaderCtrDelegate* delegate) {
  const auto* object = dynamic_cast<const QObject*>(delegate);
  if (object &&
      QLatin1String(object->metaObject()->className()) == QLatin1String("ConvertingViewCtrl"))
    return int(object->property("medialistType").toInt() == 0 ? Module::Convert : Module::Burn);
  return int(Module::Other);
}

// Copies what the analytics need out of the item, so that getRate and DataCollect can work without
// it on another thread. The fields of a stream that is absent are left alone, and the two
// has...Stream flags say whether they may be read.
MediaLoaderCtr::LoadedItemFacts MediaLoaderCtr::factsOf(const IM_MediaItem& item) {
  LoadedItemFacts f;
  f.path = item.mediaPath();
  f.length = item.length();
  f.width = item.width();
  f.height = item.height();
  f.hasVideo = item.hasVideo();
  // A plain file's size is read from the disk by the analytics worker; the
  // size of a title comes from its streams.
  f.size = item.mediaType() == IM_MediaItem::kMediaTypeFile &&
                   !QFileInfo(f.path).suffix().toUpper().contains(QLatin1String("ISO"))
               ? -1
               : getMediaSize(item);
  if (const auto video = currentVideo(item)) {
    f.hasVideoStream = true;
    f.videoFourCC = video->fourCC();
    f.frameRate = video->videoSrcInfo().frameRate;
  }
  if (const auto audio = currentAudio(item)) {
    f.hasAudioStream = true;
    f.audioFourCC = audio->fourCC();
    f.audioBitRate = audio->bitRate();
    f.channels = audio->audioInfo().channels;
    f.sampleRate = audio->audioInfo().sampleRate;
  }
  return f;
}

// Kept apart from getRate and DataCollect so that an item is counted once: mediaLoaderDidEndLoad
// calls it when it takes the snapshot, and the item overloads below call it themselves.
void MediaLoaderCtr::countAudioEncoder(const LoadedItemFacts& f) {
  if (!f.hasAudioStream) return;
  const QString name = fourCCName(f.audioFourCC);
  if (!name.isEmpty())
    OTDataColleciton::share().autoCreatedIncreaseDataCollect(QStringLiteral("InputAudioEncoder"),
                                                             name);
}

QVariantList MediaLoaderCtr::getRate(const LoadedItemFacts& f, int moduleCode) {
  const Module module = Module(moduleCode);
  QVariantList out;
  if (f.hasVideoStream) {
    const QString name = fourCCName(f.videoFourCC);
    if (!name.isEmpty()) out << gaEvent(module, QStringLiteral("InputVideoEncoder"), name);
  }
  if (f.hasAudioStream)
    out << gaEvent(module, QStringLiteral("InputAudiobitrate"), audioBitrateBand(f.audioBitRate));
  if (!f.hasVideo) {
    // Whole entries of the list (a bare "v" is no video extension).
    static const QStringList known =
        QString::fromLatin1(kDefaultImportVideoExt).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QString ext = QFileInfo(f.path).suffix().toLower();
    // A file with a video extension but no video is reported with that extension as the label: a
    // sound-only "clip.mkv" gives "MKV".
    if (!ext.isEmpty() && known.contains(ext))
      out << gaEvent(module, QStringLiteral("IputFile_novideo"), ext.toUpper());
  }
  return out;
}

QVariantList MediaLoaderCtr::DataCollect(const LoadedItemFacts& f, int moduleCode) {
  const Module module = Module(moduleCode);
  QVariantList out;
  out << gaEvent(module, QStringLiteral("InputFileLen"), lengthBand(f.length));
  // A size of -1 is factsOf's sign that the file has still to be measured; 0 is a real size and is
  // not looked up again.
  out << gaEvent(module, QStringLiteral("IputFilet_size"),
                 sizeBand(f.size >= 0 ? f.size : getFileSize(f.path)));
  out << gaEvent(module, QStringLiteral("InResolution"), resolutionBand(f.width, f.height));
  // The facts overload of getRate does not touch the encoder count, so calling it from here cannot
  // count an item twice.
  out << getRate(f, moduleCode);
  if (f.hasVideoStream)
    out << gaEvent(module, QStringLiteral("InputFrame"), QString::asprintf("%f", f.frameRate));
  if (f.hasAudioStream) {
    out << gaEvent(module, QStringLiteral("Inputchannel"), QString::number(f.channels));
    out << gaEvent(module, QStringLiteral("Inputsample"), QString::number(f.sampleRate));
  }
  return out;
}

// The overloads that take an item do all their work on the calling thread, without the analytics
// queue, and return the events for the caller to send.
QVariantList MediaLoaderCtr::getRate(const IM_MediaItem& item,
                                     const MediaLoaderCtrDelegate* delegate) {
  const LoadedItemFacts f = factsOf(item);
  countAudioEncoder(f);
  return getRate(f, analyticsModule(delegate));
}

QVariantList MediaLoaderCtr::DataCollect(const IM_MediaItem& item,
                                         const MediaLoaderCtrDelegate* delegate) {
  const LoadedItemFacts f = factsOf(item);
  countAudioEncoder(f);
  return DataCollect(f, analyticsModule(delegate));
}
