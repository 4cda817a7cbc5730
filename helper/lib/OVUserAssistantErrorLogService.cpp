#include "OVUserAssistantErrorLogService.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QUuid>
#include <QXmlStreamWriter>
#include <atomic>

#include "DataAESEncrypt.h"
#include "IM_Logger.h"
#include "MultipartFileBody.h"
#include "OVHPConfig.h"
#include "OVHPXMLHelper.h"
#include "OVUserAssistantACLEntry.h"
#include "OVUserAssistantHttp.h"
#include "OVUserAssistantService.h"
#include "OVUserAssistantUtility.h"
#include "OVUserAssitantResUploadManager.h"

namespace {

std::atomic<qint64> gTimeoutMs{30000};

QMutex& hookMutex() {
  static QMutex m;
  return m;
}
OVUserAssistantErrorLogService::ResourceQueue& queueHook() {
  static OVUserAssistantErrorLogService::ResourceQueue q;
  return q;
}
std::function<void()>& resumeHook() {
  static std::function<void()> h;
  return h;
}

void tellObserver(const char* selector, const QString& argument) {
  OVUserAssistantUtility::demoDelegate4(QString::fromLatin1(OVUserAssistantUtility::kObserverName),
                                        QString::fromLatin1(selector), argument);
}

// A task as the test observer reads it: "<identity> <bytes sent> <source file>".
QString describeTask(const OVUserAssistantResUploadTaskPtr& task) {
  return QStringLiteral("%1 %2 %3")
      .arg(task->identity)
      .arg(task->uploadedsize.load())
      .arg(task->sourceFile);
}

// Tells the test observer what the upload queue does (nothing without it).
class ObserverForwarder : public OVUserAssistantResUploadObserver {
 public:
  void uploadTaskDidAdd(const OVUserAssistantResUploadTaskPtr& t) override {
    tellObserver("uploadTaskDidAdd:", describeTask(t));
  }
  void uploadTaskDidStart(const OVUserAssistantResUploadTaskPtr& t) override {
    tellObserver("uploadTaskDidStart:", describeTask(t));
  }
  void uploadTaskDidProgress(const OVUserAssistantResUploadTaskPtr& t) override {
    tellObserver("uploadTaskDidProgress:", describeTask(t));
  }
  void uploadTaskDidFaile(const OVUserAssistantResUploadTaskPtr& t) override {
    tellObserver("uploadTaskDidFaile:", describeTask(t));
  }
  void uploadTaskDidFinish(const OVUserAssistantResUploadTaskPtr& t) override {
    tellObserver("uploadTaskDidFinish:", describeTask(t));
  }
  // The list, its tasks separated by tabs.
  void uploadTasksDidLoad(const QList<OVUserAssistantResUploadTaskPtr>& list) override {
    QStringList tasks;
    for (const auto& t : list) tasks << describeTask(t);
    tellObserver("uploadTasksDidLoad:", tasks.join(QLatin1Char('\t')));
  }
};

bool writeAtomically(const QString& path, const QByteArray& data) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(data) != data.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

// A copy of source at target, enciphered or unchanged; "" when it cannot be made.
QString copyInto(const QString& source, const QString& target, bool encipher) {
  QFileInfo info(source);
  if (source.isEmpty() || !info.isFile()) return QString();
  if (!encipher) {
    QFile::remove(target);
    return QFile::copy(source, target) ? target : QString();
  }
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return QString();
  const QByteArray sealed = encryptWithKey(in.readAll(), OVUserAssistantACLEntry::logKey());
  if (sealed.isEmpty()) return QString();
  return writeAtomically(target, sealed) ? target : QString();
}

void removeAll(const QStringList& paths) {
  for (const QString& p : paths)
    if (!p.isEmpty()) QFile::remove(p);
}

}  // namespace

OVUserAssistantErrorLogService::OVUserAssistantErrorLogService() {
  for (const char* sub : {"Indexs", "Logs", "Notices", "CrashReports"})
    QDir().mkpath(workFolder(sub));
  {
    QMutexLocker lock(&hookMutex());
    ownsQueue_ = !queueHook();
  }
}

OVUserAssitantResUploadManager* OVUserAssistantErrorLogService::ownQueue(bool make) {
  QMutexLocker lock(&queueMutex_);
  if (!ownsQueue_) return nullptr;
  // Made when there is work: an attached file, or tasks left by an earlier run.
  if (!uploadMgr_ &&
      (make || QFileInfo::exists(OVUserAssitantResUploadManager::defaultTaskFilePath()))) {
    observer_ = std::make_unique<ObserverForwarder>();
    uploadMgr_ = std::make_unique<OVUserAssitantResUploadManager>();
    uploadMgr_->setObserver(observer_.get());
  }
  return uploadMgr_.get();
}

