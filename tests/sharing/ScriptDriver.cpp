/*
 * Runs a Python upload script as a child process against a fake sharing service and turns its
 * output into data that tests can query. The constructor copies the fake's endpoints, and run()
 * passes them on the command line, then sorts the output into JSON events and other text. The
 * DriverRun queries filter those events in the order they were printed. makeVideoFile() supplies
 * random content to upload, with its SHA-256 for comparison.
 */
#include "ScriptDriver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace sharingtest {

QList<QJsonObject> DriverRun::all(const QString& event) const {
  QList<QJsonObject> out;
  for (const QJsonObject& e : events)
    if (e.value(QStringLiteral("event")).toString() == event) out << e;
  return out;
}

std::optional<QJsonObject> DriverRun::first(const QString& event) const {
  const auto list = all(event);
  if (list.isEmpty()) return std::nullopt;
  return list.first();
}

// An event with no numeric "code" reads as 0, so callbacks(0) returns it too.
QList<QJsonObject> DriverRun::callbacks(int code) const {
  QList<QJsonObject> out;
  for (const QJsonObject& e : all(QStringLiteral("callback")))
    if (e.value(QStringLiteral("code")).toInt() == code) out << e;
  return out;
}

// Code 1 is passed over however often it comes; the first callback with another code is the
// outcome. Codes 1, 1, 0 give the third event, and a run with nothing but 1s gives nullopt.
std::optional<QJsonObject> DriverRun::outcome() const {
  for (const QJsonObject& e : all(QStringLiteral("callback")))
    if (e.value(QStringLiteral("code")).toInt() != 1) return e;
  return std::nullopt;
}

// Events come first and other output last, so the order in which the two were interleaved is lost.
QString DriverRun::transcript() const {
  QString text = QStringLiteral("exit %1 after %2 s\n").arg(exitCode).arg(seconds);
  for (const QJsonObject& e : events)
    text += QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)) + '\n';
  return text + QString::fromUtf8(otherOutput);
}

VideoFile makeVideoFile(const QString& name, qint64 size) {
  // One folder serves every call in the process, so reusing a name overwrites the earlier file.
  static QTemporaryDir* dir =
      new QTemporaryDir(QDir(testsupport::homeDir()).filePath(QStringLiteral("videos-XXXXXX")));
  VideoFile v;
  v.path = dir->filePath(name);
  v.size = size;
  QFile f(v.path);
  // On failure the path and size are set but sha256 stays empty.
  if (!f.open(QIODevice::WriteOnly)) return v;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (qint64 left = size; left > 0;) {
    // The last block may be partial: 2.5 MiB is written as 1 MiB, 1 MiB and 512 KiB. The hash
    // takes the same n bytes as the file.
    const qint64 n = std::min<qint64>(left, block.size());
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()),
                                          block.size() / 4);
    f.write(block.constData(), n);
    hash.addData(QByteArrayView(block.constData(), n));
    left -= n;
  }
  v.sha256 = hash.result().toHex();
  return v;
}

QString scriptName(FakeSharingService::Service service) {
  switch (service) {
    case FakeSharingService::Service::YouTube:
      return QStringLiteral("youtube");
    case FakeSharingService::Service::Vimeo:
      return QStringLiteral("vimeo");
    case FakeSharingService::Service::Facebook:
      return QStringLiteral("facebook");
  }
  return {};
}

ScriptDriver::ScriptDriver(FakeSharingService& fake)
    : fake_(fake),
      endpoints_(fake.endpoints()),
      redirect_(QStringLiteral("http://127.0.0.1:9/oauth2callback")) {
  // insert() replaces a value the fake gave under the same key, in this copy only.
  endpoints_.insert(QStringLiteral("timeout_s"), QStringLiteral("2"));
  endpoints_.insert(QStringLiteral("retry_delay_s"), QStringLiteral("0.05"));
}

DriverRun ScriptDriver::run(const QStringList& extra, int timeoutMs) const {
  const QString source = testsupport::sourceDir();
  QVariantMap all;
  // The key must equal the --service argument, so both come from scriptName().
  all.insert(scriptName(fake_.service()), endpoints_);
  QStringList args{
      source + QStringLiteral("/tests/sharing/drive_authupload.py"),
      QStringLiteral("--scripts"),
      source + QStringLiteral("/resources/pysocialnetwork"),
      QStringLiteral("--service"),
      scriptName(fake_.service()),
      QStringLiteral("--endpoints"),
      QString::fromUtf8(
          QJsonDocument(QJsonObject::fromVariantMap(all)).toJson(QJsonDocument::Compact)),
      QStringLiteral("--key"),
      fake_.clientId(),
      QStringLiteral("--secret"),
      fake_.clientSecret(),
      QStringLiteral("--redirect"),
      redirect_};
  args << extra;

  DriverRun result;
  QElapsedTimer clock;
  clock.start();
  platform::ChildProcess child;
  platform::ChildProcess::Options options;
  options.mergeErrorIntoOutput = true;
  QString error;
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  args.prepend(QStringLiteral("-u"));
  args.prepend(QStringLiteral("-B"));  // no bytecode files in the source tree
  // A failed start returns at once, with the reason in otherOutput and no events.
  if (!child.start(python, args, options, &error)) {
    result.otherOutput = error.toUtf8();
    return result;
  }
  QByteArray output;
  while (!child.atEnd(platform::ChildProcess::Channel::Output) && clock.elapsed() < timeoutMs)
    output += child.read(platform::ChildProcess::Channel::Output, 200);
  // The child gets at least a second to exit after its output ends or time runs out: with
  // timeoutMs 5000 and 5100 ms gone, max(1000, -100) gives 1000.
  if (!child.waitForFinished(std::max<int>(1000, timeoutMs - int(clock.elapsed())))) {
    child.signal(SIGKILL);
    child.waitForFinished(-1);
  }
  result.seconds = clock.elapsed() / 1000.0;
  // A child ended by a signal, such as the SIGKILL above, reports -1.
  result.exitCode = child.exitedNormally() ? child.exitStatus() : -1;
  for (const QByteArray& line : output.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    // Error output shares this stream, so tracebacks, and JSON without an "event" key, go to
    // otherOutput.
    if (doc.isObject() && doc.object().contains(QStringLiteral("event")))
      result.events << doc.object();
    else
      result.otherOutput += line + '\n';
  }
  if (qEnvironmentVariableIsSet("SHARING_TRANSCRIPT"))
    fprintf(stderr, "%s\n", qPrintable(result.transcript()));
  return result;
}

}  // namespace sharingtest
