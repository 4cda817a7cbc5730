// Figures of the export: the sharing framework Postwick with the program's
// own sharing script against the loopback fakes of the three services, the
// upload bridge's hold on the main thread, the export window and the sign-in
// sheet.
//
//   python_first_call_ms         a fresh process, from its start to the first
//                                GetLoginURL answer (the interpreter's start and
//                                the script's loading included); median
//   upload_500mb_ms_<service>    a 500 MB file through CAuthNUploadObj, from
//                                StartUpload to the callback with the link; median
//   curl_500mb_ms_<service>      the curl program sending the same upload
//                                requests and bytes (-T for YouTube's PUT and
//                                Vimeo's PATCH, the chunks of Facebook's
//                                transfer as multipart forms); median
//   upload_vs_curl_ratio_<service>  upload / curl
// for the services youtube, facebook and vimeo. The two sides run
// interleaved, --runs times each; every run's bytes are checked at the fake
// (size and SHA-256).
//
//   upload_main_thread_max_stall_ms  the longest gap between ticks of a 1-ms
//                                timer on the main thread during a 500 MB
//                                upload to the YouTube fake through the
//                                application's bridge AuthUploadObject (a
//                                stored account); median
//   export_window_open_ms        the export window from ExportWnd::create() to
//                                its first paint, the first opening in a fresh
//                                process; median (export_window_reopen_ms:
//                                later openings in that process)
//   signin_page_ms               the sign-in sheet shown to the Vimeo fake's
//                                page painted in it, the web engine started on
//                                the way, in a fresh process; median
//                                (signin_page_warm_ms: a second sheet with the
//                                engine running)
// The window and the sheet are measured in processes of their own, each with
// a fresh temporary HOME and the build's resources, offscreen unless DISPLAY
// is set.
//
//   export_bench [--runs N] [--work DIR]

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AuthNUploadObj.h"
#include "AuthUploadObject.h"
#include "BenchSupport.h"
#include "ExportWindowOpen.h"
#include "FakeSharingService.h"
#include "PropertyList.h"
#include "SignInPageOpen.h"
#include "UIManager.h"
#include "UploadAccountStore.h"
#include "WebEngineSetup.h"

namespace {

using testsupport::FakeSharingService;

constexpr char kFirstCallChild[] = "--first-call-child";
constexpr char kWindowChild[] = "--window-child";
constexpr char kSignInChild[] = "--signin-child";
constexpr qint64 kFileBytes = 500LL * 1000 * 1000;
constexpr char kRedirect[] = "http://127.0.0.1/oauth2callback";

// ---- the first call, in a process of its own ---------------------------------

// The child: one upload object, its application values, the login address.
int firstCallChild(const QStringList& args) {
  if (args.size() < 4) return 2;
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  object.SetAppIdAndSecret(args[2].toUtf8().constData(), args[3].toUtf8().constData(), kRedirect);
  char url[kPostwickLoginURLSize];
  const uint32_t result = object.GetLoginURL(url);
  std::printf("%s\n", result == kPostwickOK ? "ok" : "failed");
  std::fflush(stdout);
  return result == kPostwickOK ? 0 : 1;
}

// Milliseconds from starting the child to its answer; negative on failure.
double firstCallOnce(const QString& resources, const FakeSharingService& fake) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("RAZODEV_RESOURCES"), resources);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  child.start(QCoreApplication::applicationFilePath(),
              {QLatin1String(kFirstCallChild), fake.clientId(), fake.clientSecret()});
  QByteArray line;
  while (!line.contains('\n') && child.waitForReadyRead(60000))
    line += child.readAllStandardOutput();
  const double ms = timer.nsecsElapsed() / 1e6;
  child.waitForFinished(60000);
  if (!line.startsWith("ok")) return -1;
  return ms;
}

// ---- the export window and the sign-in sheet, each in a process of its own ------

// The child: the export window opened once, then nine times more.
int windowChild(int argc, char** argv) {
  std::unique_ptr<QTemporaryDir> home = bench::useTemporaryHome(QStringLiteral("export-window"));
  if (!home) return 1;
  QApplication app(argc, argv);
  UIManager::ensureRegistered();
  const ExportWindowOpenTimes t = measureExportWindowOpen();
  std::printf("first: %.3f\nlater: %.3f\n", t.firstMs, t.medianLaterMs());
  std::fflush(stdout);
  return t.firstMs < 0 || t.medianLaterMs() < 0 ? 1 : 0;
}

