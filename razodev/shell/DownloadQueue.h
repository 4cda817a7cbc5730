#pragma once
// The download queue of the Download page, as the main window hands it
// addresses (the "ravededa://" scheme, addresses given on the command line).
//
// Contract for implementers (main thread):
// - addMediaDownloadTask(): adds the page address to the queue without
//   showing the options window. The parameters read are kContents (content
//   mask: kContentAudioOnly for audio only, kContentPlaylist for a
//   playlist), kQuality (integer, the wanted resolution) and kCookies (cookie
//   text for the download engine); an empty map asks for the defaults.
//   The address is never empty.
// - addMediaDownloadTasks(): hands a playlist to the download engine. Each
//   item is a map holding kItemPageUrl (the item's page address), kItemTitle
//   (the item's title, when the playlist names one) and kItemDuration
//   (seconds, qint64; 0 when unknown), plus the raw pairs the playlist gave
//   for the item. `from` is the playlist's own page address.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class DownloadQueue {
 public:
  // Parameter keys.
  static constexpr const char* kContents = "Contents";
  static constexpr const char* kQuality = "Quality";
  static constexpr const char* kCookies = "Cookies";
  // Content mask bits.
  static constexpr int kContentVideo = 2;
  static constexpr int kContentAudioOnly = 4;
  static constexpr int kContentSubtitles = 8;
  static constexpr int kContentPlaylist = 16;
  // Keys of a playlist item.
  static constexpr const char* kItemTitle = "Title";
  static constexpr const char* kItemDuration = "Duration";
  static constexpr const char* kItemPageUrl = "PageUrl";

  virtual ~DownloadQueue();

  virtual void addMediaDownloadTask(const QString& url, const QVariantMap& params) = 0;
  virtual void addMediaDownloadTasks(const QVariantList& items, const QString& from,
                                     const QVariantMap& params) = 0;
};
