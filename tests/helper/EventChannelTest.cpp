// The helper's event receiver on the local channel: what it answers, what it
// refuses, and that no peer can stop it from serving the others.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "EventChannelTestSupport.h"
#include "EventTestHandler.h"
#include "OVHPAppEventBase.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPEventEndpoint.h"
#include "OVHPEventFrame.h"
#include "Paths.h"
#include "SingleInstance.h"
#include "TestSupport.h"

using eventtest::RawPeer;
using Kind = OVHPEventFrame::Reply::Kind;
using Status = OVHPEventConnection::Status;

namespace {

const QString kBundleId = QStringLiteral("com.zadovizo.channeltest");

// The sender is left null, so these requests claim no client. The result already starts with its
// four-byte length, which a caller that wants only the JSON has to cut off.
QByteArray request(const QString& cls, const QString& sel, const QStringList& args = {}) {
  return OVHPEventFrame::encodeRequest({cls, sel, args, QString()});
}

// Puts the true length before any bytes at all, so that a case built with it is wrong in its
// content and never in its framing: "hello" goes out behind a prefix of 5.
QByteArray rawFrame(const QByteArray& payload) {
  return eventtest::lengthPrefix(quint32(payload.size())) + payload;
}

// Gives nullopt both when no frame came and when the payload is no reply, so callers must check
// has_value() before they look inside.
std::optional<OVHPEventFrame::Reply> replyOf(const RawPeer::Read& r) {
  if (!r.payload) return std::nullopt;
  return OVHPEventFrame::decodeReply(*r.payload);
}

// gtest builds a new fixture for each test, so each one has its own processor and registers the
// endpoint anew.
struct EventChannel : ::testing::Test {
  OVHPAppleEventProcesser processor;
  QString path;

  void SetUp() override {
    EventTestHandler::install(processor);
    // A fatal failure here keeps the test body from running, so the tests can take a registered
    // endpoint and a filled path for granted.
    ASSERT_TRUE(processor.regist(kBundleId));
    path = processor.endpointPath();
  }

  // A well-formed request on a fresh connection is answered.
  void expectServing() {
    // An ASSERT in this helper leaves only the helper: the calling test is marked as failed but
    // runs on.
    OVHPEventFrame::Reply reply;
    ASSERT_EQ(
        eventtest::call(path, {EventTestHandler::kClassName, "echo:", {"still here"}, {}}, &reply),
        Status::Ok);
    EXPECT_EQ(reply.kind, Kind::Text);
    EXPECT_EQ(reply.text, "still here");
  }
};

}  // namespace

TEST_F(EventChannel, TheEndpointIsTheUsersAloneUnderItsBundleId) {
  // For user 1000 the file name is com.zadovizo.channeltest-1000.ae; the number keeps the
  // endpoints of two users apart.
  EXPECT_EQ(path, platform::Paths::runtime() + "/" + kBundleId +
                      QStringLiteral("-%1.ae").arg(::getuid()));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so equality with
  // 0600 also shows that none of those is set.
  EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
  EXPECT_EQ(st.st_uid, ::getuid());

  // A second receiver does not take a live endpoint over.
  OVHPAppleEventProcesser second;
  EXPECT_FALSE(second.regist(kBundleId));
  expectServing();

  // A socket file left by a receiver that is gone is taken over.
  processor.unRegist();
  // The live receiver has to let go of the path first. What then lies there is a plain file that
  // nobody listens on, and regist must get past it.
  ASSERT_TRUE(testsupport::writeFile(path, "left over"));
  ASSERT_TRUE(second.regist(kBundleId));
  // The handlers may come after regist here, unlike in SetUp, because the first request is sent
  // only by the call below.
  EventTestHandler::install(second);
  expectServing();
}

