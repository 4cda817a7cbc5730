#include "ExtractBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include "Bundle.h"
#include "IM_Logger.h"

struct ExtractBase::Outcome {
  bool ok = false;
  QString error;
  QString productName;
};

namespace {

// A deployment value of the helper's Info.plist: a positive number, else -1.
qint64 infoLimit(const char* key) {
  bool ok = false;
  const qint64 v =
      platform::Bundle::main().infoDictionary().value(QString::fromLatin1(key)).toLongLong(&ok);
  return ok && v > 0 ? v : -1;
}

}  // namespace

ExtractBase::ExtractBase(const QString& sourcePath)
    : sourcePath_(sourcePath),
      cancel_(std::make_shared<std::atomic<bool>>(false)),
      unpacked_(std::make_shared<std::atomic<bool>>(false)),
      unpackedTo_(std::make_shared<QString>()),
      alive_(std::make_shared<ExtractBase*>(this)) {}

ExtractBase::~ExtractBase() {
  alive_.reset();
  cancel_->store(true);
  joinWorker();
  // A folder finished after its result could no longer be delivered is
  // nobody's: it goes.
  if (running_ && unpacked_->load() && !handedOver_ && QFileInfo(*unpackedTo_).isDir())
    QDir(*unpackedTo_).removeRecursively();
}

void ExtractBase::joinWorker() {
  if (worker_.joinable()) worker_.join();
}

void ExtractBase::setProductInfo(const QString& productID, const QString& productVersion) {
  productID_ = productID;
  productVersion_ = productVersion;
}

bool ExtractBase::startUnpack(ArchiveUnpacker::Kind kind) {
  if (running_ || worker_.joinable()) return false;
  running_ = true;
  stopped_ = false;
  isExtractSucess_ = false;
  errorText_.clear();
  cancel_->store(false);
  ArchiveUnpacker::Limits limits;
  limits.maxBytes = infoLimit("Unpack Max Bytes");
  limits.maxEntries = infoLimit("Unpack Max Entries");
  const QString source = sourcePath_;
  const QString target = targetPath_;
  const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  const std::shared_ptr<std::atomic<bool>> unpacked = unpacked_;
  unpacked_->store(false);
  // Read only after the worker was joined.
  const std::shared_ptr<QString> unpackedTo = unpackedTo_;
  unpackedTo->clear();
  const std::weak_ptr<ExtractBase*> alive = alive_;
  worker_ = std::thread([source, target, kind, cancel, unpacked, unpackedTo, alive, limits] {
    const ArchiveUnpacker::Result r =
        ArchiveUnpacker::unpack(source, kind, target, cancel.get(), limits);
    Outcome outcome{r.ok, r.error, r.productName};
    *unpackedTo = r.target;
    unpacked->store(r.ok);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, outcome] {
          if (const std::shared_ptr<ExtractBase*> self = alive.lock()) (*self)->finish(outcome);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void ExtractBase::finish(const Outcome& outcome) {
  joinWorker();
  running_ = false;
  if (stopped_) {
    // The folder of a run stopped after it had finished is not wanted either.
    if (outcome.ok && !handedOver_) QDir(*unpackedTo_).removeRecursively();
    return;
  }
  // Another folder was in the way: the unpack went beside it.
  if (outcome.ok && !unpackedTo_->isEmpty()) targetPath_ = *unpackedTo_;
  isExtractSucess_ = outcome.ok;
  errorText_ = outcome.error;
  productName_ = outcome.productName;
  if (!outcome.ok)
    IM_Logger::share().error(QStringLiteral("unpacking failed: %1").arg(outcome.error));
  deliverResult();
}

void ExtractBase::stop() {
  if (!running_) return;
  stopped_ = true;
  cancel_->store(true);
}

void ExtractBase::clean() {
  if (running_) stop();
  if (isExtractSucess_ && !handedOver_ && !targetPath_.isEmpty() && QFileInfo(targetPath_).isDir())
    QDir(targetPath_).removeRecursively();
}