// The child: the sign-in sheet opened twice on a Vimeo fake.
int signInChild(int argc, char** argv) {
  std::unique_ptr<QTemporaryDir> home = bench::useTemporaryHome(QStringLiteral("export-signin"));
  if (!home) return 1;
  platform::WebEngineSetup::prepareBeforeApplication();
  QApplication app(argc, argv);
  const SignInPageTimes t = measureSignInPageOpen();
  if (!t.error.isEmpty()) std::fprintf(stderr, "sign-in: %s\n", qPrintable(t.error));
  std::printf("first: %.3f\nlater: %.3f\n", t.firstMs, t.secondMs);
  std::fflush(stdout);
  return t.error.isEmpty() ? 0 : 1;
}

// Runs this program as `mode`; its "first" and "later" figures, nothing on failure.
std::optional<std::pair<double, double>> runChild(const char* mode) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The build's own resources, beside the program.
  env.remove(QStringLiteral("RAZODEV_RESOURCES"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode)});
  if (!child.waitForFinished(300000)) {
    child.kill();
    child.waitForFinished();
    return std::nullopt;
  }
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return std::nullopt;
  double first = -1, later = -1;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    if (line.startsWith("first: ")) first = line.mid(7).toDouble();
    if (line.startsWith("later: ")) later = line.mid(7).toDouble();
  }
  if (first < 0 || later < 0) return std::nullopt;
  return std::make_pair(first, later);
}

// ---- uploads through the framework --------------------------------------------

class Outcome {
 public:
  static long callback(void* user, unsigned int code, int, char* text) {
    auto* self = static_cast<Outcome*>(user);
    if (code == 2 || code == 3 || code == 4) {
      std::lock_guard lock(self->mutex_);
      self->code_ = code;
      self->text_ = text ? text : "";
      self->done_.notify_all();
    }
    return 0;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    code_ = 0;
    text_.clear();
  }
  // The final code (2 done, 3 failed, 4 expired); 0 when none came in time.
  unsigned int wait(std::string* text) {
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, std::chrono::minutes(10), [&] { return code_ != 0; });
    if (text) *text = text_;
    return code_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  unsigned int code_ = 0;
  std::string text_;
};

// Signs the object in through the fake's page, as the sign-in sheet does.
bool signIn(CAuthNUploadObj& object, const FakeSharingService& fake) {
  object.SetAppIdAndSecret(fake.clientId().toUtf8().constData(),
                           fake.clientSecret().toUtf8().constData(), kRedirect);
  char url[kPostwickLoginURLSize];
  if (object.GetLoginURL(url) != kPostwickOK) return false;
  QNetworkAccessManager network;
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QString::fromUtf8(url)))));
  if (!bench::waitFor([&] { return reply->isFinished(); }, 60000)) return false;
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("<a id=\"allow\" href=\"([^\"]*)\""))
          .match(QString::fromUtf8(reply->readAll()));
  if (!match.hasMatch()) return false;
  const QString allow = match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  char error[kPostwickErrorSize] = "";
  if (object.VerifyRedirectURL(allow.toUtf8().constData(), error) != kPostwickOK) {
    std::fprintf(stderr, "sign-in refused: %s\n", error);
    return false;
  }
  return true;
}

// The access token the script holds, for curl's requests.
QString accessToken(CAuthNUploadObj& object) {
  auto info = std::make_unique<AccessInfo>();
  std::memset(info.get(), 0, sizeof(AccessInfo));
  if (object.GetAccessInfo(info.get()) != kPostwickOK) return {};
  const QJsonObject record = QJsonDocument::fromJson(QByteArray(info->accessToken)).object();
  return record.value(QStringLiteral("access_token")).toString();
}

// Milliseconds from StartUpload to the link; negative on failure.
double uploadOnce(CAuthNUploadObj& object, Outcome& outcome, const QString& path) {
  auto param = std::make_unique<UploadParam>();
  std::memset(param.get(), 0, sizeof(UploadParam));
  std::strncpy(param->filePath, QFile::encodeName(path).constData(), sizeof param->filePath - 1);
  std::strcpy(param->title, "Export bench");
  std::strcpy(param->description, "500 MB of random bytes");
  std::strcpy(param->privacy, "private");
  outcome.reset();
  QElapsedTimer timer;
  timer.start();
  object.StartUpload(param.get());
  std::string text;
  const unsigned int code = outcome.wait(&text);
  const double ms = timer.nsecsElapsed() / 1e6;
  if (code != 2) {
    std::fprintf(stderr, "upload failed (code %u): %s\n", code, text.c_str());
    return -1;
  }
  return ms;
}

