#pragma once
// The product and helper update downloads. Not in this build yet: the
// operations the helper's start and quit ask of it only log.

#include <QString>

class OVHPDownloadManager {
 public:
  static OVHPDownloadManager& shareDownloadManager();

  void loadDownloadInfo(const QString& stateFile);
  void getDownloadedState();
  void stopCurrentTask();

 private:
  OVHPDownloadManager() = default;
};
