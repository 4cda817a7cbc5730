#include "OVVOBRepair.h"

#include "IM_Logger.h"
#include "PathProblem.h"
#include "Paths.h"
#include "VOBPack.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// How the copy is made: packs are taken in file order. A pack is written
// unchanged when it passes VOBPack::isValid() and is followed by another valid
// pack or by the end of the file. At a pack that fails, the reader scans
// forward byte by byte for the next pack start code that begins a valid pack,
// so it finds the next pack both on the usual 2048-byte grid and off it (when
// the file lost bytes). A valid pack followed by damage is kept only when the
// next valid pack lies on its grid (whole packs were damaged after it); when
// the next pack lies inside it or off its grid, bytes went missing within it
// and it goes too. The bytes skipped count as dropped packs, rounded up to
// whole packs; a short tail at the end of the file counts as one.
// packsRead() is every pack looked at: the packs written plus those dropped.
//
// The code-1 value is the number of dropped packs on success, -1 after a
// failure and -2 after stopRepair().

namespace {

constexpr std::size_t kPack = VOBPack::kPackSize;
constexpr std::size_t kReadChunk = 4 << 20;
constexpr int64_t kFinishFailed = -1;
constexpr int64_t kFinishStopped = -2;

}  // namespace

QString DefaultVOBRepairPath() {
  return platform::Paths::caches() + QStringLiteral("/Razodev/VOBRepair");
}

struct OVVOBRepair::Impl {
  QString src;
  QString dst;
  VOBRepairCallBack callback = nullptr;
  void* privateData = nullptr;

  std::thread thread;
  std::atomic<bool> stopRequested{false};

  mutable std::mutex mutex;
  std::condition_variable finishedCondition;
  bool running = false;
  bool finished = false;
  bool succeeded = false;
  QString error;
  qint64 packsRead = 0;
  qint64 packsDropped = 0;

  void run();
  bool repair(qint64* read, qint64* dropped, QString* error, bool* stopped);
  void report(int code, int64_t value) {
    if (callback) callback(code, value, nullptr, privateData);
  }
};

namespace {

// Sequential reader over the source that keeps a window of bytes in memory.
class VOBReader {
 public:
  explicit VOBReader(QFile& file) : file_(file) { buffer_.resize(kReadChunk + kPack); }

  // Makes at least `need` bytes (at most the window's size) available from
  // the current position, as far as the file has them. False on a read error.
  bool ensure(std::size_t need) {
    if (available() >= need || eof_) return true;
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, available());
      end_ -= begin_;
      base_ += qint64(begin_);
      begin_ = 0;
    }
    while (available() < need && !eof_) {
      const qint64 got = file_.read(reinterpret_cast<char*>(buffer_.data() + end_),
                                    qint64(buffer_.size() - end_));
      if (got < 0) return false;
      if (got == 0) eof_ = true;
      end_ += std::size_t(got);
    }
    return true;
  }

  std::size_t available() const { return end_ - begin_; }
  const uint8_t* data() const { return buffer_.data() + begin_; }
  void advance(std::size_t n) { begin_ += n; }
  qint64 position() const { return base_ + qint64(begin_); }  // in the file
  bool atEnd() const { return eof_ && available() == 0; }
  bool eof() const { return eof_; }

 private:
  QFile& file_;
  std::vector<uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  qint64 base_ = 0;  // file offset of buffer_[0]
  bool eof_ = false;
};

// Searches forward from the reader's position for the next valid pack;
// the reader is left at it (or at the end of the file). False on a read error.
bool VOBResync(VOBReader& reader, const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) {
    if (!reader.ensure(kPack)) return false;
    const uint8_t* p = reader.data();
    const std::size_t n = reader.available();
    if (n < kPack) {  // the end of the file: no room for a whole pack any more
      reader.advance(n);
      return true;
    }
    // Candidates with a whole pack in the window.
    const std::size_t last = n - kPack;
    std::size_t i = 0;
    while (i <= last) {
      const void* hit = std::memchr(p + i, 0x00, last + 1 - i);
      if (!hit) break;
      i = std::size_t(static_cast<const uint8_t*>(hit) - p);
      if (VOBPack::isPackStart(p + i) && VOBPack::isValid(p + i)) {
        reader.advance(i);
        return true;
      }
      ++i;
    }
    reader.advance(last + 1);  // what is left is shorter than a pack: read on
  }
  return true;
}

}  // namespace

