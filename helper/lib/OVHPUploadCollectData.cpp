#include "OVHPUploadCollectData.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

#include "IM_Logger.h"
#include "OVHPBaseDataRecord.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPFileUploader.h"
#include "OVHPProductInfoManager.h"
#include "OVHPURLBuilder.h"
#include "OVHPUploadFileStatusResponseParser.h"
#include "OVHPWebCommunicate.h"
#include "OVHPXMLHelper.h"
#include "UserDefaults.h"

namespace {
const char kTimeRecordKey[] = "DataCollectTimeRecord";

QString today() { return OVHPComm::setCurrentDateFormat(QStringLiteral("yy.MM.dd")); }

// The upload answer that always reports, also for an answer that cannot be
// read (then as not taken), so that the archive never stays behind. It
// carries what was zipped, from which folder, and the archive posted: the
// rooms may swap and the day may change before the answer comes.
class CollectUploadAnswer : public OVHPUploadFileStatusResponseParser {
 public:
  using OVHPUploadFileStatusResponseParser::OVHPUploadFileStatusResponseParser;

  OVHPUploadCollectData::FolderSnapshot sent;
  QString folder;
  QString archive;

  void beginParseWithData(const QByteArray& data, bool hasData) override {
    OVHPUploadFileStatusResponseParser::beginParseWithData(data, hasData);
    if (!reported_) endParseError();
  }
  void endParseError() override {
    reported_ = true;
    OVHPUploadFileStatusResponseParser::endParseError();
  }

 protected:
  void didEndDocument() override {
    reported_ = true;
    OVHPUploadFileStatusResponseParser::didEndDocument();
  }

 private:
  bool reported_ = false;
};

// An upload that waits until the archive of its product version on its way
// is answered.
struct WaitingUpload {
  QString productId;
  QString version;
  QString folder;
  bool direct = false;
  bool operator==(const WaitingUpload&) const = default;
};

// Shared by every instance: all upload answers reach the kept one.
QSet<QString>& archivesOnTheirWay() {
  static QSet<QString> archives;
  return archives;
}
QList<WaitingUpload>& uploadsWaiting() {
  static QList<WaitingUpload> waiting;
  return waiting;
}
}  // namespace

OVHPUploadCollectData::OVHPUploadCollectData() {
  OVHPWebCommunicate::shareWebCommunicate().setDelegate(this);
  beginTimer_.setSingleShot(true);
  QObject::connect(&beginTimer_, &QTimer::timeout, [this] { handleTimer(); });
}

OVHPUploadCollectData::~OVHPUploadCollectData() {
  // Status answers still on their way go to the kept instance.
  auto& front = OVHPWebCommunicate::shareWebCommunicate();
  if (front.delegate() == this) front.setDelegate(this == &share() ? nullptr : &share());
}

OVHPUploadCollectData& OVHPUploadCollectData::share() {
  static OVHPUploadCollectData* instance = new OVHPUploadCollectData;
  return *instance;
}

void OVHPUploadCollectData::uploadZipFiles() {
  beginTimer_.start(OVHPConfig::dataBeginCheck() * 1000);
}

void OVHPUploadCollectData::handleTimer() {
  OVHPProductInfoManager& products = OVHPProductInfoManager::share();
  QStringList list = products.readUploadProductList().value_or(QStringList());
  if (list.isEmpty()) list = products.readProductList();
  for (const QString& productFolder : list) {
    const QString productId = QFileInfo(productFolder).fileName();
    if (!checkVersion({productId})) continue;
    QStringList versions = products.readSingleProductVersionList(productFolder);
    if (versions.isEmpty())
      versions =
          products.readSingleProductVersionList(OVHPConfig::currentDataRoom() + u'/' + productId);
    for (const QString& versionFolder : versions)
      requestStatus(productId, QFileInfo(versionFolder).fileName(), false);
  }
}

