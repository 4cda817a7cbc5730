/*
 * Carries one download run through its stages on a single state object, driven by callbacks
 * instead of waits. startTransfers sets the parts going as whole files, ranges or tool runs.
 * Whenever a piece of work ends, its callback first drops it from the books, then calls
 * afterTransfers if nothing is running, and settle. From there control passes to the optional
 * subtitle, postProcess and finally claim, which renames the result and reports completion.
 * Failures and stops take another path: stopAll asks the remaining work to end, and settle reports
 * once running() has reached zero. Only the assembly of segments leaves the main thread.
 */
#include "VDDownloadJob.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <deque>

#include "IM_Logger.h"
#include "OVMediaDownloadTaskPrivate.h"
#include "VDFileNames.h"
#include "VDJoin.h"
#include "VDNetwork.h"
#include "VDToolDownload.h"

namespace {
// The least time between two unforced progress reports; calls in between still add a speed sample.
constexpr int kProgressMs = 250;
constexpr qint64 kMaxSubtitleBytes = 50 << 20;
// Turbo splits a file only into pieces of at least this size.
constexpr qint64 kTurboMinSegment = 1 << 20;

// The tests of what a kill leaves behind stop the process at a named step:
// VEVEDORUD_TEST_KILL_AT=<step> kills it (SIGKILL) when it gets there.
void killPointForTests(const char* step) {
  // Read once, at the first call: changing the variable later in the process has no effect.
  static const QByteArray at = qgetenv("VEVEDORUD_TEST_KILL_AT");
  if (!at.isEmpty() && at == step) ::raise(SIGKILL);
}
}  // namespace

struct VDDownloadJob::Private {
  VDDownloadJob* q = nullptr;
  OVMediaDownloadTaskPtr task;
  // Borrowed from `task`, which owns it. Callbacks look parts up in it again by index instead of
  // keeping references to list elements.
  OVMediaDownloadTask::Private* t = nullptr;
  Settings settings;

  enum class Phase { Idle, Transfers, Subtitle, Post, Done };
  Phase phase = Phase::Idle;
  bool stopping = false;
  // Set when the outcome is reported or the job is destroyed; from then on settle does nothing,
  // which keeps the outcome single.
  bool ended = false;
  std::optional<OVDownloadError> failure;  // the first failure, reported once all is still

  // Running work: network handles by part index, tool downloads, the join.
  QHash<int, VDNetwork::Handle> transfers;  // by key(part, segment)
  QHash<int, qint64> segmentDone;           // bytes of each segment, by key
  QSet<int> fallback;  // parts to fetch in one piece once their segments stopped
  int assembling = 0;  // parts whose segments are being put together
  QHash<int, VDToolDownload*> tools;
  // Zero means that no subtitle transfer is running; running() and the destructor rely on that.
  VDNetwork::Handle subtitleTransfer = 0;
  VDJoin* join = nullptr;
  QString subtitlePart;
  // Three states: empty while the subtitle has not been tried, a path once it is on disk, and "-"
  // when it could not be had. The "-" keeps afterTransfers from trying again and tells claim that
  // there is nothing to place.
  QString subtitleFile;

  QElapsedTimer sinceProgress;
  std::deque<std::pair<qint64, qint64>> samples;  // (ms, bytes)
  QElapsedTimer clock;

  // What settle and the stage changes wait for. Work must be entered here before its starter
  // returns and taken out before its callback asks, or a stage would begin too early or never.
  int running() const {
    return int(transfers.size() + tools.size()) + (subtitleTransfer ? 1 : 0) + (join ? 1 : 0) +
           assembling;
  }

