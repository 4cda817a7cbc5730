/*
 * Keeps the upload accounts as a property list in a folder private to the user, with a copy in
 * accounts_ that answers the reads. A change is made on a copy of the map, written to disk by
 * writeLocked and taken into accounts_ only when that succeeded, so a failed write leaves the
 * memory as it was. Opening clears leftover temporary files, reads the list, sets an unreadable
 * one aside and, if asked, moves in entries from the user defaults. mutex_ is held throughout each
 * of these operations.
 */
#include "UploadAccountStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <memory>

#include "AppPathConfiger.h"
#include "ExportServiceTable.h"
#include "IM_Logger.h"
#include "PropertyList.h"
#include "UserDefaults.h"

namespace {

QMutex g_sharedMutex;
std::unique_ptr<UploadAccountStore> g_shared;

QMutex g_hookMutex;
std::function<void(const QString&)> g_beforeReplaceHook;

const char kTempInfix[] = ".tmp.";

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// write() may take less than it is given: of 5000 bytes it may accept 4096, and the loop then
// sends the other 904. A call interrupted by a signal is repeated.
bool writeAll(int fd, const QByteArray& data) {
  const char* p = data.constData();
  qint64 left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

// Syncing the folder makes the rename itself durable. It is best effort, since the new file is
// already in place by then.
void syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The folder exists and only its owner may enter it.
bool makePrivateFolder(const QString& folder) {
  // mkpath makes just the parents, with their ordinary modes; the last folder is made by mkdir
  // with 0700. EEXIST may also mean a plain file, hence the S_ISDIR test. An existing folder of
  // mode 0755 has 0755 & 077 = 055 left over and is reduced to 0700.
  const QByteArray native = QFile::encodeName(folder);
  QDir().mkpath(QFileInfo(folder).absolutePath());
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), st.st_mode & 0700) != 0) return false;
  return true;
}

}  // namespace

UploadAccountStore& UploadAccountStore::shared() {
  QMutexLocker lock(&g_sharedMutex);
  if (!g_shared)
    g_shared = std::make_unique<UploadAccountStore>(AppPathConfiger::defaultDAZSupportPath());
  return *g_shared;
}

// References obtained from shared() dangle after this; the next call to shared() opens the store
// again from disk.
void UploadAccountStore::resetShared() {
  QMutexLocker lock(&g_sharedMutex);
  g_shared.reset();
}

QStringList UploadAccountStore::legacyDefaultsKeys() {
  QStringList keys;
  for (const ExportService& service : ExportServiceTable::services())
    keys << QString::fromLatin1(service.accountKey);
  return keys;
}

void UploadAccountStore::setBeforeReplaceHookForTesting(
    std::function<void(const QString& tempPath)> hook) {
  QMutexLocker lock(&g_hookMutex);
  g_beforeReplaceHook = std::move(hook);
}

// cleanPath drops a trailing slash, with which makePrivateFolder would take the folder itself for
// its parent and let mkpath create it with ordinary modes.
UploadAccountStore::UploadAccountStore(const QString& folder, bool migrateFromDefaults)
    : folder_(QDir::cleanPath(folder)) {
  open(migrateFromDefaults);
}

QString UploadAccountStore::filePath() const {
  return folder_ + QLatin1Char('/') + QLatin1String(kFileName);
}

void UploadAccountStore::open(bool migrateFromDefaults) {
  QMutexLocker lock(&mutex_);
  if (!makePrivateFolder(folder_))
    IM_Logger::share().error(
        QStringLiteral("The accounts folder %1 cannot be made private").arg(folder_));
  removeLeftoverTemporaryFiles();

  const QString path = filePath();
  if (QFileInfo::exists(path)) {
    QString why;
    const std::optional<QVariant> root = platform::PropertyList::readFile(path, nullptr, &why);
    // A list that parses but has no dictionary at its root is treated like a damaged one.
    if (root && root->typeId() == QMetaType::QVariantMap) {
      accounts_ = root->toMap();
      // Files of older builds may carry wider modes.
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
      IM_Logger::share().error(
          QStringLiteral("The upload accounts file %1 is unreadable (%2)")
              .arg(path, why.isEmpty() ? QStringLiteral("not a dictionary") : why));
      keepCorruptFileAside();
    }
  }

  if (!migrateFromDefaults) return;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  QStringList moved;
  QVariantMap merged = accounts_;
  for (const QString& key : legacyDefaultsKeys()) {
    if (!defaults.hasPersistentValue(key)) continue;
    const QVariantMap old = defaults.dictionaryForKey(key);
    // An account already in the store is newer than what an older build left.
    if (!old.isEmpty() && !merged.contains(key)) merged.insert(key, old);
    // Noted even if the entry was empty or already in the store, so that it too is removed from
    // the defaults.
    moved << key;
  }
  if (moved.isEmpty()) return;
  // The file is written before the defaults are cleared. If the process stops in between, both
  // hold the entries; the next opening finds nothing to merge, skips the write and just clears the
  // defaults.
  if (merged != accounts_) {
    if (!writeLocked(merged)) return;  // the defaults keep them until a write succeeds
    accounts_ = merged;
  }
  for (const QString& key : moved) defaults.removeObjectForKey(key);
  defaults.synchronize();
  IM_Logger::share().info(
      QStringLiteral("Moved %1 upload account entries out of the user defaults").arg(moved.size()));
}