void OVHPUploadCollectData::uploadCurrentData(const QString& productId, const QString& version) {
  OVHPWebCommunicate::shareWebCommunicate().setDelegate(this);
  requestStatus(productId, version, true);
}

void OVHPUploadCollectData::requestStatus(const QString& productId, const QString& version,
                                          bool direct) {
  // Out of the improvement programme: nothing goes to the service.
  if (!OVHPBaseDataRecord::isCollecting()) return;
  const QString url = OVHPURLBuilder::Instance().uploadStatusURLString(productId, version);
  if (url.isEmpty()) return;
  auto& front = OVHPWebCommunicate::shareWebCommunicate();
  auto parser = std::make_shared<OVHPCheckUploadStatusResponseParser>(&front);
  parser->setProductID(productId);
  parser->setProductVersion(version);
  parser->setIsDirectUpload(direct);
  front.checkUploadStatus(url, parser);
}

QString OVHPUploadCollectData::productFolder(const QString& productId, const QString& version,
                                             bool direct) {
  const QString room = direct ? OVHPConfig::currentDataRoom() : OVHPConfig::lastDataRoom();
  if (room.isEmpty()) return QString();
  return room + QStringLiteral("/%1/%2").arg(productId, version);
}

void OVHPUploadCollectData::checkUploadStatusCallBack(OVHPCheckUploadStatusResponseParser* parser,
                                                      int status) {
  if (!parser) return;
  const QString productId = parser->productID();
  const QString version = parser->productVersion();
  if (productId.isEmpty() || version.isEmpty()) return;
  const bool direct = parser->isDirectUpload();
  const QString folder = productFolder(productId, version, direct);
  const QString archive = OVHPZipFileManager::zipFilePath(productId, version);
  if (status == 2) {
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
    QFile::remove(archive);
    OVHPConfig::setProductCollectStatusByServer(productId, version, false);
    return;
  }
  if (status != 1) return;
  OVHPConfig::setProductCollectStatusByServer(productId, version, true);
  // The user may have left the programme since the question was asked.
  if (!OVHPBaseDataRecord::isCollecting()) return;
  if (!direct && hasUpload(productId)) return;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  zipAndPost(productId, version, direct, folder);
}

bool OVHPUploadCollectData::zipAndPost(const QString& productId, const QString& version,
                                       bool direct, const QString& folder) {
  const QString archive = OVHPZipFileManager::zipFilePath(productId, version);
  if (archivesOnTheirWay().contains(archive)) {
    // Made over now, the archive that waits in the uploader's queue would
    // carry these files in place of those its answer takes away.
    const WaitingUpload next{productId, version, folder, direct};
    if (!uploadsWaiting().contains(next)) uploadsWaiting().append(next);
    return true;
  }
  // What is counted so far is on disk before the folder is zipped.
  OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
  QStringList added;
  if (!zipFileManager_.zipSingleProductFiles(folder, productId, version, &added) ||
      !QFileInfo(archive).isFile()) {
    QFile::remove(archive);
    return false;
  }
  auto answer = std::make_shared<CollectUploadAnswer>(&share());
  // Only what the archive holds counts as sent: a file it leaves out stays.
  answer->sent = snapshotOf(folder, added);
  answer->folder = folder;
  answer->archive = archive;
  answer->setProductID(productId);
  answer->setProductVersion(version);
  answer->setIsDirectUpload(direct);
  const QString url = OVHPURLBuilder::Instance().uploadZipDataURLString(productId, version);
  // On its way before it is handed over: a post that fails at once is
  // answered at once.
  archivesOnTheirWay().insert(archive);
  if (!OVHPFileUploader::shareFileUploader().uploadFile(answer, url, archive)) {
    archivesOnTheirWay().remove(archive);
    QFile::remove(archive);
    return false;
  }
  return true;
}

