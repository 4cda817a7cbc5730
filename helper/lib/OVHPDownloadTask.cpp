#include "OVHPDownloadTask.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

#include "IM_Logger.h"
#include "OVHPConfig.h"
#include "Paths.h"

namespace {

struct StateName {
  qint32 state;
  const char* name;
};

constexpr StateName kStateNames[] = {
    {OVHPDownloadTask::Waiting, "Waiting"},
    {OVHPDownloadTask::Downloading, "Downloading"},
    {OVHPDownloadTask::Stop, "Stop"},
    {OVHPDownloadTask::WaitForContinue, "WaitForContinue"},
    {OVHPDownloadTask::DownloadFinished, "DownloadFinished"},
    {OVHPDownloadTask::WaitForInstall, "WaitForInstall"},
    {OVHPDownloadTask::InstallFinished, "InstallFinished"},
    {OVHPDownloadTask::InstallNextTime, "dtInstallNextTime"},
    {OVHPDownloadTask::Error, "Error"},
};

void appendText(QDomElement& parent, const QString& name, const QString& text) {
  QDomDocument doc = parent.ownerDocument();
  QDomElement child = doc.createElement(name);
  if (!text.isEmpty()) child.appendChild(doc.createTextNode(text));
  parent.appendChild(child);
}

}  // namespace

OVHPDownloadTask::OVHPDownloadTask() = default;

OVHPDownloadTask::OVHPDownloadTask(const QString& productID, const QString& productVersion,
                                   const QString& downloadURLString, const QString& destination)
    : productID_(productID),
      productVersion_(productVersion),
      downloadURLString_(downloadURLString),
      destination_(destination) {}

OVHPDownloadTask::~OVHPDownloadTask() = default;

QString OVHPDownloadTask::stateToString(qint32 state) {
  for (const StateName& s : kStateNames)
    if (s.state == state) return QLatin1String(s.name);
  return QStringLiteral("Waiting");
}

qint32 OVHPDownloadTask::stringToState(const QString& name) {
  for (const StateName& s : kStateNames)
    if (name == QLatin1String(s.name)) return s.state;
  return Waiting;
}

bool OVHPDownloadTask::serial(QDomElement& element) const {
  if (element.isNull()) return false;
  appendText(element, QStringLiteral("productID"), productID_);
  appendText(element, QStringLiteral("productVersion"), productVersion_);
  appendText(element, QStringLiteral("downloadURLString"), downloadURLString_);
  appendText(element, QStringLiteral("destination"), destination_);
  appendText(element, QStringLiteral("expectedContentLength"),
             QString::number(expectedContentLength_));
  appendText(element, QStringLiteral("downloadedSoFar"), QString::number(downloadedSoFar_));
  appendText(element, QStringLiteral("state"), stateToString(state_));
  if (state_ == Error && downloadError_)
    appendText(element, QStringLiteral("errorDescription"), downloadError_->description);
  if (!bindedProductPID_.isEmpty())
    appendText(element, QStringLiteral("bindedAppPID"), bindedProductPID_);
  if (!bindAppName_.isEmpty()) appendText(element, QStringLiteral("bindAppName"), bindAppName_);
  if (!resumeData_.isEmpty())
    appendText(element, QStringLiteral("resumeData"), QString::fromUtf8(resumeData_));
  return true;
}