TEST_F(EventChannel, RequestsGetTheHandlersReplyOrAClearError) {
  struct Case {
    const char* name;
    QString cls;
    QString sel;
    QStringList args;
    Kind kind;
    QString text;  // the reply text, or a part of the error
  } const cases[] = {
      {"reply text", EventTestHandler::kClassName, "echo:", {"1"}, Kind::Text, "1"},
      {"unicode and 1 KiB",
       EventTestHandler::kClassName,
       "echo:",
       {QString(512, QChar(0x00e9)) + "\u4e2d"},
       Kind::Text,
       QString(512, QChar(0x00e9)) + "\u4e2d"},
      {"no reply text", EventTestHandler::kClassName, "nothing", {}, Kind::None, {}},
      {"missing arguments are null",
       EventTestHandler::kClassName,
       "pair::",
       {"a"},
       Kind::Text,
       "a|<null>"},
      {"empty argument stays empty",
       EventTestHandler::kClassName,
       "pair::",
       {"a", ""},
       Kind::Text,
       "a|"},
      {"extra arguments",
       EventTestHandler::kClassName,
       "echo:",
       {"a", "b"},
       Kind::Error,
       "wrong arity"},
      {"extra arguments to none",
       EventTestHandler::kClassName,
       "nothing",
       {"a"},
       Kind::Error,
       "wrong arity"},
      {"unknown selector",
       EventTestHandler::kClassName,
       "deleteEverything:",
       {"a"},
       Kind::Error,
       "unknown selector"},
      {"selector without its colon",
       EventTestHandler::kClassName,
       "echo",
       {},
       Kind::Error,
       "unknown selector"},
      {"class outside the table", "QProcess", "start:", {"/bin/sh"}, Kind::Error, "unknown class"},
      {"table class without handler",
       "OVHPUpgradeByHelper",
       "productUpgrade:",
       {"1"},
       Kind::Error,
       "unknown class"},
      {"empty class", "", "echo:", {"x"}, Kind::Error, "unknown class"},
      {"failing handler", EventTestHandler::kClassName, "fail", {}, Kind::None, {}},
      {"reply too large for a frame",
       EventTestHandler::kClassName,
       "big",
       {},
       Kind::Error,
       "too large"},
  };
  // Removing the object and then registering an empty factory leaves a permitted class name with
  // nothing to build a handler from. Its case expects the same error as a name outside the table.
  processor.removeObjectforKeyToMapTable("OVHPUpgradeByHelper");
  processor.registerHandlerFactory("OVHPUpgradeByHelper", {});
  // One connection carries them all, errors included.
  const auto replies = eventtest::offMain([&] {
    std::vector<std::pair<Status, OVHPEventFrame::Reply>> out;
    OVHPEventConnection c;
    // A failed connection returns an empty list, which the size check after the calls turns into a
    // failure.
    if (c.openPath(path, 0, 10000) != Status::Ok) return out;
    for (const Case& k : cases) {
      OVHPEventFrame::Reply r;
      const Status s = c.call({k.cls, k.sel, k.args, {}}, &r, 10000);
      // An entry is stored whatever the status, so that replies[i] belongs to cases[i].
      out.emplace_back(s, r);
    }
    return out;
  });
  ASSERT_EQ(replies.size(), std::size(cases));
  for (size_t i = 0; i < replies.size(); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.name);
    ASSERT_EQ(replies[i].first, Status::Ok);
    EXPECT_EQ(replies[i].second.kind, k.kind);
    // For errors the case holds only a fragment of the message; other texts must match in full.
    // QString compares null and empty as equal, so {} fits a reply without text.
    if (k.kind == Kind::Error)
      EXPECT_TRUE(replies[i].second.text.contains(k.text)) << replies[i].second.text.toStdString();
    else
      EXPECT_EQ(replies[i].second.text, k.text);
  }
}