OVUserAssitantResUploadManager* OVUserAssistantErrorLogService::uploadManager() {
  QMutexLocker lock(&queueMutex_);
  return uploadMgr_.get();
}

OVUserAssistantErrorLogService::~OVUserAssistantErrorLogService() = default;

qint64 OVUserAssistantErrorLogService::requestTimeoutMs() { return gTimeoutMs.load(); }
void OVUserAssistantErrorLogService::setRequestTimeoutMsForTesting(qint64 ms) {
  gTimeoutMs.store(ms > 0 ? ms : 30000);
}

void OVUserAssistantErrorLogService::setResourceQueue(ResourceQueue queue) {
  QMutexLocker lock(&hookMutex());
  queueHook() = std::move(queue);
}
void OVUserAssistantErrorLogService::setResumeHook(std::function<void()> hook) {
  QMutexLocker lock(&hookMutex());
  resumeHook() = std::move(hook);
}

void OVUserAssistantErrorLogService::continueUploadResouces() {
  std::function<void()> hook;
  {
    QMutexLocker lock(&hookMutex());
    hook = resumeHook();
  }
  if (hook)
    hook();
  else if (OVUserAssitantResUploadManager* queue = ownQueue(false))
    queue->continueUploadResouces();
}

QString OVUserAssistantErrorLogService::workFolder(const char* sub) {
  return QDir::tempPath() + QStringLiteral("/UserAssistant/ErrorLog/") + QString::fromLatin1(sub);
}

