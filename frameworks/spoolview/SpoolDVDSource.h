#pragma once
// A DVD title served to a player core: the title's MPEG program stream read
// with our DVD reader (DVDTitleStream), so a VIDEO_TS folder, an ISO image
// and a disc all play. The core reaches it under the private address
// "spoolview-dvd://<title>/<DVD path, percent-encoded>".

#include "SpoolMpvSession.h"

#include <QString>

#include <memory>

class DVDTitleStream;

class SpoolDVDSource : public SpoolStreamSource {
 public:
  static constexpr const char* kProtocol = "spoolview-dvd";

  // Lets the core open DVD titles; once per core, before loading one.
  static bool install(SpoolMpvSession* session);
  // The address of title `titleNumber` (1-based) of the DVD at dvdPath.
  static QString url(const QString& dvdPath, int titleNumber);
  // The DVD path and title of an address made by url(); false for others.
  static bool parseUrl(const QString& url, QString* dvdPath, int* titleNumber);
  // Opens an address made by url(); nullptr when there is no such title.
  static std::unique_ptr<SpoolDVDSource> open(const QString& url, QString* error = nullptr);

  ~SpoolDVDSource() override;
  qint64 read(char* data, qint64 maxSize) override;
  qint64 seek(qint64 offset) override;
  qint64 size() override;

 private:
  explicit SpoolDVDSource(std::unique_ptr<DVDTitleStream> stream);
  std::unique_ptr<DVDTitleStream> stream_;
};
