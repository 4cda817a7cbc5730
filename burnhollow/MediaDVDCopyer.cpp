#include "MediaDVDCopyer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <utility>
#include <vector>

#include "BurnhollowConstants.h"
#include "HarrowfieldLibrary.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaDVDCommon.h"
#include "NotificationCenter.h"

// What the engine's callback reaches: one per engine handle. The callback
// only hands the message to the main thread; there it reaches the copier as
// long as this engine is still the copier's.
struct MediaDVDCopyer::Relay : std::enable_shared_from_this<MediaDVDCopyer::Relay> {
  std::atomic<MediaDVDCopyer*> copier{nullptr};  // read on the main thread
};

namespace {

// A zero-terminated UTF-32 text.
std::vector<char32_t> utf32(const QString& text) {
  const QList<uint> ucs4 = text.toUcs4();
  std::vector<char32_t> out(ucs4.cbegin(), ucs4.cend());
  out.push_back(0);
  return out;
}

QString applicationFolder() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
  return QCoreApplication::applicationDirPath();
}

QStringList& candidatesOverride() {
  static QStringList list;
  return list;
}

}  // namespace

MediaDVDCopyer::MediaDVDCopyer()
    : MediaDVDCopyer(candidatesOverride().isEmpty() ? HarrowfieldLibrary::defaultCandidates()
                                                    : candidatesOverride()) {}

void MediaDVDCopyer::setLibraryCandidates(const QStringList& candidates) {
  candidatesOverride() = candidates;
}

MediaDVDCopyer::MediaDVDCopyer(const QStringList& libraryCandidates)
    : library_(std::make_unique<HarrowfieldLibrary>(libraryCandidates)) {
  if (!library_->isLoaded())
    IM_Logger::share().error(QStringLiteral("MediaDVDCopyer dlopen Harrowfield.so failed. (%1)")
                                 .arg(library_->errorString()));
}

MediaDVDCopyer::~MediaDVDCopyer() {
  // Nothing the engine sent is delivered to this copier afterwards; a run
  // it left to end on its own sends nothing more.
  destoryCopy();
}

bool MediaDVDCopyer::isEngineLoaded() const { return library_->isLoaded(); }

void* MediaDVDCopyer::engine() const {
  std::lock_guard<std::mutex> l(engineMutex_);
  return hDVDCopyControl_;
}

void MediaDVDCopyer::initHDVDCOPY() {
  isOperateFailed_ = false;
  std::lock_guard<std::mutex> l(engineMutex_);
  if (hDVDCopyControl_ || !library_->isLoaded()) return;
  hDVDCopyControl_ = library_->create();
  if (!hDVDCopyControl_) {
    IM_Logger::share().error("MediaDVDCopyer: the copy engine could not be created");
    return;
  }
  relay_ = std::make_shared<Relay>();
  relay_->copier = this;
  library_->setCallBack(hDVDCopyControl_, &MediaDVDCopyer::callback, relay_.get());
  IM_Logger::share().debug("HDVDCOPY is inited!");
}

bool MediaDVDCopyer::setCopyTask(const QString& srcPath, const QString& dstFolder) {
  IM_Logger::share().debug(QStringLiteral("setCopyTask begin:%1,%2").arg(srcPath, dstFolder));
  QString source = srcPath;
  if (source.isEmpty()) source = MediaDVDCommon::getDVDPath(curRecordIndex());
  if (source.isEmpty()) {
    IM_Logger::share().error("Copy error!");
    isOperateFailed_ = true;
    return false;
  }
  // libdvdread, inside the engine, looks for a folder's files in three
  // places and follows links: it is handed the checked files alone.
  QString why;
  DVDSourceFiles::Failure failure = DVDSourceFiles::Failure::None;
  const std::shared_ptr<DVDSourceFiles> files = DVDSourceFiles::open(source, &why, &failure);
  if (!files) {
    IM_Logger::share().error(QStringLiteral("setCopyTask: %1").arg(why));
    if (failure == DVDSourceFiles::Failure::Refused || failure == DVDSourceFiles::Failure::Unreadable) {
      std::lock_guard<std::mutex> l(engineMutex_);
      refusal_ = why;
    }
    isOperateFailed_ = true;
    return false;
  }
  return setCopyTask(files, dstFolder);
}