QString OVUserAssistantErrorLogService::newGuid() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString OVUserAssistantErrorLogService::remoteResourceFolder(int productId, const QString& version,
                                                             const QString& guid) {
  return QStringLiteral("ResourceFile/%1/%2/%3/%4")
      .arg(productId)
      .arg(version, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMM/ddHHmmss")), guid);
}

QByteArray OVUserAssistantErrorLogService::indexDocument(const Entries& entries) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.writeStartDocument(QStringLiteral("1.0"));
  w.writeStartElement(QStringLiteral("IndexFile"));
  w.writeStartElement(QStringLiteral("Information"));
  for (const auto& [key, value] : entries) w.writeTextElement(key, value);
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

QString OVUserAssistantErrorLogService::buildIndexFileWithDictionary(const Entries& entries) {
  QString guid;
  for (const auto& [key, value] : entries)
    if (key == QLatin1String("Guid")) guid = value;
  if (guid.isEmpty() || guid.contains(u'/') || guid.startsWith(u'.')) return QString();
  const QByteArray sealed =
      encryptWithKey(indexDocument(entries), OVUserAssistantACLEntry::logKey());
  const QString path = workFolder("Indexs") + QStringLiteral("/%1.xml").arg(guid);
  QDir().mkpath(workFolder("Indexs"));
  return !sealed.isEmpty() && writeAtomically(path, sealed) ? path : QString();
}

QStringList OVUserAssistantErrorLogService::backupLogFiles(const QStringList& paths,
                                                           const QString& guid) {
  QDir().mkpath(workFolder("Logs"));
  QStringList copies;
  for (int i = 0; i < paths.size(); ++i) {
    const QString copy = copyInto(
        paths.at(i), workFolder("Logs") + QStringLiteral("/%1_%2.log").arg(guid).arg(i), true);
    if (!copy.isEmpty()) copies << copy;
  }
  return copies;
}

QString OVUserAssistantErrorLogService::backupCrashReport(const QString& path,
                                                          const QString& guid) {
  QDir().mkpath(workFolder("CrashReports"));
  return copyInto(path, workFolder("CrashReports") + QStringLiteral("/%1.crash").arg(guid), true);
}

QStringList OVUserAssistantErrorLogService::backupNoticeFiles(const QStringList& paths,
                                                              const QString& guid) {
  QDir().mkpath(workFolder("Notices"));
  QStringList copies;
  for (int i = 0; i < paths.size(); ++i) {
    const QString copy =
        copyInto(paths.at(i),
                 workFolder("Notices") + QStringLiteral("/%1_%2.feedback").arg(guid).arg(i), false);
    if (!copy.isEmpty()) copies << copy;
  }
  return copies;
}

bool OVUserAssistantErrorLogService::postFile(const QString& path, const QUrl& url) {
  if (url.isEmpty() || path.isEmpty() || !QFileInfo(path).isFile()) return false;
  const QByteArray boundary(kBoundary);
  const QByteArray prefix = "\r\n--" + boundary + "\r\n" +
                            MultipartFileBody::contentDisposition(QStringLiteral("log"), path) +
                            "\r\n" + "Content-Type: application/octet-stream\r\n\r\n";
  const QByteArray suffix = "\r\n--" + boundary + "--\r\n";
  const QByteArray answer = OVUserAssistantHttp::postFileBody(
      url, "multipart/form-data; boundary=" + boundary, prefix, path, suffix, requestTimeoutMs());
  if (answer.isEmpty()) return false;
  QDomDocument doc;
  if (!OVHPXMLHelper::setBoundedContent(doc, answer)) return false;
  const QString status =
      doc.documentElement().firstChildElement(QStringLiteral("status")).text().trimmed();
  bool ok = false;
  return status.toInt(&ok) == 200 && ok;
}

bool OVUserAssistantErrorLogService::postLogDataWithProductID(
    int productId, const QString& productVersion, const std::optional<QStringList>& logs,
    const QString& crashReport, const std::optional<QStringList>& resource,
    const std::optional<QStringList>& notice, const QString& errorType, const QString& byUser,
    int userType) {
  if (!OVUserAssistantACLEntry::global().errorDataUploadEnabledForProduct(productId,
                                                                          productVersion)) {
    tellObserver("errorLogUploadDidFaile:", QStringLiteral("0"));
    return false;
  }
  const QString guid = newGuid();
  const QStringList logCopies = logs ? backupLogFiles(*logs, guid) : QStringList();
  const QString crashCopy = backupCrashReport(crashReport, guid);
  const QStringList noticeCopies = notice ? backupNoticeFiles(*notice, guid) : QStringList();
  const qint64 now = QDateTime::currentSecsSinceEpoch();

  QVariantMap params{
      {QStringLiteral("m"), QStringLiteral("upload")},
      {QStringLiteral("type"), QStringLiteral("ErrorLogUpload")},
      {QStringLiteral("guid"), guid},
      {QStringLiteral("product_id"), QString::number(productId)},
      {QStringLiteral("version_name"), productVersion.isNull() ? QString("") : productVersion},
      {QStringLiteral("time"), QString::number(now)}};
  const Entries entries{
      {QStringLiteral("Guid"), guid},
      {QStringLiteral("Pid"), QString::number(productId)},
      {QStringLiteral("Version"), productVersion},
      {QStringLiteral("ErrorType"), errorType},
      {QStringLiteral("ErrorUnixTime"), QString::number(now)},
      {QStringLiteral("ClientSign"), OVHPConfig::clientID()},
      {QStringLiteral("IP"), OVUserAssistantUtility::ipAddress()},
      {QStringLiteral("Language"), OVUserAssistantUtility::systemLanguage()},
      {QStringLiteral("System"), OVUserAssistantUtility::systemName()},
      {QStringLiteral("ExFileNum"), QString::number(logCopies.size())},
      {QStringLiteral("HaveCrashFile"),
       crashCopy.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")},
      {QStringLiteral("HaveNoticeFile"),
       noticeCopies.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")},
      {QStringLiteral("ResourceFileNum"), QString::number(resource ? resource->size() : 0)},
      {QStringLiteral("UserEmail"), byUser},
      {QStringLiteral("UserType"), QString::number(userType)},
  };
  const QString index = buildIndexFileWithDictionary(entries);

  auto post = [&](const QString& copy, const char* type) {
    QVariantMap p = params;
    p.insert(QStringLiteral("file_name"), QFileInfo(copy).fileName());
    p.insert(QStringLiteral("file_type"), QString::fromLatin1(type));
    p.insert(QStringLiteral("filesize"), QString::number(QFileInfo(copy).size()));
    return postFile(copy, OVUserAssistantService::requestUrlWithParams(p));
  };

  if (index.isEmpty() || !post(index, "index")) {
    // A refused report is not sent later: none of its copies may stay behind.
    tellObserver("errorLogUploadDidFaile:", QStringLiteral("1"));
    removeAll(QStringList{index} + logCopies + QStringList{crashCopy} + noticeCopies);
    IM_Logger::share().info("the user-assistant service did not accept an error report");
    return false;
  }
  QFile::remove(index);
  for (const QString& copy : logCopies) {
    post(copy, "log");
    QFile::remove(copy);
  }
  if (!crashCopy.isEmpty()) {
    post(crashCopy, "crash");
    QFile::remove(crashCopy);
  }
  for (const QString& copy : noticeCopies) {
    post(copy, "feedback");
    QFile::remove(copy);
  }

  if (resource) {
    const qint64 limit = OVUserAssistantACLEntry::global().maxErrorLogResouceSizeForProduct(
        productId, productVersion);
    const QString folder = remoteResourceFolder(productId, productVersion, guid);
    ResourceQueue queue;
    {
      QMutexLocker lock(&hookMutex());
      queue = queueHook();
    }
    for (const QString& path : *resource) {
      const QFileInfo info(path);
      if (path.isEmpty() || !info.isFile() || info.size() > limit) continue;
      if (queue)
        queue(path, folder);
      else if (OVUserAssitantResUploadManager* own = ownQueue(true))
        own->addUploadTaskWith(path, folder);
      else
        IM_Logger::share().info("no upload queue for an attached file");
    }
  }
  tellObserver("errorLogDidUploadAs:", guid);
  return true;
}
