#include "FileInfoItem.h"

#include <QFileInfo>
#include <mutex>

#include "DownloadedItem.h"
#include "VuvavadorFunctions.h"

namespace {

// The last component of a path, ignoring trailing separators.
QString lastComponent(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? p : p.mid(slash + 1);
}

// Index of the dot that starts the extension of a file name, or -1. A
// leading dot (hidden file) and a trailing dot start no extension.
qsizetype extensionDot(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == name.size() - 1) return -1;
  return dot;
}

}  // namespace

FileInfoItem::FileInfoItem() = default;
FileInfoItem::~FileInfoItem() = default;

FileInfoItemPtr FileInfoItem::create() { return std::make_shared<FileInfoItem>(); }

FileInfoItemPtr FileInfoItem::copy() const {
  auto item = create();
  item->takeFields(*this);
  return item;
}

void FileInfoItem::takeFields(const FileInfoItem& other) {
  setFileID(other.fileID());
  setResolution(other.resolution());
  setVideoWidth(other.videoWidth());
  setVideoHeight(other.videoHeight());
  setVideoBitrate(other.videoBitrate());
  setTime(other.time());
  setVideoSize(other.videoSize());
  setVideoFrame(other.videoFrame());
  setPageURL(other.pageURL());
  setFilePath(other.filePath());
  setSubtitlePath(other.subtitlePath());
  setThumbnailPath(other.thumbnailPath());
  setIconFilePath(other.iconFilePath());
}

#define RAZODEV_FIELD(Type, getter, setter, member) \
  Type FileInfoItem::getter() const {               \
    std::lock_guard<std::mutex> lock(fieldMutex_);  \
    return member;                                  \
  }                                                 \
  void FileInfoItem::setter(const Type& value) {    \
    std::lock_guard<std::mutex> lock(fieldMutex_);  \
    member = value;                                 \
  }

#define RAZODEV_SCALAR(Type, getter, setter, member) \
  Type FileInfoItem::getter() const {                \
    std::lock_guard<std::mutex> lock(fieldMutex_);   \
    return member;                                   \
  }                                                  \
  void FileInfoItem::setter(Type value) {            \
    std::lock_guard<std::mutex> lock(fieldMutex_);   \
    member = value;                                  \
  }

RAZODEV_SCALAR(qint32, fileID, setFileID, fileID_)
RAZODEV_FIELD(QString, pageURL, setPageURL, pageURL_)
RAZODEV_FIELD(QString, filePath, setFilePath, filePath_)
RAZODEV_FIELD(QString, storedSubtitlePath, setSubtitlePath, subtitlePath_)
RAZODEV_FIELD(QString, thumbnailPath, setThumbnailPath, thumbnailPath_)
RAZODEV_FIELD(QString, iconFilePath, setIconFilePath, iconFilePath_)
RAZODEV_FIELD(QString, strResolution, setStrResolution, strResolution_)
RAZODEV_SCALAR(double, time, setTime, time_)
RAZODEV_SCALAR(qint64, videoSize, setVideoSize, videoSize_)
RAZODEV_SCALAR(qint32, resolution, setResolution, resolution_)
RAZODEV_SCALAR(qint32, videoWidth, setVideoWidth, videoWidth_)
RAZODEV_SCALAR(qint32, videoHeight, setVideoHeight, videoHeight_)
RAZODEV_SCALAR(double, videoFrame, setVideoFrame, videoFrame_)
RAZODEV_SCALAR(qint32, videoBitrate, setVideoBitrate, videoBitrate_)

#undef RAZODEV_FIELD
#undef RAZODEV_SCALAR

QString FileInfoItem::subtitlePath() const {
  const QString stored = storedSubtitlePath();
  if (!stored.isEmpty() && QFileInfo::exists(stored)) return stored;
  const QString media = filePath();
  if (media.isEmpty()) return QString();
  const QString candidate = QFileInfo(media).path() + QStringLiteral("/%1.srt").arg(fileName());
  if (QFileInfo::exists(candidate)) return candidate;
  return QString();
}