TEST_F(EventChannel, GarbageGetsAnErrorFrameAndServingGoesOn) {
  // After a false length nobody can tell where the next frame begins. After a bad payload of true
  // length the next prefix follows directly, so the connection can be kept. 0xffffffff is
  // 4,294,967,295, the largest length the prefix can hold, and would be -1 if read as a signed
  // 32-bit number.
  struct Case {
    const char* name;
    QByteArray bytes;
    bool closes;  // the stream cannot be followed after it
  } const cases[] = {
      {"1 GB announced", eventtest::lengthPrefix(1u << 30) + "{}", true},
      {"4 GB announced", eventtest::lengthPrefix(0xffffffffu), true},
      {"one byte over 1 MiB", eventtest::lengthPrefix(OVHPEventFrame::kMaxFrameSize + 1), true},
      {"not JSON", rawFrame("hello"), false},
      {"empty payload", rawFrame(""), false},
      {"invalid UTF-8", rawFrame("{\"class\":\"\xff\xfe\",\"selector\":\"echo:\"}"), false},
      {"JSON array", rawFrame("[\"OVHPGetDataByHelper\",\"echo:\",[\"x\"]]"), false},
      {"class a number", rawFrame("{\"class\":5,\"selector\":\"echo:\",\"args\":[]}"), false},
      {"selector missing", rawFrame("{\"class\":\"OVHPGetDataByHelper\",\"args\":[]}"), false},
      {"args a string",
       rawFrame("{\"class\":\"OVHPGetDataByHelper\",\"selector\":\"echo:\",\"args\":\"x\"}"),
       false},
      {"args holding a number",
       rawFrame("{\"class\":\"OVHPGetDataByHelper\",\"selector\":\"echo:\",\"args\":[1]}"), false},
      {"args holding null",
       rawFrame("{\"class\":\"OVHPGetDataByHelper\",\"selector\":\"echo:\",\"args\":[null]}"),
       false},
      {"sender an object",
       rawFrame("{\"class\":\"OVHPGetDataByHelper\",\"selector\":\"echo:\",\"args\":[\"x\"],"
                "\"sender\":{}}"),
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawPeer peer(path);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.send(k.bytes));
    // The over-long cases send at most two bytes after the prefix, so the error has to come from
    // the announced length alone; a receiver waiting for the body would not answer.
    const RawPeer::Read r = peer.readFrame();
    const std::optional<OVHPEventFrame::Reply> reply = replyOf(r);
    ASSERT_TRUE(reply.has_value()) << "no error frame";
    EXPECT_EQ(reply->kind, Kind::Error);
    EXPECT_FALSE(reply->text.isEmpty());
    // The error frame has been read by now: the peer is told first and disconnected afterwards.
    if (k.closes) {
      EXPECT_TRUE(peer.waitClosed(15000));
    } else {
      // The same connection still serves.
      ASSERT_TRUE(peer.send(request(EventTestHandler::kClassName, "echo:", {"after"})));
      const std::optional<OVHPEventFrame::Reply> next = replyOf(peer.readFrame());
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(next->text, "after");
    }
    expectServing();
  }
}

TEST_F(EventChannel, AFrameOfExactlyTheLimitIsRead) {
  // JSON of exactly 1 MiB: the argument fills what the rest leaves.
  const QByteArray empty = request(EventTestHandler::kClassName, "echo:", {""}).mid(4);
  // An "a" needs no escape and is one byte in UTF-8, so each one adds exactly one byte. If the
  // rest took 70 bytes, the filler would be 1,048,576 - 70 = 1,048,506 long.
  const QString filler(qsizetype(OVHPEventFrame::kMaxFrameSize) - empty.size(), QLatin1Char('a'));
  const QByteArray frame = request(EventTestHandler::kClassName, "echo:", {filler});
  ASSERT_EQ(frame.size(), 4 + qsizetype(OVHPEventFrame::kMaxFrameSize));
  RawPeer peer(path);
  ASSERT_TRUE(peer.send(frame));
  const std::optional<OVHPEventFrame::Reply> reply = replyOf(peer.readFrame());
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->kind, Kind::Text);
  // The reply repeats the filler inside a shorter JSON wrapper than the request's, so it stays
  // within the limit too.
  EXPECT_EQ(reply->text, filler);
  expectServing();
}

TEST_F(EventChannel, APeerThatFallsSilentIsDroppedWhileOthersAreServed) {
  RawPeer silent(path);
  ASSERT_TRUE(silent.connected());
  QElapsedTimer timer;
  timer.start();
  // Half a frame, then nothing.
  const QByteArray whole = request(EventTestHandler::kClassName, "echo:", {"never finished"});
  // Half of this frame is more than the four bytes of the prefix, so the receiver knows the length
  // and is left waiting for the rest.
  ASSERT_TRUE(silent.send(whole.left(whole.size() / 2)));
  RawPeer idle(path);  // connects and never sends
  ASSERT_TRUE(idle.connected());

  expectServing();
  expectServing();
  ASSERT_TRUE(silent.waitClosed(20000)) << "the silent peer was not dropped";
  // The connection was open shortly before the timer started, so the measured time may fall a
  // little short of the timeout; 500 ms allow for that. The check shows that the peer was not
  // dropped early.
  EXPECT_GE(timer.elapsed(), OVHPEventEndpoint::kIdleTimeoutMs - 500);
  EXPECT_TRUE(idle.waitClosed(20000));
  // Looks for anything the receiver may have sent before it closed the connection.
  const RawPeer::Read r = silent.readFrame(100);
  EXPECT_FALSE(r.payload.has_value()) << "half a request was answered";
  expectServing();
}