  // Sums all parts and takes the speed from a window of about two seconds: 3,000,000 bytes gained
  // in 2000 ms give 1,500,000 per second. One part of unknown size makes the whole total unknown,
  // reported as 0.
  void progress(bool force = false) {
    qint64 done = 0, total = 0;
    bool totalKnown = true;
    for (const VDPart& p : t->parts) {
      done += p.complete ? std::max(p.done, p.total) : p.done;
      if (p.total > 0) {
        total += p.total;
      } else if (p.format.fileSize > 0) {
        total += p.format.fileSize;
      } else {
        totalKnown = false;
      }
    }
    const qint64 now = clock.elapsed();
    samples.emplace_back(now, done);
    while (samples.size() > 2 && now - samples.front().first > 2000) samples.pop_front();
    qint64 speed = 0;
    // The count can fall when a part is fetched anew, so a negative speed is raised to 0; equal
    // times are skipped to avoid dividing by zero.
    if (samples.size() >= 2 && now > samples.front().first)
      speed = std::max<qint64>(
          0, (done - samples.front().second) * 1000 / (now - samples.front().first));
    if (!force && sinceProgress.isValid() && sinceProgress.elapsed() < kProgressMs) return;
    sinceProgress.restart();
    // The total may rest on a format's inexact size, so it is never reported below the bytes
    // already there.
    if (q->onProgress) q->onProgress(done, totalKnown ? std::max(total, done) : 0, speed);
  }

  // Every piece of work has ended: report how the run ended.
  void settle() {
    // May be called after any event: it does nothing while work is running, or when the run is
    // neither stopping nor failed. A stop takes precedence over a failure recorded earlier.
    if (ended || running() > 0) return;
    if (stopping) {
      ended = true;
      if (q->onStopped) q->onStopped();
      return;
    }
    if (failure) {
      ended = true;
      if (q->onFailed) q->onFailed(*failure);
    }
  }

  void fail(const OVDownloadError& e) {
    // Only the first failure is kept, as stopping the rest may bring more. Errors during a
    // requested stop are dropped, so that run ends as stopped.
    if (!failure && !stopping) failure = e;
    stopAll();
    settle();
  }

  void stopAll() {
    for (VDNetwork::Handle h : transfers) settings.network->stop(h);
    if (subtitleTransfer) settings.network->stop(subtitleTransfer);
    for (VDToolDownload* tool : tools) tool->stop();
    if (join) join->stop();
  }

  // Part and segment in one number: part 2 as a whole (segment -1) is 2000, its first segment
  // 2001. Dividing by 1000 gives the part back, which holds only while a part has fewer than 1000
  // segments.
  static int key(int index, int segment) { return index * 1000 + segment + 1; }
  bool partRunning(int index) const {
    for (auto it = transfers.cbegin(); it != transfers.cend(); ++it)
      if (it.key() / 1000 == index) return true;
    return false;
  }

  void startTransfers() {
    phase = Phase::Transfers;
    for (int i = 0; i < t->parts.size(); ++i) {
      VDPart& part = t->parts[i];
      // A part marked complete whose file has since gone is fetched again.
      if (part.complete && QFileInfo::exists(part.path)) continue;
      part.complete = false;
      if (part.tool) {
        startTool(i);
        continue;
      }
      // Ranges are planned only for a part with nothing on disk; one begun in a single piece goes
      // on that way, as its bytes fit no segment layout.
      if (part.segments.isEmpty() && settings.turbo && part.bytesOnDisk() == 0) planSegments(part);
      part.done = part.bytesOnDisk();
      if (!part.segments.isEmpty()) {
        startSegments(i);
        continue;
      }
      // Every byte is there but the mark was not set, for instance after a kill: no request is
      // needed.
      if (part.total > 0 && part.done == part.total) {
        part.complete = true;
        continue;
      }
      startTransfer(i, -1);
    }
    progress(true);
    // With every part already complete no callback will come, so the next stage is entered from
    // here.
    if (running() == 0) afterTransfers();
  }