QString FileInfoItem::fileName() const {
  const QString name = lastComponent(filePath());
  const qsizetype dot = extensionDot(name);
  return dot < 0 ? name : name.left(dot);
}

QString FileInfoItem::fileExt() const {
  const QString name = lastComponent(filePath());
  const qsizetype dot = extensionDot(name);
  return dot < 0 ? QString(QLatin1String("")) : name.mid(dot + 1);
}

QString FileInfoItem::timeString() const { return GetTimeString(time()); }

QStringList FileInfoItem::archiveClassHierarchy() const {
  return {QStringLiteral("FileInfoItem"), QStringLiteral("NSObject")};
}

void FileInfoItem::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInt32(fileID(), QLatin1String(kKeyIdentity));
  coder.encodeInt32(resolution(), QLatin1String(kKeyResolution));
  coder.encodeInt32(videoWidth(), QLatin1String(kKeyVideoWidth));
  coder.encodeInt32(videoHeight(), QLatin1String(kKeyVideoHeight));
  coder.encodeInt32(videoBitrate(), QLatin1String(kKeyVideoBitrate));
  coder.encodeDouble(time(), QLatin1String(kKeyVideoTime));
  coder.encodeInt64(videoSize(), QLatin1String(kKeyVideoSize));
  coder.encodeDouble(videoFrame(), QLatin1String(kKeyVideoFrame));
  const auto text = [&coder](const QString& value, const char* key) {
    if (!value.isEmpty()) coder.encodeObject(QVariant(value), QLatin1String(key));
  };
  text(pageURL(), kKeyPageURL);
  text(filePath(), kKeyFilePath);
  text(storedSubtitlePath(), kKeySubtitlePath);
  text(thumbnailPath(), kKeyThumbnailPath);
  text(iconFilePath(), kKeyIconFilePath);
}

void FileInfoItem::decodeFields(platform::KeyedUnarchiver& coder) {
  setFileID(coder.decodeInt32(QLatin1String(kKeyIdentity)));
  setResolution(coder.decodeInt32(QLatin1String(kKeyResolution)));
  setVideoWidth(coder.decodeInt32(QLatin1String(kKeyVideoWidth)));
  setVideoHeight(coder.decodeInt32(QLatin1String(kKeyVideoHeight)));
  setVideoBitrate(coder.decodeInt32(QLatin1String(kKeyVideoBitrate)));
  setTime(coder.decodeDouble(QLatin1String(kKeyVideoTime)));
  setVideoSize(coder.decodeInt64(QLatin1String(kKeyVideoSize)));
  setVideoFrame(coder.decodeDouble(QLatin1String(kKeyVideoFrame)));
  // A missing string stays null; a value of another type is not a path.
  const auto text = [&coder](const char* key) {
    const QVariant v = coder.decodeObject(QLatin1String(key));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
  };
  setPageURL(text(kKeyPageURL));
  setFilePath(text(kKeyFilePath));
  setSubtitlePath(text(kKeySubtitlePath));
  setThumbnailPath(text(kKeyThumbnailPath));
  setIconFilePath(text(kKeyIconFilePath));
}

void FileInfoItem::registerArchiveClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::KeyedUnarchiver::registerClass(
        QStringLiteral("FileInfoItem"),
        [](platform::KeyedUnarchiver& coder) -> platform::CodingPtr {
          auto item = FileInfoItem::create();
          item->decodeFields(coder);
          return item;
        });
    // Only the file fields are archived: an item comes back with one-step
    // mode off and no observers.
    platform::KeyedUnarchiver::registerClass(
        QStringLiteral("DownloadedItem"),
        [](platform::KeyedUnarchiver& coder) -> platform::CodingPtr {
          auto item = DownloadedItem::create();
          item->decodeFields(coder);
          item->setIsUnreadable(coder.decodeBool(QLatin1String(DownloadedItem::kKeyUnreadable)));
          return item;
        });
  });
}

FileInfoItemPtr FileInfoItem::fromArchivedValue(const QVariant& value) {
  if (!value.canConvert<platform::CodingPtr>()) return nullptr;
  return std::dynamic_pointer_cast<FileInfoItem>(value.value<platform::CodingPtr>());
}
