#include "VDDownloadJob.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstring>
#include <deque>

#include "IM_Logger.h"
#include "OVMediaDownloadTaskPrivate.h"
#include "VDFileNames.h"
#include "VDJoin.h"
#include "VDNetwork.h"
#include "VDToolDownload.h"

namespace {
constexpr int kProgressMs = 250;
constexpr qint64 kMaxSubtitleBytes = 50 << 20;
}  // namespace

struct VDDownloadJob::Private {
  VDDownloadJob* q = nullptr;
  OVMediaDownloadTaskPtr task;
  OVMediaDownloadTask::Private* t = nullptr;
  Settings settings;

  enum class Phase { Idle, Transfers, Subtitle, Post, Done };
  Phase phase = Phase::Idle;
  bool stopping = false;
  bool ended = false;
  std::optional<OVDownloadError> failure;  // the first failure, reported once all is still

  // Running work: network handles by part index, tool downloads, the join.
  QHash<int, VDNetwork::Handle> transfers;
  QHash<int, VDToolDownload*> tools;
  VDNetwork::Handle subtitleTransfer = 0;
  VDJoin* join = nullptr;
  QString subtitlePart;
  QString subtitleFile;

  QElapsedTimer sinceProgress;
  std::deque<std::pair<qint64, qint64>> samples;  // (ms, bytes)
  QElapsedTimer clock;

  int running() const {
    return int(transfers.size() + tools.size()) + (subtitleTransfer ? 1 : 0) + (join ? 1 : 0);
  }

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
    if (samples.size() >= 2 && now > samples.front().first)
      speed = std::max<qint64>(
          0, (done - samples.front().second) * 1000 / (now - samples.front().first));
    if (!force && sinceProgress.isValid() && sinceProgress.elapsed() < kProgressMs) return;
    sinceProgress.restart();
    if (q->onProgress) q->onProgress(done, totalKnown ? std::max(total, done) : 0, speed);
  }

  // Every piece of work has ended: report how the run ended.
  void settle() {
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

  void startTransfers() {
    phase = Phase::Transfers;
    for (int i = 0; i < t->parts.size(); ++i) {
      VDPart& part = t->parts[i];
      if (part.complete && QFileInfo::exists(part.path)) continue;
      part.complete = false;
      if (part.tool) {
        startTool(i);
      } else {
        part.done = part.bytesOnDisk();
        if (part.total > 0 && part.done == part.total) {
          part.complete = true;
          continue;
        }
        startTransfer(i);
      }
    }
    progress(true);
    if (running() == 0) afterTransfers();
  }

  void startTransfer(int index) {
    VDPart& part = t->parts[index];
    VDTransferSpec spec;
    spec.url = QUrl(part.format.url);
    spec.headers = part.format.headers;
    spec.partPath = part.path;
    spec.stallMs = settings.stallMs;
    transfers.insert(index, settings.network->start(spec, [this, index](const VDTransferReport& r) {
      VDPart& p = t->parts[index];
      p.done = r.onDisk;
      if (r.total >= 0 && r.total != p.total) {
        p.total = r.total;
        if (q->onPartsChanged) q->onPartsChanged();
      }
      switch (r.type) {
        case VDTransferReport::Progress:
          progress();
          return;
        case VDTransferReport::Done:
          transfers.remove(index);
          p.complete = true;
          p.total = r.onDisk;
          if (q->onPartsChanged) q->onPartsChanged();
          progress(true);
          if (running() == 0 && !stopping && !failure) afterTransfers();
          settle();
          return;
        case VDTransferReport::Failed:
          transfers.remove(index);
          fail(r.error);
          return;
        case VDTransferReport::Stopped:
          transfers.remove(index);
          settle();
          return;
      }
    }));
  }

  void startTool(int index) {
    VDPart& part = t->parts[index];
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
    if (t->subtitle && subtitleFile.isEmpty()) {
      phase = Phase::Subtitle;
      subtitlePart = VDFileNames::partPath(t->folder, t->stem, t->guid, QStringLiteral("sub"));
      QFile::remove(subtitlePart);  // a subtitle is small: fetched whole each time
      VDTransferSpec spec;
      spec.url = QUrl(t->subtitle->url);
      spec.partPath = subtitlePart;
      spec.stallMs = settings.stallMs;
      spec.maxBytes = kMaxSubtitleBytes;
      if (!t->parts.isEmpty()) spec.headers = t->parts.first().format.headers;
      subtitleTransfer = settings.network->start(spec, [this](const VDTransferReport& r) {
        if (r.type == VDTransferReport::Progress) return;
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
    if (request.kind == VDJoin::Kind::Join && request.inputs.size() < 2)
      request.kind = VDJoin::Kind::ExtractAudio;
    join = new VDJoin(q);
    join->onEnded = [this, output](bool ok, bool, const OVDownloadError& e) {
      join->deleteLater();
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

  void claim(const QString& source, bool removeParts) {
    int err = 0;
    const QString target = VDFileNames::claim(source, t->folder, t->stem, t->outputExt, &err);
    if (target.isEmpty()) {
      if (removeParts) QFile::remove(source);
      fail({err == ENOSPC ? OVDownloadError::kErrDiskFull : OVDownloadError::kErrWrite,
            QStringLiteral("The finished file could not be given its name in %1 (%2): check the "
                           "download folder, "
                           "then retry; the downloaded data is kept.")
                .arg(t->folder, QString::fromLocal8Bit(std::strerror(err)))});
      return;
    }
    // The parts made the file; what is left of them goes.
    for (const VDPart& p : t->parts)
      for (const QString& f : p.files())
        if (f != target) QFile::remove(f);
    QString subtitle;
    if (!subtitleFile.isEmpty() && subtitleFile != QLatin1String("-")) {
      const QString ext = t->outputExt.isEmpty() ? QString() : QLatin1Char('.') + t->outputExt;
      QString stem = QFileInfo(target).fileName();
      if (!ext.isEmpty() && stem.endsWith(ext)) stem.chop(ext.size());
      const QString subExt = t->subtitle->ext.isEmpty() ? QStringLiteral("vtt") : t->subtitle->ext;
      subtitle = VDFileNames::claim(subtitleFile, t->folder,
                                    stem + QLatin1Char('.') + t->subtitle->lang, subExt);
      if (subtitle.isEmpty()) QFile::remove(subtitleFile);
    }
    phase = Phase::Done;
    ended = true;
    if (q->onCompleted) q->onCompleted(target, subtitle);
  }
};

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
  d->ended = true;
  for (VDNetwork::Handle h : d->transfers) d->settings.network->forget(h);
  if (d->subtitleTransfer) d->settings.network->forget(d->subtitleTransfer);
}

void VDDownloadJob::start() {
  QDir().mkpath(d->t->folder);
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
    if (!d->stopping) d->startTransfers();
    d->settle();
  });
}

void VDDownloadJob::stop() {
  if (d->ended || d->stopping) return;
  d->stopping = true;
  d->stopAll();
  QTimer::singleShot(0, this, [this] { d->settle(); });
}