// ---- the same requests by curl -------------------------------------------------

// Runs curl; its standard output, or nothing when it failed.
std::optional<QByteArray> curl(const QStringList& args, const QByteArray* input = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList all{QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("-H"),
                  QStringLiteral("Expect:")};
  all += args;
  p.start(QStringLiteral("curl"), all);
  if (!p.waitForStarted(60000)) return std::nullopt;
  if (input) {
    p.write(*input);
    p.closeWriteChannel();
  }
  if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  return p.readAllStandardOutput();
}

QString bearer(const QString& token) { return QStringLiteral("Authorization: Bearer ") + token; }

QByteArray form(const QList<std::pair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return body;
}

bool curlYouTube(const FakeSharingService& fake, const QString& token, const QString& path,
                 qint64 size) {
  const QVariantMap ep = fake.endpoints();
  const QByteArray metadata =
      R"({"snippet":{"title":"Export bench","description":"500 MB of random bytes","tags":[],)"
      R"("categoryId":"22"},"status":{"privacyStatus":"private"}})";
  const auto headers = curl(
      {QStringLiteral("-D"), QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
       QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"), bearer(token),
       QStringLiteral("-H"), QStringLiteral("Content-Type: application/json; charset=UTF-8"),
       QStringLiteral("-H"), QStringLiteral("X-Upload-Content-Length: %1").arg(size),
       QStringLiteral("-H"), QStringLiteral("X-Upload-Content-Type: video/*"),
       QStringLiteral("--data-binary"), QString::fromUtf8(metadata),
       ep.value(QStringLiteral("upload")).toString() +
           QStringLiteral("?uploadType=resumable&part=snippet,status")});
  if (!headers) return false;
  QString session;
  for (const QByteArray& line : headers->split('\n'))
    if (line.toLower().startsWith("location:"))
      session = QString::fromLatin1(line.mid(9).trimmed());
  if (session.isEmpty()) return false;
  const auto answer = curl({QStringLiteral("-T"), path, QStringLiteral("-X"), QStringLiteral("PUT"),
                            QStringLiteral("-H"), bearer(token), QStringLiteral("-H"),
                            QStringLiteral("Content-Type: video/*"), session});
  return answer && QJsonDocument::fromJson(*answer).object().contains(QStringLiteral("id"));
}

bool curlVimeo(const FakeSharingService& fake, const QString& token, const QString& path,
               qint64 size) {
  const QString api = fake.endpoints().value(QStringLiteral("api")).toString();
  const QByteArray body =
      QStringLiteral(R"({"upload":{"approach":"tus","size":"%1"},)"
                     R"("name":"Export bench","description":"500 MB of random bytes",)"
                     R"("privacy":{"view":"nobody"}})")
          .arg(size)
          .toUtf8();
  const auto created = curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                             bearer(token), QStringLiteral("-H"),
                             QStringLiteral("Accept: application/vnd.vimeo.*+json;version=3.4"),
                             QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                             QStringLiteral("--data-binary"), QString::fromUtf8(body),
                             api + QStringLiteral("/me/videos")});
  if (!created) return false;
  const QString link = QJsonDocument::fromJson(*created)
                           .object()
                           .value(QStringLiteral("upload"))
                           .toObject()
                           .value(QStringLiteral("upload_link"))
                           .toString();
  if (link.isEmpty()) return false;
  return curl({QStringLiteral("-T"), path, QStringLiteral("-X"), QStringLiteral("PATCH"),
               QStringLiteral("-H"), QStringLiteral("Tus-Resumable: 1.0.0"), QStringLiteral("-H"),
               QStringLiteral("Upload-Offset: 0"), QStringLiteral("-H"),
               QStringLiteral("Content-Type: application/offset+octet-stream"), link})
      .has_value();
}

