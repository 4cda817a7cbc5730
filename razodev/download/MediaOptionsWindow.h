#pragma once
// The download options window as the download queue sees it: it analyses a
// page address with the engine's dispatcher, lets the user choose quality,
// format and subtitles, and answers how it ended. The subsystem that builds
// the window registers its factory; without one the queue adds the address
// with its default choice (and logs that the window is missing).
//
// Contract for implementers (main thread):
// - runModal(): shows the window modally for the address and the browser it
//   came from; answers 1 when the user chose to download, 0 when the window
//   was closed, -1 when the analysis failed.
// - After 1: resolution() (below 1 means audio only), format() ("mp4", ...),
//   subtitleCode() ("" for none) and curTask() (the analysed task the
//   dispatcher should start, or null when the address is to be added anew).

#include <QString>
#include <functional>
#include <memory>

#include "OVMediaDownloadTask.h"

class OVMediaDownloadTaskDispatcher;

class MediaOptionsWindow {
 public:
  using Factory = std::function<std::unique_ptr<MediaOptionsWindow>(
      const std::shared_ptr<OVMediaDownloadTaskDispatcher>& dispatcher)>;

  virtual ~MediaOptionsWindow();

  virtual int runModal(const QString& url, const QString& browser) = 0;
  virtual int resolution() const = 0;
  virtual QString format() const = 0;
  virtual QString subtitleCode() const = 0;
  virtual OVMediaDownloadTaskPtr curTask() const = 0;

  // Replaces an earlier factory; an empty one removes it.
  static void registerFactory(Factory factory);
  static bool hasFactory();
  // A window from the registered factory; null without one.
  static std::unique_ptr<MediaOptionsWindow> create(
      const std::shared_ptr<OVMediaDownloadTaskDispatcher>& dispatcher);
};