  // Turbo: a part of known size becomes a few ranges fetched at once.
  void planSegments(VDPart& part) {
    // An estimated size will not do, because the ranges must cover the file exactly.
    const qint64 size =
        part.total > 0 ? part.total : (part.format.sizeExact ? part.format.fileSize : 0);
    const int n = int(std::min<qint64>(settings.turboConnections, size / kTurboMinSegment));
    if (n < 2) return;
    // Rounded up, so the last range takes what is left. For 10,000,001 bytes and 4 connections the
    // chunk is 2,500,001; the last range starts at 7,500,003 and ends at 10,000,000, both ends
    // included.
    const qint64 chunk = (size + n - 1) / n;
    for (int i = 0; i < n; ++i) {
      VDSegment seg;
      seg.start = i * chunk;
      seg.end = std::min(size, (i + 1) * chunk) - 1;
      // The first segment writes straight into the part's own file, so assembly only has to append
      // the others to it.
      seg.path = i == 0 ? part.path : part.path + QLatin1Char('.') + QString::number(i);
      part.segments << seg;
    }
    part.total = size;
    if (q->onPartsChanged) q->onPartsChanged();
  }

  void startSegments(int index) {
    VDPart& part = t->parts[index];
    bool whole = true;
    for (int s = 0; s < part.segments.size(); ++s) {
      // Capped at the segment's length, because the first file can be longer than its range after
      // an interrupted assembly.
      segmentDone[key(index, s)] =
          std::min(part.segments[s].length(), QFileInfo(part.segments[s].path).size());
      if (part.segments[s].isWhole(s == 0)) continue;
      whole = false;
      startTransfer(index, s);
    }
    // All pieces are on disk but were never put together, as when the last run ended in between.
    if (whole) assemble(index);
  }

  void startTransfer(int index, int segment) {
    VDPart& part = t->parts[index];
    VDTransferPlan plan;
    plan.url = QUrl(part.format.url);
    plan.headers = part.format.headers;
    plan.cookies = t->cookies();
    plan.validator = part.validator;
    plan.stallMs = settings.stallMs;
    if (segment >= 0) {
      const VDSegment& seg = part.segments[segment];
      plan.partPath = seg.path;
      plan.rangeStart = seg.start;
      plan.rangeEnd = seg.end;
      plan.expectedTotal = part.total;
    } else {
      plan.partPath = part.path;
      // A size is expected only when earlier bytes are being continued; a fresh fetch passes -1
      // and takes the size from the reports.
      plan.expectedTotal = part.done > 0 ? part.total : -1;
    }
    const int k = key(index, segment);
    transfers.insert(
        k, settings.network->start(plan, [this, index, segment, k](const VDTransferReport& r) {
          VDPart& p = t->parts[index];
          if (segment >= 0) {
            segmentDone[k] = std::min(r.onDisk, p.segments.value(segment).length());
            qint64 sum = 0;
            // A report covers one segment, so the part's count is added up again from all of them,
            // including those finished in an earlier run.
            for (int s = 0; s < p.segments.size(); ++s) sum += segmentDone.value(key(index, s));
            p.done = sum;
          } else {
            p.done = r.onDisk;
          }
          const bool newTotal = segment < 0 && r.total >= 0 && r.total != p.total;
          // Announced as soon as they change, so that they can be stored and a later run can
          // resume with the same total and validator.
          if (newTotal || (!r.validator.isEmpty() && r.validator != p.validator)) {
            if (newTotal) p.total = r.total;
            if (!r.validator.isEmpty()) p.validator = r.validator;
            if (q->onPartsChanged) q->onPartsChanged();
          }
          switch (r.type) {
            case VDTransferReport::Progress:
              progress();
              return;
            case VDTransferReport::Done:
              // Removed before the checks below, since partRunning and running must count only
              // what is left.
              transfers.remove(k);
              if (segment < 0) {
                p.complete = true;
                p.total = r.onDisk;
                if (q->onPartsChanged) q->onPartsChanged();
              } else if (!partRunning(index) && !stopping && !failure) {
                bool whole = true;
                for (int s = 0; s < p.segments.size(); ++s)
                  whole = whole && p.segments[s].isWhole(s == 0);
                // assemble raises its counter at once, so the running() test below stays above
                // zero and the next stage waits for assembled.
                if (whole) assemble(index);
              }
              progress(true);
              if (running() == 0 && !stopping && !failure) afterTransfers();
              settle();
              return;
            case VDTransferReport::Failed:
              transfers.remove(k);
              if (r.segmentRefused && !stopping && !failure) {
                // No ranges here after all: the part is fetched in one piece,
                // once its other segments have stopped.
                IM_Logger::share().info(
                    QStringLiteral("vevedorud: %1; one connection then").arg(r.error.message));
                fallback.insert(index);
                // These end with reports of their own. The last of them to come in as stopped
                // finds no sibling running and calls fetchWhole; if this was the last one, the
                // next line does it.
                for (auto it = transfers.cbegin(); it != transfers.cend(); ++it)
                  if (it.key() / 1000 == index) settings.network->stop(it.value());
                if (!partRunning(index)) fetchWhole(index);
                settle();
                return;
              }
              fail(r.error);
              return;
            case VDTransferReport::Stopped:
              transfers.remove(k);
              if (fallback.contains(index) && !partRunning(index) && !stopping && !failure)
                fetchWhole(index);
              settle();
              return;
          }
        }));
  }

