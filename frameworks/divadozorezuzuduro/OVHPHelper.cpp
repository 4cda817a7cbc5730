#include "OVHPHelper.h"

#include "Bundle.h"
#include "IM_Logger.h"
#include "MainThread.h"
#include "OVHPHelperEventReceiver.h"
#include "OVHPHelperSocketLink.h"
#include "OVHPUsageStore.h"
#include "Paths.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

const QString kDefaultHelperBundleId = QStringLiteral("com.zadovizo.helper_compact");

QString infoString(const char* key) {
  return platform::Bundle::main().objectForInfoDictionaryKey(QLatin1String(key)).toString();
}
}  // namespace

// One started helper. It is our child, so its number stays taken until we
// collect it; the watcher marks it ended (under the lock) before it does.
struct OVHPHelper::Process {
  std::mutex mutex;
  pid_t pid = 0;
  int pidfd = -1;  // -1 on kernels without pidfds
  bool ended = false;

  ~Process() {
    if (pidfd >= 0) ::close(pidfd);
  }

  // Waits (on its own thread) for the end and collects the child.
  static void watch(const std::shared_ptr<Process>& process) {
    try {
      std::thread([process] {
        siginfo_t info;
        for (;;) {
          std::memset(&info, 0, sizeof info);
          const int rc = process->pidfd >= 0
                             ? ::waitid(P_PIDFD, id_t(process->pidfd), &info, WEXITED | WNOWAIT)
                             : ::waitid(P_PID, id_t(process->pid), &info, WEXITED | WNOWAIT);
          if (rc == 0 || errno != EINTR) break;
        }
        std::lock_guard<std::mutex> lock(process->mutex);
        process->ended = true;
        // Collected only now: until here the number could not be reused.
        ::waitpid(process->pid, nullptr, WNOHANG);
      }).detach();
    } catch (const std::system_error& e) {
      // Left uncollected, the ended helper keeps its number: still safe to signal.
      IM_Logger::share().error("cannot watch the helper: %s", e.what());
    }
  }
};

OVHPHelper& OVHPHelper::share() {
  static OVHPHelper instance;
  return instance;
}

OVHPHelper::OVHPHelper() {
  // Made first, so the logger outlives this object's last write at exit.
  IM_Logger::share();
  worker_.setMaxThreadCount(1);
  worker_.setExpiryTimeout(-1);
}

OVHPHelper::~OVHPHelper() {
  // The process is ending: no more waiting for a helper to answer, and
  // whatever is still waiting goes to the file.
  {
    QMutexLocker l(&lock_);
    ++startGeneration_;
    cancelled_.wakeAll();
  }
  worker_.waitForDone();
  receiver_.reset();
  std::shared_ptr<OVHPUsageStore> store;
  {
    QMutexLocker l(&lock_);
    store = store_;
  }
  if (store) {
    store->load();
    store->save();
  }
}

QString OVHPHelper::helperProgramPath() const {
  {
    QMutexLocker l(&lock_);
    if (!programPath_.isEmpty()) return programPath_;
  }
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zivezoz/zivezoz-helper");
}

QString OVHPHelper::helperBundleIdentifier() const {
  const QString info =
      QFileInfo(helperProgramPath()).absolutePath() + QStringLiteral("/resources/Info.plist");
  if (QFileInfo::exists(info)) {
    const auto plist = platform::PropertyList::readFile(info);
    const QString id =
        plist ? plist->toMap().value(QStringLiteral("CFBundleIdentifier")).toString() : QString();
    if (!id.isEmpty()) return id;
  }
  return kDefaultHelperBundleId;
}

void OVHPHelper::writeClientRecord() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setString(infoString("PID"), QStringLiteral("PID"));
  defaults.setString(infoString("CFBundleVersion"), QStringLiteral("Version"));
  defaults.setString(QCoreApplication::applicationDirPath(), QStringLiteral("ExecutableFile"));
  defaults.setString(infoString("CFBundleShortVersionString"),
                     QStringLiteral("CFBundleShortVersionString"));
  if (defaults.stringForKey(QStringLiteral("installTime")).isEmpty())
    defaults.setString(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")),
                       QStringLiteral("installTime"));
  defaults.synchronize();
}

void OVHPHelper::setHelperProgramPath(const QString& path) {
  QMutexLocker l(&lock_);
  programPath_ = path;
}

qint64 OVHPHelper::helperProcessId() const {
  std::shared_ptr<Process> process;
  {
    QMutexLocker l(&lock_);
    process = helper_;
  }
  if (!process) return 0;
  std::lock_guard<std::mutex> lock(process->mutex);
  return process->ended ? 0 : process->pid;
}

