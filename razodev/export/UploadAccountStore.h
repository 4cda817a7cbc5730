#pragma once
// The signed-in accounts of the sharing services, kept apart from the plain
// user defaults because they hold access tokens.
//
// One file, "UploadAccounts.plist" in the application's data folder: an XML
// property list holding one dictionary, account key ("YoutubeAuthorInfoKey",
// ...) -> account dictionary ("name", "access_token", "api_secret",
// "api_key", "Api_category_key"). The folder is private to the user (0700)
// and so is the file (0600, from its creation on). Every change is written
// to a temporary file beside it ("UploadAccounts.plist.tmp.XXXXXX"), flushed
// to the disk and renamed over the old file, so a crash or a kill leaves the
// old file or the new one, whole; temporary files a killed write left behind
// are removed the next time the store opens.
//
// Older builds kept the accounts in the user defaults under the same keys.
// When the store opens, such an entry is moved into it (and only removed
// from the defaults once the file holding it has been written).
//
// A file that cannot be read as a dictionary is kept aside as
// "UploadAccounts.plist.corrupt" (".corrupt.1", ... when one is there) and
// the store starts empty. Nothing here writes a token to the log.
//
// Thread-safe.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class UploadAccountStore {
 public:
  // The store of the application's data folder, opened on first use.
  static UploadAccountStore& shared();
  // Drops the shared store; the next shared() opens the file again (tests
  // that change HOME or the file behind the store's back).
  static void resetShared();

  // A store in `folder` (created when missing). `migrateFromDefaults` moves
  // the older builds' entries out of the standard user defaults.
  explicit UploadAccountStore(const QString& folder, bool migrateFromDefaults = true);
  UploadAccountStore(const UploadAccountStore&) = delete;
  UploadAccountStore& operator=(const UploadAccountStore&) = delete;

  static constexpr const char* kFileName = "UploadAccounts.plist";
  // The keys older builds kept in the user defaults.
  static QStringList legacyDefaultsKeys();

  QString filePath() const;

  bool hasAccount(const QString& key) const;
  // The account, or an empty map.
  QVariantMap account(const QString& key) const;
  QStringList accountKeys() const;
  // Store or replace an account; false when the file could not be written
  // (the store then keeps what it had).
  bool setAccount(const QString& key, const QVariantMap& account);
  // Forget an account; false when the file could not be written.
  bool removeAccount(const QString& key);

  // Called after the temporary file has been written and flushed and before
  // it replaces the store's file, with the temporary file's path (tests stop
  // a writer there).
  static void setBeforeReplaceHookForTesting(std::function<void(const QString& tempPath)> hook);

 private:
  void open(bool migrateFromDefaults);
  void removeLeftoverTemporaryFiles();
  void keepCorruptFileAside();
  bool writeLocked(const QVariantMap& accounts);

  QString folder_;
  mutable QMutex mutex_;
  QVariantMap accounts_;
};
