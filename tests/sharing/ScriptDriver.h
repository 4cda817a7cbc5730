#pragma once
// Runs the sharing script through tests/sharing/drive_authupload.py, a small
// harness that calls it the way the embedding does and prints every answer
// and callback as a JSON line, against a loopback fake of the service.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "FakeSharingService.h"

namespace sharingtest {

using testsupport::FakeSharingService;

struct DriverRun {
  int exitCode = -1;
  QList<QJsonObject> events;
  QByteArray otherOutput;  // lines that are not events (tracebacks)
  double seconds = 0;

  QList<QJsonObject> all(const QString& event) const;
  std::optional<QJsonObject> first(const QString& event) const;
  QList<QJsonObject> callbacks(int code) const;
  // The first callback with a code other than 1, if any.
  std::optional<QJsonObject> outcome() const;
  // Everything the script said, for failure messages.
  QString transcript() const;
};

// A file of `size` random bytes in a fresh folder; sha256 is its hex digest.
struct VideoFile {
  QString path;
  QByteArray sha256;
  qint64 size = 0;
};
VideoFile makeVideoFile(const QString& name, qint64 size);

QString scriptName(FakeSharingService::Service service);

class ScriptDriver {
 public:
  explicit ScriptDriver(FakeSharingService& fake);

  // The "UploadServiceEndpoints" entry handed to the script; tests may change
  // it. Starts as the fake's endpoints with short step time-outs.
  QVariantMap& endpoints() { return endpoints_; }
  QString redirect() const { return redirect_; }

  // Runs the harness with the common arguments and `extra`.
  DriverRun run(const QStringList& extra, int timeoutMs = 150000) const;

 private:
  FakeSharingService& fake_;
  QVariantMap endpoints_;
  QString redirect_;
};

}  // namespace sharingtest
