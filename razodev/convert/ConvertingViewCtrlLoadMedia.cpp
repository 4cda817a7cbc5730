// Loading media into the conversion list: the import sheet and thumbnails.
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

#include "ApplicationMainWindow.h"
#include "ConvertingViewCtrl.h"
#include "IM_Logger.h"
#include "MediaLoaderCtr.h"
#include "OTDataColleciton.h"

namespace {

const QSize kThumbnailSize(240, 135);
const QString kImportFrom = QStringLiteral("ImportFrom");

int wholeSeconds(double seconds) { return int(std::floor(seconds)); }

// A picture's time as the thumbnail service keeps it: whole milliseconds.
qint64 pictureMs(double seconds) { return std::llround(seconds * 1000.0); }

// A picture file a row can show (a damaged one would leave the row blank).
bool isReadablePicture(const QString& file) {
  return !file.isEmpty() && QImageReader(file).canRead();
}

}  // namespace

ConvertingViewCtrl::MediaLoaders::~MediaLoaders() {
  // The list is going: no sheet may report to it any more.
  QList<QPointer<MediaLoaderCtr>> all = running;
  all.append(current);
  for (const QPointer<MediaLoaderCtr>& loader : all) {
    if (!loader) continue;
    loader->setDelegate(nullptr);
    loader->deleteLater();
  }
}

// ---- loaders ---------------------------------------------------------------------------

void ConvertingViewCtrl::initMediaLoader() {
  MediaLoaderCtr* old = _mediaLoaders.current;
  // A sheet whose import is still under way finishes and delivers its
  // items; it goes once it has ended.
  if (old && !_mediaLoaders.running.contains(old)) {
    old->setDelegate(nullptr);
    old->deleteLater();
  }
  auto* loader = new MediaLoaderCtr;
  loader->setDelegate(this);
  _mediaLoaders.current = loader;
}

MediaLoaderCtr* ConvertingViewCtrl::mediaLoader() const { return _mediaLoaders.current; }

void ConvertingViewCtrl::runMediaLoader(int type, const QStringList& paths,
                                        const char* importFrom) {
  initMediaLoader();
  MediaLoaderCtr* loader = _mediaLoaders.current;
  QWidget* window = applicationMainWindow();
  if (!window && _view) window = _view->window();
  if (importFrom)
    OTDataColleciton::share().commIncreaseDataCollect(kImportFrom, QString::fromLatin1(importFrom));
  _mediaLoaders.running.append(loader);
  loader->runSheetForWindow(window, type, paths);
}

void ConvertingViewCtrl::loaderFiles() {
  runMediaLoader(_mediaListType == kListBurn ? 10 : 1, {}, "MenuImport");
}

void ConvertingViewCtrl::loaderDragFiles(const QStringList& paths) {
  runMediaLoader(0, paths, "DragImport");
}

void ConvertingViewCtrl::loaderDVDFilePath(const QString& path) {
  runMediaLoader(0, {path}, "MenuImport");
}

void ConvertingViewCtrl::LoaderDVDWithType(int importType) {
  runMediaLoader(importType, {}, "MenuImport");
}

void ConvertingViewCtrl::loadMediaFromMediaAdderInfos(const QVariantList& infos) {
  // Media-browser entries load by their addresses.
  QStringList paths;
  for (const QVariant& info : infos) {
    const QString address = info.typeId() == QMetaType::QVariantMap
                                ? info.toMap().value(QStringLiteral("urlString")).toString()
                                : info.toString();
    if (!address.isEmpty()) paths.append(address);
  }
  runMediaLoader(0, paths, nullptr);
}

void ConvertingViewCtrl::loadItemsWithThumbmail(const IM_MediaItemList& items) {
  ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  for (const IM_MediaItemPtr& item : items) {
    if (!item || !item->image().isNull()) continue;
    _fileThumbnailsAsked.append(item->mediaPath());
    center.thumbnailWithMediaPath(item->mediaPath(), this, kThumbnailSize);
  }
  loadItems(items);
}

