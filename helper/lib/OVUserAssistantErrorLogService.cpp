#include "OVUserAssistantErrorLogService.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUuid>
#include <QXmlStreamWriter>
#include <atomic>
#include <cerrno>
#include <cstdlib>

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
#include "Paths.h"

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

// The root of the working folders. The logs, crash reports and the user's
// address in them are private: the root is "UserAssistant" in the temporary
// folder when that is a folder of the user's own, else (another user made
// it, or planted a link there) one in the helper's own folder.
QString errorLogRoot() {
  const QString shared = QDir::tempPath() + QStringLiteral("/UserAssistant");
  if (platform::Paths::makePrivateFolder(shared, true)) return shared + QStringLiteral("/ErrorLog");
  const QString own = OVHPConfig::tempDir() + QStringLiteral("UserAssistant");
  if (!platform::Paths::makePrivateFolder(own, true))
    IM_Logger::share().error(QStringLiteral("no private folder for error reports at %1").arg(own));
  return own + QStringLiteral("/ErrorLog");
}

// The working folder sub, made private (with its parent); "" when it cannot be.
QString preparedFolder(const char* sub) {
  const QString root = errorLogRoot();
  const QString folder = root + QLatin1Char('/') + QString::fromLatin1(sub);
  if (!platform::Paths::makePrivateFolder(root, true) ||
      !platform::Paths::makePrivateFolder(folder, true))
    return QString();
  return folder;
}

// Writes a file that only the user may read: fill() writes its bytes to a
// temporary file beside path, made 0600 at its creation (whatever the
// umask), which is renamed to path when whole.
bool writePrivateFile(const QString& path, const std::function<bool(int fd)>& fill) {
  QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool filled = fill(fd);
  const bool closed = ::close(fd) == 0;
  if (filled && closed && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0)
    return true;
  ::unlink(temp.constData());
  return false;
}

bool writeAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

bool writePrivateFile(const QString& path, const QByteArray& data) {
  return writePrivateFile(path,
                          [&](int fd) { return writeAll(fd, data.constData(), data.size()); });
}

// At most limit bytes of the file: all of a small one, the newest end (the
// last limit bytes, where a program writes its latest lines and its error)
// of a big one. Null when it cannot be read.
QByteArray readNewestEnd(const QString& path, qint64 limit) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return QByteArray();
  const qint64 size = in.size();
  if (size > limit && !in.seek(size - limit)) return QByteArray();
  QByteArray bytes = in.read(limit);
  if (bytes.isNull()) bytes = QByteArray("");
  return bytes;
}

// A copy of source at target, enciphered or unchanged; "" when it cannot be made.
QString copyInto(const QString& source, const QString& target, bool encipher) {
  QFileInfo info(source);
  if (source.isEmpty() || target.isEmpty() || !info.isFile()) return QString();
  if (!encipher) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return QString();
    const bool copied = writePrivateFile(target, [&](int fd) {
      QByteArray block(64 * 1024, Qt::Uninitialized);
      for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(fd, block.constData(), n)) return false;
      }
    });
    return copied ? target : QString();
  }
  const QByteArray plain = readNewestEnd(source, OVUserAssistantErrorLogService::kMaxLogCopyBytes);
  if (plain.isNull()) return QString();
  const QByteArray sealed = encryptWithKey(plain, OVUserAssistantACLEntry::logKey());
  if (sealed.isEmpty()) return QString();
  return writePrivateFile(target, sealed) ? target : QString();
}

void removeAll(const QStringList& paths) {
  for (const QString& p : paths)
    if (!p.isEmpty()) QFile::remove(p);
}

}  // namespace

OVUserAssistantErrorLogService::OVUserAssistantErrorLogService() {
  for (const char* sub : {"Indexs", "Logs", "Notices", "CrashReports"}) preparedFolder(sub);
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
  return errorLogRoot() + QLatin1Char('/') + QString::fromLatin1(sub);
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

QStringList OVUserAssistantErrorLogService::remoteResourceNames(const QStringList& paths) {
  QSet<QString> taken;
  for (const QString& path : paths) taken.insert(QFileInfo(path).fileName().toLower());
  QSet<QString> given;
  QStringList names;
  for (const QString& path : paths) {
    const QString own = QFileInfo(path).fileName();
    QString name = own;
    if (given.contains(name.toLower())) {
      // A dot that starts the name is no suffix (".profile").
      const qsizetype dot = own.lastIndexOf(QLatin1Char('.'));
      const QString stem = dot > 0 ? own.left(dot) : own;
      const QString suffix = dot > 0 ? own.mid(dot) : QString();
      for (int n = 2;; ++n) {
        name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        // Not one another attached file has as its own name either.
        if (!given.contains(name.toLower()) && !taken.contains(name.toLower())) break;
      }
    }
    given.insert(name.toLower());
    names << name;
  }
  return names;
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
  const QString folder = preparedFolder("Indexs");
  if (folder.isEmpty()) return QString();
  const QString path = folder + QStringLiteral("/%1.xml").arg(guid);
  return !sealed.isEmpty() && writePrivateFile(path, sealed) ? path : QString();
}

QStringList OVUserAssistantErrorLogService::backupLogFiles(const QStringList& paths,
                                                           const QString& guid) {
  const QString folder = preparedFolder("Logs");
  QStringList copies;
  if (folder.isEmpty()) return copies;
  for (int i = 0; i < paths.size(); ++i) {
    const QString copy =
        copyInto(paths.at(i), folder + QStringLiteral("/%1_%2.log").arg(guid).arg(i), true);
    if (!copy.isEmpty()) copies << copy;
  }
  return copies;
}

QString OVUserAssistantErrorLogService::backupCrashReport(const QString& path,
                                                          const QString& guid) {
  const QString folder = preparedFolder("CrashReports");
  if (folder.isEmpty()) return QString();
  return copyInto(path, folder + QStringLiteral("/%1.crash").arg(guid), true);
}

QStringList OVUserAssistantErrorLogService::backupNoticeFiles(const QStringList& paths,
                                                              const QString& guid) {
  const QString folder = preparedFolder("Notices");
  QStringList copies;
  if (folder.isEmpty()) return copies;
  for (int i = 0; i < paths.size(); ++i) {
    const QString copy =
        copyInto(paths.at(i), folder + QStringLiteral("/%1_%2.feedback").arg(guid).arg(i), false);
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
    QStringList sent;
    for (const QString& path : *resource) {
      const QFileInfo info(path);
      if (!path.isEmpty() && info.isFile() && info.size() <= limit) sent << path;
    }
    const QStringList names = remoteResourceNames(sent);
    for (qsizetype i = 0; i < sent.size(); ++i) {
      // The name is given only where it differs from the file's own, so
      // that a task reads as before where there is no clash.
      const QString name =
          names.at(i) == QFileInfo(sent.at(i)).fileName() ? QString() : names.at(i);
      if (queue)
        queue(sent.at(i), folder, name);
      else if (OVUserAssitantResUploadManager* own = ownQueue(true))
        own->addUploadTaskWith(sent.at(i), folder, name);
      else
        IM_Logger::share().info("no upload queue for an attached file");
    }
  }
  tellObserver("errorLogDidUploadAs:", guid);
  return true;
}
