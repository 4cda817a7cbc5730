#pragma once
// The remote switch: a yes/no answer that the web gives. The configured
// address is loaded (following its redirections); the switch is ON when the
// final address lies on the designated switch host. The format selector and
// the import sheet ask it with the address of "AvoidPatentRiskURL" whether
// formats and codecs with a patent risk are offered.
//
// The first question per address blocks its caller until the answer is in
// (at most the request time-out, 20 s). The request runs on a worker thread
// with its own network access manager and event loop, so a caller on the
// main thread waits without needing its own event loop to turn. Answers are
// kept for the life of the process (failures are not). Every function is
// thread-safe: callers asking about the same address at the same time share
// one request and get the same answer.

#include <QString>
#include <QUrl>

// What went wrong when the switch could not be read.
struct AdvertisementError {
  QString domain;                // "NSCocoaErrorDomain"
  int code = 0;                  // -1
  QString localizedDescription;  // the localised "Invalid url or network error"
};

class AdvertisementCtrl {
 public:
  AdvertisementCtrl() = delete;

  // Loads the address (percent-escaped as UTF-8, redirections followed) and
  // answers the address of the final response; an empty URL when there was
  // no response (invalid address, network failure, time-out, a redirection
  // loop). An HTTP error status is a response all the same.
  static QUrl syncRequestResponseURL(const QString& address);

  // The switch. An empty address answers false without an error. A cached
  // answer is returned at once. Otherwise the answer is whether the final
  // host equals the switch host (without regard to case), and is cached.
  // Without a response: false, the error set (when given), nothing cached.
  static bool zazSwitchWithURL(const QString& address, AdvertisementError* error);
  // The switch, ON when the address could not be loaded.
  static bool zazSwitchWithURL(const QString& address);

  // The designated switch host: the information-list value "ZazSwitchHost"
  // unless one was set here (an empty host puts the information list back).
  static QString switchHost();
  static void setSwitchHost(const QString& host);

  // The request's time-out in milliseconds (20000 unless set; values of 0 or
  // less put the default back).
  static int requestTimeoutMs();
  static void setRequestTimeoutMs(int ms);

  static constexpr int kDefaultRequestTimeoutMs = 20000;
};
