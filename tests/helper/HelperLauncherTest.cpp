// The helper program's starter: "--call" answered without the helper's
// module (its bundle id read from its own Info.plist, the endpoint found by
// the channel's path rule), the plain-socket call with its failures, and a
// clear error when the module is missing.

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "EventChannelTestSupport.h"
#include "EventTestHandler.h"
#include "HelperAppTestEnv.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPEventAddress.h"
#include "OVHPEventCallSocket.h"
#include "OVHPEventEndpoint.h"
#include "TestSupport.h"

namespace {

const QString kHelperKey = QStringLiteral("Helper Bundle indentifiter");
const QString kIdKey = QStringLiteral("CFBundleIdentifier");

struct ProgramRun {
  int rc = -1;
  QString out, err;
};

// Runs the program while this thread serves the endpoints.
ProgramRun runServed(const QString& program, const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  ProgramRun r;
  if (!p.waitForStarted(20000)) return r;
  if (!testsupport::waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
    p.kill();
    p.waitForFinished(20000);
    return r;
  }
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

// An application folder holding the program and its resources only.
QString programWithoutModules(const QString& folder, const QVariantMap& overrides) {
  QDir().mkpath(folder);
  helperapp::placeHelperFile(folder, QStringLiteral("zivezoz-helper"));
  helperapp::copyHelperResources(folder + QStringLiteral("/resources"), overrides);
  return folder + QStringLiteral("/zivezoz-helper");
}

TEST(HelperLauncher, CallsTheHelperOfItsOwnInformationListWithoutItsModule) {
  // The test serves the endpoints of two bundle ids; the program's
  // Info.plist names the helper by "Helper Bundle indentifiter" and, when
  // that is missing, by its own CFBundleIdentifier.
  const QString named = QStringLiteral("com.zadovizo.launcher_named");
  const QString own = QStringLiteral("com.zadovizo.launcher_own");
  OVHPAppleEventProcesser namedEnd, ownEnd;
  EventTestHandler::install(namedEnd);
  EventTestHandler::install(ownEnd);
  ASSERT_TRUE(namedEnd.regist(named));
  ASSERT_TRUE(ownEnd.regist(own));
  const QString home = testsupport::homeDir();
  const QString byKey =
      programWithoutModules(home + "/launcher-named", {{kHelperKey, named}, {kIdKey, own}});
  const QString byId =
      programWithoutModules(home + "/launcher-own", {{kHelperKey, QVariant()}, {kIdKey, own}});
  const QString nobody = programWithoutModules(
      home + "/launcher-nobody", {{kHelperKey, "com.zadovizo.launcher_gone"}, {kIdKey, own}});
  const QString noId = programWithoutModules(home + "/launcher-noid",
                                             {{kHelperKey, QVariant()}, {kIdKey, QVariant()}});
  const QString cls = EventTestHandler::kClassName;

  struct Case {
    const char* name;
    QString program;
    QStringList args;
    int rc;
    QString out;
    QString err;  // a part of the error output ("" for none)
  } const cases[] = {
      {"reply by the helper key", byKey, {cls, "echo:", "hello wörld"}, 0, "hello wörld\n", ""},
      {"reply by the bundle id", byId, {cls, "echo:", "own"}, 0, "own\n", ""},
      {"the key wins over the bundle id", byKey, {cls, "self"}, 0, "", ""},
      {"no reply text", byKey, {cls, "nothing"}, 0, "", ""},
      {"missing argument", byKey, {cls, "pair::", "a"}, 0, "a|<null>\n", ""},
      {"empty argument", byKey, {cls, "pair::", "a", ""}, 0, "a|\n", ""},
      {"refused", byKey, {cls, "nothing", "extra"}, 1, "", "nothing takes 0 arguments, not 1"},
      {"refused, one too many",
       byKey,
       {cls, "echo:", "a", "b"},
       1,
       "",
       "echo: takes 1 argument, not 2"},
      {"unknown class", byKey, {"NSTask", "launch"}, 1, "", "unknown class"},
      {"too few words", byKey, {cls}, 1, "", "usage"},
      {"helper not running", nobody, {cls, "nothing"}, 1, "", "not running"},
      {"no bundle id", noId, {cls, "nothing"}, 1, "", "bundle identifier"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ProgramRun r = runServed(k.program, QStringList{QStringLiteral("--call")} + k.args);
    EXPECT_EQ(r.rc, k.rc) << r.err.toStdString();
    if (QLatin1String(k.name) == QLatin1String("the key wins over the bundle id")) {
      // "self" answers the handler's address: the named endpoint's handler.
      OVHPEventFrame::Reply direct;
      ASSERT_EQ(eventtest::call(OVHPEventAddress::pathForBundleIdentifier(named),
                                {cls, "self", {}, QString()}, &direct),
                OVHPEventConnection::Status::Ok);
      EXPECT_EQ(r.out, direct.text + "\n");
      continue;
    }
    EXPECT_EQ(r.out, k.out);
    if (k.err.isEmpty())
      EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    else
      EXPECT_TRUE(r.err.contains(k.err)) << r.err.toStdString();
  }
  namedEnd.unRegist();
  ownEnd.unRegist();
}

TEST(HelperLauncher, FindsTheEndpointWithoutARuntimeFolderVariable) {
  // Without XDG_RUNTIME_DIR both ends fall back to the same private folder
  // in the temporary folder.
  QTemporaryDir tmp(testsupport::homeDir() + "/tmpdir-XXXXXX");
  ASSERT_TRUE(tmp.isValid());
  testsupport::EnvGuard runtime("XDG_RUNTIME_DIR"), tmpdir("TMPDIR");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", QFile::encodeName(tmp.path()).constData(), 1);
  const QString id = QStringLiteral("com.zadovizo.launcher_fallback");
  OVHPAppleEventProcesser end;
  EventTestHandler::install(end);
  ASSERT_TRUE(end.regist(id));
  EXPECT_TRUE(OVHPEventAddress::pathForBundleIdentifier(id).startsWith(tmp.path() + "/"));
  const QString program =
      programWithoutModules(testsupport::homeDir() + "/launcher-fallback", {{kHelperKey, id}});
  const ProgramRun r =
      runServed(program, {"--call", EventTestHandler::kClassName, "echo:", "found"});
  EXPECT_EQ(r.rc, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "found\n");
  end.unRegist();
}

TEST(HelperLauncher, AStartWithoutTheModuleSaysWhatIsMissing) {
  const QString program = programWithoutModules(testsupport::homeDir() + "/launcher-nomodule", {});
  for (const QStringList& args : {QStringList{}, QStringList{"--from-client"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const ProgramRun r = runServed(program, args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QFileInfo(program).absolutePath() + "/libzivezoz-helper-app.so"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
}

// Endpoints that misbehave, served by this thread.
class BadEndpoint : public QObject {
 public:
  enum class Kind { Silent, Closes, Garbage, TooLarge, InPieces };
  BadEndpoint(const QString& path, Kind kind) : kind_(kind) {
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    listening_ = server_.listen(path);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QLocalSocket::readyRead, this, [this, s] { answer(s); });
      }
    });
  }
  bool listening() const { return listening_; }

 private:
  void answer(QLocalSocket* s) {
    buffer_ += s->readAll();
    QByteArray payload;
    if (OVHPEventFrame::take(buffer_, &payload) != OVHPEventFrame::Take::Frame) return;
    switch (kind_) {
      case Kind::Silent:
        break;
      case Kind::Closes:
        s->disconnectFromServer();
        break;
      case Kind::Garbage:
        s->write(OVHPEventFrame::frame("{\"class\": \"x\"}"));
        break;
      case Kind::TooLarge:
        s->write(eventtest::lengthPrefix(OVHPEventFrame::kMaxFrameSize + 1));
        break;
      case Kind::InPieces: {
        const QByteArray whole =
            OVHPEventFrame::encodeReply(OVHPEventFrame::Reply::withText("pieces"));
        for (qsizetype i = 0; i < whole.size(); ++i) {
          s->write(whole.mid(i, 1));
          s->flush();
        }
        break;
      }
    }
  }
  Kind kind_;
  QLocalServer server_;
  QByteArray buffer_;
  bool listening_ = false;
};

TEST(HelperLauncher, ThePlainSocketCallTellsEachFailure) {
  using Status = OVHPEventCallSocket::Status;
  using Kind = BadEndpoint::Kind;
  const QString path = testsupport::homeDir() + "/bad-endpoint.ae";
  struct Case {
    const char* name;
    std::optional<Kind> kind;  // none: nothing listens
    qint64 expectedPid;
    Status status;
    QString error;  // a part of the reason
  } const cases[] = {
      {"nothing there", std::nullopt, 0, Status::NotRunning, "does not exist"},
      {"silent", Kind::Silent, 0, Status::Timeout, "no reply in time"},
      {"closes", Kind::Closes, 0, Status::Failed, "closed without a reply"},
      {"no reply frame", Kind::Garbage, 0, Status::Failed, "no reply frame"},
      {"too large", Kind::TooLarge, 0, Status::Failed, "too large"},
      {"another process", Kind::InPieces, QCoreApplication::applicationPid() + 1000000,
       Status::WrongPeer, "is served by process"},
      {"in pieces", Kind::InPieces, QCoreApplication::applicationPid(), Status::Ok, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QLocalServer::removeServer(path);
    std::unique_ptr<BadEndpoint> end;
    if (k.kind) {
      end = std::make_unique<BadEndpoint>(path, *k.kind);
      ASSERT_TRUE(end->listening());
    }
    OVHPEventFrame::Reply reply;
    QString error;
    const Status status = eventtest::offMain([&] {
      return OVHPEventCallSocket::call(path, k.expectedPid, {"C", "s", {}, QString()}, &reply,
                                       k.status == Status::Timeout ? 500 : 20000, &error);
    });
    EXPECT_EQ(int(status), int(k.status)) << error.toStdString();
    EXPECT_TRUE(error.contains(k.error)) << error.toStdString();
    if (k.status == Status::Ok) {
      EXPECT_EQ(reply.text, "pieces");
    }
  }
  QLocalServer::removeServer(path);
}

}  // namespace