QString MediaDVDCopyer::refusal() const {
  std::lock_guard<std::mutex> l(engineMutex_);
  return refusal_;
}

bool MediaDVDCopyer::setCopyTask(const std::shared_ptr<DVDSourceFiles>& files,
                                 const QString& dstFolder) {
  {
    std::lock_guard<std::mutex> l(engineMutex_);
    refusal_.clear();
  }
  void* const handle = engine();
  if (!library_->isLoaded() || !handle) {
    IM_Logger::share().error(
        QStringLiteral("setCopyTask: no copy engine (%1)").arg(library_->errorString()));
    isOperateFailed_ = true;
    return false;
  }
  QString why;
  const QString source = files ? files->readerPath(&why) : QString();
  if (source.isEmpty()) {
    IM_Logger::share().error(QStringLiteral("Copy error! %1").arg(why));
    if (files) {
      std::lock_guard<std::mutex> l(engineMutex_);
      refusal_ = why;
    }
    isOperateFailed_ = true;
    return false;
  }
  if (dstFolder.isEmpty()) {
    // The copy goes where the caller says; a shared folder with a name
    // anyone can foresee is no place for it.
    IM_Logger::share().error("Copy error! No destination folder");
    isOperateFailed_ = true;
    return false;
  }
  const QString appFolder = applicationFolder();
  const std::vector<char32_t> src = utf32(source);
  const std::vector<char32_t> dst = utf32(dstFolder);
  const std::vector<char32_t> app = utf32(appFolder);
  IM_Logger::share().debug(QStringLiteral("macos path:%1").arg(appFolder));
  library_->stop(handle);
  library_->setAppPath(handle, app.data());
  IM_Logger::share().debug(QStringLiteral("Set Copy coreTask by srcFolder: %1 (%2) DesFold:%3")
                               .arg(files->source(), source, dstFolder));
  {
    // Held from before the engine may read them until it is gone.
    std::lock_guard<std::mutex> l(engineMutex_);
    sourceFiles_ = files;
  }
  const bool accepted = (library_->setTask(handle, src.data(), dst.data()) & 0xff) != 0;
  library_->setMode(handle, 0);
  if (!accepted) isOperateFailed_ = true;
  return accepted;
}

bool MediaDVDCopyer::beginCopy() {
  void* const handle = engine();
  if (!handle) {
    isOperateFailed_ = true;
    return false;
  }
  library_->stop(handle);
  // The run holds the source's files until it has read its last, also when
  // a stop leaves it to end on its own: then they close as it ends.
  std::shared_ptr<DVDSourceFiles>* hold = nullptr;
  if (library_->setRunEnd) {
    std::lock_guard<std::mutex> l(engineMutex_);
    if (sourceFiles_) hold = new std::shared_ptr<DVDSourceFiles>(sourceFiles_);
  }
  if (hold) library_->setRunEnd(handle, &MediaDVDCopyer::runEnded, hold);
  const bool started = (library_->start(handle) & 0xff) != 0;
  if (!started) {
    if (hold) {
      library_->setRunEnd(handle, nullptr, nullptr);
      delete hold;
    }
    isOperateFailed_ = true;
  }
  return started;
}

void MediaDVDCopyer::runEnded(void* user) {
  delete static_cast<std::shared_ptr<DVDSourceFiles>*>(user);
}

bool MediaDVDCopyer::stopCopy() {
  void* const handle = engine();
  if (!handle) return false;
  return (library_->stop(handle) & 0xff) != 0;
}

bool MediaDVDCopyer::pauseCopy() {
  void* const handle = engine();
  if (!handle) return false;
  return (library_->pause(handle) & 0xff) != 0;
}

bool MediaDVDCopyer::resumeCopy() {
  void* const handle = engine();
  if (!handle) return false;
  return (library_->resume(handle) & 0xff) != 0;
}

void MediaDVDCopyer::destoryCopy() {
  void* handle = nullptr;
  std::shared_ptr<Relay> relay;
  std::shared_ptr<DVDSourceFiles> files;
  {
    std::lock_guard<std::mutex> l(engineMutex_);
    handle = std::exchange(hDVDCopyControl_, nullptr);
    relay = std::move(relay_);
    files = std::move(sourceFiles_);
  }
  // The engine sends nothing once destroyed (a run it leaves to end on its
  // own included), so the relay it was given may go.
  if (handle) engineLeftRunning_ = (library_->destroy(handle) & 0xff) == 0;
  if (relay) relay->copier = nullptr;
  // The files go once nothing reads them any more: a run left to end on its
  // own may still open them by their links. It holds them itself and lets
  // go as it ends; an engine that cannot say so has them kept open (a
  // number closed here could name another file of this program next).
  if (files && handle && engineLeftRunning_.load() && !library_->setRunEnd) files->keepOpen();
}

