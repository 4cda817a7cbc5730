#include "OVHPUploadCollectData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "IM_Logger.h"
#include "OVHPBaseDataRecord.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"
#include "OVHPFileUploader.h"
#include "OVHPProductInfoManager.h"
#include "OVHPURLBuilder.h"
#include "OVHPUploadFileStatusResponseParser.h"
#include "OVHPWebCommunicate.h"
#include "UserDefaults.h"

namespace {
const char kTimeRecordKey[] = "DataCollectTimeRecord";

QString today() { return OVHPComm::setCurrentDateFormat(QStringLiteral("yy.MM.dd")); }

// The upload answer that always reports, also for an answer that cannot be
// read (then as not taken), so that the archive never stays behind.
class CollectUploadAnswer : public OVHPUploadFileStatusResponseParser {
 public:
  using OVHPUploadFileStatusResponseParser::OVHPUploadFileStatusResponseParser;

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
  if (!zipFileManager_.zipSingleProductFiles(folder, productId, version) ||
      !QFileInfo(archive).isFile()) {
    QFile::remove(archive);
    return;
  }
  auto answer = std::make_shared<CollectUploadAnswer>(&share());
  answer->setProductID(productId);
  answer->setProductVersion(version);
  answer->setIsDirectUpload(direct);
  const QString url = OVHPURLBuilder::Instance().uploadZipDataURLString(productId, version);
  if (!OVHPFileUploader::shareFileUploader().uploadFile(answer, url, archive))
    QFile::remove(archive);
}

void OVHPUploadCollectData::uploadFileStatusDidFinish(OVHPUploadFileStatusResponseParser* parser,
                                                      const OVHPWebErrorOpt&) {
  if (!parser) return;
  const QString productId = parser->productID();
  const QString version = parser->productVersion();
  if (productId.isEmpty() || version.isEmpty()) return;
  if (parser->uploadFileStatus()) {
    // Only now, the service holds the data.
    const QString folder = productFolder(productId, version, parser->isDirectUpload());
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
    recordUploadTime(productId);
  } else {
    IM_Logger::share().info(QStringLiteral("usage data of %1 %2 not taken; kept for the next try")
                                .arg(productId, version));
  }
  QFile::remove(OVHPZipFileManager::zipFilePath(productId, version));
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
