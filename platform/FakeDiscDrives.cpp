/*
 * Simulates recordable discs on top of the fake drives, with a Medium record per drive name for
 * the blank state, capacity and burn settings. burn() checks the drive and the image, then either
 * copies the image on a FakeBurn thread or, for a pseudo-drive, hands the work to
 * XorrisoDiscRecorder. Both report their end through burnEnded(), which updates the drive before
 * the caller's handler hears the result. The records are shared between threads under
 * recordsMutex_, which must be free whenever a disc is inserted or ejected, as the slots on those
 * signals take it.
 */
#include "FakeDiscDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "XorrisoDiscRecorder.h"

namespace platform {

struct FakeDiscDrives::Medium {
  QString mediaFile;  // the blank disc's file, or the pseudo-drive's
  qint64 capacityBlocks = 0;
  double maximumWriteSpeed = 16 * DiscRecorder::kBurnSpeedDVD1x;
  bool blank = false;
  // Set just before a blank is inserted and used up by the discInserted slot, which has no other
  // way to tell a blank from an ordinary disc.
  bool insertingBlank = false;
  bool pseudo = false;
  qint64 rate = qint64(64) << 20;
  // Percent of the image after which the burn fails; negative means never.
  int failPercent = -1;
  QString failText;
  bool ejectAfterBurn = true;
  double lastSpeed = -1;
};

// Copies the image into a hidden file beside the disc's file at the set
// rate; renames it in when complete.
class FakeDiscDrives::FakeBurn : public DiscBurn {
 public:
  FakeBurn(FakeDiscDrives* owner, QString driveName, QString imagePath, QString mediaFile,
           qint64 rate, int failPercent, QString failText, StatusHandler handler)
      : owner_(owner),
        driveName_(std::move(driveName)),
        imagePath_(std::move(imagePath)),
        mediaFile_(std::move(mediaFile)),
        rate_(qMax<qint64>(rate, 2048)),
        failPercent_(failPercent),
        failText_(std::move(failText)),
        handler_(std::move(handler)) {
    // Started here and not in the initializer list, because thread_ is declared before the flags
    // and the mutex that work() uses.
    thread_ = std::thread([this] { work(); });
  }