bool MediaDVDCopyer::setAppCopyPath(const QString& path) {
  void* const handle = engine();
  if (!handle) return false;
  const std::vector<char32_t> p = utf32(path);
  return (library_->setAppPath(handle, p.data()) & 0xff) != 0;
}

int MediaDVDCopyer::callback(void* user, uint32_t message, uint32_t first, uint32_t second) {
  auto* relay = static_cast<Relay*>(user);
  if (!relay) return 0;
  // Queued calls to the main thread run in the order they were queued.
  std::weak_ptr<Relay> weak = relay->weak_from_this();
  platform::MainThread::post([weak, message, first, second] {
    if (const std::shared_ptr<Relay> r = weak.lock())
      if (MediaDVDCopyer* copier = r->copier.load())
        copier->handleEngineMessage(message, first, second);
  });
  return 1;
}

QString MediaDVDCopyer::errorText(uint32_t code, uint32_t ifoNumber) {
  switch (code) {
    case 1:
      return QStringLiteral("The DVD is not valid!");
    case 2:
      return QStringLiteral("IFO Read failure at the No. %1!").arg(ifoNumber);
    case 3:
      return QStringLiteral("Disk too full, write failure!");
    case 4:
      return QStringLiteral("There is no write permission!");
    case 5:
      return QStringLiteral("CD-ROM abnormal in the process of Copying!");
    case 6:
      return QStringLiteral("User points the STOP when Copying!");
    default:
      return QStringLiteral("Failed to copy DVD, please check the original DVD or the DVD drive.");
  }
}

void MediaDVDCopyer::handleEngineMessage(uint32_t message, uint32_t first, uint32_t second) {
  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  const QVariant sender = QVariant::fromValue(static_cast<void*>(this));
  IM_Logger::share().debug("Harrowfield message %u %u %u", message, first, second);
  switch (message) {
    case 1:
      center.postNotificationName(QStringLiteral("CopyStart"), sender);
      break;
    case 5:
      center.postNotificationName(DVDCopyProgressNotification, sender,
                                  {{QStringLiteral("progress"), int(first)}});
      break;
    case 6: {
      if (first >= 1 && first <= 6 && !ownerStopsEngine_.load() && !stopCopy())
        IM_Logger::share().debug("stop failed");
      const QVariantMap info{{QStringLiteral("progress"), int(first)},
                             {QStringLiteral("info"), errorText(first, second)}};
      if (!isOperateFailed_) center.postNotificationName(DVDCopyDidFaildNotification, sender, info);
      break;
    }
    case 8:
      center.postNotificationName(DVDCopyDidFinishNotification, sender);
      break;
    default:
      break;  // 0, 2, 3, 4, 7: trace lines only
  }
}

float MediaDVDCopyer::getDiscFreeSizeWithDevice(int driveIndex) {
  return MediaDVDCommon::getDiscFreeSizeWithDevice(driveIndex);
}

float MediaDVDCopyer::curDeviceDiscFreeSize() const {
  return float(double(currentMediaFacts().freeBlocks) * 2048.0 / 1024.0 / 1024.0 / 1024.0);
}

bool MediaDVDCopyer::dvdIsBlank() const { return currentMediaFacts().isBlank(); }

bool MediaDVDCopyer::mediaPresent() const { return currentMediaFacts().mediaPresent(); }

bool MediaDVDCopyer::resourceBusy() const { return currentMediaFacts().busy; }

bool MediaDVDCopyer::statusCurrent() const {
  const std::optional<platform::OpticalDrive> device = currentDevice();
  return device && MediaDVDCommon::getDVDStatusByPath(device->name);
}

bool MediaDVDCopyer::ejectCurrentDvd() {
  IM_Logger::share().debug("eject Current DVD...");
  const std::optional<platform::OpticalDrive> device = currentDevice();
  if (!device || !mediaPresent()) return false;
  return platform::DiscRecorder::share().eject(*device);
}