  // Starts the part over as a single file. No transfer of the part may be running, since the files
  // are deleted here. Total and validator are cleared along with the segments, so nothing from the
  // ranged attempt is carried into the new request.
  void fetchWhole(int index) {
    fallback.remove(index);
    VDPart& p = t->parts[index];
    for (const VDSegment& seg : p.segments) QFile::remove(seg.path);
    p.segments.clear();
    p.total = -1;
    p.done = 0;
    p.validator.clear();
    if (q->onPartsChanged) q->onPartsChanged();
    startTransfer(index, -1);
  }

  // The segments' files become the part's one file, off the main thread:
  // each is appended to the first in turn, after cutting the first back to
  // where it begins, so that an interrupted assembly is simply done again.
  static bool appendSegments(const VDPart& part, int* error) {
    // Runs on a pool thread and works only on the copy it was given. On failure it leaves an errno
    // value in `error` and keeps the later pieces' files, so that assembly can be repeated.
    const int out =
        ::open(QFile::encodeName(part.segments.first().path).constData(), O_WRONLY | O_CLOEXEC);
    if (out < 0) {
      *error = errno;
      return false;
    }
    bool ok = true;
    for (int i = 1; i < part.segments.size() && ok; ++i) {
      const VDSegment& seg = part.segments[i];
      const int in = ::open(QFile::encodeName(seg.path).constData(), O_RDONLY | O_CLOEXEC);
      if (in < 0 || ::ftruncate(out, seg.start) != 0) {
        *error = errno;
        ok = false;
        if (in >= 0) ::close(in);
        break;
      }
      // Explicit offsets are used for both files, so the descriptors' own positions don't matter
      // and a failed round can be repeated from the same place.
      loff_t from = 0, to = seg.start;
      qint64 left = seg.length();
      std::vector<char> buffer;
      while (left > 0) {
        ssize_t n = ::copy_file_range(in, &from, out, &to, size_t(left), 0);
        // The kernel may refuse this copy, for example between file systems. Up to 4 MiB are then
        // moved through a buffer, and `n` ends up with the same meaning: bytes moved, or -1.
        if (n < 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
          buffer.resize(4 << 20);
          n = ::pread(in, buffer.data(), size_t(std::min<qint64>(left, qint64(buffer.size()))),
                      from);
          if (n > 0) {
            ssize_t written = 0;
            while (written < n) {
              const ssize_t w =
                  ::pwrite(out, buffer.data() + written, size_t(n - written), to + written);
              if (w < 0) {
                n = -1;
                break;
              }
              written += w;
            }
            if (n > 0) {
              from += n;
              to += n;
            }
          }
        }
        // An interrupted round has not advanced `from` or `to`, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        // Zero means the piece ended before its planned length; without this exit the loop would
        // never finish.
        if (n <= 0) {
          *error = n == 0 ? EIO : errno;
          ok = false;
          break;
        }
        left -= n;
      }
      ::close(in);
    }
    // The size is checked before any piece is deleted, because afterwards a short result could not
    // be made again from them.
    struct stat st {};
    if (ok && (::fstat(out, &st) != 0 || st.st_size != part.total)) {
      *error = EIO;
      ok = false;
    }
    ::close(out);
    if (ok)
      for (int i = 1; i < part.segments.size(); ++i) QFile::remove(part.segments[i].path);
    return ok;
  }

