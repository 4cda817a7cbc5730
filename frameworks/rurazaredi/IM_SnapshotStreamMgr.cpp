/*
 * Makes timeline pictures in the background and serves them from a cache. The manager keeps one
 * stream per item; a request looks among the stream's pictures and, if none is near enough, can
 * queue the time and return a null image at once. The stream's thread decodes queued times, newest
 * first, stores the results and posts a notification, upon which a caller can ask again. Pictures,
 * queue and flags are guarded by the stream's mutex, while decoding runs without it.
 */
#include "IM_SnapshotStreamMgr.h"

#include "IM_Logger.h"
#include "MediaDecoder.h"
#include "NotificationCenter.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

const QSize kDefaultThumbSize(79, 49);
constexpr size_t kMaxPictures = 240;   // per stream
constexpr size_t kMaxWaiting = 16;     // times queued for decoding
constexpr int kDecodeTimeLimitMs = 15000;

class SnapshotStream : public IM_SnapshotStream {
 public:
  SnapshotStream(const QString& path, int videoStreamID, double frameRate, const QSize& size)
      : path_(path), videoStreamID_(videoStreamID), size_(size) {
    // Rounded up to whole milliseconds: 25 fps gives 40, 29.97 fps gives 34. Rates of 1 or less,
    // or of 1000 and more, count as 40 ms per frame.
    frameMs_ = frameRate > 1 && frameRate < 1000 ? qint64(std::ceil(1000.0 / frameRate)) : 40;
  }

  ~SnapshotStream() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // stop_ ends the wait in run(), cancel_ a decode already under way. Setting stop_ under the
      // mutex keeps the thread from testing it just before the change and then missing the
      // wake-up.
      stop_ = true;
      cancel_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  QImage thumbnailAtTime(qint64 timeMs, qint64 searchRangeMs, bool startThreadToGetThumb) override {
    timeMs = std::max<qint64>(0, timeMs);
    // A picture counts for a time when it lies within half the search range
    // and within one frame of it: each place on the timeline shows its own
    // picture, and asking again for the same place finds it.
    const qint64 tolerance = std::clamp<qint64>(searchRangeMs / 2, 0, frameMs_);
    std::unique_lock<std::mutex> lock(mutex_);
    lastAsked_ = timeMs;
    // Once the source has failed to open, the answer is black and not null, since null means that
    // the picture may still come.
    if (broken_) return placeholderLocked();
    auto best = nearest(pictures_, timeMs, tolerance);
    if (best != pictures_.end()) return best->second;
    if (!startThreadToGetThumb) return {};
    // A time queued close by is enough: with a tolerance of 40 ms, 1030 is not added while 1000
    // waits.
    for (qint64 waiting : waiting_)
      if (std::llabs(waiting - timeMs) <= tolerance) return {};
    waiting_.push_back(timeMs);
    while (waiting_.size() > kMaxWaiting) waiting_.pop_front();  // the newest wishes win
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    lock.unlock();
    wake_.notify_one();
    return {};
  }

