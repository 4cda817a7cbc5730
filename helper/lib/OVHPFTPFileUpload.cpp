#include "OVHPFTPFileUpload.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "FtpFileUploader.h"
#include "IM_Logger.h"
#include "OVHPAppleEventSender.h"

namespace {

struct SendState {
  OVHPFTPFileUpload* self;
  FILE* file;
  bool readError = false;
  std::function<void(qint64)> wrote;
  const std::atomic<bool>* cancelled;
};

size_t readBlock(char* buffer, size_t size, size_t count, void* user) {
  auto* state = static_cast<SendState*>(user);
  if (*state->cancelled) return CURL_READFUNC_ABORT;
  const size_t want = std::min<size_t>(size * count, OVHPFTPFileUpload::kBufferSize);
  const size_t got = std::fread(buffer, 1, want, state->file);
  if (got == 0 && std::ferror(state->file)) {
    state->readError = true;
    return CURL_READFUNC_ABORT;
  }
  if (got > 0) state->wrote(static_cast<qint64>(got));
  return got;
}

// Ends the transfer soon after cancel(), even while the server reads nothing.
int stopWhenCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// The account and the connection's limits, the same for the upload and
// for the question of what the server holds.
void setConnection(CURL* curl, const QByteArray& user, const QByteArray& pass) {
  if (!user.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
  }
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
}

}  // namespace

qint64 OVHPFTPFileUpload::remoteSize(const QByteArray& url, const QByteArray& user,
                                     const QByteArray& pass) const {
  CURL* curl = curl_easy_init();
  if (!curl) return 0;
  setConnection(curl, user, pass);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  const qint64 size = FtpFileUploader::remoteFilesizeOf(QString::fromUtf8(url), curl);
  curl_easy_cleanup(curl);
  return size;
}

OVHPFTPFileUpload::OVHPFTPFileUpload() {
  sink_ = [](const QString& bundleId, const QString& percent) {
    OVHPAppleEventSender::share().sendEvnet(bundleId, QStringLiteral("OVHPHelperControl"),
                                            QStringLiteral("uploadProcessPercent::"),
                                            {bundleId, percent});
  };
}

OVHPFTPFileUpload::~OVHPFTPFileUpload() {
  cancel();
  waitForEnd();
}

void OVHPFTPFileUpload::setProgressSink(ProgressSink sink) { sink_ = std::move(sink); }

bool OVHPFTPFileUpload::isSending() const { return sending_; }

QString OVHPFTPFileUpload::lastStatus() const {
  std::lock_guard lock(statusMutex_);
  return status_;
}

void OVHPFTPFileUpload::setStatus(const QString& status) {
  std::lock_guard lock(statusMutex_);
  status_ = status;
}

void OVHPFTPFileUpload::cancel() { cancelled_ = true; }

void OVHPFTPFileUpload::waitForEnd() {
  if (worker_.joinable()) worker_.join();
}

