// Callbacks from the script's own threads: what reaches the caller, to which
// object, and what happens while objects are called or destroyed meanwhile.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>

#include "AuthNUploadObj.h"
#include "PostwickTestSupport.h"

namespace {

using postwicktest::CallbackLog;
using postwicktest::ScriptTest;

// StartUpload runs the plan in its description on a thread of its own:
//   {"kind": "events", "events": [[code, text], ...]}  text: str, None or {"bytes": latin-1}
//   {"kind": "burst", "count": N}       progress 0..N-1, then code 2 "end"; before every
//                                       hundredth it waits for a GetLoginURL from the caller
//   {"kind": "endless", "after": N}     progress until stopped, N more after that
const char kCallingScript[] = R"PY(
import time

class Uploader:
    def __init__(self, name):
        self.name = name
        self.cb = None
        self.user = None
        self.stopped = threading.Event()
        self.asked = threading.Event()

    def SetCallback(self, cb): self.cb = cb
    def SetUserObj(self, user): self.user = user
    def GetLoginURL(self):
        self.asked.set()
        return "https://login.example/" + self.name

    def StartUpload(self, path, title, description, privacy, tags, category):
        plan = json.loads(description)
        self.stopped.clear()
        threading.Thread(target=self._run, args=(plan,), daemon=True).start()

    def StopUpload(self):
        log("StopUpload", self.name)
        self.stopped.set()

    def _send(self, code, text):
        if self.cb is not None:
            self.cb(self.user, code, text)

    def _run(self, plan):
        kind = plan["kind"]
        if kind == "events":
            for code, text in plan["events"]:
                if isinstance(text, dict):
                    text = text["bytes"].encode("latin-1")
                self._send(code, text)
        elif kind == "burst":
            for i in range(plan["count"]):
                if i % 100 == 0:
                    self.asked.wait(60)
                    self.asked.clear()
                self._send(1, str(i))
            self._send(2, "end")
        elif kind == "endless":
            i = 0
            while not self.stopped.is_set():
                self._send(1, str(i % 100))
                i += 1
                time.sleep(0.001)
            for _ in range(plan["after"]):
                self._send(1, "50")
        log("finished", self.name)

def CreateAuInstance(name):
    return Uploader(name)
)PY";

class CallbackThreadsTest : public ScriptTest {
 protected:
  static void start(CAuthNUploadObj& object, const QJsonObject& plan) {
    auto param = std::make_unique<UploadParam>();
    std::memset(param.get(), 0, sizeof(UploadParam));
    std::strcpy(param->filePath, "/videos/a.mp4");
    const QByteArray text = QJsonDocument(plan).toJson(QJsonDocument::Compact);
    ASSERT_LT(text.size(), static_cast<qsizetype>(sizeof param->description));
    std::memcpy(param->description, text.constData(), text.size());
    EXPECT_EQ(object.StartUpload(param.get()), kPostwickOK);
  }

  // Waits until the script logged "finished" count times in all.
  bool waitForFinished(qsizetype count) const {
    return testsupport::waitFor(
        [&] { return callNames().count(QStringLiteral("finished")) >= count; }, 60000);
  }
};

TEST_F(CallbackThreadsTest, CodesReachTheCallerAsValuesAndTexts) {
  LOAD_SCRIPT({.script = kCallingScript});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  const QJsonArray events = {
      QJsonArray{1, "42"},
      QJsonArray{1, QJsonValue()},  // no text
      QJsonArray{1, "  7 percent"},
      QJsonArray{1, "abc"},
      QJsonArray{1, "99999999999"},
      QJsonArray{1, "-3"},
      QJsonArray{2, QJsonValue()},
      QJsonArray{3, QJsonValue()},
      QJsonArray{4, QJsonValue()},
      QJsonArray{5, "five"},
      QJsonArray{99, "ninety-nine"},
      QJsonArray{0, "zero"},
      QJsonArray{-1, "minus one"},
      QJsonArray{3, QJsonObject{{"bytes", "raw \u00ff"}}},
      QJsonArray{4, "token expired"},
      QJsonArray{2, "https://video.example/watch?v=\u00fc"},
      QJsonArray{2, "end"},
  };
  // Without a callback the script's calls go nowhere.
  start(object, {{"kind", "events"}, {"events", events}});
  ASSERT_TRUE(waitForFinished(1));

  CallbackLog log;
  object.SetCallBack(&CallbackLog::record, &log);
  start(object, {{"kind", "events"}, {"events", events}});
  ASSERT_TRUE(log.waitFor(2, "end"));
  struct Expected {
    unsigned int code;
    int value;
    bool nullText;
    std::string text;
  };
  const Expected expected[] = {
      {1, 42, true, ""},
      {1, 0, true, ""},
      {1, 7, true, ""},
      {1, 0, true, ""},
      {1, INT_MAX, true, ""},
      {1, -3, true, ""},
      {2, 0, false, ""},
      {3, 0, false, ""},
      {4, 0, false, ""},
      {3, 0, false, "raw \xff"},
      {4, 0, false, "token expired"},
      {2, 0, false, "https://video.example/watch?v=\xc3\xbc"},
      {2, 0, false, "end"},
  };
  const auto got = log.events();
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].code, expected[i].code);
    EXPECT_EQ(got[i].value, expected[i].value);
    EXPECT_EQ(got[i].nullText, expected[i].nullText);
    EXPECT_EQ(got[i].text, expected[i].text);
  }
}