void ConvertingViewCtrl::loadItems(const IM_MediaItemList& items) {
  importFileDidEnd(nullptr, items, std::nullopt);
}

// ---- the import sheet's reports ----------------------------------------------------------

bool ConvertingViewCtrl::isDVDSourcePath(const QString& path) {
  const QFileInfo info(path);
  const QString ext = info.suffix().toLower();
  if (ext == QLatin1String("iso") || ext == QLatin1String("ifo") || ext == QLatin1String("bup") ||
      ext == QLatin1String("dvdmedia"))
    return true;
  const QString folder = ext == QLatin1String("vob") ? info.absolutePath() : path;
  // A folder holding VIDEO_TS.IFO, or the disc root above VIDEO_TS.
  return MediaLoaderCtr::isDVDFolder(folder);
}

void ConvertingViewCtrl::mediaLoaderDidStartLoad(MediaLoaderCtr* ctr, const QStringList& files) {
  (void)ctr;
  ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  for (const QString& path : files) {
    // Disc folders and images get their pictures per title when the import ends.
    if (isDVDSourcePath(path)) continue;
    if (QFileInfo(path).isDir()) continue;  // its files are asked for when they arrive
    _fileThumbnailsAsked.append(path);
    center.thumbnailWithMediaPath(path, this, kThumbnailSize);
  }
}

void ConvertingViewCtrl::importFileDidEnd(MediaLoaderCtr* ctr,
                                          const std::optional<IM_MediaItemList>& result,
                                          const std::optional<QVariantList>& cancelFiles) {
  (void)cancelFiles;
  if (ctr) {
    _mediaLoaders.running.removeAll(ctr);
    if (ctr != _mediaLoaders.current) {
      ctr->setDelegate(nullptr);
      ctr->deleteLater();
    }
  }
  if (!result || result->isEmpty()) return;
  const IM_MediaItemList items = *result;
  if (_bAutoTest) {
    importFullFormatMediaItems(items);
    return;
  }
  addMediaFiles(items);
  addThumbnail(items);
  // Files that came out of a dropped folder were not known when the load
  // started: they are asked for now, so that no row stays without a picture.
  ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  for (const IM_MediaItemPtr& item : items) {
    if (!item || item->mediaType() != IM_MediaItem::kMediaTypeFile) continue;
    const QString path = item->mediaPath();
    if (!item->image().isNull() || _fileThumbnailsAsked.contains(path) ||
        _thumbnailDic.contains(path) || isDVDSourcePath(path))
      continue;
    _fileThumbnailsAsked.append(path);
    center.thumbnailWithMediaPath(path, this, kThumbnailSize);
  }
}

// ---- thumbnails -------------------------------------------------------------------------------

double ConvertingViewCtrl::dvdTitleThumbnailTime(const IM_MediaItem& item) {
  double time = item.begin();
  if (item.length() > 10)
    time += 10;
  else if (item.length() > 5)
    time += 5;
  return wholeSeconds(time);
}

void ConvertingViewCtrl::addThumbnail(const IM_MediaItemList& items) {
  ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  for (const IM_MediaItemPtr& item : items) {
    if (!item || item->mediaType() == IM_MediaItem::kMediaTypeFile) continue;
    const ProgramInfoPtr program = item->programInfo();
    center.thumbnailWithDVDPath(item->mediaPath(), this, dvdTitleThumbnailTime(*item),
                                program ? program->ID() : -1, item->iDOfSelectedVideoStream());
  }
}

