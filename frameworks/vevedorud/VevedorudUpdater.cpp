#include "VevedorudUpdater.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <utility>

#include "Bundle.h"
#include "HeldFile.h"
#include "IM_Logger.h"
#include "Paths.h"

namespace {

const QString kToolName = QStringLiteral("yt-dlp");
const QString kSumsName = QStringLiteral("SHA2-256SUMS");
const QString kUpdateURLKey = QStringLiteral("VevedorudUpdateURL");
const char* const kUpdateURLEnvironment = "VEVEDORUD_UPDATE_URL";

// A sums file is a few lines; anything bigger is not one.
constexpr qint64 kMaxSumsSize = 1024 * 1024;
// No bytes for this long: the transfer has stalled.
constexpr int kTransferTimeoutMs = 60000;
// How long a yt-dlp may take to tell its version: during a check, and when
// the program to run is chosen (or asked directly, blocking).
constexpr int kCheckVersionTimeoutMs = 30000;
constexpr int kToolVersionTimeoutMs = 10000;

// "2023.03.04", "2023.03.04.1", "2024.08.06.232810".
bool isVersionText(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^\\d+(\\.\\d+)+$"));
  return re.match(text).hasMatch();
}

QString versionFromOutput(const QByteArray& output) {
  const QList<QByteArray> lines = output.split('\n');
  for (const QByteArray& line : lines) {
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty()) continue;
    return isVersionText(text) ? text : QString();
  }
  return {};
}

// What tells one program file apart from a changed or replaced one, read
// without opening it: path, inode, size and times.
QString fileStamp(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return path;
  return QStringLiteral("%1|%2|%3|%4.%5|%6.%7")
      .arg(path)
      .arg(qulonglong(st.st_ino))
      .arg(qlonglong(st.st_size))
      .arg(qlonglong(st.st_mtim.tv_sec))
      .arg(qlonglong(st.st_mtim.tv_nsec))
      .arg(qlonglong(st.st_ctim.tv_sec))
      .arg(qlonglong(st.st_ctim.tv_nsec));
}

// What identifies one program file and its contents: a changed file is
// asked again, even when rewritten in place within one clock tick.
QString programIdentity(const QString& program) {
  const QString path =
      program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return {};
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  QString identity = fileStamp(path);
  QFile file(path);
  if (st.st_size <= 2 * VevedorudUpdater::kMaxToolSize && file.open(QIODevice::ReadOnly)) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    identity += QLatin1Char('|') + QString::fromLatin1(hash.result().toHex());
  }
  return identity;
}

QMutex& versionCacheMutex() {
  static QMutex m;
  return m;
}

QHash<QString, QString>& versionCache() {
  static QHash<QString, QString> cache;
  return cache;
}

// The hex digest the sums list gives for the tool ("<hex>  yt-dlp", or
// "<hex> *yt-dlp" in binary mode), lower case; empty when it lists none.
QByteArray sumFor(const QByteArray& sums, const QString& name) {
  static const QRegularExpression line(QStringLiteral("^([0-9A-Fa-f]{64}) [ *](.+)$"));
  for (const QByteArray& raw : sums.split('\n')) {
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw).trimmed());
    if (m.hasMatch() && m.captured(2) == name) return m.captured(1).toLower().toLatin1();
  }
  return {};
}

// Runs "<program> --version" as a child of `parent`, driven by the event
// loop of its thread (nothing waits); then() gets the version, or "" when
// the program does not run, fails, or does not answer within timeoutMs.
// then() is not called when the process is deleted before it answers.
QProcess* askVersion(QObject* parent, const QString& program, int timeoutMs,
                     std::function<void(const QString&)> then) {
  auto* p = new QProcess(parent);
  p->setProcessChannelMode(QProcess::SeparateChannels);
  p->setStandardInputFile(QProcess::nullDevice());
  // A program that never answers does not outlive us either.
  p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  auto* timer = new QTimer(p);
  timer->setSingleShot(true);
  auto done = std::make_shared<bool>(false);
  auto answer = [done, then](const QString& version) {
    if (*done) return;
    *done = true;
    then(version);
  };
  QObject::connect(timer, &QTimer::timeout, p, [p, answer] {
    // Answered now; the object goes once the killed process has ended.
    answer(QString());
    p->kill();
  });
  QObject::connect(p, &QProcess::errorOccurred, p, [p, answer](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    answer(QString());
    p->deleteLater();
  });
  QObject::connect(p, &QProcess::finished, p, [p, answer](int code, QProcess::ExitStatus status) {
    const QByteArray out = p->readAllStandardOutput();
    answer(status == QProcess::NormalExit && code == 0 ? versionFromOutput(out) : QString());
    p->deleteLater();
  });
  timer->start(timeoutMs);
  p->start(program, {QStringLiteral("--version")});
  return p;
}

