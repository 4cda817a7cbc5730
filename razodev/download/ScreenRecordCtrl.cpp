#include "ScreenRecordCtrl.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "ApplicationMainWindow.h"
#include "DAZGaCollectManager.h"
#include "IM_Logger.h"
#include "ScreenRecordServer.h"
#include "VDFileNames.h"

namespace {

std::atomic<bool> g_recording{false};

}  // namespace

ScreenRecordCtrl::ScreenRecordCtrl(ScreenRecordServer* server)
    : server_(server ? server : ScreenRecordServer::sharedScreenRecordServer()) {}

ScreenRecordCtrl::~ScreenRecordCtrl() {
  server_->disConnection();
  if (owner_) {
    // Its user let go of a running recording: stop it rather than leave the
    // flag set with nobody to clear it.
    IM_Logger::share().error("%s recording abandoned by its controller", __func__);
    server_->stopRecording();
    g_recording = false;
  }
}

bool ScreenRecordCtrl::IsRecording() { return g_recording; }

void ScreenRecordCtrl::showScreenRecordWnd() {
  bool expected = false;
  if (!g_recording.compare_exchange_strong(expected, true)) {
    IM_Logger::share().error("%s Current is Recording!", __func__);
    if (delegate_) delegate_->cropWillClose(this);
    return;
  }
  owner_ = true;
  DAZGaCollectManager::collectRecordStart();
  // The sound comes from the sound server's monitor of the default output:
  // there is no sound card to install and nothing to ask.
  mainWnd_ = applicationMainWindow();
  if (mainWnd_) mainWnd_->showMinimized();
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    recordOutputFile_.clear();
    startedAt_ = QDateTime();
  }
  server_->setDelegate(this);
  server_->launchScreenRecordClient();
}

void ScreenRecordCtrl::screenRecordIsStartNeedUpdateButtonState() {
  IM_Logger::share().info("%s Enter", __func__);
  // The recording is named after this moment, when its first frames are
  // written.
  const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
  std::lock_guard<std::mutex> lock(fileMutex_);
  if (!startedAt_.isValid()) startedAt_ = now;
}

void ScreenRecordCtrl::screenRecordIsFailed() { IM_Logger::share().info("%s Enter", __func__); }

void ScreenRecordCtrl::screenRecordIsOverNeedAddFileToResource(const QString& path) {
  IM_Logger::share().info("%s recordPath:%s", __func__, qPrintable(path));
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    recordOutputFile_ = path;
  }
  QMetaObject::invokeMethod(
      this, [this] { recordDidStop(); }, Qt::QueuedConnection);
  server_->disConnection();
}

void ScreenRecordCtrl::screenRecordIsStoppedNeedUpdateButtonState() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        QString file;
        {
          std::lock_guard<std::mutex> lock(fileMutex_);
          file = recordOutputFile_;
        }
        IM_Logger::share().info("%s _recordOutputFile:%s",
                                "screenRecordIsStoppedNeedUpdateButtonState", qPrintable(file));
        if (file.isEmpty() && owner_) cropWndWillClose();
      },
      Qt::QueuedConnection);
}

QString ScreenRecordCtrl::takeOutputFile() {
  std::lock_guard<std::mutex> lock(fileMutex_);
  return recordOutputFile_;
}

void ScreenRecordCtrl::restoreMainWindow() {
  if (!mainWnd_ || !mainWnd_->isMinimized()) return;
  mainWnd_->setWindowState(mainWnd_->windowState() & ~Qt::WindowMinimized);
  mainWnd_->show();
  mainWnd_->raise();
  mainWnd_->activateWindow();
}

void ScreenRecordCtrl::cropWndWillClose() {
  restoreMainWindow();
  owner_ = false;
  server_->disConnection();
  if (delegate_) delegate_->cropWillClose(this);
  g_recording = false;
  DAZGaCollectManager::collectRecordState(false);
}

void ScreenRecordCtrl::recordDidStop() {
  const QString reported = takeOutputFile();
  if (reported.isEmpty() || !owner_) return;
  QDateTime started;
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    started = startedAt_;
  }
  // Named after the local time the recording started; a recorder that never
  // reported its start gives the time of now.
  if (!started.isValid()) started = now_ ? now_() : QDateTime::currentDateTime();
  const QString newPath = QStringLiteral("%1/%2.mp4")
                              .arg(QFileInfo(reported).absolutePath(),
                                   started.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
  QTimer::singleShot(stepDelay_, this, [this, reported, newPath] {
    restoreMainWindow();
    tryMove(reported, newPath, 1);
  });
}

void ScreenRecordCtrl::tryMove(const QString& from, const QString& to, int attempt) {
  // The new name is claimed only when free: a recording of the same second
  // (or any file of the user's) keeps its name and content.
  if (from == to || VDFileNames::renameNoReplace(from, to)) {
    QTimer::singleShot(stepDelay_, this, [this, to] { finishWithFile(to); });
    return;
  }
  IM_Logger::share().error("%s move %s -> %s failed (attempt %d): %s", "recordDidStop",
                           qPrintable(from), qPrintable(to), attempt, std::strerror(errno));
  if (attempt < kMoveAttempts) {
    QTimer::singleShot(stepDelay_, this,
                       [this, from, to, attempt] { tryMove(from, to, attempt + 1); });
    return;
  }
  QTimer::singleShot(stepDelay_, this, [this, from] { finishWithFile(from); });
}

void ScreenRecordCtrl::finishWithFile(const QString& path) {
  owner_ = false;
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    recordOutputFile_.clear();
  }
  if (delegate_) delegate_->recordDidEnd(this, path);
  g_recording = false;
  DAZGaCollectManager::collectRecordState(true);
}