void OVHPUploadCollectData::uploadFileStatusDidFinish(OVHPUploadFileStatusResponseParser* parser,
                                                      const OVHPWebErrorOpt&) {
  if (!parser) return;
  const QString productId = parser->productID();
  const QString version = parser->productVersion();
  if (productId.isEmpty() || version.isEmpty()) return;
  auto* answer = dynamic_cast<CollectUploadAnswer*>(parser);
  if (parser->uploadFileStatus()) {
    // Only now, the service holds the data: what it was sent goes, from the
    // folder it was zipped from (the rooms may have swapped meanwhile).
    if (answer && !answer->folder.isEmpty()) {
      // Counts still in memory are on disk first, so that what is left is
      // worked out on the whole day files.
      OVHPDataAutoSaveQueue::share().forceSaveAndRelease();
      removeSent(answer->folder, answer->sent);
    }
    recordUploadTime(productId);
  } else {
    IM_Logger::share().info(QStringLiteral("usage data of %1 %2 not taken; kept for the next try")
                                .arg(productId, version));
  }
  const QString archive =
      answer ? answer->archive : OVHPZipFileManager::zipFilePath(productId, version);
  QFile::remove(archive);
  archivesOnTheirWay().remove(archive);
  // The next upload of this product version that waited for the archive.
  auto& waiting = uploadsWaiting();
  for (;;) {
    const auto it = std::find_if(waiting.begin(), waiting.end(), [&](const WaitingUpload& w) {
      return w.productId == productId && w.version == version;
    });
    if (it == waiting.end()) return;
    const WaitingUpload next = *it;
    waiting.erase(it);
    // As the status answer would be now: the user may have left the
    // programme, the service closed the switch, the folder gone.
    if (!OVHPBaseDataRecord::isCollecting() ||
        !OVHPConfig::productCollectStatusFromServer(next.productId, next.version) ||
        !QFileInfo(next.folder).isDir())
      continue;
    if (zipAndPost(next.productId, next.version, next.direct, next.folder)) return;
  }
}

void OVHPUploadCollectData::recordUploadTime(const QString& productId) {
  auto& defaults = platform::UserDefaults::standard();
  QVariantMap record = defaults.dictionaryForKey(QString::fromLatin1(kTimeRecordKey));
  const QString day = today();
  if (record.value(productId).toString() == day) return;
  record.insert(productId, day);
  defaults.setObject(record, QString::fromLatin1(kTimeRecordKey));
  defaults.synchronize();
}

bool OVHPUploadCollectData::hasUpload(const QString& productId) {
  const QVariant stored =
      platform::UserDefaults::standard().objectForKey(QString::fromLatin1(kTimeRecordKey));
  if (!stored.isValid()) return false;
  return stored.toMap().value(productId).toString() == today();
}

bool OVHPUploadCollectData::checkVersion(const QStringList& parts) {
  for (const QString& part : parts) {
    bool ok = false;
    const qlonglong value = part.toLongLong(&ok);
    if (ok && value != 0) return true;
  }
  return false;
}

// ---- what was sent ---------------------------------------------------------------

namespace {

// The leading integer of a count's text (as counting reads it).
long long countOf(const QString& text) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
  while (end < t.size() && t[end].isDigit()) ++end;
  bool ok = false;
  const long long value = t.left(end).toLongLong(&ok);
  return ok ? value : 0;
}

// A target or a count by what names it: its element name and attributes.
QString identityOf(const QDomElement& e) {
  QString id = e.tagName();
  for (const char* attribute : {"name", "type"}) {
    const QString key = QString::fromLatin1(attribute);
    if (e.hasAttribute(key)) id += QStringLiteral("\x1f%1=%2").arg(key, e.attribute(key));
  }
  return id;
}

