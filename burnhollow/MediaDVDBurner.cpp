#include "MediaDVDBurner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include "BurnhollowConstants.h"
#include "ChildProcess.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "MediaDVDCommon.h"
#include "NotificationCenter.h"

namespace {

constexpr int kDefaultSablemarkTimeLimitMs = 60000;

QMutex gSablemarkMutex;
QString gSablemarkPath;
int gSablemarkTimeLimitMs = 0;

// An ISO 9660 or UDF image: a volume descriptor ("CD001", or the UDF
// recognition sequence "BEA01"/"NSR02"/"NSR03") in the descriptor sectors
// from 32 KiB on.
bool isDiscImage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  for (int sector = 16; sector < 32; ++sector) {
    if (!file.seek(qint64(sector) * 2048 + 1)) return false;
    const QByteArray id = file.read(5);
    if (id.size() < 5) return false;
    if (id == "CD001" || id == "BEA01" || id == "NSR02" || id == "NSR03") return true;
  }
  return false;
}

void post(const QString& name, const QVariantMap& userInfo = QVariantMap()) {
  platform::NotificationCenter::defaultCenter().postNotificationName(name, QVariant(), userInfo);
}

}  // namespace

struct MediaDVDBurner::Impl {
  // Burn reports are handed to the main thread through this object; calls
  // still queued when it goes are dropped.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  std::unique_ptr<platform::OpticalDeviceMonitor> monitor;
  QString watchedDevice;
  std::unique_ptr<platform::DiscBurn> burn;
  bool burning = false;
};

MediaDVDBurner::MediaDVDBurner() : d(std::make_unique<Impl>()) {
  strBeforeState_ = kDRDeviceMediaStateBegin;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (d->context->thread() != app->thread()) d->context->moveToThread(app->thread());
  }
}

MediaDVDBurner::~MediaDVDBurner() {
  destroyCDRom();
  d->burn.reset();  // stops a running burn and waits for it; no report follows
}

std::optional<platform::OpticalDrive> MediaDVDBurner::deviceAtIndex(int driveIndex) {
  const QList<platform::OpticalDrive> drives = platform::DriveList::share().opticalDrives();
  if (driveIndex < 0 || driveIndex >= drives.size()) return std::nullopt;
  return drives.at(driveIndex);
}

std::optional<platform::OpticalDrive> MediaDVDBurner::currentDevice() const {
  return deviceAtIndex(curRecordIndex_);
}

platform::DiscMediaFacts MediaDVDBurner::currentMediaFacts() const {
  const auto device = currentDevice();
  if (!device) return platform::DiscMediaFacts();
  return platform::DiscRecorder::share().mediaFacts(*device);
}

void MediaDVDBurner::initCDRom(int driveIndex) {
  destroyCDRom();
  const auto device = deviceAtIndex(driveIndex);
  curRecordIndex_ = driveIndex;
  if (device) {
    d->watchedDevice = device->devicePath;
    d->monitor = platform::OpticalDeviceMonitor::create();
    if (d->monitor) {
      QObject::connect(d->monitor.get(), &platform::OpticalDeviceMonitor::deviceStatusChanged,
                       d->context.get(),
                       [this](const platform::OpticalDeviceInfo& info,
                              const platform::OpticalDeviceStatus& status) {
                         if (info.devicePath == d->watchedDevice) currentDeviceNotification(status);
                       });
      d->monitor->start();
    }
  }
  IM_Logger::share().debug("init CDRom finished!");
}

void MediaDVDBurner::destroyCDRom() {
  if (d->monitor) {
    d->monitor.reset();
    d->watchedDevice.clear();
  }
  IM_Logger::share().debug("destroy CDRom finished!");
}

float MediaDVDBurner::speedForLevel(double maximumWriteSpeed, int level) {
  const double dvd1x = platform::DiscRecorder::kBurnSpeedDVD1x;
  double cap = 0;
  switch (level) {
    case 1:
      cap = 8 * dvd1x;
      break;
    case 2:
      cap = 4 * dvd1x;
      break;
    case 3:
      cap = 2 * dvd1x;
      break;
    default:
      return static_cast<float>(maximumWriteSpeed > 0 ? maximumWriteSpeed : 0);
  }
  if (maximumWriteSpeed <= 0) return static_cast<float>(cap);
  return static_cast<float>(std::min(maximumWriteSpeed, cap));
}

float MediaDVDBurner::burnSpeedLevel(const platform::OpticalDrive& device, int level) {
  const platform::DiscMediaFacts facts = platform::DiscRecorder::share().mediaFacts(device);
  return speedForLevel(facts.maximumWriteSpeed, level);
}

bool MediaDVDBurner::beginBurn(const QString& imagePath, const QString& discName, int speedLevel) {
  (void)discName;
  const auto device = currentDevice();
  return beginBurnAtSpeed(imagePath, device ? burnSpeedLevel(*device, speedLevel) : 0.0f);
}

