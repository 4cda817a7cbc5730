#pragma once
// One error report = one upload named by a new GUID: an enciphered index
// goes first; when the API accepts it, the enciphered logs, the crash report
// and the notices follow, one request each, and attached files not larger
// than the product's limit go to the FTP upload queue.
//
// Working copies live under <temp>/UserAssistant/ErrorLog/{Indexs,Logs,
// Notices,CrashReports}; every copy of a report is removed once its report
// is done, sent or refused. They hold the client's logs, its crash report and
// the user's address, so every folder is the user's own and open to the user
// alone (0700; a folder another user made or a link planted in the shared
// temporary folder is never used: the helper's own folder serves instead)
// and every copy is 0600 from its creation. A log or crash report keeps at
// most its newest kMaxLogCopyBytes.
//
// All operations are synchronous; OVUserAssistantService runs them on its
// worker thread.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class OVUserAssitantResUploadManager;
class OVUserAssistantResUploadObserver;

class OVUserAssistantErrorLogService {
 public:
  // Unless a queue was set with setResourceQueue, attached files go to an
  // upload queue of its own (the FTP account of the access settings, the
  // test observer told of its events), made when it first has work.
  OVUserAssistantErrorLogService();
  ~OVUserAssistantErrorLogService();
  OVUserAssistantErrorLogService(const OVUserAssistantErrorLogService&) = delete;
  OVUserAssistantErrorLogService& operator=(const OVUserAssistantErrorLogService&) = delete;

  using Entries = QList<std::pair<QString, QString>>;

  bool postLogDataWithProductID(int productId, const QString& productVersion,
                                const std::optional<QStringList>& logs, const QString& crashReport,
                                const std::optional<QStringList>& resource,
                                const std::optional<QStringList>& notice, const QString& errorType,
                                const QString& byUser, int userType);

  // The index document (root "IndexFile", one "Information" with an element
  // per entry), enciphered and written to "Indexs/<Guid>.xml"; "" without a
  // "Guid" entry or when it cannot be written.
  static QString buildIndexFileWithDictionary(const Entries& entries);
  static QStringList backupLogFiles(const QStringList& paths, const QString& guid);
  static QString backupCrashReport(const QString& path, const QString& guid);
  static QStringList backupNoticeFiles(const QStringList& paths, const QString& guid);
  // Multipart POST of the file (name "log", filename = path as given);
  // true when the answer's first "status" reads 200.
  static bool postFile(const QString& path, const QUrl& url);
  void continueUploadResouces();

  // The plain index document before enciphering.
  static QByteArray indexDocument(const Entries& entries);
  // <root>/ErrorLog/<sub>; root is <temp>/UserAssistant when that is the
  // user's own folder, else the helper's own folder's "UserAssistant".
  static QString workFolder(const char* sub);
  static QString newGuid();
  static QString remoteResourceFolder(int productId, const QString& version, const QString& guid);
  // The names the attached files get in the report's one remote folder: each
  // its own name, unless an earlier one took it (names compared without
  // regard to case, as some servers do): then "<stem> (n)<.suffix>" with the
  // first free n from 2. Two files never share a remote file.
  static QStringList remoteResourceNames(const QStringList& paths);
  // The most a log or crash report copy keeps (its newest end).
  static constexpr qint64 kMaxLogCopyBytes = 8 << 20;
  static constexpr const char* kBoundary =
      "---------------------------14737809831466499882746641449";

  // Where attached files go: the FTP upload queue (source file, remote
  // folder, name in that folder).
  using ResourceQueue =
      std::function<void(const QString& source, const QString& target, const QString& name)>;
  static void setResourceQueue(ResourceQueue queue);
  // Resumes the queue's work (called at every client start).
  static void setResumeHook(std::function<void()> hook);
  static qint64 requestTimeoutMs();
  static void setRequestTimeoutMsForTesting(qint64 ms);

  // The service's own upload queue (null when a queue was set instead, or
  // while it has had no work).
  OVUserAssitantResUploadManager* uploadManager();

 private:
  OVUserAssitantResUploadManager* ownQueue(bool make);

  QMutex queueMutex_;
  bool ownsQueue_ = false;
  // The observer outlives the queue that calls it.
  std::unique_ptr<OVUserAssistantResUploadObserver> observer_;
  std::unique_ptr<OVUserAssitantResUploadManager> uploadMgr_;
};
