#include "OVUserAssistantService.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWaitCondition>
#include <deque>
#include <thread>

#include "Bundle.h"
#include "DictionaryVcValue.h"
#include "IM_Logger.h"
#include "OVHPConfig.h"
#include "OVUserAssistantACLEntry.h"
#include "OVUserAssistantErrorLogService.h"
#include "Paths.h"

namespace {
const char kBuiltInApiRoot[] = "http://ua-api.zivezoz.example";
constexpr int kProcPollMs = 500;
constexpr int kCrashDelayMs = 2000;

int leadingInt(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) ++i;
  while (i < t.size() && t.at(i).isDigit()) ++i;
  bool ok = false;
  const int v = t.left(i).toInt(&ok);
  return ok ? v : 0;
}

// The command name of a running process ("" when gone).
QString commandNameOf(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll()).trimmed();
}

// A process's numbers in its PID namespaces, from this one inwards (empty
// when it is not there).
QList<qint64> namespaceNumbers(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  QList<qint64> numbers;
  if (!f.open(QIODevice::ReadOnly)) return numbers;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (!line.startsWith("NSpid:")) continue;
    for (const QByteArray& n : line.mid(6).simplified().split(' ')) numbers.append(n.toLongLong());
  }
  return numbers;
}

// The process to watch for a start claiming `claimed` from the peer `peer`
// (see startupWithProcessId); 0: none.
qint64 processToWatch(qint64 claimed, qint64 peer) {
  if (peer <= 0 || claimed == peer) return claimed;
  const QList<qint64> numbers = namespaceNumbers(peer);
  if (numbers.size() < 2) return claimed;  // a peer of this namespace (or gone)
  return numbers.last() == claimed ? peer : 0;
}

}  // namespace

struct OVUserAssistantService::Impl {
  // Worker: jobs run one after the other on one thread, started on demand and
  // ended when nothing is left.
  QMutex mutex;
  QWaitCondition changed;
  std::deque<std::function<void()>> jobs;
  bool running = false;  // a job is running or queued work is being taken
  std::thread worker;

  QVariantMap processMoniDic;        // pid text -> "product,version"
  QMap<QString, QObject*> watchers;  // pid text -> notifier / timer (main thread)
  QMap<QString, qint64> claimedNumbers;  // pid text -> the number the client claimed
  std::unique_ptr<OVUserAssistantErrorLogService> errorLogMgr;