  void prepare() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (prepare_ || broken_ || stop_) return;
      prepare_ = true;
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
  }

  QSize thumbSize() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
  }

  void setThumbSize(const QSize& size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size == size_) return;
    size_ = size;
    // The cached pictures have the old size, and so has the black one. Queued times stay and are
    // decoded at the new size.
    pictures_.clear();
    placeholder_ = QImage();
  }

 private:
  // Finds the entry closest to t, or end() when none lies within the tolerance. Only the first key
  // at or after t and the one before it can qualify. On a tie the later one wins: with t = 100, a
  // tolerance of 40 and keys 70 and 130, the result is 130.
  template <typename Map>
  static typename Map::iterator nearest(Map& map, qint64 t, qint64 tolerance) {
    auto after = map.lower_bound(t);
    auto best = map.end();
    // One more than the tolerance, so that the strict comparisons still accept an entry exactly
    // that far away.
    qint64 bestDistance = tolerance + 1;
    if (after != map.end() && after->first - t < bestDistance) {
      best = after;
      bestDistance = after->first - t;
    }
    if (after != map.begin()) {
      auto before = std::prev(after);
      if (t - before->first < bestDistance) best = before;
    }
    return best;
  }

  // Call with mutex_ held.
  QImage placeholderLocked() {
    if (placeholder_.isNull()) {
      placeholder_ = QImage(size_, QImage::Format_RGB32);
      placeholder_.fill(Qt::black);
    }
    return placeholder_;
  }

  // The picture as the timeline draws it: exactly the thumbnail size, a
  // picture of another shape centred on black.
  static QImage framed(const QImage& picture, const QSize& size) {
    if (picture.size() == size) return picture;
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage(QPoint((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2), picture);
    return out;
  }

  void run() {
    MediaDecoder decoder;
    decoder.setCancelFlag(&cancel_);
    decoder.setTimeLimit(kDecodeTimeLimitMs);
    decoder.setThreadCount(0);
    bool opened = false;
    while (true) {
      qint64 t = 0;
      QSize size;
      bool wish = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !waiting_.empty() || (prepare_ && !opened); });
        if (stop_) return;
        wish = !waiting_.empty();
        if (wish) {
          t = waiting_.back();
          waiting_.pop_back();
        }
        prepare_ = false;
        size = size_;
      }
      if (!opened) {
        opened = decoder.open(path_) && decoder.openVideo(videoStreamID_, size);
        if (!opened) {
          IM_Logger::share().info("IM_SnapshotStream: no pictures of %s: %s", qPrintable(path_),
                                  qPrintable(decoder.errorString()));
          // An open cut short by the destructor says nothing about the file, so the stream is not
          // marked broken.
          if (cancel_) return;
          std::lock_guard<std::mutex> lock(mutex_);
          // Final for this stream: thumbnailAtTime() and prepare() return early from now on, and
          // the thread sleeps until it is stopped.
          broken_ = true;
          waiting_.clear();
        }
      }
      if (!wish) continue;  // only opened, ahead of the first wish
      QImage picture;
      if (opened) {
        picture = decoder.frameAt(t / 1000.0, size);
        if (cancel_) return;
        if (picture.isNull()) {
          IM_Logger::share().info("IM_SnapshotStream: no picture of %s at %lld ms: %s", qPrintable(path_),
                                  static_cast<long long>(t), qPrintable(decoder.errorString()));
          decoder.close();  // start afresh with the next wish
          opened = false;
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // setThumbSize() may have emptied the cache during decoding, and a picture of the old size
        // must not get back into it.
        if (size != size_) continue;  // made for a size no longer wanted
        // A failed frame is stored as black, so the same place is not decoded over and over. After
        // a failed open nothing is stored, as broken_ already settles the answer.
        if (opened || !broken_)
          pictures_[t] = picture.isNull() ? placeholderLocked() : framed(picture, size);
        // Keep the pictures nearest to where the timeline looks now.
        while (pictures_.size() > kMaxPictures) {
          auto first = pictures_.begin();
          auto last = std::prev(pictures_.end());
          // Drops whichever end is farther from the last asked time: with 5000 asked and ends at 0
          // and 8000, the distances are 5000 and 3000, so 0 goes.
          pictures_.erase(lastAsked_ - first->first > last->first - lastAsked_ ? first : last);
        }
      }
      // Also posted when a wish met a failed open, so that a caller asking again gets the black
      // picture.
      platform::NotificationCenter::defaultCenter().postNotificationOnMainThread(
          platform::Notification{kThumbnailDataChangedNotification, QVariant(), QVariantMap()}, false);
    }
  }

  const QString path_;
  const int videoStreamID_;
  qint64 frameMs_ = 40;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  QSize size_;
  std::map<qint64, QImage> pictures_;  // asked time (ms) -> picture
  std::deque<qint64> waiting_;
  qint64 lastAsked_ = 0;
  bool broken_ = false;
  bool stop_ = false;
  bool prepare_ = false;  // open the decoder before the first wish
  QImage placeholder_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