  void assemble(int index) {
    ++assembling;
    // The worker gets a copy, as the task's own list belongs to the main thread and may change
    // meanwhile.
    const VDPart copy = t->parts[index];
    QPointer<VDDownloadJob> self(q);
    QThreadPool::globalInstance()->start([copy, self, index] {
      int error = 0;
      const bool ok = appendSegments(copy, &error);
      // Queued to the application object, which brings the result back to the main thread even if
      // the job is gone; the guarded pointer is then tested there.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, index, ok, error] {
            if (self) self->d->assembled(index, ok, error);
          },
          Qt::QueuedConnection);
    });
  }

  void assembled(int index, bool ok, int error) {
    --assembling;
    VDPart& p = t->parts[index];
    if (!ok) {
      fail({error == ENOSPC || error == EDQUOT ? OVDownloadError::kErrDiskFull
                                               : OVDownloadError::kErrWrite,
            error == ENOSPC || error == EDQUOT
                ? QStringLiteral("The disk is full: free some space, then resume; the part already "
                                 "downloaded is kept.")
                : QStringLiteral(
                      "The pieces of the download could not be put together in %1 (%2): check the "
                      "download folder, then retry.")
                      .arg(t->folder, QString::fromLocal8Bit(std::strerror(error)))});
      return;
    }
    // The part's path now holds the whole file. Leaving the segments in place would make a later
    // run look for files that were deleted.
    p.segments.clear();
    p.complete = true;
    p.done = p.total;
    if (q->onPartsChanged) q->onPartsChanged();
    progress(true);
    if (running() == 0 && !stopping && !failure) afterTransfers();
    settle();
  }

  void startTool(int index) {
    VDPart& part = t->parts[index];
    // The output without a ".part" file beside it counts as finished by an earlier run. No tool is
    // started, and startTransfers moves on if nothing else runs.
    if (QFileInfo::exists(part.path) && !QFileInfo::exists(part.path + QStringLiteral(".part"))) {
      part.complete = true;
      part.done = part.total = QFileInfo(part.path).size();
      return;
    }
    auto* tool = new VDToolDownload(q);
    tools.insert(index, tool);
    tool->onProgress = [this, index](qint64 done, qint64 total, qint64) {
      VDPart& p = t->parts[index];
      p.done = done;
      if (total > 0) p.total = total;
      progress();
    };
    tool->onEnded = [this, index, tool](bool ok, bool, const OVDownloadError& e) {
      tools.remove(index);
      // Deleted later because this code is still being called by the tool itself.
      tool->deleteLater();
      VDPart& p = t->parts[index];
      if (ok) {
        p.complete = true;
        p.done = p.total = QFileInfo(p.path).size();
        if (q->onPartsChanged) q->onPartsChanged();
        progress(true);
        if (running() == 0 && !stopping && !failure) afterTransfers();
        settle();
        return;
      }
      // A tool that ends badly because it was told to stop is no failure.
      if (!stopping && e.code != 0) {
        fail(e);
        return;
      }
      settle();
    };
    VDToolDownload::Request request;
    request.program = settings.ytdlp;
    request.ffmpeg = settings.ffmpeg;
    request.pageUrl = t->pageUrl;
    request.playlistItem = t->playlistItem;
    request.formatId = part.format.formatId;
    request.output = part.path;
    request.cookies = t->params.value(QStringLiteral("Cookies")).toString();
    request.stallMs = settings.stallMs;
    tool->start(request);
  }

  void afterTransfers() {
    // Reached whenever nothing is running, so it checks for itself that every part is complete.
    for (const VDPart& p : t->parts)
      if (!p.complete) return;
    if (t->subtitle && subtitleFile.isEmpty()) {
      phase = Phase::Subtitle;
      subtitlePart = VDFileNames::partPath(t->folder, t->stem, t->guid, QStringLiteral("sub"));
      QFile::remove(subtitlePart);  // a subtitle is small: fetched whole each time
      VDTransferPlan plan;
      plan.url = QUrl(t->subtitle->url);
      plan.partPath = subtitlePart;
      plan.stallMs = settings.stallMs;
      plan.maxBytes = kMaxSubtitleBytes;
      // The media's headers; its cookies only where the subtitle's host has its own.
      if (!t->parts.isEmpty()) plan.headers = t->parts.first().format.headers;
      plan.cookies = t->cookies();
      subtitleTransfer = settings.network->start(plan, [this](const VDTransferReport& r) {
        if (r.type == VDTransferReport::Progress) return;
        // Cleared before anything below, as settle would otherwise count this transfer as still
        // running.
        subtitleTransfer = 0;
        if (r.type == VDTransferReport::Done) {
          subtitleFile = subtitlePart;
        } else if (r.type == VDTransferReport::Failed) {
          // The media matters; a subtitle that cannot be had is only logged.
          IM_Logger::share().error(
              QStringLiteral("vevedorud: the subtitle of %1 could not be downloaded: %2")
                  .arg(t->pageUrl, r.error.message));
          QFile::remove(subtitlePart);
          subtitleFile = QStringLiteral("-");
        }
        if (stopping || failure) {
          settle();
          return;
        }
        postProcess();
      });
      return;
    }
    postProcess();
  }

  void postProcess() {
    phase = Phase::Post;
    if (t->parts.isEmpty()) {
      fail({OVDownloadError::kErrUnknown,
            QStringLiteral("The download has nothing to fetch: retry to analyse the "
                           "page again.")});
      return;
    }
    const auto postKind = VDChoice::Post(t->post);
    if (postKind == VDChoice::Post::None) {
      claim(t->parts.first().path, false);
      return;
    }
    // Made in the target folder under a hidden name, so that claim only needs a rename there and
    // no half-made file shows under the final name.
    const QString output =
        VDFileNames::hiddenPath(t->folder, t->stem, t->guid, QStringLiteral("join"), t->outputExt);
    QFile::remove(output);  // what a killed run left is made again
    VDJoin::Request request;
    request.ffmpeg = settings.ffmpeg;
    request.output = output;
    for (const VDPart& p : t->parts) request.inputs << p.path;
    request.kind = postKind == VDChoice::Post::Join           ? VDJoin::Kind::Join
                   : postKind == VDChoice::Post::ExtractAudio ? VDJoin::Kind::ExtractAudio
                                                              : VDJoin::Kind::ToMp3;
    // There is nothing to join with a single input, so it is handled as an audio extraction.
    if (request.kind == VDJoin::Kind::Join && request.inputs.size() < 2)
      request.kind = VDJoin::Kind::ExtractAudio;
    join = new VDJoin(q);
    join->onEnded = [this, output](bool ok, bool, const OVDownloadError& e) {
      join->deleteLater();
      // Cleared before claim or fail, both of which may end the run: settle would still count the
      // join.
      join = nullptr;
      if (ok && !stopping) {
        claim(output, true);
        return;
      }
      if (!stopping && e.code != 0) {
        fail(e);
        return;
      }
      settle();
    };
    join->start(request);
  }

  // Gives `source` its final name and ends the run. `removeParts` is true when `source` was made
  // from the parts: it can be made again and is deleted on failure. When it is false, `source` is
  // the downloaded part itself and must stay.
  void claim(const QString& source, bool removeParts) {
    int err = 0;
    // Each name is recorded before the rename that takes it: a kill right
    // after the rename leaves the next start a finished file it knows.
    const QString target = VDFileNames::claim(
        source, t->folder, t->stem, t->outputExt, &err, [this, &source](const QString& to) {
          // Overwritten for each name tried, so the record names the latest attempt; it is emptied
          // below if no name could be taken.
          t->claim = VDClaim::of(source, to);
          if (q->onClaiming) q->onClaiming();
        });
    if (target.isEmpty()) {
      t->claim = {};
      if (removeParts) QFile::remove(source);
      fail({err == ENOSPC ? OVDownloadError::kErrDiskFull : OVDownloadError::kErrWrite,
            QStringLiteral("The finished file could not be given its name in %1 (%2): check the "
                           "download folder, "
                           "then retry; the downloaded data is kept.")
                .arg(t->folder, QString::fromLocal8Bit(std::strerror(err)))});
      return;
    }
    killPointForTests("final-rename");
    // The parts made the file; what is left of them goes.
    for (const VDPart& p : t->parts)
      for (const QString& f : p.files())
        if (f != target) QFile::remove(f);
    QString subtitle;
    if (!subtitleFile.isEmpty() && subtitleFile != QLatin1String("-") && t->subtitle)
      subtitle = placeSubtitle(subtitleFile, target, t->outputExt, *t->subtitle);
    phase = Phase::Done;
    // Completion is reported from here and not through settle, which `ended` silences from now on.
    ended = true;
    if (q->onCompleted) q->onCompleted(target, subtitle);
  }
};