  ~FakeBurn() override {
    {
      // Taking the lock waits for a report in progress, after which the handler is not called
      // again. The handler must therefore not destroy the burn itself, and the owner must outlive
      // it, since work() may still call burnEnded() before the join.
      std::lock_guard lock(reportMutex_);
      silent_ = true;
    }
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void cancel() override { cancelled_ = true; }
  bool isFinished() const override { return finished_; }

 private:
  // Runs the handler on the burn's thread with reportMutex_ held; during the last call
  // isFinished() still answers false.
  void report(const DiscBurnStatus& status) {
    std::lock_guard lock(reportMutex_);
    if (silent_) return;
    if (handler_) handler_(status);
    // Finished once the last report has been handed over.
    if (status.state != DiscBurnStatus::State::Burning) finished_ = true;
  }

  void fail(QFile& out, double fraction, const QString& text) {
    out.close();
    QFile::remove(out.fileName());
    owner_->burnEnded(driveName_, false);
    report(DiscBurnStatus{DiscBurnStatus::State::Failed, fraction, text});
  }

  void work() {
    const QFileInfo media(mediaFile_);
    QFile in(imagePath_);
    // For "/tmp/disc.iso" this is "/tmp/.disc.iso.burning". The same folder keeps both names on
    // one file system, which std::rename() needs; that call also replaces the existing file, which
    // QFile::rename() refuses to do.
    QFile out(media.absolutePath() + QStringLiteral("/.") + media.fileName() +
              QStringLiteral(".burning"));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      owner_->burnEnded(driveName_, false);
      report(DiscBurnStatus{DiscBurnStatus::State::Failed, 0,
                            QStringLiteral("The image could not be read or the disc written.")});
      return;
    }
    // At least 1, so that the fraction of an empty image is 0 and not a division by zero.
    const qint64 total = qMax<qint64>(in.size(), 1);
    const qint64 piece = qMax<qint64>(rate_ / 20, 2048);
    const auto begin = std::chrono::steady_clock::now();
    qint64 written = 0;
    while (true) {
      const double fraction = double(written) / double(total);
      // Tested before the end of the image, so 0 fails before the first byte and 100 after the
      // last one but before the rename. In between, the failure comes at the first piece boundary
      // at or past the percentage.
      if (failPercent_ >= 0 && fraction * 100.0 >= failPercent_) {
        fail(out, fraction, failText_);
        return;
      }
      if (cancelled_) {
        fail(out, fraction, QStringLiteral("The burn was stopped."));
        return;
      }
      if (written >= in.size()) break;
      const QByteArray data = in.read(piece);
      if (data.isEmpty() || out.write(data) != data.size()) {
        fail(out, fraction, QStringLiteral("Write error on the disc."));
        return;
      }
      written += data.size();
      // Keep to the rate: the piece is due at written / rate seconds.
      const auto due = begin + std::chrono::microseconds(written * 1000000 / rate_);
      // Due times count from the start, so delays do not add up. At the default rate of 67108864
      // bytes per second a piece is 3355443 bytes, due after about 50 ms. Sleeps of at most 20 ms
      // let a cancel through quickly.
      while (!cancelled_ && std::chrono::steady_clock::now() < due)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            due - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
      report(DiscBurnStatus{DiscBurnStatus::State::Burning, double(written) / double(total),
                            QString()});
    }
    // Flushed explicitly because close() ignores errors of its own flush, and an incomplete file
    // must not replace the disc's.
    out.flush();
    const bool synced = out.error() == QFileDevice::NoError;
    out.close();
    // The disc's file is the fake's own (created at insertion).
    if (!synced || std::rename(QFile::encodeName(out.fileName()).constData(),
                               QFile::encodeName(mediaFile_).constData()) != 0) {
      QFile::remove(out.fileName());
      owner_->burnEnded(driveName_, false);
      report(DiscBurnStatus{DiscBurnStatus::State::Failed, 1.0,
                            QStringLiteral("Write error on the disc.")});
      return;
    }
    owner_->burnEnded(driveName_, true);
    report(DiscBurnStatus{DiscBurnStatus::State::Done, 1.0, QString()});
  }