// The verdicts on kept copies, one per kept file and system program, for
// the life of the process; main thread only.
struct ToolVerdict {
  bool known = false;
  QString program;
  QList<std::pair<QPointer<QObject>, std::function<void(const QString&)>>> waiting;
};

QHash<QString, ToolVerdict>& toolVerdicts() {
  static QHash<QString, ToolVerdict> verdicts;
  return verdicts;
}

// Where the version questions of the choice live: gone with the application.
QObject* choiceHome() {
  static QPointer<QObject> home;
  if (!home) home = new QObject(QCoreApplication::instance());
  return home;
}

void decide(const QString& key, const QString& kept, const QString& keptVersion,
            const QString& systemVersion) {
  QString program = kToolName;
  if (keptVersion.isEmpty()) {
    IM_Logger::share().error(
        QStringLiteral("vevedorud: %1 does not answer --version (it does not run, or not within "
                       "%2 s): %3 of the system is used instead for the rest of this run")
            .arg(kept)
            .arg(kToolVersionTimeoutMs / 1000)
            .arg(kToolName));
  } else if (VevedorudUpdater::isNewer(keptVersion, systemVersion)) {
    program = kept;
  } else {
    IM_Logger::share().info(
        QStringLiteral("vevedorud: the kept %1 %2 is not newer than the system's (%3): the "
                       "system's is used")
            .arg(kToolName, keptVersion, systemVersion));
  }
  ToolVerdict& verdict = toolVerdicts()[key];
  verdict.known = true;
  verdict.program = program;
  // Taken first: an answer may ask again.
  const auto waiting = std::exchange(verdict.waiting, {});
  for (const auto& [context, then] : waiting)
    if (context) then(program);
}

// The name of a release being fetched: ".yt-dlp-<random hex>.part".
QString partialDownloadName() {
  return QStringLiteral(".") + kToolName + QLatin1Char('-') +
         QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");
}

bool isPartialDownloadName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^\\.yt-dlp-[0-9a-f]{1,8}\\.part$"));
  return re.match(name).hasMatch();
}

}  // namespace

struct VevedorudUpdater::Private {
  VevedorudUpdater* q = nullptr;
  QNetworkAccessManager* network = nullptr;
  QString urlOverride;
  bool urlOverridden = false;
  bool checking = false;
  QString base;  // the folder address of this check, without a trailing slash

  QPointer<QNetworkReply> reply;
  QByteArray sums;
  QByteArray expectedSum;
  // The release being fetched, under a free hidden name beside the kept copy.
  std::unique_ptr<QFile> download;
  bool downloadKept = false;
  std::unique_ptr<QCryptographicHash> hash;
  qint64 received = 0;
  QString failure;  // set while a transfer is being aborted

  QPointer<QProcess> process;
  QString candidateVersion;
  QString systemVersion;

  QNetworkRequest request(const QString& name) const {
    QNetworkRequest r(QUrl(base + QLatin1Char('/') + name));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setTransferTimeout(kTransferTimeoutMs);
    r.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Razodev"));
    return r;
  }

  void fetchSums();
  void sumsArrived();
  void fetchTool();
  void toolBytesArrived();
  void toolArrived();
  void askVersion(const QString& program, std::function<void(const QString&)> then);
  void candidateRuns(const QString& version);
  void keep();
  void finish(QString reason);
  void cleanUp();
};

VevedorudUpdater::VevedorudUpdater(QObject* parent) : QObject(parent), d(new Private) {
  d->q = this;
}