bool OVHPDownloadTask::deSerial(const QDomElement& element) {
  if (element.isNull()) return false;
  for (QDomElement child = element.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement()) {
    const QString name = child.tagName();
    const QString text = child.text();
    if (name == QLatin1String("productID")) {
      productID_ = text;
    } else if (name == QLatin1String("productVersion")) {
      productVersion_ = text;
    } else if (name == QLatin1String("downloadURLString")) {
      downloadURLString_ = text;
    } else if (name == QLatin1String("bindAppName")) {
      bindAppName_ = text;
    } else if (name == QLatin1String("bindedAppPID")) {
      bindedProductPID_ = text;
    } else if (name == QLatin1String("destination")) {
      destination_ = text;
      if (!destination_.isEmpty() && !QFileInfo::exists(destination_))
        QDir().mkpath(QFileInfo(destination_).absolutePath());
    } else if (name == QLatin1String("expectedContentLength")) {
      expectedContentLength_ = text.trimmed().toLongLong();
    } else if (name == QLatin1String("downloadedSoFar")) {
      downloadedSoFar_ = text.trimmed().toLongLong();
    } else if (name == QLatin1String("state")) {
      state_ = stringToState(text);
    } else if (name == QLatin1String("resumeData")) {
      resumeData_ = text.toUtf8();
    }
  }
  if (state_ == Created) state_ = Waiting;
  // Installed and failed records stay as written: the manager leaves them
  // out of its list.
  if (state_ == InstallFinished || state_ == Error) return true;
  // A transfer that was stopped, or cut off by the end of the program, goes
  // on from its partial file when that file still fits the resume data; it
  // is queued again (4) when it was running.
  if ((state_ == Downloading || state_ == Stop || state_ == WaitForContinue) &&
      resumeDataMatchesPartialFile(state_ == Downloading)) {
    if (state_ == Downloading) {
      state_ = WaitForContinue;
      interruptedWhenRead_ = true;
    }
    return true;
  }
  if (!destination_.isEmpty() && QFileInfo(destination_).isFile()) {
    if (state_ == Downloading) clear();
    if (state_ == WaitForInstall) state_ = InstallNextTime;
  } else {
    clear();
  }
  return true;
}

bool OVHPDownloadTask::resumeDataMatchesPartialFile(bool interrupted) {
  const auto info = OVHPURLDownload::parseResumeData(resumeData_);
  if (!info || destination_.isEmpty() || info->url != downloadURLString_) return false;
  const QFileInfo part(destination_ + QStringLiteral(".part"));
  if (!part.isFile()) return false;
  if (part.size() == info->offset) return true;
  if (!interrupted || part.size() < info->offset) return false;
  OVHPURLDownload::ResumeInfo grown = *info;
  grown.offset = part.size();
  resumeData_ = OVHPURLDownload::makeResumeData(grown);
  return true;
}

void OVHPDownloadTask::dropDownload() { urlDownload_.reset(); }

void OVHPDownloadTask::start() {
  if (state_ != Waiting && state_ != WaitForContinue && state_ != WaitForInstall) return;
  dropDownload();
  if (state_ == WaitForInstall) {
    if (delegate_) delegate_->downloadDidFinished(this, destination_);
    return;
  }
  if (state_ == WaitForContinue && !resumeData_.isEmpty() && resumeDataMatchesPartialFile()) {
    auto download = std::make_unique<OVHPURLDownload>(resumeData_, destination_, urlDelegate());
    if (download->isValid()) {
      download->setDeletesFileUponFailure(false);
      download->setMaxBytes(OVHPURLDownload::defaultMaxBytes());
      download->setStallTimeout(std::max(60, OVHPConfig::webConnectTimeoutInterval()));
      urlDownload_ = std::move(download);
      state_ = Downloading;
      urlDownload_->start();
      return;
    }
  }
  startFresh();
}

void OVHPDownloadTask::startFresh() {
  clear();
  auto download =
      std::make_unique<OVHPURLDownload>(downloadURLString_, destination_, urlDelegate());
  download->setDeletesFileUponFailure(false);
  download->setMaxBytes(OVHPURLDownload::defaultMaxBytes());
  download->setStallTimeout(std::max(60, OVHPConfig::webConnectTimeoutInterval()));
  if (destination_.isEmpty()) {
    download->setSuggestedFolder(
        platform::Paths::expandTilde(OVHPConfig::productUpdateDownloadPath()));
    download->setReservedPaths(reservedPaths_);
  }
  urlDownload_ = std::move(download);
  state_ = Downloading;
  urlDownload_->start();
}