TEST_F(EventChannel, AHundredPeersAtOnceAreAllAnswered) {
  constexpr int kPeers = 100;
  // Sized before the threads start and never resized; each thread writes only its own element, so
  // no lock is needed.
  std::vector<QString> got(kPeers);
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  // Open first, then send: every connection is there at the same time.
  std::atomic<int> open{0};
  for (int i = 0; i < kPeers; ++i) {
    threads.emplace_back([&, i] {
      OVHPEventConnection c;
      if (c.openPath(path, 0, 30000) == Status::Ok) {
        ++open;
        // If one peer cannot connect, open never reaches 100. The deadline lets the others go on
        // then instead of waiting for ever.
        const QDeadlineTimer wait(30000);
        while (open.load() < kPeers && !wait.hasExpired())
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        OVHPEventFrame::Reply r;
        if (c.call({EventTestHandler::kClassName, "echo:", {QString::number(i)}, {}}, &r, 30000) ==
            Status::Ok)
          got[i] = r.text;
      }
      // Counted on success and failure alike, so the wait below ends even when some peers got no
      // answer.
      ++done;
    });
  }
  // The handlers need this thread, so joining at once would block the very replies the peers wait
  // for.
  const bool finished = testsupport::waitFor([&] { return done.load() == kPeers; }, 120000);
  // The join comes before the ASSERT: returning with joinable threads would terminate the program,
  // and the threads use this function's locals. It also makes their writes to got visible here.
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(finished);
  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(got[i], QString::number(i)) << "peer " << i;
  expectServing();
}

TEST_F(EventChannel, PeersOfOtherUsersAreRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Open the folders and the socket to everyone: only the peer check is left.
  const QString dir = QFileInfo(path).absolutePath();
  const QString home = testsupport::homeDir();
  // 0711 lets others pass through the folder without listing it, which is enough to reach the
  // socket by its path.
  ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0711), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
  // Path and frame are made before the fork. The child of a process with several threads must not
  // allocate memory, since another thread may have held the heap's lock at the fork.
  const QByteArray socketPath = QFile::encodeName(path);
  const QByteArray frame = request(EventTestHandler::kClassName, "echo:", {"from nobody"});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child changes its group before its user, because without root it could no longer change
  // the group. It leaves through _exit, so no destructor or exit handler of the parent's state
  // runs twice.
  if (child == 0) {
    // Only system calls from here on.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path is copied without its final NUL; the zeroed addr supplies it for a path shorter
    // than sun_path.
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
    ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    // poll also wakes when the other side closes, so it returns for an answer and for a refusal;
    // recv then tells them apart by whether a byte arrives.
    if (::poll(&p, 1, 20000) <= 0) ::_exit(4);
    char c;
    ::_exit(::recv(fd, &c, 1, 0) > 0 ? 1 : 0);  // 0: closed without a byte
  }
  int status = -1;
  // Polls with WNOHANG because the receiver lives in this process and must go on working to refuse
  // the child. The 30 s exceed the child's own 20 s limit, so it normally ends by itself.
  const bool ended =
      testsupport::waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::chmod(QFile::encodeName(dir).constData(), 0700);
  ::chmod(QFile::encodeName(home).constData(), 0700);
  // The fatal checks wait until the folders are private again; an earlier return would leave them
  // open for the tests that follow.
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: answered, 2: could not connect, 3: no user switch, 4: left open";
  expectServing();
}