  FakeDiscDrives* owner_;
  const QString driveName_;
  const QString imagePath_;
  const QString mediaFile_;
  const qint64 rate_;
  const int failPercent_;
  const QString failText_;
  StatusHandler handler_;
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::mutex reportMutex_;
  bool silent_ = false;
};

FakeDiscDrives::FakeDiscDrives() {
  // The direct connection makes the slot run inside insertDisc(), also on a burn thread, so the
  // blank state is settled when that call returns.
  connect(
      this, &FakeDriveBackend::discInserted, this,
      [this](const QString& name) {
        auto m = record(name);
        QMutexLocker lock(&recordsMutex_);
        m->blank = m->insertingBlank;
        m->insertingBlank = false;
      },
      Qt::DirectConnection);
  connect(
      this, &FakeDriveBackend::discEjected, this,
      [this](const QString& name) {
        auto m = record(name);
        QMutexLocker lock(&recordsMutex_);
        m->blank = false;
      },
      Qt::DirectConnection);
}

FakeDiscDrives::~FakeDiscDrives() = default;

// Makes the record on first use, for any name. It takes recordsMutex_ itself, so callers fetch the
// record first and lock afterwards to touch its fields.
std::shared_ptr<FakeDiscDrives::Medium> FakeDiscDrives::record(const QString& driveName) {
  QMutexLocker lock(&recordsMutex_);
  std::shared_ptr<Medium>& m = records_[driveName];
  if (!m) m = std::make_shared<Medium>();
  return m;
}

bool FakeDiscDrives::insertBlankDisc(const QString& driveName, const QString& mediaFile,
                                     qint64 capacityBlocks, double maximumWriteSpeed) {
  const QFileInfo info(mediaFile);
  if (info.exists() && (!info.isFile() || info.size() > 0)) return false;
  bool known = false;
  for (const OpticalDrive& d : opticalDrives()) known = known || d.name == driveName;
  if (!known) return false;
  if (!info.exists()) {
    // insertDisc() accepts only a path that exists, so an empty file is made.
    QFile f(mediaFile);
    if (!f.open(QIODevice::WriteOnly)) return false;
  }
  auto m = record(driveName);
  {
    QMutexLocker lock(&recordsMutex_);
    m->mediaFile = info.absoluteFilePath();
    m->capacityBlocks = capacityBlocks;
    m->maximumWriteSpeed = maximumWriteSpeed;
    m->insertingBlank = true;
  }
  if (!insertDisc(driveName, mediaFile)) {
    QMutexLocker lock(&recordsMutex_);
    // Otherwise the next ordinary disc would be taken for a blank one.
    m->insertingBlank = false;
    return false;
  }
  return true;
}

bool FakeDiscDrives::addPseudoDrive(const QString& name, const QString& stdioFile,
                                    double maximumWriteSpeed) {
  addDrive(name);
  auto m = record(name);
  {
    QMutexLocker lock(&recordsMutex_);
    m->pseudo = true;
    m->maximumWriteSpeed = maximumWriteSpeed;
  }
  // The capacity of 0 is not used for a pseudo-drive: its free blocks come from the recorder's
  // facts, and burn() returns before the size check. If the insertion fails, the drive stays added
  // without a disc.
  return insertBlankDisc(name, stdioFile, 0, maximumWriteSpeed);
}

void FakeDiscDrives::setBlank(const QString& driveName, bool blank) {
  auto m = record(driveName);
  QMutexLocker lock(&recordsMutex_);
  m->blank = blank;
}

void FakeDiscDrives::setBurnRate(const QString& driveName, qint64 bytesPerSecond) {
  auto m = record(driveName);
  QMutexLocker lock(&recordsMutex_);
  m->rate = bytesPerSecond;
}

// Counts for burns started later, as burn() hands over a copy of the settings; a pseudo-drive does
// not use it.
void FakeDiscDrives::setBurnFailure(const QString& driveName, int percent,
                                    const QString& errorText) {
  auto m = record(driveName);
  QMutexLocker lock(&recordsMutex_);
  m->failPercent = percent;
  m->failText = errorText;
}

// Read when the burn ends, so it also affects a burn already running.
void FakeDiscDrives::setEjectAfterBurn(const QString& driveName, bool eject) {
  auto m = record(driveName);
  QMutexLocker lock(&recordsMutex_);
  m->ejectAfterBurn = eject;
}

double FakeDiscDrives::lastBurnSpeed(const QString& driveName) {
  auto m = record(driveName);
  QMutexLocker lock(&recordsMutex_);
  return m->lastSpeed;
}

QList<MountedVolume> FakeDiscDrives::mountedVolumes() {
  QList<MountedVolume> volumes;
  for (const MountedVolume& v : FakeDriveBackend::mountedVolumes()) {
    bool blank = false;
    for (const OpticalDrive& d : opticalDrives()) {
      if (d.devicePath != v.devicePath) continue;
      auto m = record(d.name);
      QMutexLocker lock(&recordsMutex_);
      blank = m->blank;
    }
    if (!blank) volumes.append(v);  // a blank disc has nothing to mount
  }
  return volumes;
}

DiscMediaFacts FakeDiscDrives::mediaFacts(const OpticalDrive& drive) {
  DiscMediaFacts facts;
  const QString disc = discPath(drive.name);
  auto m = record(drive.name);
  Medium medium;
  {
    QMutexLocker lock(&recordsMutex_);
    // A copy, so that the recorder can be asked without holding the lock.
    medium = *m;
  }
  if (!disc.isEmpty()) {
    if (medium.pseudo) {
      OpticalDrive pseudo = drive;
      pseudo.devicePath = QStringLiteral("stdio:") + medium.mediaFile;
      facts = XorrisoDiscRecorder().mediaFacts(pseudo);
      if (medium.maximumWriteSpeed > 0) facts.maximumWriteSpeed = medium.maximumWriteSpeed;
    } else {
      facts.state = medium.blank ? DiscMediaFacts::State::Blank : DiscMediaFacts::State::NotBlank;
      facts.freeBlocks = medium.blank ? medium.capacityBlocks : 0;
      facts.maximumWriteSpeed = medium.maximumWriteSpeed;
    }
  }
  facts.busy = isBusy(drive.name);
  return facts;
}

void FakeDiscDrives::burnEnded(const QString& driveName, bool written) {
  auto m = record(driveName);
  QString mediaFile;
  bool eject = false;
  {
    QMutexLocker lock(&recordsMutex_);
    m->blank = false;
    mediaFile = m->mediaFile;
    eject = m->ejectAfterBurn;
  }
  // After a failure the disc stays in the drive, no longer blank and so listed as a volume.
  if (!written) return;
  if (eject)
    ejectDisc(driveName);
  else
    insertDisc(driveName, mediaFile);  // the drive sees the written disc
}

std::unique_ptr<DiscBurn> FakeDiscDrives::burn(const OpticalDrive& drive, const QString& imagePath,
                                               double speedKBps, StatusHandler handler,
                                               QString* error) {
  auto fail = [error](const QString& text) -> std::unique_ptr<DiscBurn> {
    if (error) *error = text;
    return nullptr;
  };
  const DiscMediaFacts facts = mediaFacts(drive);
  if (facts.busy) return fail(QStringLiteral("The drive is busy."));
  if (!facts.mediaPresent()) return fail(QStringLiteral("There is no disc in the drive."));
  if (!facts.isBlank()) return fail(QStringLiteral("The disc in the drive is not blank."));
  const QFileInfo image(imagePath);
  if (!image.isFile() || !image.isReadable())
    return fail(QStringLiteral("The image %1 cannot be read.").arg(imagePath));
  auto m = record(drive.name);
  Medium medium;
  {
    QMutexLocker lock(&recordsMutex_);
    // Noted before the size check, so a burn refused as too large still counts.
    m->lastSpeed = speedKBps;
    medium = *m;
  }
  if (medium.pseudo) {
    OpticalDrive pseudo = drive;
    pseudo.devicePath = QStringLiteral("stdio:") + medium.mediaFile;
    const QString name = drive.name;
    // Updates the drive first, as FakeBurn does, then passes the status on. It holds a pointer to
    // this object, which must outlive the burn.
    auto wrapped = [this, name, handler](const DiscBurnStatus& status) {
      if (status.state == DiscBurnStatus::State::Done) burnEnded(name, true);
      if (status.state == DiscBurnStatus::State::Failed) burnEnded(name, false);
      if (handler) handler(status);
    };
    return XorrisoDiscRecorder().burn(pseudo, imagePath, speedKBps, wrapped, error);
  }
  // Blocks are 2048 bytes: a capacity of 10 takes 20480 bytes, and an image of 20481 is refused.
  if (image.size() > medium.capacityBlocks * 2048)
    return fail(QStringLiteral("The image does not fit on the disc."));
  return std::make_unique<FakeBurn>(this, drive.name, image.absoluteFilePath(), medium.mediaFile,
                                    medium.rate, medium.failPercent, medium.failText,
                                    std::move(handler));
}

bool FakeDiscDrives::eject(const OpticalDrive& drive) {
  if (discPath(drive.name).isEmpty()) return false;
  ejectDisc(drive.name);
  return true;
}

}  // namespace platform