// The wanted size with the height kept and the width following the item's shape.
QSize sizeForItem(const IM_MediaItem& item, const QSize& wanted) {
  const QSize base = wanted.isEmpty() ? kDefaultThumbSize : wanted;
  const int w = item.width();
  const int h = item.height();
  if (w <= 0 || h <= 0) return base;
  // At height 49 a 1920x1080 item gets a width of 87 (87.1 rounded). The limits, 1 and four times
  // the height, hold for extreme shapes.
  const int width = std::clamp(int(std::lround(double(base.height()) * w / h)), 1, base.height() * 4);
  return {width, base.height()};
}

}  // namespace

struct IM_SnapshotStreamMgr::Impl {
  struct Entry {
    std::weak_ptr<IM_MediaItem> item;
    std::shared_ptr<SnapshotStream> stream;
    // The size as asked for, not as computed; repeating the same request leaves the stream's size
    // and pictures alone.
    QSize wanted;
  };
  std::mutex mutex;
  std::map<const IM_MediaItem*, Entry> streams;

  // Streams of items that are gone are ended (outside the lock).
  std::vector<std::shared_ptr<SnapshotStream>> pruneLocked() {
    std::vector<std::shared_ptr<SnapshotStream>> gone;
    for (auto it = streams.begin(); it != streams.end();) {
      if (it->second.item.expired()) {
        gone.push_back(std::move(it->second.stream));
        it = streams.erase(it);
      } else {
        ++it;
      }
    }
    return gone;
  }
};

IM_SnapshotStreamMgr& IM_SnapshotStreamMgr::commonSnapshotStreamMgr() {
  static IM_SnapshotStreamMgr manager;
  return manager;
}

IM_SnapshotStreamMgr::IM_SnapshotStreamMgr() : d(std::make_unique<Impl>()) {
  // Made first, so they outlive the streams' threads at the end of the process.
  platform::NotificationCenter::defaultCenter();
  IM_Logger::share();
}

IM_SnapshotStreamMgr::~IM_SnapshotStreamMgr() = default;

std::shared_ptr<IM_SnapshotStream> IM_SnapshotStreamMgr::snapshotStreamOfMediaItem(const IM_MediaItemPtr& item,
                                                                                   QSize* thumbSize) {
  if (!item) return nullptr;
  const QSize wanted = thumbSize ? *thumbSize : QSize();
  const QSize size = sizeForItem(*item, wanted);
  // Declared outside the locked block: dropping a stream may join its thread, and that must not
  // hold up other callers.
  std::vector<std::shared_ptr<SnapshotStream>> gone;
  std::shared_ptr<SnapshotStream> stream;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Must precede the look-up: a new item can be allocated at the address of a gone one and would
    // otherwise be given its stream.
    gone = d->pruneLocked();
    auto it = d->streams.find(item.get());
    if (it == d->streams.end()) {
      stream = std::make_shared<SnapshotStream>(item->mediaPath(), item->iDOfSelectedVideoStream(),
                                                item->mediaInfo()->dFrameRate, size);
      d->streams.emplace(item.get(), Impl::Entry{item, stream, wanted});
    } else {
      stream = it->second.stream;
      if (it->second.wanted != wanted) {
        it->second.wanted = wanted;
        stream->setThumbSize(size);
      }
    }
  }
  gone.clear();
  if (thumbSize) *thumbSize = stream->thumbSize();
  return stream;
}

void IM_SnapshotStreamMgr::UninitThumbDecodeOfMediaItem(const IM_MediaItemPtr& item) {
  std::shared_ptr<SnapshotStream> stream;
  std::vector<std::shared_ptr<SnapshotStream>> gone;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    gone = d->pruneLocked();
    if (!item) return;
    auto it = d->streams.find(item.get());
    if (it == d->streams.end()) return;
    stream = std::move(it->second.stream);
    d->streams.erase(it);
  }
  // The stream's thread ends when its last user lets it go.
}