VevedorudUpdater::~VevedorudUpdater() { d->cleanUp(); }

QString VevedorudUpdater::keptToolPath() {
  return platform::Paths::fromHomeRelative(
      QStringLiteral("Library/Application Support/Zadovizo/Razodev/Vevedorud/") + kToolName);
}

QString VevedorudUpdater::toolVersion(const QString& program) {
  const QString identity = programIdentity(program);
  if (identity.isEmpty()) return {};
  {
    QMutexLocker lock(&versionCacheMutex());
    const auto it = versionCache().constFind(identity);
    if (it != versionCache().cend()) return it.value();
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, {QStringLiteral("--version")});
  if (!p.waitForStarted(kToolVersionTimeoutMs)) return {};
  if (!p.waitForFinished(kToolVersionTimeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    return {};
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  const QString version = versionFromOutput(p.readAllStandardOutput());
  // A program that does not answer now may on a less busy moment: only an
  // answer is remembered.
  if (!version.isEmpty()) {
    QMutexLocker lock(&versionCacheMutex());
    versionCache().insert(identity, version);
  }
  return version;
}

void VevedorudUpdater::chooseTool(QObject* context,
                                  std::function<void(const QString& program)> then) {
  const QString kept = keptToolPath();
  const QFileInfo fi(kept);
  if (!fi.isFile() || !fi.isExecutable()) {
    then(kToolName);
    return;
  }
  const QString key =
      fileStamp(kept) + QLatin1Char('\n') + fileStamp(QStandardPaths::findExecutable(kToolName));
  ToolVerdict& verdict = toolVerdicts()[key];
  if (verdict.known) {
    then(verdict.program);
    return;
  }
  verdict.waiting.append({QPointer<QObject>(context), std::move(then)});
  if (verdict.waiting.size() > 1) return;  // being asked already
  // Both programs at once; the answer when both have answered.
  struct Answers {
    QString kept, system;
    int pending = 2;
  };
  auto answers = std::make_shared<Answers>();
  const auto answered = [key, kept, answers] {
    if (--answers->pending == 0) decide(key, kept, answers->kept, answers->system);
  };
  ::askVersion(choiceHome(), kept, kToolVersionTimeoutMs, [answers, answered](const QString& v) {
    answers->kept = v;
    answered();
  });
  ::askVersion(choiceHome(), kToolName, kToolVersionTimeoutMs,
               [answers, answered](const QString& v) {
                 answers->system = v;
                 answered();
               });
}

bool VevedorudUpdater::isNewer(const QString& a, const QString& b) {
  if (!isVersionText(a)) return false;
  if (!isVersionText(b)) return true;
  const QStringList pa = a.split(QLatin1Char('.'));
  const QStringList pb = b.split(QLatin1Char('.'));
  for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
    const qulonglong x = i < pa.size() ? pa[i].toULongLong() : 0;
    const qulonglong y = i < pb.size() ? pb[i].toULongLong() : 0;
    if (x != y) return x > y;
  }
  return false;
}

QString VevedorudUpdater::updateURL() const {
  if (d->urlOverridden) return d->urlOverride;
  // The environment may point the updater elsewhere, or switch it off with
  // an empty value (the test programs do, so that no test goes online).
  if (qEnvironmentVariableIsSet(kUpdateURLEnvironment))
    return qEnvironmentVariable(kUpdateURLEnvironment).trimmed();
  return platform::Bundle::main().objectForInfoDictionaryKey(kUpdateURLKey).toString();
}

void VevedorudUpdater::setUpdateURL(const QString& url) {
  d->urlOverride = url;
  d->urlOverridden = true;
}

bool VevedorudUpdater::isChecking() const { return d->checking; }

void VevedorudUpdater::removeLeftoverDownloads() {
  const QDir folder(QFileInfo(keptToolPath()).absolutePath());
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (!isPartialDownloadName(name)) continue;
    const QString path = folder.filePath(name);
    // A plain file of ours nobody holds: a check under way keeps its
    // download locked.
    const platform::HeldFile held = platform::HeldFile::takeIfFree(path);
    if (held.isHeld() && ::unlink(QFile::encodeName(path).constData()) == 0)
      IM_Logger::share().info(
          QStringLiteral("vevedorud: removed %1 (%2 bytes), left by an update that did not end")
              .arg(path)
              .arg(held.size()));
  }
}