std::optional<QString> OVHPFTPFileUpload::smartURLForString(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const qsizetype scheme = trimmed.indexOf(QStringLiteral("://"));
  if (scheme < 0) return QStringLiteral("ftp://%1").arg(trimmed);
  if (trimmed.left(scheme).compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  return trimmed;
}

std::optional<QStringList> OVHPFTPFileUpload::ftpDirComponents(const QString& dir) {
  QStringList levels;
  for (const QString& level : dir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (level == QLatin1String(".") || level == QLatin1String("..") ||
        FtpFileUploader::hasControlCharacter(level))
      return std::nullopt;
    levels << level;
  }
  return levels;
}

QStringList OVHPFTPFileUpload::folderQuotes(const QStringList& levels) {
  // "*" in front: a refused MKD (the folder exists) does not stop the upload.
  QStringList quotes;
  for (qsizetype i = 0; i < levels.size(); ++i)
    quotes << QStringLiteral("*MKD ") + levels.mid(0, i + 1).join(QLatin1Char('/'));
  return quotes;
}

void OVHPFTPFileUpload::start(const QString& bundleId) {
  if (worker_.joinable()) return;
  productBundleID_ = bundleId;
  context_ = std::make_unique<QObject>();
  worker_ = std::thread([this] {
    run();
    ended_ = true;
  });
}

QString OVHPFTPFileUpload::percentText(quint64 bytes, quint64 total, bool confirmed) {
  double percent = total > 0 ? double(bytes) / double(total) * 100.0 : 100.0;
  // Only the server's answer at the end says that it holds the whole file.
  if (!confirmed) percent = std::min(percent, kUnconfirmedMaxPercent);
  return QString::asprintf("%0.1f", percent);
}

void OVHPFTPFileUpload::sendProgress(bool confirmed) {
  sendText(percentText(serverFileSize_, localFileSize_, confirmed));
}

void OVHPFTPFileUpload::sendText(const QString& text) {
  if (text == lastText_) return;
  lastText_ = text;
  const QString bundleId = productBundleID_;
  const ProgressSink sink = sink_;
  // In order, on the thread that started the upload.
  QMetaObject::invokeMethod(
      context_.get(), [sink, bundleId, text] { sink(bundleId, text); }, Qt::QueuedConnection);
}

void OVHPFTPFileUpload::run() {
  const QFileInfo info(filepath);
  localFileSize_ = info.exists() ? static_cast<quint64>(info.size()) : 0;
  const std::optional<QString> server = smartURLForString(ftpurl);
  const std::optional<QStringList> levels = ftpDirComponents(ftpdir);
  if (filepath.isEmpty() || !info.isFile() || !server) return;
  if (!levels || FtpFileUploader::hasControlCharacter(info.fileName())) {
    IM_Logger::share().info(
        QStringLiteral("the FTP folder or file name of %1 is refused").arg(filepath));
    return;
  }
  QString url = *server;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  for (const QString& level : *levels)
    url += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(level));
  url += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(info.fileName()));

  FILE* file = std::fopen(QFile::encodeName(filepath).constData(), "rb");
  if (!file) return;
  FtpFileUploader::globalInitOnce();
  CURL* curl = curl_easy_init();
  if (!curl) {
    std::fclose(file);
    return;
  }
  sending_ = true;
  setStatus(QStringLiteral("Opened connection"));
  const QByteArray address = url.toUtf8();
  const QByteArray user = username.toUtf8();
  const QByteArray pass = password.toUtf8();
  curl_slist* quotes = nullptr;
  QList<QByteArray> quoteTexts;
  for (const QString& quote : folderQuotes(*levels)) quoteTexts << quote.toUtf8();
  for (const QByteArray& quote : quoteTexts) quotes = curl_slist_append(quotes, quote.constData());

  SendState state{this, file, false,
                  [this](qint64 bytes) {
                    serverFileSize_ += static_cast<quint64>(bytes);
                    sendProgress(false);
                  },
                  &cancelled_};
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  setConnection(curl, user, pass);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_QUOTE, quotes);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled_);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kBufferSize));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBlock);
  curl_easy_setopt(curl, CURLOPT_READDATA, &state);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(localFileSize_));
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  curl_slist_free_all(quotes);
  std::fclose(file);

  if (result == CURLE_OK) {
    // The server answered that the transfer is complete.
    serverFileSize_ = localFileSize_.load();
    sendProgress(true);
  } else {
    // The bytes handed on are not what the server took: it is asked, and
    // the client hears that share and then that the upload failed.
    serverFileSize_ = cancelled_ ? 0 : static_cast<quint64>(remoteSize(address, user, pass));
    sendProgress(false);
    sendText(QString::fromLatin1(kFailedPercent));
  }
  sending_ = false;

  QString status;
  if (result == CURLE_OK)
    status = QStringLiteral("upload finish!");
  else if (cancelled_)
    status = QStringLiteral("Cancelled");
  else if (state.readError)
    status = QStringLiteral("File read error");
  else if (result == CURLE_COULDNT_CONNECT || result == CURLE_LOGIN_DENIED ||
           result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_OPERATION_TIMEDOUT)
    status = QStringLiteral("Stream open error");
  else
    status = QStringLiteral("Network write error");
  setStatus(status);
  IM_Logger::share().info(QStringLiteral("FTP upload of %1: %2").arg(filepath, status));
}
