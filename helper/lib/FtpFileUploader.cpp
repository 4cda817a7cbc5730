#include "FtpFileUploader.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool segmentAllowed(const QString& segment) {
  return !segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String("..") &&
         !FtpFileUploader::hasControlCharacter(segment);
}

struct ReadState {
  FILE* file = nullptr;
  OVUserAssistantResUploadTaskPtr task;
  FtpFileTransferDelegate* delegate = nullptr;
  const bool* stopping = nullptr;
  std::mutex* mutex = nullptr;
};

// The file goes in blocks of this size, each sent whole on the data
// connection: at 32 KiB a 500 MB upload took a tenth longer than curl's own
// 64 KiB blocks; 256 KiB leaves the sending to the network.
constexpr long kBlockBytes = 256 * 1024;

size_t readBlock(char* buffer, size_t size, size_t count, void* user) {
  auto* state = static_cast<ReadState*>(user);
  {
    std::lock_guard lock(*state->mutex);
    if (*state->stopping) return CURL_READFUNC_ABORT;
  }
  const size_t want = std::min<size_t>(size * count, kBlockBytes);
  const size_t got = std::fread(buffer, 1, want, state->file);
  if (got == 0 && std::ferror(state->file)) return CURL_READFUNC_ABORT;
  state->task->uploadedsize += static_cast<qint64>(got);
  if (got > 0 && state->delegate) state->delegate->uploadDidProgress(state->task);
  return got;
}

// Ends a transfer soon after the uploader is told to stop.
int stopWhenStopping(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<ReadState*>(user);
  std::lock_guard lock(*state->mutex);
  return *state->stopping ? 1 : 0;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

bool FtpFileUploader::hasControlCharacter(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

void FtpFileUploader::globalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

FtpFileUploader::FtpFileUploader(const QString& address, const QString& username,
                                 const QString& password)
    : ftpAddr_(address), username_(username), password_(password) {
  globalInitOnce();
  worker_ = std::thread([this] { workerLoop(); });
}

FtpFileUploader::~FtpFileUploader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void FtpFileUploader::setDelegate(FtpFileTransferDelegate* delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

FtpFileTransferDelegate* FtpFileUploader::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

bool FtpFileUploader::isUploading() const {
  std::lock_guard lock(mutex_);
  return isUploading_;
}

void FtpFileUploader::setTransferLimits(long connectTimeoutSeconds, long lowSpeedBytes,
                                        long lowSpeedSeconds) {
  std::lock_guard lock(mutex_);
  connectTimeout_ = connectTimeoutSeconds;
  lowSpeedBytes_ = lowSpeedBytes;
  lowSpeedSeconds_ = lowSpeedSeconds;
}

std::optional<QString> FtpFileUploader::remoteFileURL(const QString& host, const QString& folder,
                                                      const QString& fileName) {
  if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@')) ||
      host.contains(QLatin1Char(' ')) || hasControlCharacter(host))
    return std::nullopt;
  QString url = QStringLiteral("ftp://") + host;
  QStringList segments = folder.split(QLatin1Char('/'));
  segments << fileName;
  for (const QString& segment : segments) {
    if (!segmentAllowed(segment)) return std::nullopt;
    url += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
  }
  return url;
}

qint64 FtpFileUploader::remoteFilesizeOf(const QString& url, void* handle) {
  CURL* curl = static_cast<CURL*>(handle);
  const QByteArray address = url.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  qint64 size = 0;
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0)
      size = length;
  }
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
  return size;
}

bool FtpFileUploader::uploadTask(const OVUserAssistantResUploadTaskPtr& task) {
  if (!task || ftpAddr_.isEmpty() || task->sourceFile.isEmpty() || task->targetPath.isEmpty())
    return false;
  if (!remoteFileURL(ftpAddr_, task->targetPath, task->remoteFileName())) return false;
  const QByteArray path = task->sourceFile.toLocal8Bit();
  struct stat status {};
  if (::stat(path.constData(), &status) != 0) {
    std::printf("Couldn't open file '%s': %s\n", path.constData(), std::strerror(errno));
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    if (isUploading_ || stopping_) return false;
    isUploading_ = true;
    pending_.push_back(task);
  }
  wake_.notify_all();
  return true;
}

void FtpFileUploader::workerLoop() {
  for (;;) {
    OVUserAssistantResUploadTaskPtr task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      task = pending_.front();
      pending_.pop_front();
    }
    runTransfer(task);
  }
}

void FtpFileUploader::runTransfer(const OVUserAssistantResUploadTaskPtr& task) {
  FtpFileTransferDelegate* delegate;
  long limits[3];
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
    limits[0] = connectTimeout_;
    limits[1] = lowSpeedBytes_;
    limits[2] = lowSpeedSeconds_;
  }
  if (delegate) delegate->uploadDidStart(task);

  const QString url = *remoteFileURL(ftpAddr_, task->targetPath, task->remoteFileName());
  const QByteArray address = url.toUtf8();
  const QByteArray user = username_.toUtf8();
  const QByteArray pass = password_.toUtf8();
  const QByteArray path = task->sourceFile.toLocal8Bit();

  CURLcode result = CURLE_READ_ERROR;
  FILE* file = std::fopen(path.constData(), "rb");
  CURL* curl = file ? curl_easy_init() : nullptr;
  if (curl) {
    struct stat status {};
    ::fstat(fileno(file), &status);
    const qint64 localSize = status.st_size;
    std::printf("Local file size: %lld bytes.\n", static_cast<long long>(localSize));
    std::fflush(stdout);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits[0]);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits[1]);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits[2]);
    curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, limits[2]);

    const qint64 remoteSize = remoteFilesizeOf(url, curl);
    qint64 offset = 0;
    if (remoteSize > 0 && remoteSize < localSize) {
      offset = remoteSize;
      curl_easy_setopt(curl, CURLOPT_APPEND, 1L);
      std::fseek(file, static_cast<long>(offset), SEEK_SET);
    }
    task->uploadedsize = offset;

    ReadState state{file, task, delegate, &stopping_, &mutex_};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBlock);
    curl_easy_setopt(curl, CURLOPT_READDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopWhenStopping);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kBlockBytes);
    // Only what is left to send: the rest after the server's part.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(localSize - offset));
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    result = curl_easy_perform(curl);
    if (result != CURLE_OK)
      std::fprintf(stderr, "curl_easy_perform() faile:%s\n", curl_easy_strerror(result));
    curl_easy_cleanup(curl);
  }
  if (file) std::fclose(file);
  task->errorCode = result == CURLE_OK ? 0 : static_cast<int>(result);
  {
    std::lock_guard lock(mutex_);
    isUploading_ = false;
  }
  if (!delegate) return;
  if (result == CURLE_OK)
    delegate->uploadDidFinish(task);
  else
    delegate->uploadDidFaile(task);
}
