#pragma once
// Media facts, burning and eject through Debian's xorriso.
//
//   facts:  xorriso -outdev ADDR -toc -list_speeds
//   burn:   xorriso -as cdrecord -v dev=ADDR -dao [speed=<kB/s>k] -eject IMAGE
//   eject:  xorriso -outdev ADDR -eject all
//
// ADDR is the drive's device path, or a "stdio:/path/file" pseudo-drive
// that writes into a file. A burn runs on a thread of its own, which
// starts xorriso and lives until it has ended (the tool dies with it).

#include <QByteArray>
#include <QString>

#include "DiscRecorder.h"

namespace platform {

class XorrisoDiscRecorder : public DiscRecorderBackend {
 public:
  DiscMediaFacts mediaFacts(const OpticalDrive& drive) override;
  std::unique_ptr<DiscBurn> burn(const OpticalDrive& drive, const QString& imagePath,
                                 double speedKBps, StatusHandler handler, QString* error) override;
  bool eject(const OpticalDrive& drive) override;

  // The program run ("xorriso" unless changed, for tests).
  static QString program();
  static void setProgram(const QString& program);

  // The burn's arguments.
  static QStringList burnArguments(const QString& address, const QString& imagePath,
                                   double speedKBps);
  // Facts from the output of "-toc -list_speeds" (busy: the drive could
  // not be opened because it is in use).
  static DiscMediaFacts parseFacts(const QByteArray& output);
  // The fraction of an "UPDATE : X of Y MB written" line; -1 for other lines.
  static double parseProgress(const QByteArray& line);
  // The message of a "xorriso : FAILURE : ..." (or SORRY, FATAL; also from
  // libburn) line; "" for others. A failed burn reports the first of them.
  static QString parseFailure(const QByteArray& line);
};

}  // namespace platform