bool curlFacebook(const FakeSharingService& fake, const QString& token, const QString& path,
                  qint64 size) {
  const QString video =
      fake.endpoints().value(QStringLiteral("video")).toString() + QStringLiteral("/me/videos");
  const QString formType = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
  const auto started = curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                             formType, QStringLiteral("--data-binary"),
                             QString::fromLatin1(form({{"upload_phase", "start"},
                                                       {"file_size", QString::number(size)},
                                                       {"access_token", token}})),
                             video});
  if (!started) return false;
  QJsonObject offsets = QJsonDocument::fromJson(*started).object();
  const QString session = offsets.value(QStringLiteral("upload_session_id")).toVariant().toString();
  QFile file(path);
  if (session.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  const QString chunkPath = path + QStringLiteral(".chunk");
  for (;;) {
    const qint64 start = offsets.value(QStringLiteral("start_offset")).toVariant().toLongLong();
    const qint64 end = offsets.value(QStringLiteral("end_offset")).toVariant().toLongLong();
    if (start >= end) break;
    if (!file.seek(start)) return false;
    // curl takes a form part from a file only: the chunk's bytes go to one.
    QFile part(chunkPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        part.write(file.read(end - start)) != end - start || !part.flush())
      return false;
    part.close();
    const auto answer =
        curl({QStringLiteral("--form-string"), QStringLiteral("access_token=") + token,
              QStringLiteral("--form-string"), QStringLiteral("upload_phase=transfer"),
              QStringLiteral("--form-string"), QStringLiteral("upload_session_id=") + session,
              QStringLiteral("--form-string"), QStringLiteral("start_offset=%1").arg(start),
              QStringLiteral("-F"),
              QStringLiteral("video_file_chunk=@%1;filename=chunk;type=application/octet-stream")
                  .arg(chunkPath),
              video});
    if (!answer) return false;
    offsets = QJsonDocument::fromJson(*answer).object();
  }
  return curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"), formType,
               QStringLiteral("--data-binary"),
               QString::fromLatin1(form({{"upload_phase", "finish"},
                                         {"upload_session_id", session},
                                         {"title", "Export bench"},
                                         {"description", "500 MB of random bytes"},
                                         {"access_token", token}})),
               video})
      .has_value();
}

// ---- an upload through the application's bridge -----------------------------------

class BridgeOutcome : public AuthUploadObjectDelegate {
 public:
  bool done = false;
  QString link;
  QString failure;
  void authUploadObjectUploadSuccess(AuthUploadObject*, const QString& l, int) override {
    link = l;
    done = true;
  }
  void authUploadObjectUploadFailed(AuthUploadObject*, const QString& reason) override {
    failure = reason;
    done = true;
  }
  void authUploadObjectUploadAccessTokenExpired(AuthUploadObject*) override {
    failure = QStringLiteral("the access token expired");
    done = true;
  }
};

constexpr char kYouTubeAccountKey[] = "YoutubeAuthorInfoKey";

// Signs in to the YouTube fake and stores the account as the sign-in sheet
// does, so that the bridge starts signed in.
bool storeYouTubeAccount(const FakeSharingService& fake) {
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  if (!signIn(object, fake)) return false;
  auto info = std::make_unique<AccessInfo>();
  std::memset(info.get(), 0, sizeof(AccessInfo));
  if (object.GetAccessInfo(info.get()) != kPostwickOK) return false;
  const auto text = [](const char* field, size_t size) {
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
  };
  const QString token = text(info->accessToken, sizeof info->accessToken);
  if (token.isEmpty()) return false;
  return UploadAccountStore::shared().setAccount(
      QLatin1String(kYouTubeAccountKey),
      {{QStringLiteral("name"), text(info->userName, sizeof info->userName)},
       {QStringLiteral("access_token"), token},
       {QStringLiteral("api_key"), fake.clientId()},
       {QStringLiteral("api_secret"), fake.clientSecret()}});
}

// The longest gap (ms) between ticks of a 1-ms main-thread timer from the
// bridge's uploadVideoFile to its success; negative on failure.
double bridgeUploadStall(const FakeSharingService& fake, const QString& path) {
  AuthUploadObject bridge(1, QLatin1String(kYouTubeAccountKey), fake.clientId(),
                          fake.clientSecret(), QLatin1String(kRedirect));
  BridgeOutcome outcome;
  bridge.setDelegate(&outcome);
  // Makes the framework's object and hands it the stored token.
  if (!bridge.isAuthed()) {
    std::fprintf(stderr, "the bridge holds no YouTube account\n");
    return -1;
  }
  double maxStallMs = 0;
  QElapsedTimer gap;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    maxStallMs = std::max(maxStallMs, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  ticker.start(1);
  gap.start();
  QElapsedTimer limit;
  limit.start();
  bridge.uploadVideoFile(
      path,
      {{QStringLiteral("UploadVideoTitleKey"), QStringLiteral("Export bench")},
       {QStringLiteral("UploadVideoDescriptionKey"), QStringLiteral("500 MB of random bytes")},
       {QStringLiteral("UploadVideoPrivateKey"), QStringLiteral("private")}});
  while (!outcome.done && limit.elapsed() < 600000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // The gap that ends with the upload counts too.
  maxStallMs = std::max(maxStallMs, gap.nsecsElapsed() / 1e6);
  ticker.stop();
  if (outcome.link.isEmpty()) {
    std::fprintf(stderr, "the bridge's upload failed: %s\n",
                 outcome.done ? qPrintable(outcome.failure) : "no answer within 10 minutes");
    bridge.stopUpload();
    return -1;
  }
  return maxStallMs;
}

// ---- set-up ---------------------------------------------------------------------

// A file of random bytes; its SHA-256 (hex) in sha256.
bool makeFile(const QString& path, qint64 size, QByteArray* sha256) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
  for (qint64 left = size; left > 0;) {
    const qint64 n = std::min<qint64>(left, block.size());
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()),
                                          block.size() / 4);
    if (file.write(block.constData(), n) != n) return false;
    hash.addData(QByteArrayView(block.constData(), n));
    left -= n;
  }
  *sha256 = hash.result().toHex();
  return file.flush();
}