void OVHPDownloadTask::stop() {
  switch (state_) {
    case Waiting:
    case WaitForContinue:
      state_ = Stop;
      break;
    case Downloading:
      if (!urlDownload_) return;
      state_ = Stop;
      urlDownload_->cancel();
      resumeData_ = urlDownload_->resumeData();
      if (delegate_) delegate_->downloadDidStoped(this);
      break;
    case WaitForInstall:
      state_ = InstallNextTime;
      if (delegate_) delegate_->downloadWaitForInstallDidStoped(this);
      break;
    default:
      break;
  }
}

void OVHPDownloadTask::cancel() {
  if (urlDownload_) urlDownload_->cancel();
}

void OVHPDownloadTask::clear() {
  dropDownload();
  resumeData_.clear();
  state_ = Waiting;
  expectedContentLength_ = 0;
  downloadedSoFar_ = 0;
}

void OVHPDownloadTask::waiting() { state_ = Waiting; }
void OVHPDownloadTask::continue_() { state_ = WaitForContinue; }
void OVHPDownloadTask::waitForInstall() { state_ = WaitForInstall; }

void OVHPDownloadTask::installed() {
  state_ = InstallFinished;
  if (delegate_) delegate_->downloadTaskDidInstalled(this);
}

void OVHPDownloadTask::installedNextTime() {
  state_ = InstallNextTime;
  if (delegate_) delegate_->downloadTaskDidInstallNextTime(this);
}

float OVHPDownloadTask::progress() const {
  // No length (or a nonsensical one): no percentage.
  if (expectedContentLength_ <= 0) return 0.0f;
  return float(downloadedSoFar_ * 100 / expectedContentLength_);
}

bool OVHPDownloadTask::sameTask(const OVHPDownloadTask* task) const {
  return task && (task == this || task->productID_ == productID_);
}

bool OVHPDownloadTask::sameTaskByProductID(const QString& productID) const {
  return productID_ == productID;
}

// ---- the URL download's reports ---------------------------------------------

void OVHPDownloadTask::urlDownloadDecideDestination(OVHPURLDownload* download,
                                                    const QString& path) {
  if (download != urlDownload_.get()) return;
  destination_ = path;
}

void OVHPDownloadTask::urlDownloadDidReceiveResponse(OVHPURLDownload* download,
                                                     qint64 expectedLength) {
  if (download != urlDownload_.get()) return;
  expectedContentLength_ = expectedLength;
  if (expectedContentLength_ > 0) downloadedSoFar_ = 0;
}

void OVHPDownloadTask::urlDownloadWillResume(OVHPURLDownload* download, qint64 offset) {
  if (download != urlDownload_.get()) return;
  downloadedSoFar_ = offset;
}

void OVHPDownloadTask::urlDownloadDidBegin(OVHPURLDownload* download) {
  if (download != urlDownload_.get()) return;
  // What the state file records while the transfer runs.
  resumeData_ = download->beganResumeData();
  if (delegate_) delegate_->downloadDidBegined(this);
}

void OVHPDownloadTask::urlDownloadDidReceiveData(OVHPURLDownload* download, qint64 length) {
  if (download != urlDownload_.get()) return;
  downloadedSoFar_ += length;
  if (expectedContentLength_ > 0 && downloadedSoFar_ >= expectedContentLength_)
    downloadedSoFar_ = expectedContentLength_;
  if (delegate_) delegate_->downloadProgress(this, expectedContentLength_, downloadedSoFar_);
}

void OVHPDownloadTask::urlDownloadDidFinish(OVHPURLDownload* download) {
  if (download != urlDownload_.get()) return;
  resumeData_.clear();
  state_ = WaitForInstall;
  if (delegate_) delegate_->downloadDidFinished(this, destination_);
}

void OVHPDownloadTask::urlDownloadDidFail(OVHPURLDownload* download, const OVHPWebError& error) {
  if (download != urlDownload_.get()) return;
  downloadError_ = error;
  IM_Logger::share().error(QStringLiteral("download of %1 failed: %2 (%3)")
                               .arg(productID_, error.description)
                               .arg(error.code));
  if (delegate_) delegate_->downloadFailWithError(this, error);
}