  void work() {
    for (;;) {
      std::function<void()> job;
      {
        QMutexLocker lock(&mutex);
        if (jobs.empty()) {
          running = false;
          changed.wakeAll();
          return;
        }
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
    }
  }
};

OVUserAssistantService& OVUserAssistantService::share() {
  static OVUserAssistantService* instance = new OVUserAssistantService;
  return *instance;
}

OVUserAssistantService::OVUserAssistantService() : d(std::make_unique<Impl>()) {}
OVUserAssistantService::~OVUserAssistantService() {
  waitUntilIdle(60000);
  if (d->worker.joinable()) d->worker.join();
}

// --- API address and parameters ---

QString OVUserAssistantService::serviceRootUrlString() {
  QString root = platform::Bundle::main()
                     .objectForInfoDictionaryKey(QStringLiteral("api-root-url"))
                     .toString()
                     .trimmed();
  if (root.isEmpty()) return QString::fromLatin1(kBuiltInApiRoot);
  if (!root.startsWith(QLatin1String("http"))) root.prepend(QStringLiteral("http://"));
  return root;
}

QString OVUserAssistantService::serviceApiUrlString() {
  return serviceRootUrlString() + QStringLiteral("/interface.php?");
}

QVariantMap OVUserAssistantService::paramsComplement(const QVariantMap& params) {
  QVariantMap out = params;
  out.insert(QStringLiteral("api_version"), QStringLiteral("v2"));
  out.insert(QStringLiteral("client_sign"), OVHPConfig::clientID());
  out.insert(QStringLiteral("vc"), vcValueWithKey(out, QString::fromLatin1(kApiKey),
                                                  QString::fromLatin1(kApiFingerprint)));
  out.insert(QStringLiteral("key"), QString::fromLatin1(kApiKey));
  return out;
}

QUrl OVUserAssistantService::requestUrlWithParams(const QVariantMap& params) {
  const QString text = serviceApiUrlString() + stringValue(paramsComplement(params));
  // Escaped as a whole: the address's own separators stay.
  return QUrl::fromEncoded(QUrl::toPercentEncoding(text, "!$&'()*+,;=:/?#@~-._%"));
}

QVariantMap OVUserAssistantService::aclQueryParamForProduct(int productId, const QString& version) {
  QVariantMap p{{QStringLiteral("m"), QStringLiteral("download")},
                {QStringLiteral("type"), QStringLiteral("DataPrivTotal")}};
  if (productId != 0 && !version.isEmpty())
    p.insert(QStringLiteral("info"), QStringLiteral("[[%1, \"%2\"]]").arg(productId).arg(version));
  return p;
}

void OVUserAssistantService::loadACLForProduct(int productId, const QString& version) {
  OVUserAssistantACLEntry::global().loadProdctAclFrom(
      requestUrlWithParams(aclQueryParamForProduct(productId, version)));
}

// --- Worker ---

void OVUserAssistantService::enqueue(std::function<void()> job) {
  QMutexLocker lock(&d->mutex);
  d->jobs.push_back(std::move(job));
  if (d->running) return;
  if (d->worker.joinable()) d->worker.join();  // it has ended: running is false
  d->running = true;
  d->worker = std::thread([this] { d->work(); });
}

bool OVUserAssistantService::waitUntilIdle(int timeoutMs) {
  QMutexLocker lock(&d->mutex);
  QDeadlineTimer deadline(timeoutMs);
  while (d->running) {
    if (!d->changed.wait(&d->mutex, deadline)) return false;
  }
  if (d->worker.joinable()) d->worker.join();
  return true;
}

OVUserAssistantErrorLogService& OVUserAssistantService::errorLogService() {
  QMutexLocker lock(&d->mutex);
  if (!d->errorLogMgr) d->errorLogMgr = std::make_unique<OVUserAssistantErrorLogService>();
  return *d->errorLogMgr;
}

void OVUserAssistantService::resetForTesting() {
  waitUntilIdle(60000);
  QMutexLocker lock(&d->mutex);
  // Called on the watchers' thread: they go now, not at a later turn of a
  // loop that may never come.
  for (QObject* w : std::as_const(d->watchers)) delete w;
  d->watchers.clear();
  d->processMoniDic.clear();
  d->claimedNumbers.clear();
  d->errorLogMgr.reset();
}

QVariantMap OVUserAssistantService::processMonitorTable() const {
  QMutexLocker lock(&d->mutex);
  return d->processMoniDic;
}

// --- Clients ---

bool OVUserAssistantService::startupWithProcessId(const QString& processId,
                                                  const QString& productId,
                                                  const QString& versionId, qint64 peerPid) {
  const int product = leadingInt(productId);
  enqueue([this, product, versionId] {
    loadACLForProduct(product, versionId);
    errorLogService().continueUploadResouces();
  });
  bool ok = false;
  const qint64 claimed = processId.trimmed().toLongLong(&ok);
  if (!ok || claimed <= 0) return true;
  const qint64 pid = processToWatch(claimed, peerPid);
  if (pid != claimed)
    IM_Logger::share().info(
        pid > 0 ? QStringLiteral("client %1 runs in another PID namespace as %2: watched as %1")
                      .arg(pid)
                      .arg(claimed)
                : QStringLiteral("client %1 in another PID namespace names process %2, which "
                                 "cannot be told here: not watched")
                      .arg(peerPid)
                      .arg(claimed));
  if (pid <= 0) return true;
  const QString key = QString::number(pid);
  const QString appName = commandNameOf(pid);
  QObject* watcher = nullptr;
  auto ended = [this, pid, appName] { applicationTerminated(pid, appName); };
  const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
  if (fd >= 0) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, ended] {
      notifier->setEnabled(false);
      notifier->deleteLater();
      ended();
    });
    // The descriptor lives as long as its notifier (also when a stop ends the watch).
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    watcher = notifier;
  } else {
    auto* timer = new QTimer;
    timer->setInterval(kProcPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, ended] {
      if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) return;
      timer->stop();
      timer->deleteLater();
      ended();
    });
    timer->start();
    watcher = timer;
  }
  QMutexLocker lock(&d->mutex);
  if (QObject* old = d->watchers.take(key)) old->deleteLater();
  d->watchers.insert(key, watcher);
  d->processMoniDic.insert(key, QStringLiteral("%1,%2").arg(productId, versionId));
  d->claimedNumbers.insert(key, claimed);
  return true;
}