// The program's resources with the fakes' endpoints in Info.plist.
bool makeResources(const QString& folder, const QVariantMap& endpoints) {
  const QString original = QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
  std::optional<QVariant> info =
      platform::PropertyList::readFile(original + QStringLiteral("/Info.plist"));
  if (!info) return false;
  QVariantMap plist = info->toMap();
  plist.insert(QStringLiteral("UploadServiceEndpoints"), endpoints);
  if (!QDir().mkpath(folder + QStringLiteral("/pysocialnetwork"))) return false;
  if (!platform::PropertyList::writeFile(folder + QStringLiteral("/Info.plist"), plist,
                                         platform::PropertyList::Format::Xml))
    return false;
  // The script and its compiled copies, as the program's resources hold them.
  for (const QString& sub :
       {QStringLiteral("/pysocialnetwork/"), QStringLiteral("/pysocialnetwork/__pycache__/")}) {
    const QDir scripts(original + sub);
    if (!scripts.exists()) continue;
    if (!QDir().mkpath(folder + sub)) return false;
    for (const QString& name :
         scripts.entryList({QStringLiteral("*.py"), QStringLiteral("*.pyc")}, QDir::Files))
      if (!QFile::copy(scripts.filePath(name), folder + sub + name)) return false;
  }
  return QFileInfo::exists(folder + QStringLiteral("/pysocialnetwork/authupload.py"));
}

struct ServiceRun {
  const char* name;
  FakeSharingService::Service service;
  AuthNUploadType type;
  bool (*curl)(const FakeSharingService&, const QString&, const QString&, qint64);
};