bool OVHPHelper::startHelper() {
  writeClientRecord();
  const QString program = helperProgramPath();
  if (!QFileInfo(program).isExecutable()) {
    IM_Logger::share().info(QStringLiteral("helper not installed: %1").arg(program));
    return false;
  }
  // The helper keeps itself to one running copy; a second start hands over and exits.
  const QByteArray file = QFile::encodeName(program);
  const QByteArray option("--from-client");
  char* argv[] = {const_cast<char*>(file.constData()), const_cast<char*>(option.constData()),
                  nullptr};

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  // A session of its own (it outlives us and our terminal), default signal
  // handling and mask, no input from ours.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, file.constData(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    IM_Logger::share().error(QStringLiteral("cannot start the helper: %1: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(rc))));
    return false;
  }

  auto process = std::make_shared<Process>();
  process->pid = pid;
  // The child is not collected yet, so the number still names it.
  process->pidfd = pidfdOpen(pid);  // close-on-exec by nature
  Process::watch(process);
  const QString helperId = helperBundleIdentifier();
  QMutexLocker l(&lock_);
  helper_ = std::move(process);
  if (!link_ || ownLink_) {
    link_ = std::make_shared<OVHPHelperSocketLink>(helperId, infoString("PID"),
                                                   infoString("CFBundleVersion"),
                                                   platform::Bundle::main().bundleIdentifier());
    ownLink_ = true;
  }
  // Announced once the helper answers; the waiting counts go then, too.
  const quint64 generation = ++startGeneration_;
  const std::shared_ptr<OVHPHelperLink> link = link_;
  worker_.start([this, link, generation] { announce(link, generation); });
  return true;
}