bool OVVOBRepair::Impl::repair(qint64* read, qint64* dropped, QString* errorText, bool* stopped) {
  const QFileInfo srcInfo(src);
  if (const QString problem =
          PathReachSentence(src, QStringLiteral("file"), QStringLiteral("The file \"%1\" does not exist.").arg(src));
      !problem.isEmpty()) {
    *errorText = problem;
    return false;
  }
  if (!srcInfo.isFile()) {
    *errorText = QStringLiteral("\"%1\" is not a file.").arg(src);
    return false;
  }
  if (dst.isEmpty()) {
    *errorText = QStringLiteral("No destination was given for the repaired copy of \"%1\".").arg(src);
    return false;
  }
  const QFileInfo dstInfo(dst);
  if (dstInfo.exists() && dstInfo.canonicalFilePath() == srcInfo.canonicalFilePath()) {
    *errorText = QStringLiteral("The repaired copy cannot replace its source \"%1\".").arg(src);
    return false;
  }

  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) {
    *errorText = QStringLiteral("Cannot open \"%1\": %2").arg(src, in.errorString());
    return false;
  }
  const qint64 total = in.size();

  QSaveFile out(dst);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) {
    *errorText = QStringLiteral("Cannot create the repaired copy \"%1\": %2").arg(dst, out.errorString());
    return false;
  }

  VOBReader reader(in);
  int lastPercent = 0;
  report(kVOBRepairProgress, 0);
  auto progress = [&] {
    if (total <= 0) return;
    const int percent = int(reader.position() * 100 / total);
    if (percent != lastPercent && percent >= 0 && percent <= 100) {
      lastPercent = percent;
      report(kVOBRepairProgress, percent);
    }
  };
  auto readFailed = [&] {
    *errorText = QStringLiteral("Cannot read \"%1\": %2").arg(src, in.errorString());
    out.cancelWriting();
    return false;
  };
  auto writeRun = [&](const uint8_t* data, std::size_t size) {
    if (size == 0) return true;
    if (out.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
      *errorText =
          QStringLiteral("Cannot write the repaired copy \"%1\": %2").arg(dst, out.errorString());
      out.cancelWriting();
      return false;
    }
    return true;
  };

  qint64 kept = 0;
  auto packsIn = [](qint64 bytes) { return (bytes + qint64(kPack) - 1) / qint64(kPack); };
  auto logDropped = [&](qint64 from, qint64 bytes, qint64 packs) {
    IM_Logger::share().info("VOB repair: dropped %lld bytes (%lld packs) at offset %lld of %s",
                            static_cast<long long>(bytes), static_cast<long long>(packs),
                            static_cast<long long>(from), qUtf8Printable(src));
  };
  uint8_t held[kPack];
  while (true) {
    if (stopRequested.load(std::memory_order_relaxed)) {
      *stopped = true;
      out.cancelWriting();
      return false;
    }
    if (!reader.ensure(2 * kPack)) return readFailed();
    if (reader.atEnd()) break;

    // The run of trusted packs at the window's start, written in one go. A
    // pack is trusted when it is valid and followed by a valid pack or by the
    // end of the file (a cut-off tail included).
    const uint8_t* p = reader.data();
    const std::size_t n = reader.available();
    std::size_t run = 0;
    bool damageFollows = false;
    while (n - run >= kPack && VOBPack::isValid(p + run)) {
      if (n - run - kPack >= kPack) {
        if (!VOBPack::isValid(p + run + kPack)) {
          damageFollows = true;
          break;
        }
      } else if (!reader.eof()) {
        break;  // judged once more of the file is in the window
      }
      run += kPack;
    }
    if (run > 0) {
      if (!writeRun(p, run)) return false;
      kept += qint64(run / kPack);
      *read = kept + *dropped;
      reader.advance(run);
      progress();
      continue;
    }

    const qint64 from = reader.position();
    if (damageFollows) {
      // A valid pack with damage after it. Where the next valid pack lies
      // tells whether this one is whole: on its 2048-byte grid, the damage
      // is whole packs after it and it is kept; inside it, or off its grid,
      // bytes went missing (or came in) and its end cannot be trusted.
      std::memcpy(held, p, kPack);
      reader.advance(1);
      if (!VOBResync(reader, stopRequested)) return readFailed();
      const qint64 distance = reader.position() - from;
      const bool found = !reader.atEnd();
      bool keep = !found || (distance >= qint64(kPack) && distance % qint64(kPack) == 0);
      if (keep) {
        if (!writeRun(held, kPack)) return false;
        ++kept;
        const qint64 gap = distance - qint64(kPack);
        *dropped += packsIn(gap);
        logDropped(from + qint64(kPack), gap, packsIn(gap));
      } else {
        *dropped += packsIn(distance);
        logDropped(from, distance, packsIn(distance));
      }
    } else {
      // A damaged pack (or a short tail): skip to the next valid pack.
      if (n < kPack) {
        reader.advance(n);
      } else {
        reader.advance(1);
        if (!VOBResync(reader, stopRequested)) return readFailed();
      }
      const qint64 skipped = reader.position() - from;
      *dropped += packsIn(skipped);
      logDropped(from, skipped, packsIn(skipped));
    }
    *read = kept + *dropped;
    progress();
  }
  if (kept == 0) {
    *errorText = QStringLiteral("\"%1\" holds no intact MPEG program stream pack.").arg(src);
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) {
    *errorText =
        QStringLiteral("Cannot save the repaired copy \"%1\": %2").arg(dst, out.errorString());
    return false;
  }
  if (lastPercent != 100) report(kVOBRepairProgress, 100);
  return true;
}