void VevedorudUpdater::checkForUpdate() {
  if (d->checking) return;
  d->checking = true;
  removeLeftoverDownloads();
  QString base = updateURL().trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  d->base = base;
  if (base.isEmpty()) {
    // Reported from the event loop, like every other end of a check.
    QTimer::singleShot(0, this, [this] { d->finish(QStringLiteral("Updates are turned off.")); });
    return;
  }
  const QUrl url(base, QUrl::StrictMode);
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
    QTimer::singleShot(0, this, [this, base] {
      d->finish(QStringLiteral("The update address is not valid: %1").arg(base));
    });
    return;
  }
  if (!d->network) d->network = new QNetworkAccessManager(this);
  d->fetchSums();
}

void VevedorudUpdater::Private::fetchSums() {
  sums.clear();
  reply = network->get(request(kSumsName));
  QObject::connect(reply, &QNetworkReply::readyRead, q, [this] {
    sums += reply->readAll();
    if (sums.size() > kMaxSumsSize) {
      failure = QStringLiteral("The checksum list is too large.");
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, q, [this] { sumsArrived(); });
}

void VevedorudUpdater::Private::sumsArrived() {
  QNetworkReply* r = reply;
  reply = nullptr;
  r->deleteLater();
  if (!failure.isEmpty()) return finish(failure);
  if (r->error() != QNetworkReply::NoError)
    return finish(
        QStringLiteral("The checksum list could not be fetched: %1").arg(r->errorString()));
  sums += r->readAll();
  if (sums.size() > kMaxSumsSize) return finish(QStringLiteral("The checksum list is too large."));
  expectedSum = sumFor(sums, kToolName);
  if (expectedSum.isEmpty())
    return finish(QStringLiteral("The checksum list names no %1.").arg(kToolName));
  fetchTool();
}

void VevedorudUpdater::Private::fetchTool() {
  // The download is written beside the kept copy so that keeping it is one
  // rename on the same file system.
  const QString folder = QFileInfo(keptToolPath()).absolutePath();
  if (!QDir().mkpath(folder))
    return finish(QStringLiteral("The folder %1 cannot be created.").arg(folder));
  // A name of our own, claimed when the file is made (never an existing one).
  for (int attempt = 0; attempt < 100 && !download; ++attempt) {
    auto file = std::make_unique<QFile>(folder + QLatin1Char('/') + partialDownloadName());
    if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // Held while it is written: removeLeftoverDownloads() leaves it be.
      ::flock(file->handle(), LOCK_EX | LOCK_NB);
      download = std::move(file);
    } else if (file->exists())
      continue;
    else
      return finish(QStringLiteral("The update cannot be written in %1: %2")
                        .arg(folder, file->errorString()));
  }
  if (!download) return finish(QStringLiteral("The update cannot be written in %1.").arg(folder));
  downloadKept = false;
  hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
  received = 0;
  reply = network->get(request(kToolName));
  QObject::connect(reply, &QNetworkReply::metaDataChanged, q, [this] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxToolSize && failure.isEmpty()) {
      failure = QStringLiteral("The update is larger than %1 bytes.").arg(kMaxToolSize);
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, q, [this] { toolBytesArrived(); });
  QObject::connect(reply, &QNetworkReply::finished, q, [this] { toolArrived(); });
}

void VevedorudUpdater::Private::toolBytesArrived() {
  if (!reply || !failure.isEmpty()) return;
  const QByteArray data = reply->readAll();
  received += data.size();
  if (received > kMaxToolSize) {
    failure = QStringLiteral("The update is larger than %1 bytes.").arg(kMaxToolSize);
    reply->abort();
    return;
  }
  hash->addData(data);
  if (download->write(data) != data.size()) {
    failure = QStringLiteral("The update cannot be written: %1").arg(download->errorString());
    reply->abort();
  }
}

void VevedorudUpdater::Private::toolArrived() {
  if (failure.isEmpty()) toolBytesArrived();
  QNetworkReply* r = reply;
  reply = nullptr;
  r->deleteLater();
  if (!failure.isEmpty()) return finish(failure);
  if (r->error() != QNetworkReply::NoError)
    return finish(QStringLiteral("The update could not be downloaded: %1").arg(r->errorString()));
  if (hash->result().toHex() != expectedSum)
    return finish(QStringLiteral("The update does not match its published checksum."));
  // On the disk before it may replace anything; closed before it runs (a
  // file open for writing cannot be executed).
  if (!download->flush() || ::fsync(int(download->handle())) != 0)
    return finish(QStringLiteral("The update cannot be written: %1").arg(download->errorString()));
  download->close();
  if (!QFile::setPermissions(download->fileName(),
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther))
    return finish(QStringLiteral("The update cannot be made executable."));
  askVersion(download->fileName(), [this](const QString& version) { candidateRuns(version); });
}

void VevedorudUpdater::Private::askVersion(const QString& program,
                                           std::function<void(const QString&)> then) {
  process = ::askVersion(q, program, kCheckVersionTimeoutMs, [this, then](const QString& version) {
    process = nullptr;
    then(version);
  });
}

void VevedorudUpdater::Private::candidateRuns(const QString& version) {
  if (version.isEmpty())
    return finish(QStringLiteral("The downloaded %1 does not run.").arg(kToolName));
  candidateVersion = version;
  askVersion(kToolName, [this](const QString& system) {
    systemVersion = system;
    const QString kept = keptToolPath();
    if (!QFileInfo(kept).isFile()) return keep();
    askVersion(kept, [this](const QString& keptVersion) {
      if (!keptVersion.isEmpty() && !isNewer(candidateVersion, keptVersion))
        return finish(QStringLiteral("The downloaded %1 %2 is not newer than the kept one (%3).")
                          .arg(kToolName, candidateVersion, keptVersion));
      keep();
    });
  });
}

void VevedorudUpdater::Private::keep() {
  if (!systemVersion.isEmpty() && !isNewer(candidateVersion, systemVersion))
    return finish(QStringLiteral("The downloaded %1 %2 is not newer than the system's (%3).")
                      .arg(kToolName, candidateVersion, systemVersion));
  const QString kept = keptToolPath();
  if (::rename(QFile::encodeName(download->fileName()).constData(),
               QFile::encodeName(kept).constData()) != 0)
    return finish(QStringLiteral("The update cannot be kept at %1: %2")
                      .arg(kept, QString::fromLocal8Bit(std::strerror(errno))));
  downloadKept = true;
  const QString version = candidateVersion;
  cleanUp();
  IM_Logger::share().info(
      QStringLiteral("vevedorud: kept %1 %2 at %3").arg(kToolName, version, kept));
  emit q->updateDidComplete({{QStringLiteral("version"), version}, {QStringLiteral("path"), kept}});
}

void VevedorudUpdater::Private::finish(QString reason) {
  // reason may be one of the texts cleaned up below: it is a copy.
  cleanUp();
  IM_Logger::share().info(QStringLiteral("vevedorud: no update: %1").arg(reason));
  emit q->finished(reason);
}

void VevedorudUpdater::Private::cleanUp() {
  if (reply) {
    QNetworkReply* r = reply;
    reply = nullptr;
    r->disconnect(q);
    r->abort();
    r->deleteLater();
  }
  if (process) {
    QProcess* p = process;
    process = nullptr;
    // Gone at once, with its time-out: nothing of it may answer later.
    p->disconnect();
    p->kill();
    p->waitForFinished(1000);
    delete p;
  }
  if (download) {
    download->close();
    if (!downloadKept) download->remove();  // a download that was not kept
    download.reset();
  }
  downloadKept = false;
  hash.reset();
  sums.clear();
  expectedSum.clear();
  failure.clear();
  candidateVersion.clear();
  systemVersion.clear();
  checking = false;
}

// Compiled here rather than with the library's other meta-object code, so
// that using the updater pulls in nothing else of the engine.
#include "moc_VevedorudUpdater.cpp"