// For "Talk (2).mp4" and language "en" the stem is "Talk (2)" and the first name tried "Talk
// (2).en.vtt"; if that is taken, "Talk (2).en (2).vtt". Only the known extension is cut off, since
// a title may contain dots of its own.
QString VDDownloadJob::placeSubtitle(const QString& file, const QString& media,
                                     const QString& mediaExt, const VDSubtitle& subtitle) {
  const QFileInfo info(media);
  const QString ext = mediaExt.isEmpty() ? QString() : QLatin1Char('.') + mediaExt;
  QString stem = info.fileName();
  if (!ext.isEmpty() && stem.endsWith(ext)) stem.chop(ext.size());
  // The page names the language and the format: both are cleaned like the
  // title, so the subtitle lands beside the media or nowhere.
  const QString lang = VDFileNames::safeLanguage(subtitle.lang);
  const QString placed =
      VDFileNames::claim(file, info.absolutePath(),
                         lang.isEmpty() ? stem : stem + QLatin1Char('.') + lang,
                         VDFileNames::subtitleExtension(subtitle.ext));
  if (placed.isEmpty()) QFile::remove(file);
  return placed;
}

VDDownloadJob::VDDownloadJob(const OVMediaDownloadTaskPtr& task, const Settings& settings,
                             QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
  d->q = this;
  d->task = task;
  d->t = task->d.get();
  d->settings = settings;
  d->clock.start();
}