void OVVOBRepair::Impl::run() {
  IM_Logger::share().info("VOB repair start: %s -> %s", qUtf8Printable(src), qUtf8Printable(dst));
  qint64 read = 0;
  qint64 dropped = 0;
  QString errorText;
  bool stopped = false;
  bool ok = false;
  try {
    ok = repair(&read, &dropped, &errorText, &stopped);
  } catch (const std::exception& e) {
    errorText = QStringLiteral("The repair of \"%1\" failed: %2").arg(src, QString::fromUtf8(e.what()));
  }
  if (stopped) errorText = QStringLiteral("The repair of \"%1\" was stopped.").arg(src);
  if (!ok) {
    // QSaveFile removed its temporary file; a destination left from an
    // earlier run is not ours to delete.
    IM_Logger::share().error("VOB repair: %s", qUtf8Printable(errorText));
  } else {
    IM_Logger::share().info("VOB repair end: %lld packs, %lld dropped", static_cast<long long>(read),
                            static_cast<long long>(dropped));
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    succeeded = ok;
    error = ok ? QString() : errorText;
    packsRead = read;
    packsDropped = dropped;
  }
  report(kVOBRepairFinished, ok ? int64_t(dropped) : (stopped ? kFinishStopped : kFinishFailed));
  {
    std::lock_guard<std::mutex> lock(mutex);
    running = false;
    finished = true;
  }
  finishedCondition.notify_all();
}

OVVOBRepair::OVVOBRepair(const QString& srcFileName, const QString& dstFileName)
    : d(std::make_unique<Impl>()) {
  d->src = srcFileName;
  d->dst = dstFileName;
}

OVVOBRepair::~OVVOBRepair() {
  d->stopRequested.store(true);
  if (d->thread.joinable()) {
    if (d->thread.get_id() == std::this_thread::get_id())
      d->thread.detach();  // destroyed from its own callback
    else
      d->thread.join();
  }
}

void OVVOBRepair::setCallBack(VOBRepairCallBack callback, void* privateData) {
  std::lock_guard<std::mutex> lock(d->mutex);
  if (d->running) return;  // the running thread reads these without a lock
  d->callback = callback;
  d->privateData = privateData;
}

bool OVVOBRepair::startRepair() {
  std::unique_lock<std::mutex> lock(d->mutex);
  if (d->running) return false;
  lock.unlock();
  if (d->thread.joinable()) d->thread.join();  // an earlier run that has finished
  lock.lock();
  d->running = true;
  d->finished = false;
  d->succeeded = false;
  d->error.clear();
  d->packsRead = 0;
  d->packsDropped = 0;
  d->stopRequested.store(false);
  lock.unlock();
  d->thread = std::thread([impl = d.get()] { impl->run(); });
  return true;
}

void OVVOBRepair::stopRepair() { d->stopRequested.store(true); }

bool OVVOBRepair::waitForFinished(int timeoutMs) {
  std::unique_lock<std::mutex> lock(d->mutex);
  auto done = [this] { return !d->running; };
  if (timeoutMs < 0) {
    d->finishedCondition.wait(lock, done);
    return true;
  }
  return d->finishedCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

bool OVVOBRepair::succeeded() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->succeeded;
}

QString OVVOBRepair::errorString() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->error;
}

qint64 OVVOBRepair::packsRead() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->packsRead;
}

qint64 OVVOBRepair::packsDropped() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->packsDropped;
}