bool MediaDVDBurner::beginBurnAtSpeed(const QString& imagePath, float speed) {
  if (imagePath.isEmpty() || !QFileInfo(imagePath).isFile()) {
    IM_Logger::share().error(
        QStringLiteral("beginBurn File not  exist! filePath:%1").arg(imagePath));
    return false;
  }
  const auto device = currentDevice();
  const bool image = isDiscImage(imagePath);
  IM_Logger::share().debug(
      QStringLiteral("beginBrun track:%1 (%2)")
          .arg(imagePath, image ? QStringLiteral("disc image") : QStringLiteral("no disc image")));
  if (!image || !device) return false;
  if (d->burning) {
    IM_Logger::share().error("beginBurn: a burn is already running");
    return false;
  }
  // Reports come on the burn's worker thread. The burn, and with it the
  // worker, ends before the context object goes (see the destructor); calls
  // still queued then are dropped with it.
  QObject* context = d->context.get();
  auto handler = [this, context](const platform::DiscBurnStatus& status) {
    QMetaObject::invokeMethod(
        context, [this, status] { burnNotification(status); }, Qt::QueuedConnection);
  };
  d->burn.reset();
  QString error;
  d->burn = platform::DiscRecorder::share().burn(*device, imagePath, speed, handler, &error);
  if (!d->burn) {
    IM_Logger::share().error(QStringLiteral("beginBurn: the drive refused: %1").arg(error));
    return false;
  }
  d->burning = true;
  return true;
}

void MediaDVDBurner::cancelBurn() {
  if (!d->burning || !d->burn) return;
  IM_Logger::share().info("cancelBurn");
  d->burn->cancel();
}

bool MediaDVDBurner::isBurning() const { return d->burning; }

void MediaDVDBurner::burnNotification(const platform::DiscBurnStatus& status) {
  IM_Logger::share().debug("burnNotification progress: %f", status.fraction);
  post(DVDCopyBurnProgressNotification, {{QStringLiteral("progress"), status.fraction}});
  if (status.state == platform::DiscBurnStatus::State::Done) {
    IM_Logger::share().debug("burnNotification: burn done");
    d->burning = false;
    d->burn.reset();
    post(DVDCopyBurnDidFinishNotification);
  } else if (status.state == platform::DiscBurnStatus::State::Failed) {
    const QVariantMap errorStatus{{DRErrorStatusErrorStringKey, status.errorText}};
    const QVariantMap info{{DRStatusStateKey, DRStatusStateFailed},
                           {DRStatusPercentCompleteKey, status.fraction},
                           {DRErrorStatusKey, errorStatus}};
    d->burning = false;
    d->burn.reset();
    post(DVDCopyBurnDidFaildNotification, info);
    IM_Logger::share().error(QStringLiteral("Burn is failed: %1").arg(status.errorText));
  }
}

void MediaDVDBurner::currentDeviceNotification(const platform::OpticalDeviceStatus& status) {
  if (status.busy) return;
  using Media = platform::OpticalDeviceStatus::MediaState;
  if (status.mediaState == Media::Present) {
    strBeforeState_ = kDRDeviceMediaStateEnd;
    if (isListenCDROM_) post(DRDeviceCDRomDidInNotification);
  }
  if (status.mediaState == Media::None && strBeforeState_ == kDRDeviceMediaStateEnd) {
    if (isListenCDROM_) post(DRDeviceCDRomDidOutNotification);
    strBeforeState_ = kDRDeviceMediaStateBegin;
  }
}

int MediaDVDBurner::sablemarkTimeLimitMs() {
  QMutexLocker lock(&gSablemarkMutex);
  return gSablemarkTimeLimitMs > 0 ? gSablemarkTimeLimitMs : kDefaultSablemarkTimeLimitMs;
}

void MediaDVDBurner::setSablemarkTimeLimitMs(int ms) {
  QMutexLocker lock(&gSablemarkMutex);
  gSablemarkTimeLimitMs = ms;
}

void MediaDVDBurner::setSablemarkPath(const QString& path) {
  QMutexLocker lock(&gSablemarkMutex);
  gSablemarkPath = path;
}

QString MediaDVDBurner::sablemarkPath() {
  {
    QMutexLocker lock(&gSablemarkMutex);
    if (!gSablemarkPath.isEmpty()) return gSablemarkPath;
  }
  return MediaDVDCommon::bundleResourcePath(QStringLiteral("sablemark"));
}

void MediaDVDBurner::recordDVDVersion() {
  const QString path = MediaDVDCommon::getDVDPath(curRecordIndex_);
  if (path.isEmpty()) return;
  const QString tool = sablemarkPath();
  // The mount path (a disc's label may hold any text) is handed over as one
  // argument; no shell ever sees it.
  IM_Logger::share().debug(QStringLiteral("dvdVerification cmdPath:%1 %2").arg(tool, path));
  platform::ChildProcess child;
  platform::ChildProcess::Options options;
  options.mergeErrorIntoOutput = true;
  QString error;
  if (!child.start(tool, {path}, options, &error)) {
    IM_Logger::share().error(QStringLiteral("dvdVerification cannot run: %1").arg(error));
    return;
  }
  QElapsedTimer clock;
  clock.start();
  const qint64 limit = sablemarkTimeLimitMs();
  while (!child.hasEnded() && clock.elapsed() < limit) {
    const qint64 left = limit - clock.elapsed();
    if (child.atEnd(platform::ChildProcess::Channel::Output))
      child.waitForFinished(static_cast<int>(std::min<qint64>(left, 100)));
    else
      child.read(platform::ChildProcess::Channel::Output,
                 static_cast<int>(std::min<qint64>(left, 100)));
  }
  if (!child.hasEnded()) {
    IM_Logger::share().error(
        QStringLiteral("dvdVerification: the disc tool ran past %1 ms and was stopped").arg(limit));
    child.signal(SIGKILL);
    child.waitForFinished(-1);
  }
  IM_Logger::share().debug("dvdVerification finished!");
}