TEST_F(CallbackThreadsTest, EachObjectHearsOnlyItsOwnUpload) {
  LOAD_SCRIPT({.script = kCallingScript});
  CAuthNUploadObj youtube, vimeo;
  youtube.Initialize(kAuthNUploadYouTube);
  vimeo.Initialize(kAuthNUploadVimeo);
  CallbackLog youtubeLog, vimeoLog;
  youtube.SetCallBack(&CallbackLog::record, &youtubeLog);
  vimeo.SetCallBack(&CallbackLog::record, &vimeoLog);
  start(youtube, {{"kind", "events"}, {"events", QJsonArray{QJsonArray{2, "youtube link"}}}});
  start(vimeo, {{"kind", "events"}, {"events", QJsonArray{QJsonArray{3, "vimeo failure"}}}});
  ASSERT_TRUE(youtubeLog.waitFor(2, "youtube link"));
  ASSERT_TRUE(vimeoLog.waitFor(3, "vimeo failure"));
  ASSERT_TRUE(waitForFinished(2));
  EXPECT_EQ(youtubeLog.events().size(), 1u);
  EXPECT_EQ(vimeoLog.events().size(), 1u);
}

TEST_F(CallbackThreadsTest, CallbacksArriveWhileTheMainThreadCallsIn) {
  LOAD_SCRIPT({.script = kCallingScript});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadFacebook);
  CallbackLog log;
  object.SetCallBack(&CallbackLog::record, &log);
  constexpr int kCount = 3000;
  start(object, {{"kind", "burst"}, {"count", kCount}});
  int answered = 0;
  char url[kPostwickLoginURLSize];
  while (!log.waitFor(2, "end", 0)) {
    ASSERT_EQ(object.GetLoginURL(url), kPostwickOK);
    ASSERT_STREQ(url, "https://login.example/facebook");
    ++answered;
    ASSERT_LT(answered, 10000000) << "the upload thread never finished";
  }
  const auto events = log.events();
  ASSERT_EQ(events.size(), static_cast<size_t>(kCount) + 1);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(events[i].value, i);
  EXPECT_GE(answered, kCount / 100);
}

TEST_F(CallbackThreadsTest, NothingReachesADestroyedObject) {
  LOAD_SCRIPT({.script = kCallingScript});
  auto object = std::make_unique<CAuthNUploadObj>();
  object->Initialize(kAuthNUploadVimeo);
  CallbackLog log;
  std::atomic<bool> destroyed{false};
  std::atomic<int> late{0};
  log.onEvent = [&](const CallbackLog::Event&) {
    if (destroyed) ++late;
  };
  object->SetCallBack(&CallbackLog::record, &log);
  // The script goes on calling back for a while after it has been stopped.
  start(*object, {{"kind", "endless"}, {"after", 300}});
  ASSERT_TRUE(log.waitUntil([](const auto& events) { return events.size() >= 20; }));
  object.reset();
  destroyed = true;
  ASSERT_TRUE(waitForFinished(1));
  EXPECT_EQ(late.load(), 0);
  EXPECT_TRUE(callNames().contains(QStringLiteral("StopUpload")));
}

TEST_F(CallbackThreadsTest, StopUploadFromAnotherThread) {
  LOAD_SCRIPT({.script = kCallingScript});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  CallbackLog log;
  object.SetCallBack(&CallbackLog::record, &log);
  start(object, {{"kind", "endless"}, {"after", 0}});
  ASSERT_TRUE(log.waitUntil([](const auto& events) { return !events.empty(); }));
  std::thread stopper([&] { EXPECT_EQ(object.StopUpload(), kPostwickOK); });
  // The main thread keeps calling in meanwhile.
  char url[kPostwickLoginURLSize];
  while (callNames().count(QStringLiteral("finished")) == 0) {
    ASSERT_EQ(object.GetLoginURL(url), kPostwickOK);
  }
  stopper.join();
  EXPECT_EQ(callNames().count(QStringLiteral("StopUpload")), 1);
}

TEST_F(CallbackThreadsTest, ACallbackMayDestroyItsOwnObject) {
  LOAD_SCRIPT({.script = kCallingScript});
  auto object = std::make_unique<CAuthNUploadObj>();
  object->Initialize(kAuthNUploadYouTube);
  CallbackLog log;
  std::atomic<bool> destroyed{false};
  std::atomic<int> late{0};
  log.onEvent = [&](const CallbackLog::Event& event) {
    if (destroyed) {
      ++late;
    } else if (event.code == 3) {
      object.reset();
      destroyed = true;
    }
  };
  object->SetCallBack(&CallbackLog::record, &log);
  start(*object, {{"kind", "events"},
                  {"events", QJsonArray{QJsonArray{3, "failed"}, QJsonArray{1, "5"},
                                        QJsonArray{2, "after"}}}});
  ASSERT_TRUE(waitForFinished(1));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(late.load(), 0);
}

}  // namespace