bool storedWhole(const FakeSharingService& fake, qint64 size, const QByteArray& sha256) {
  return fake.receivedBytes() == size && fake.receivedSha256() == sha256;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kFirstCallChild) == 0) {
    QCoreApplication app(argc, argv);
    return firstCallChild(app.arguments());
  }
  // Windows go offscreen unless there is a display; the web engine, as in
  // the tests, draws without the GPU.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  if (argc > 1 && std::strcmp(argv[1], kWindowChild) == 0) return windowChild(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], kSignInChild) == 0) return signInChild(argc, argv);
  std::unique_ptr<QTemporaryDir> home =
      bench::useTemporaryHome(QStringLiteral("export-bench-home"));
  if (!home) return 1;
  QApplication app(argc, argv);
  int runs = 3;
  QString workRoot = QDir::tempPath();
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--work")) workRoot = args[i + 1];
  }
  QTemporaryDir work(workRoot + QStringLiteral("/export-bench-XXXXXX"));
  if (!work.isValid()) return 1;

  const ServiceRun services[] = {
      {"youtube", FakeSharingService::Service::YouTube, kAuthNUploadYouTube, curlYouTube},
      {"facebook", FakeSharingService::Service::Facebook, kAuthNUploadFacebook, curlFacebook},
      {"vimeo", FakeSharingService::Service::Vimeo, kAuthNUploadVimeo, curlVimeo},
  };
  std::vector<std::unique_ptr<FakeSharingService>> fakes;
  QVariantMap endpoints;
  for (const ServiceRun& s : services) {
    fakes.push_back(std::make_unique<FakeSharingService>(s.service));
    if (!fakes.back()->start()) {
      std::fprintf(stderr, "the %s fake did not start\n", s.name);
      return 1;
    }
    endpoints.insert(QLatin1String(s.name), fakes.back()->endpoints());
  }
  const QString resources = work.filePath(QStringLiteral("resources"));
  if (!makeResources(resources, endpoints)) {
    std::fprintf(stderr, "cannot make the resources folder (is the sharing script built?)\n");
    return 1;
  }

  // The first call, each in a fresh process.
  std::vector<double> firstCall;
  for (int r = 0; r < runs; ++r) {
    const double ms = firstCallOnce(resources, *fakes[0]);
    if (ms < 0) {
      std::fprintf(stderr, "the first-call child failed\n");
      return 1;
    }
    firstCall.push_back(ms);
  }
  std::printf("python_first_call_ms: %.1f\n", bench::median(firstCall));
  std::fflush(stdout);

  // The window and the sheet, each opened in fresh processes.
  int failures = 0;
  const struct {
    const char* mode;
    const char* first;
    const char* later;
  } windows[] = {
      {kWindowChild, "export_window_open_ms", "export_window_reopen_ms"},
      {kSignInChild, "signin_page_ms", "signin_page_warm_ms"},
  };
  for (const auto& w : windows) {
    std::vector<double> first, later;
    for (int r = 0; r < runs; ++r) {
      const auto t = runChild(w.mode);
      if (!t) break;
      first.push_back(t->first);
      later.push_back(t->second);
    }
    if (int(first.size()) < runs) {
      std::fprintf(stderr, "%s: a run failed\n", w.first);
      ++failures;
      continue;
    }
    std::printf("%s: %.1f\n", w.first, bench::median(first));
    std::printf("%s: %.1f\n", w.later, bench::median(later));
    std::fflush(stdout);
  }

  // Uploads in this process.
  qputenv("RAZODEV_RESOURCES", QFile::encodeName(resources));
  const QString path = work.filePath(QStringLiteral("video-500mb.mp4"));
  QByteArray sha256;
  if (!makeFile(path, kFileBytes, &sha256)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  for (size_t i = 0; i < std::size(services); ++i) {
    const ServiceRun& s = services[i];
    FakeSharingService& fake = *fakes[i];
    CAuthNUploadObj object;
    object.Initialize(s.type);
    Outcome outcome;
    object.SetCallBack(&Outcome::callback, &outcome);
    if (!signIn(object, fake)) {
      std::fprintf(stderr, "%s: the sign-in failed\n", s.name);
      ++failures;
      continue;
    }
    const QString token = accessToken(object);
    std::vector<double> upload, byCurl;
    bool ok = !token.isEmpty();
    for (int r = 0; ok && r < runs; ++r) {
      // Interleaved, the side that goes first alternating.
      for (int side = 0; ok && side < 2; ++side) {
        if ((side + r) % 2 == 0) {
          const double ms = uploadOnce(object, outcome, path);
          ok = ms >= 0 && storedWhole(fake, kFileBytes, sha256);
          upload.push_back(ms);
        } else {
          QElapsedTimer timer;
          timer.start();
          const bool sent = s.curl(fake, token, path, kFileBytes);
          byCurl.push_back(timer.nsecsElapsed() / 1e6);
          ok = sent && storedWhole(fake, kFileBytes, sha256);
        }
      }
    }
    if (!ok) {
      std::fprintf(stderr, "%s: a run failed or the fake did not get the whole file\n", s.name);
      ++failures;
      continue;
    }
    const double u = bench::median(upload), c = bench::median(byCurl);
    std::printf("upload_500mb_ms_%s: %.1f\n", s.name, u);
    std::printf("curl_500mb_ms_%s: %.1f\n", s.name, c);
    std::printf("upload_vs_curl_ratio_%s: %.3f\n", s.name, c > 0 ? u / c : 0.0);
    std::fflush(stdout);
  }

  // The main thread while the bridge uploads to YouTube.
  FakeSharingService& youtube = *fakes[0];
  std::vector<double> stalls;
  if (storeYouTubeAccount(youtube)) {
    for (int r = 0; r < runs; ++r) {
      const double ms = bridgeUploadStall(youtube, path);
      if (ms < 0 || !storedWhole(youtube, kFileBytes, sha256)) break;
      stalls.push_back(ms);
    }
  } else {
    std::fprintf(stderr, "youtube: the account for the bridge could not be stored\n");
  }
  if (int(stalls.size()) == runs) {
    std::printf("upload_main_thread_max_stall_ms: %.1f\n", bench::median(stalls));
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "youtube: an upload through the bridge failed or was not whole\n");
    ++failures;
  }
  return failures ? 1 : 0;
}