TEST_F(EventChannel, ASenderCountsOnlyWhenItsProcessHoldsItsLock) {
  const QString held = QStringLiteral("com.zadovizo.heldclient");
  const QString claimed = QStringLiteral("com.zadovizo.claimedclient");
  // The lock is held by this process, which is also the one making the calls, so the two senders
  // below differ only in whether their lock is held.
  platform::SingleInstance lock(platform::SingleInstance::keyForIdentifier(held));
  ASSERT_TRUE(lock.tryBecomePrimary());

  for (const QString& sender : {held, claimed}) {
    OVHPEventFrame::Reply reply;
    ASSERT_EQ(eventtest::call(path, {EventTestHandler::kClassName, "nothing", {}, sender}, &reply),
              Status::Ok);
  }
  const QSet<QString> ids = OVHPAppEventBase::bundleIDSet();
  EXPECT_TRUE(ids.contains(held));
  EXPECT_FALSE(ids.contains(claimed)) << "a claim without the lock counted";
  EXPECT_EQ(OVHPEventEndpoint::verifiedSender(held, ::getpid()), held);
  // The parent is a real process but not the holder: a held lock counts only together with the
  // right process number.
  EXPECT_TRUE(OVHPEventEndpoint::verifiedSender(held, ::getppid()).isNull());
  EXPECT_TRUE(OVHPEventEndpoint::verifiedSender(claimed, ::getpid()).isNull());
  EXPECT_TRUE(OVHPEventEndpoint::verifiedSender(QString(), ::getpid()).isNull());
}

// The handler knows the calling process by the number the kernel gives it
// here (a number sent in a request is the sender's own, in its PID
// namespace); a call made in this process names none.
TEST_F(EventChannel, TheHandlerKnowsTheCallingProcessByItsNumberHere) {
  OVHPEventFrame::Reply reply;
  ASSERT_EQ(eventtest::call(path, {EventTestHandler::kClassName, "peer", {}, {}}, &reply),
            Status::Ok);
  EXPECT_EQ(reply.text, QString::number(::getpid()));
  EXPECT_EQ(processor.reflection(EventTestHandler::kClassName, "peer", {}, QString()),
            std::optional<QString>("0"));
}

TEST_F(EventChannel, OneHandlerPerClassCalledOnTheMainThread) {
  // The counter is static and outlives each test, so it starts again from zero here.
  EventTestHandler::made = 0;
  OVHPEventFrame::Reply first, second, thread;
  ASSERT_EQ(eventtest::call(path, {EventTestHandler::kClassName, "self", {}, {}}, &first),
            Status::Ok);
  ASSERT_EQ(eventtest::call(path, {EventTestHandler::kClassName, "self", {}, {}}, &second),
            Status::Ok);
  // The text is the handler's address. Equal addresses alone could also come from a new object in
  // freed memory, so the count of objects made is checked as well.
  EXPECT_EQ(first.text, second.text);
  EXPECT_EQ(EventTestHandler::made.load(), 1);
  ASSERT_EQ(eventtest::call(path, {EventTestHandler::kClassName, "thread", {}, {}}, &thread),
            Status::Ok);
  EXPECT_EQ(thread.text, "main");
  // Called directly from another thread, too.
  const std::optional<QString> direct = eventtest::offMain(
      [&] { return processor.reflection(EventTestHandler::kClassName, "thread", {}, QString()); });
  EXPECT_EQ(direct, std::optional<QString>("main"));
}

