#pragma once
// What the download queue asks the finished-files list: how many finished
// files of a playlist it holds (a playlist's head row in the queue shows
// it). The finished-files list implements it; the Download page hands it to
// the queue (DownloadingViewCtr::setDownloadedViewCtrl). Main thread.

#include <QString>

class DownloadedPlaylistCounter {
 public:
  virtual ~DownloadedPlaylistCounter() = default;
  virtual int getPlaylistCountByID(const QString& playlistID) = 0;
};