// The counts of a day file: target identity → count identity → count.
QMap<QString, QMap<QString, long long>> countsOf(const QDomDocument& doc) {
  QMap<QString, QMap<QString, long long>> counts;
  for (QDomElement t = doc.documentElement().firstChildElement(); !t.isNull();
       t = t.nextSiblingElement())
    for (QDomElement c = t.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
      counts[identityOf(t)][identityOf(c)] += countOf(c.text());
  return counts;
}

// The day file less the counts sent; false when nothing is left of it.
bool subtractCounts(QDomDocument& doc, const QDomDocument& sent) {
  const auto sentCounts = countsOf(sent);
  bool anyLeft = false;
  QDomElement root = doc.documentElement();
  for (QDomElement t = root.firstChildElement(); !t.isNull();) {
    const QDomElement nextTarget = t.nextSiblingElement();
    const auto targetSent = sentCounts.value(identityOf(t));
    for (QDomElement c = t.firstChildElement(); !c.isNull();) {
      const QDomElement next = c.nextSiblingElement();
      const long long left = countOf(c.text()) - targetSent.value(identityOf(c));
      if (left > 0) {
        while (c.hasChildNodes()) c.removeChild(c.firstChild());
        c.appendChild(doc.createTextNode(QString::number(left)));
      } else {
        t.removeChild(c);
      }
      c = next;
    }
    if (t.firstChildElement().isNull())
      root.removeChild(t);
    else
      anyLeft = true;
    t = nextTarget;
  }
  return anyLeft;
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

OVHPUploadCollectData::FolderSnapshot OVHPUploadCollectData::snapshotOf(const QString& folder) {
  FolderSnapshot snapshot;
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
      snapshot.insert(root.relativeFilePath(path), file.readAll());
  }
  return snapshot;
}

OVHPUploadCollectData::FolderSnapshot OVHPUploadCollectData::snapshotOf(const QString& folder,
                                                                        const QStringList& paths) {
  FolderSnapshot snapshot;
  const QDir root(folder);
  for (const QString& path : paths) {
    QFile file(root.filePath(path));
    if (file.open(QIODevice::ReadOnly)) snapshot.insert(path, file.readAll());
  }
  return snapshot;
}

void OVHPUploadCollectData::removeSent(const QString& folder, const FolderSnapshot& sent) {
  const QString head = QStringLiteral("head.xml");
  const FolderSnapshot now = snapshotOf(folder);
  bool anyLeft = false;
  for (auto it = now.cbegin(); it != now.cend(); ++it) {
    const QString path = folder + QLatin1Char('/') + it.key();
    if (it.key() == head) continue;  // decided last
    if (!sent.contains(it.key())) {
      anyLeft = true;  // recorded after the archive was made
      continue;
    }
    const QByteArray& was = sent[it.key()];
    if (it.value() == was) {
      QFile::remove(path);
      continue;
    }
    if (it.key().endsWith(QLatin1String(".txt"))) {
      // Lines are only ever added after the ones there.
      if (it.value().startsWith(was)) {
        QByteArray rest = it.value().mid(was.size());
        if (rest.startsWith('\n')) rest.remove(0, 1);
        if (rest.isEmpty()) {
          QFile::remove(path);
        } else {
          anyLeft = true;
          if (!writeWhole(path, rest))
            IM_Logger::share().error(QStringLiteral("cannot write %1").arg(path));
        }
      } else {
        anyLeft = true;
      }
      continue;
    }
    QDomDocument current;
    QDomDocument before;
    if (it.key().endsWith(QLatin1String(".xml")) &&
        OVHPXMLHelper::setBoundedContent(current, it.value()) &&
        OVHPXMLHelper::setBoundedContent(before, was)) {
      // A day file holds the whole day: the counts sent come off.
      if (!subtractCounts(current, before)) {
        QFile::remove(path);
        continue;
      }
      if (!OVHPComm::saveXMLFile(path, current))
        IM_Logger::share().error(QStringLiteral("cannot write %1").arg(path));
    }
    anyLeft = true;
  }
  // "head.xml" is written once per folder: it stays with data that stays.
  if (!anyLeft) {
    QDir(folder).removeRecursively();
    return;
  }
  QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
  QStringList folders;
  while (dirs.hasNext()) folders << dirs.next();
  // The deepest first.
  std::sort(folders.begin(), folders.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& f : folders) QDir().rmdir(f);
}