TEST_F(EventChannel, OnlyTheSixClassNamesCanBeServed) {
  // The lower-case entry is one of the served names in other letters: names must match in case
  // too.
  for (const char* name :
       {"QProcess", "OVHPAppleEventProcesser", "OVHPAppEventBase", "ovhpgetdatabyhelper", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(processor.registerHandlerFactory(name, [] { return new EventTestHandler; }));
    EventTestHandler handler;
    EXPECT_FALSE(processor.setObjectforKeyToMapTable(&handler, name));
    EXPECT_EQ(processor.reflection(name, "echo:", {"x"}, QString()), std::nullopt);
  }
  EXPECT_EQ(OVHPAppleEventProcesser::handlerClassNames().size(), 6);

  // A registered object is served and forgotten again when removed.
  EventTestHandler shared;
  ASSERT_TRUE(processor.setObjectforKeyToMapTable(&shared, "OVHPHelperControl"));
  EXPECT_EQ(processor.reflection("OVHPHelperControl", "self", {}, QString()),
            std::optional<QString>(QString::number(quintptr(&shared))));
  // shared lives on the stack while the processor belongs to the fixture and outlives it, so the
  // entry must go before this test returns.
  processor.removeObjectforKeyToMapTable("OVHPHelperControl");
  EXPECT_EQ(processor.dispatch("OVHPHelperControl", "self", {}, QString()).kind, Kind::Error);
}

TEST(EventFrame, RequestsAndRepliesRoundTrip) {
  const OVHPEventFrame::Request req{"OVHPUploadByHelper",
                                    "collectData:version:collectionType:target:keyID:value:",
                                    {"3571", "1.0", "3", "", "Key \u00e9", "\n\"quoted\""},
                                    "com.zadovizo.razodev"};
  // Two frames stand back to back, so the first take must cut exactly at the frame's end for the
  // second to find its prefix.
  QByteArray buffer = OVHPEventFrame::encodeRequest(req) +
                      OVHPEventFrame::encodeReply(OVHPEventFrame::Reply::none());
  QByteArray payload;
  ASSERT_EQ(OVHPEventFrame::take(buffer, &payload), OVHPEventFrame::Take::Frame);
  const std::optional<OVHPEventFrame::Request> back = OVHPEventFrame::decodeRequest(payload);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->className, req.className);
  EXPECT_EQ(back->selector, req.selector);
  EXPECT_EQ(back->args, req.args);
  EXPECT_EQ(back->sender, req.sender);
  ASSERT_EQ(OVHPEventFrame::take(buffer, &payload), OVHPEventFrame::Take::Frame);
  // Checked on the raw JSON because a missing key would read as Undefined, not Null: the key has
  // to be there.
  EXPECT_EQ(QJsonDocument::fromJson(payload).object().value("reply").type(), QJsonValue::Null);
  EXPECT_TRUE(buffer.isEmpty());

  // withText("") and none() both carry an empty text, so only the kind tells them apart after
  // decoding.
  for (const OVHPEventFrame::Reply& r :
       {OVHPEventFrame::Reply::withText(""), OVHPEventFrame::Reply::withText("1"),
        OVHPEventFrame::Reply::none(), OVHPEventFrame::Reply::error("no")}) {
    QByteArray one = OVHPEventFrame::encodeReply(r);
    ASSERT_EQ(OVHPEventFrame::take(one, &payload), OVHPEventFrame::Take::Frame);
    const std::optional<OVHPEventFrame::Reply> decoded = OVHPEventFrame::decodeReply(payload);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->kind, r.kind);
    EXPECT_EQ(decoded->text, r.text);
  }
  // Half a frame waits; an over-long one is never buffered.
  QByteArray half = OVHPEventFrame::encodeRequest(req).left(10);
  EXPECT_EQ(OVHPEventFrame::take(half, &payload), OVHPEventFrame::Take::NeedMore);
  EXPECT_TRUE(OVHPEventFrame::frame(QByteArray(OVHPEventFrame::kMaxFrameSize + 1, 'x')).isEmpty());
  for (const char* bad : {"{}", "{\"reply\":5}", "{\"error\":null}", "[]", "null"})
    EXPECT_FALSE(OVHPEventFrame::decodeReply(bad).has_value()) << bad;
}

TEST(EventEndpoint, AReplyArrivesEvenWhenTheHandlerEndsTheServing) {
  // Like the last client's stop, after which the program quits: the endpoint
  // goes right after the handler returns, before the loop would write.
  OVHPEventEndpoint endpoint;
  endpoint.setHandler([&endpoint](const OVHPEventFrame::Request&) {
    // Queued, the close runs only once control is back in the event loop; a direct call would
    // close the endpoint while the handler's reply did not exist yet.
    QMetaObject::invokeMethod(
        &endpoint, [&endpoint] { endpoint.close(); }, Qt::QueuedConnection);
    return OVHPEventFrame::Reply::withText("bye");
  });
  ASSERT_TRUE(endpoint.listen("com.zadovizo.lastwords"));
  RawPeer peer(endpoint.path());
  ASSERT_TRUE(peer.connected());
  ASSERT_TRUE(peer.send(request("OVHPHelperControl", "stop:prodeuctVersion:", {"1", "2"})));
  const std::optional<OVHPEventFrame::Reply> reply = replyOf(peer.readFrame());
  ASSERT_TRUE(reply.has_value()) << "the connection closed without the reply";
  EXPECT_EQ(reply->text, "bye");
  // The close was queued behind the reply: the peer may read before it runs.
  EXPECT_TRUE(testsupport::waitFor([&] { return !endpoint.isListening(); }, 5000));
}