void OVHPHelper::announce(const std::shared_ptr<OVHPHelperLink>& link, quint64 generation) {
  const QDeadlineTimer deadline(kAnnounceTimeoutMs);
  try {
    for (;;) {
      {
        QMutexLocker l(&lock_);
        if (startGeneration_ != generation) return;  // stopped meanwhile
      }
      if (link->isAlive()) {
        const bool taken = link->start(QCoreApplication::applicationPid());
        QMutexLocker l(&lock_);
        if (taken)
          announcedTo_ = link;
        else
          IM_Logger::share().error("the helper did not take the start");
        break;
      }
      QMutexLocker l(&lock_);
      if (deadline.hasExpired()) {
        IM_Logger::share().error("the helper did not answer in time; the start is not announced");
        return;
      }
      if (startGeneration_ == generation) cancelled_.wait(&lock_, 100);
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error("the helper link failed: %s", e.what());
  }
  work();
}

bool OVHPHelper::isAnnounced() const {
  QMutexLocker l(&lock_);
  return announcedTo_ != nullptr;
}

void OVHPHelper::stopHelper(int timeoutMs) {
  {
    QMutexLocker l(&lock_);
    helper_.reset();
    ++startGeneration_;  // a start still waiting for the helper is given up
    cancelled_.wakeAll();
    // The last counts first, then the end.
    worker_.start([this] {
      work();
      std::shared_ptr<OVHPHelperLink> link;
      {
        QMutexLocker l(&lock_);
        link.swap(announcedTo_);
      }
      try {
        if (link && !link->stop())
          IM_Logger::share().error("the helper did not take the end of the product");
      } catch (const std::exception& e) {
        IM_Logger::share().error("the helper link failed: %s", e.what());
      }
    });
  }
  if (!worker_.waitForDone(timeoutMs))
    IM_Logger::share().error("the helper did not take the end in time");
}

bool OVHPHelper::startEventReceiver() {
  OVHPHelperEventReceiver& receiver = eventReceiver();
  bool ok = false;
  platform::MainThread::run(
      [&] {
        ok = receiver.isListening() || receiver.listen(platform::Bundle::main().bundleIdentifier());
      },
      true);
  return ok;
}

void OVHPHelper::stopEventReceiver() {
  OVHPHelperEventReceiver& receiver = eventReceiver();
  platform::MainThread::run([&] { receiver.close(); }, true);
}

OVHPHelperEventReceiver& OVHPHelper::eventReceiver() {
  QMutexLocker l(&lock_);
  if (!receiver_) receiver_ = std::make_unique<OVHPHelperEventReceiver>();
  return *receiver_;
}

void OVHPHelper::setEventDelegate(OVHPHelperEventDelegate* delegate) {
  eventReceiver().setDelegate(delegate);
}

// ---- usage counts -----------------------------------------------------------

QString OVHPHelper::defaultUsageStorePath() {
  QString name = platform::Bundle::main()
                     .objectForInfoDictionaryKey(QStringLiteral("CFBundleName"))
                     .toString();
  if (name.isEmpty()) name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QStringLiteral("Zivezoz");
  return platform::Paths::applicationSupport() + QLatin1Char('/') + name +
         QStringLiteral("/UsageCounters.plist");
}

std::shared_ptr<OVHPUsageStore> OVHPHelper::store() const {
  QMutexLocker l(&lock_);
  if (!store_) store_ = std::make_shared<OVHPUsageStore>(defaultUsageStorePath());
  return store_;
}

QString OVHPHelper::usageStorePath() const { return store()->path(); }

void OVHPHelper::setUsageStorePath(const QString& path) {
  auto next = std::make_shared<OVHPUsageStore>(path.isEmpty() ? defaultUsageStorePath() : path);
  std::shared_ptr<OVHPUsageStore> previous;
  {
    QMutexLocker l(&lock_);
    previous.swap(store_);
    store_ = next;
    if (previous)
      worker_.start([previous] {
        previous->load();
        previous->save();
      });
    scheduleWorkLocked();
  }
}

void OVHPHelper::count(OVHPUsageCount::Kind kind, const QString& target, const QString& key) {
  if (target.isEmpty() || key.isEmpty()) return;
  if (!store()->add(kind, target, key)) return;
  QMutexLocker l(&lock_);
  scheduleWorkLocked();
}

void OVHPHelper::commIncreaseDataCollect(const QString& group, const QString& key) {
  count(OVHPUsageCount::Kind::Common, group, key);
}

void OVHPHelper::autoCreatedIncreaseDataCollect(const QString& target, const QString& key) {
  count(OVHPUsageCount::Kind::AutoCreated, target, key);
}

void OVHPHelper::customStringDataCollect(const QString& target, const QString& value) {
  count(OVHPUsageCount::Kind::CustomString, target, value);
}

int OVHPHelper::counter(const QString& group, const QString& key) const {
  const qint64 n = usageCount(OVHPUsageCount::Kind::Common, group, key) +
                   usageCount(OVHPUsageCount::Kind::AutoCreated, group, key);
  return int(std::min<qint64>(n, std::numeric_limits<int>::max()));
}

qint64 OVHPHelper::usageCount(OVHPUsageCount::Kind kind, const QString& target,
                              const QString& key) const {
  return store()->amount(kind, target, key);
}

QList<OVHPUsageCount> OVHPHelper::usageCounts() const { return store()->counts(); }

void OVHPHelper::setHelperLink(std::shared_ptr<OVHPHelperLink> link) {
  QMutexLocker l(&lock_);
  link_ = std::move(link);
  ownLink_ = false;
  if (link_) scheduleWorkLocked();
}

void OVHPHelper::handOverUsageCounts() {
  QMutexLocker l(&lock_);
  scheduleWorkLocked();
}

bool OVHPHelper::waitForUsageCounts(int timeoutMs) { return worker_.waitForDone(timeoutMs); }

bool OVHPHelper::synchronizeUsageCounts(int timeoutMs) {
  handOverUsageCounts();
  return waitForUsageCounts(timeoutMs);
}

void OVHPHelper::scheduleWorkLocked() {
  // One pass at a time is enough: a pass that has not begun yet sees every
  // count made before it begins.
  if (workScheduled_) return;
  workScheduled_ = true;
  worker_.start([this] { work(); });
}

void OVHPHelper::work() {
  std::shared_ptr<OVHPUsageStore> store;
  std::shared_ptr<OVHPHelperLink> link;
  {
    QMutexLocker l(&lock_);
    workScheduled_ = false;
    if (!store_) store_ = std::make_shared<OVHPUsageStore>(defaultUsageStorePath());
    store = store_;
    link = link_;
  }
  store->load();
  if (link) {
    try {
      const QList<OVHPUsageCount> waiting = store->counts();
      if (!waiting.isEmpty() && link->isAlive()) {
        for (const OVHPUsageCount& c : waiting) {
          // Only the uses the helper acknowledged leave the store.
          OVHPUsageCount taken = c;
          taken.amount = std::clamp<qint64>(link->collectData(c), 0, c.amount);
          if (taken.amount > 0) store->subtract({taken});
          if (taken.amount < c.amount) break;
        }
      }
    } catch (const std::exception& e) {
      IM_Logger::share().error("usage counts: the helper link failed: %s", e.what());
    }
  }
  store->save();
}
