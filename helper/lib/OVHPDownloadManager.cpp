#include "OVHPDownloadManager.h"

#include "StandInLog.h"

OVHPDownloadManager& OVHPDownloadManager::shareDownloadManager() {
  static OVHPDownloadManager* instance = new OVHPDownloadManager;
  return *instance;
}

void OVHPDownloadManager::loadDownloadInfo(const QString& stateFile) {
  StandInLog::note("OVHPDownloadManager", "loadDownloadInfo", {stateFile});
}

void OVHPDownloadManager::getDownloadedState() {
  StandInLog::note("OVHPDownloadManager", "getDownloadedState");
}

void OVHPDownloadManager::stopCurrentTask() {
  StandInLog::note("OVHPDownloadManager", "stopCurrentTask");
}