VDDownloadJob::~VDDownloadJob() {
  // Set first so that nothing called later can report an outcome; the network is then told to
  // forget the handles, whose callbacks hold this object.
  d->ended = true;
  for (VDNetwork::Handle h : d->transfers) d->settings.network->forget(h);
  if (d->subtitleTransfer) d->settings.network->forget(d->subtitleTransfer);
}

void VDDownloadJob::start() {
  QDir().mkpath(d->t->folder);
  // This test decides, not mkpath's result: it also catches a plain file standing at that path.
  if (!QFileInfo(d->t->folder).isDir()) {
    d->ended = true;
    const OVDownloadError e{
        OVDownloadError::kErrWrite,
        QStringLiteral("The download folder %1 cannot be made: choose another folder, then retry.")
            .arg(d->t->folder)};
    QTimer::singleShot(0, this, [this, e] {
      if (onFailed) onFailed(e);
    });
    return;
  }
  // Started from the caller's stack: the first reports come on the next turn.
  QTimer::singleShot(0, this, [this] {
    // A stop may arrive before this turn. Nothing is started then, and settle reports the run as
    // stopped.
    if (!d->stopping) d->startTransfers();
    d->settle();
  });
}

void VDDownloadJob::stop() {
  if (d->ended || d->stopping) return;
  d->stopping = true;
  d->stopAll();
  // With nothing running no callback would come, so settle is called from here, on the next turn
  // and not inside the caller's stop().
  QTimer::singleShot(0, this, [this] { d->settle(); });
}