void UploadAccountStore::removeLeftoverTemporaryFiles() {
  // Stricter than the wildcard below: mkostemp fills in exactly six letters or digits, so a name
  // ending in "aB3xY9" is removed, while one ending in "backup1", with seven, stays.
  static const QRegularExpression ours(
      QStringLiteral("^%1%2[A-Za-z0-9]{6}$")
          .arg(QRegularExpression::escape(QLatin1String(kFileName)), QLatin1String(kTempInfix)));
  const QStringList names = QDir(folder_).entryList(
      {QLatin1String(kFileName) + QLatin1String(kTempInfix) + QStringLiteral("*")},
      QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (!ours.match(name).hasMatch()) continue;
    QFile::remove(folder_ + QLatin1Char('/') + name);
  }
}

void UploadAccountStore::keepCorruptFileAside() {
  const QByteArray from = QFile::encodeName(filePath());
  // Tries .corrupt, then .corrupt.1 up to .corrupt.999. Only a name already taken leads to the
  // next try; any other error ends the search.
  for (int i = 0; i < 1000; ++i) {
    QString aside = filePath() + QStringLiteral(".corrupt");
    if (i > 0) aside += QStringLiteral(".%1").arg(i);
    // link + unlink: never replaces a file kept aside before.
    if (::link(from.constData(), QFile::encodeName(aside).constData()) == 0) {
      ::unlink(from.constData());
      IM_Logger::share().error(QStringLiteral("Kept the unreadable file as %1").arg(aside));
      return;
    }
    if (errno != EEXIST) break;
  }
  IM_Logger::share().error(
      QStringLiteral("Cannot keep the unreadable file %1 aside: %2").arg(filePath(), errnoText()));
}

// The caller holds mutex_. accounts_ is not touched here; the caller updates it when this answers
// true.
bool UploadAccountStore::writeLocked(const QVariantMap& accounts) {
  QString why;
  const QByteArray data =
      platform::PropertyList::toData(QVariant(accounts), platform::PropertyList::Format::Xml, &why);
  if (data.isEmpty()) {
    IM_Logger::share().error(QStringLiteral("Cannot encode the upload accounts: %1").arg(why));
    return false;
  }
  if (!makePrivateFolder(folder_)) {
    IM_Logger::share().error(QStringLiteral("Cannot make the accounts folder %1").arg(folder_));
    return false;
  }
  // The temporary file lies in the same folder as its target, because rename() replaces a file
  // atomically only within one file system.
  QByteArray temp =
      QFile::encodeName(filePath() + QLatin1String(kTempInfix) + QStringLiteral("XXXXXX"));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    IM_Logger::share().error(
        QStringLiteral("Cannot write the upload accounts in %1: %2").arg(folder_, errnoText()));
    return false;
  }
  // The data is synced before the rename, so that after a crash the final name does not refer to
  // contents that never reached the disk.
  const bool written = writeAll(fd, data) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  // Taken before close(), which may change errno.
  const QString reason = written ? QString() : errnoText();
  if (::close(fd) != 0 || !written) {
    ::unlink(temp.constData());
    IM_Logger::share().error(
        QStringLiteral("Cannot write the upload accounts in %1: %2").arg(folder_, reason));
    return false;
  }
  {
    // The hook runs with this lock and mutex_ held, so it must neither call back into this store
    // nor set another hook.
    QMutexLocker hookLock(&g_hookMutex);
    if (g_beforeReplaceHook) g_beforeReplaceHook(QFile::decodeName(temp));
  }
  // Until this succeeds the former file is untouched, and a reader sees either the old list or the
  // new one, never a part.
  if (::rename(temp.constData(), QFile::encodeName(filePath()).constData()) != 0) {
    const QString err = errnoText();
    ::unlink(temp.constData());
    IM_Logger::share().error(QStringLiteral("Cannot replace %1: %2").arg(filePath(), err));
    return false;
  }
  syncFolder(folder_);
  return true;
}

bool UploadAccountStore::hasAccount(const QString& key) const {
  QMutexLocker lock(&mutex_);
  return accounts_.contains(key);
}

QVariantMap UploadAccountStore::account(const QString& key) const {
  QMutexLocker lock(&mutex_);
  // An unknown key gives an empty map, just as a stored empty account does; hasAccount tells the
  // two apart.
  return accounts_.value(key).toMap();
}

QStringList UploadAccountStore::accountKeys() const {
  QMutexLocker lock(&mutex_);
  return accounts_.keys();
}

bool UploadAccountStore::setAccount(const QString& key, const QVariantMap& account) {
  QMutexLocker lock(&mutex_);
  QVariantMap next = accounts_;
  next.insert(key, account);
  if (!writeLocked(next)) return false;
  accounts_ = next;
  return true;
}

bool UploadAccountStore::removeAccount(const QString& key) {
  QMutexLocker lock(&mutex_);
  // Removing an unknown key counts as success and writes nothing.
  if (!accounts_.contains(key)) return true;
  QVariantMap next = accounts_;
  next.remove(key);
  if (!writeLocked(next)) return false;
  accounts_ = next;
  return true;
}