void OVUserAssistantService::shutdownWithProductID(const QString& productId,
                                                   const QString& versionId) {
  const QString value = QStringLiteral("%1,%2").arg(productId, versionId);
  QMutexLocker lock(&d->mutex);
  for (auto it = d->processMoniDic.begin(); it != d->processMoniDic.end(); ++it) {
    if (it.value().toString() != value) continue;
    const QString key = it.key();
    d->processMoniDic.erase(it);
    d->claimedNumbers.remove(key);
    if (QObject* w = d->watchers.take(key)) w->deleteLater();
    return;
  }
}

void OVUserAssistantService::applicationTerminated(qint64 processId, const QString& appName) {
  const QString key = QString::number(processId);
  QString value;
  qint64 claimed = processId;  // its crash report names the number it has where it runs
  {
    QMutexLocker lock(&d->mutex);
    if (!d->processMoniDic.contains(key)) return;
    value = d->processMoniDic.take(key).toString();
    claimed = d->claimedNumbers.take(key);
    if (claimed <= 0) claimed = processId;
    d->watchers.remove(key);  // it deletes itself
  }
  QTimer::singleShot(
      kCrashDelayMs, QCoreApplication::instance(), [this, claimed, appName, value] {
        const qsizetype comma = value.indexOf(u',');
        const int product = leadingInt(value.left(comma));
        const QString version = comma < 0 ? QString() : value.mid(comma + 1);
        if (appName.isEmpty() || appName.contains(u'/') || appName.startsWith(u'.')) return;
        const QDir folder(platform::Paths::logs() + u'/' + appName +
                          QStringLiteral("/CrashReports"));
        QStringList names =
            folder.entryList({appName + QStringLiteral("-*.crash")}, QDir::Files, QDir::Name);
        if (names.isEmpty()) return;  // nothing to report
        QString chosen = names.last();
        const QString own = QStringLiteral("-%1.crash").arg(claimed);
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
          if (it->endsWith(own)) {
            chosen = *it;
            break;
          }
        }
        postLogDataWithProductID(product, version, std::nullopt, folder.filePath(chosen),
                                 std::nullopt, std::nullopt, QStringLiteral("Crash"), QString(""),
                                 2);
      });
}

bool OVUserAssistantService::postLogDataWithProductID(int productId, const QString& productVersion,
                                                      const std::optional<QStringList>& logs,
                                                      const QString& crashReport,
                                                      const std::optional<QStringList>& resource,
                                                      const std::optional<QStringList>& notice,
                                                      const QString& errorType,
                                                      const QString& byUser, int userType) {
  enqueue([=, this] {
    errorLogService().postLogDataWithProductID(productId, productVersion, logs, crashReport,
                                               resource, notice, errorType, byUser, userType);
  });
  return true;
}