void ConvertingViewCtrl::requestTrimThumbnails(const QList<MediaItemViewCtrPtr>& rows) {
  ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  for (const MediaItemViewCtrPtr& row : rows) {
    const IM_MediaItemPtr item = row ? row->mediaItem() : nullptr;
    if (!item) continue;
    // The kept part's very first picture, not one of the second it starts in.
    const double begin = item->trimBegin();
    if (pictureMs(begin) <= 0) {
      // Kept from the start again: the source's own picture, where the row
      // still shows the start of an earlier trim.
      const QString own = _thumbnailDic.value(item->mediaPath());
      if (!own.isEmpty() && row->thunmbnailPath() != own) {
        row->setThunmbnailPath(own);
        item->setThumbnailPath(row->thunmbnailPath());
      }
      continue;
    }
    if (item->mediaType() == IM_MediaItem::kMediaTypeFile) {
      center.thumbnailWithMediaPath(item->mediaPath(), &_trimThumbnailTarget, 0, begin);
    } else {
      const ProgramInfoPtr program = item->programInfo();
      center.thumbnailWithDVDPath(item->mediaPath(), &_trimThumbnailTarget, begin,
                                  program ? program->ID() : -1, item->iDOfSelectedVideoStream());
    }
  }
}

bool ConvertingViewCtrl::containVobFilePath(const QString& path, const QString& tmpPath) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext != QLatin1String("vob") && ext != QLatin1String("vro")) return false;
  return !path.isEmpty() && tmpPath.endsWith(path);
}

// Whether a picture made of `mediaPath` (and, for a disc title, of program
// `programID`) belongs to the item's source.
bool ConvertingViewCtrl::isPictureOf(const IM_MediaItem& item, const QString& mediaPath,
                                     int programID) {
  if (item.mediaPath() != mediaPath && !containVobFilePath(mediaPath, sourcePathOfItem(item)))
    return false;
  if (item.mediaType() == IM_MediaItem::kMediaTypeFile) return true;
  const ProgramInfoPtr program = item.programInfo();
  return program && program->ID() == programID;
}

void ConvertingViewCtrl::onThumbnailEnd(const QString& mediaPath, double thumbnailTime,
                                        int programID) {
  _fileThumbnailsAsked.removeOne(mediaPath);
  const ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  bool served = false;
  const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
  for (const MediaItemViewCtrPtr& row : rows) {
    const IM_MediaItemPtr item = row->mediaItem();
    if (!item) continue;
    if (!isPictureOf(*item, mediaPath, programID)) continue;
    const qint64 begin = pictureMs(item->trimBegin());
    if (begin > 0 && begin != pictureMs(thumbnailTime)) continue;
    if (begin <= 0 && !row->thunmbnailPath().isEmpty()) continue;
    served = true;
    const QString file = center.pickThumbnailWithMediaPath(mediaPath, thumbnailTime, programID);
    if (!isReadablePicture(file)) continue;
    _thumbnailDic.insert(mediaPath, file);
    row->setThunmbnailPath(file);
    item->setThumbnailPath(row->thunmbnailPath());
  }
  if (served) return;
  // Kept for a row made later from this source.
  const QString file = center.pickThumbnailWithMediaPath(mediaPath, thumbnailTime, programID);
  if (isReadablePicture(file)) _thumbnailDic.insert(mediaPath, file);
}

void ConvertingViewCtrl::onTrimThumbnailEnd(const QString& mediaPath, double thumbnailTime,
                                            int programID) {
  const ThumbnailCenter& center = ThumbnailCenter::defaultThumbnailCenter();
  QString file;
  bool picked = false;
  const QList<MediaItemViewCtrPtr> rows = _mediaNodeArray;
  for (const MediaItemViewCtrPtr& row : rows) {
    const IM_MediaItemPtr item = row->mediaItem();
    if (!item) continue;
    if (!isPictureOf(*item, mediaPath, programID)) continue;
    // A row trimmed again meanwhile waits for the picture of its new start.
    const qint64 begin = pictureMs(item->trimBegin());
    if (begin <= 0 || begin != pictureMs(thumbnailTime)) continue;
    if (!picked) {
      file = center.pickThumbnailWithMediaPath(mediaPath, thumbnailTime, programID);
      picked = true;
    }
    if (!isReadablePicture(file)) return;
    row->setThunmbnailPath(file);
    item->setThumbnailPath(row->thunmbnailPath());
  }
}
