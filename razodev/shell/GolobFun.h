#pragma once
// Helpers the pages share: the texts for sizes, speeds and durations, parsing
// of clock times and resolutions, system tests, HTML entity and percent
// decoding, colours from hexadecimal text, the small settings file
// custom.plist, the list of failed downloads that the feedback window
// attaches, and the final address behind a redirecting link.
//
// No instances; the process-wide state is the HTML entity table, two cached
// images and the failed-download list.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class GolobFun {
 public:
  GolobFun() = delete;

  // --- Texts and numbers ---------------------------------------------------

  // "%.1f KB|MB|GB" in units of 1000; the localised "0 MB" for 0 or less.
  static QString convertSizeToString(qint64 bytes);
  // "N KB/S", "N MB/S" or "N GB/S", each step rounded half up.
  static QString speed(qint64 bytesPerSecond);
  // "1 second", "%lld seconds", "%.1f minutes" or "%.1f hours", localised.
  static QString ConvertTimeToString(qint64 seconds);
  // "1:02:03" -> 3723; each ":"-separated part shifts the total by 60.
  static qint64 convertStringToTime(const QString& clock);
  // "W*H" -> the standard height nearest to H (0, 240, ... 2160).
  static int covertStringToResolution(const QString& size);
  // Milliseconds of a monotonic clock, for timing intervals.
  static quint64 timeGetTime();
  // The characters * | : " < > ? \ / replaced by "_", cut to 249 characters
  // when 255 or longer.
  static QString validFileName(const QString& name);
  // Decodes the upper-case percent escapes of a fixed list ("%25" first, twice).
  static QString replacePercentString(const QString& text);
  // Replaces the entities of the bundle's HTML entity table.
  static QString convertHtml(const QString& text);
  // "#RRGGBB", "0xRRGGBB" or "RRGGBB" (any case); white for anything else.
  static QColor colorWithHexString(const QString& text);

  // --- System tests ----------------------------------------------------------
  // Every version these tests ask about is met by the systems this build runs on.
  static bool isOSOfSnowLeopard();
  static bool isOSOfLion();
  static bool isOSOfMountainLion();
  static bool isMavericksOS();
  static bool isHighSierraOS();
  // Whether the VLC media player is installed.
  static bool isInstallVLC();
  // Whether the address belongs to the video site or its short-link host.
  static bool isYouTubeURL(const QString& text);

  // --- Resources and files ---------------------------------------------------

  static QImage defaultThumbnail();
  static QImage defaultWebIcon();

  // custom.plist, a small property-list dictionary in the user's
  // configuration folder.
  static QString customPlistPath();
  // The key's value; invalid when the file or the key is missing or unreadable.
  static QVariant infoValueForKey(const QString& key);
  // Sets the key (an invalid value removes it) and writes the file atomically.
  static bool setInfoValue(const QVariant& value, const QString& key);
  static void removeCustomPlist();

  // The failed-download list, DownloadFailedLog.plist: at most six entries,
  // oldest first, each {"core": engine log text, "FailedURL": page address}.
  static QString downloadFailedLogPath();
  // The download engine's log folder.
  static QString downloadEngineLogFolder();
  // The entry for a failed download; empty when the engine's log for the
  // task is missing or shorter than 11 characters.
  static QVariantMap createDowbloadFailedInfo(const QString& logId, const QString& url);
  // Records a failed download on a background thread and returns at once.
  static void addDowbloadFailedLog(const QString& logId, const QString& url);
  // Records a failed download now, on the caller's thread; false when nothing
  // was recorded or the file could not be written. Safe from several threads.
  static bool recordDowbloadFailedLog(const QString& logId, const QString& url);
  // "Failed URL:" and one line per listed address; null when the list is empty.
  static QString getLastFailedURLS();
  // The list as it stands.
  static QVariantList downloadFailedList();
  // Forgets the loaded list; the next use reads the file again.
  static void reloadDownloadFailedList();

  // Resolves the final address behind the link on a background thread and
  // calls block there with it, or with "___RError____RError__RError" when two
  // requests failed. A text that is no address does nothing.
  static void zazResponstString(const QString& address,
                                std::function<void(const QString&)> block);
};
