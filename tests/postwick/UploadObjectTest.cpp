// The upload object against a script that records every call it gets.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStringList>
#include <cstring>
#include <memory>

#include "AuthNUploadObj.h"
#include "PostwickTestSupport.h"

namespace {

using postwicktest::CallbackLog;
using postwicktest::ScriptTest;

// Answers follow what the caller hands in: the page "answer:N" gets N from
// VerifyRedirectURL, the token "good" is accepted, "bad" refused.
const char kRecordingScript[] = R"PY(
class Service:
    def __init__(self, name):
        self.name = name
        self.token = None
        self.error = ""
        self.cb = None
        self.user = None

    def __del__(self):
        log("dropped", self.name)

    def SetBrand(self, s): log("SetBrand", s)
    def SetAppKey(self, s): log("SetAppKey", s)
    def SetAppSecret(self, s): log("SetAppSecret", s)
    def SetRedirectURL(self, s): log("SetRedirectURL", s)

    def GetLoginURL(self):
        log("GetLoginURL")
        return "https://login.example/" + self.name

    def Logout(self):
        log("Logout")
        self.token = None

    def VerifyRedirectURL(self, url):
        log("VerifyRedirectURL", url)
        answer = int(url.split(":", 1)[1])
        self.error = "refused: " + url if answer == 2 else ""
        return answer

    def SetAccessToken(self, token):
        log("SetAccessToken", token)
        if token == "good":
            self.token, self.error = token, ""
            return 1
        self.error = "the stored token has expired"
        return 0

    def GetLastError(self): return self.error
    def GetAppKey(self): log("GetAppKey"); return "key-" + self.name
    def GetAppSecret(self): log("GetAppSecret"); return "secret-" + self.name
    def GetAccessToken(self):
        log("GetAccessToken")
        return self.token if self.token else "error"
    def GetUserName(self): log("GetUserName"); return "Zo\u00eb Example"
    def GetVideoCategories(self): log("GetVideoCategories"); return "Music|Comedy|Film & Animation"
    def GetVideoHD(self): log("GetVideoHD"); return 1
    def GetVideoSD(self): log("GetVideoSD"); return 0
    def GetLimitSpace(self): log("GetLimitSpace"); return 2048

    def SetCallback(self, cb):
        log("SetCallback", callable(cb))
        self.cb = cb
    def SetUserObj(self, user):
        log("SetUserObj", type(user).__name__)
        self.user = user

    def StartUpload(self, *args):
        if args[0].startswith("/bytes/"):
            log("StartUpload", os.fsencode(args[0]).hex())
            return
        log("StartUpload", *args)
        if args[0] == "raise":
            raise ValueError("no such file: " + args[1])
    def StopUpload(self): log("StopUpload")

def CreateAuInstance(name):
    log("CreateAuInstance", name)
    return Service(name)
)PY";

// Checks how the public calls of the upload object turn into calls on the script, and how the
// script's answers turn into result codes, buffers and events. The tests load the recording script
// first, make an object with open(), call it, and then read the log back. Names, arguments and
// order in that log are the evidence, so a call stopped by an argument check shows up as a missing
// entry. The last test uses no script and no Initialize, to show what an object does by itself.
class UploadObjectTest : public ScriptTest {
 protected:
  // A new object of the service, initialized.
  std::unique_ptr<CAuthNUploadObj> open(AuthNUploadType type) {
    auto object = std::make_unique<CAuthNUploadObj>();
    // A failed Initialize is recorded without stopping, since an ASSERT cannot be used in a
    // function that returns a value. The caller gets its object either way.
    EXPECT_EQ(object->Initialize(type), kPostwickOK);
    return object;
  }
};

TEST_F(UploadObjectTest, InitializeCreatesTheServiceAndRegistersTheCallback) {
  LOAD_SCRIPT({.script = kRecordingScript});
  // The position of a name is the numeric value of its service type, so 0 has to create "facebook"
  // and 4 "instagram". Reordering either side breaks the cast in the loop.
  const char* const names[] = {"facebook", "youtube", "vimeo", "flickr", "instagram"};
  for (int type = 0; type <= 4; ++type) {
    // The object lives for one round of the loop, so the log also gains a StopUpload and a
    // "dropped" entry per service. The checks below therefore pick out calls by name and do not
    // compare the whole list.
    auto object = open(static_cast<AuthNUploadType>(type));
    char url[kPostwickLoginURLSize];
    EXPECT_EQ(object->GetLoginURL(url), kPostwickOK);
    EXPECT_STREQ(url, (std::string("https://login.example/") + names[type]).c_str());
  }
  // Each creation, then the callable and an integer handle.
  QStringList created;
  for (const QJsonArray& call : calls()) {
    if (call.at(0) == QStringLiteral("CreateAuInstance")) created << call.at(1).toString();
    if (call.at(0) == QStringLiteral("SetCallback")) {
      EXPECT_TRUE(call.at(1).toBool());
    }
    if (call.at(0) == QStringLiteral("SetUserObj")) {
      // The script gets the user value as a plain Python integer, not as a wrapped object; it logs
      // just the type's name, because the number itself changes from run to run.
      EXPECT_EQ(call.at(1).toString(), "int");
    }
  }
  EXPECT_EQ(created, QStringList({"facebook", "youtube", "vimeo", "flickr", "instagram"}));
  EXPECT_EQ(callNames().count(QStringLiteral("SetUserObj")), 5);

  // A type outside the five services makes no script object.
  auto outside = open(static_cast<AuthNUploadType>(5));
  // Initialize accepts the type 5, as open() checks, but there is nothing behind the object.
  // GetLoginURL then fails and still empties the buffer, and the count of five creations stays as
  // it was.
  char url[kPostwickLoginURLSize] = "untouched";
  EXPECT_EQ(outside->GetLoginURL(url), kPostwickFailed);
  EXPECT_STREQ(url, "");
  EXPECT_EQ(callNames().count(QStringLiteral("CreateAuInstance")), 5);
}

TEST_F(UploadObjectTest, BrandAndApplicationValues) {
  LOAD_SCRIPT({.script = kRecordingScript});
  auto object = open(kAuthNUploadYouTube);
  EXPECT_EQ(object->SetAppBrand(kBrandZidivuv), kPostwickOK);
  EXPECT_EQ(object->SetAppBrand(kBrandAmbervale), kPostwickOK);
  // Values on both sides of the two known brands are refused before the script is asked, so the
  // log below has just two SetBrand entries.
  EXPECT_EQ(object->SetAppBrand(static_cast<BrandType>(2)), kPostwickFailed);
  EXPECT_EQ(object->SetAppBrand(static_cast<BrandType>(-1)), kPostwickFailed);

  // A missing id or secret stops the call before the first setter, so the script cannot end up
  // with half of a pair. The expected list shows it: one SetAppKey and one SetAppSecret, both from
  // the complete call.
  EXPECT_EQ(object->SetAppIdAndSecret("id", nullptr, "http://127.0.0.1/cb"),
            kPostwickInvalidArgument);
  EXPECT_EQ(object->SetAppIdAndSecret(nullptr, "secret", "http://127.0.0.1/cb"),
            kPostwickInvalidArgument);
  EXPECT_EQ(object->SetAppIdAndSecret("id", "secret", "http://127.0.0.1/cb"), kPostwickOK);
  EXPECT_EQ(object->Logout(), kPostwickOK);

  // The calls made while the object was set up are filtered out, which leaves what the test itself
  // caused. The object is still alive here, so its destruction has added nothing yet.
  QList<QJsonArray> made;
  for (const QJsonArray& call : calls())
    if (call.at(0) != QStringLiteral("CreateAuInstance") &&
        call.at(0) != QStringLiteral("SetCallback") && call.at(0) != QStringLiteral("SetUserObj"))
      made.append(call);
  const QList<QJsonArray> expected = {
      {"SetBrand", "zidivuv"},
      {"SetBrand", "ambervale"},
      {"SetAppKey", "id"},
      {"SetAppSecret", "secret"},
      {"SetRedirectURL", "http://127.0.0.1/cb"},
      {"Logout"},
  };
  EXPECT_EQ(made, expected);
}

// The script takes its answer from the address: "answer:7" is split at the colon and gives 7.
// Answer 1 means that the page is not the redirect yet, 2 is a refusal, and the others tried here,
// 0 and 7, complete the sign-in.
TEST_F(UploadObjectTest, VerifyRedirectURLByAnswer) {
  LOAD_SCRIPT({.script = kRecordingScript});
  auto object = open(kAuthNUploadVimeo);
  struct Case {
    const char* url;
    uint32_t result;
    const char* error;  // the error buffer afterwards
  };
  const Case cases[] = {
      {"answer:1", kPostwickInvalidArgument, "untouched"},  // not the redirect page
      {"answer:2", kPostwickFailed, "refused: answer:2"},
      {"answer:0", kPostwickOK, "untouched"},
      {"answer:7", kPostwickOK, "untouched"},
  };
  for (const Case& c : cases) {
    // The buffer is filled afresh for each case, so "untouched" afterwards proves that the call
    // wrote nothing. Of the four answers, just the refusal writes a text.
    char error[kPostwickErrorSize] = "untouched";
    EXPECT_EQ(object->VerifyRedirectURL(c.url, error), c.result) << c.url;
    EXPECT_STREQ(error, c.error) << c.url;
  }
  char error[kPostwickErrorSize];
  EXPECT_EQ(object->VerifyRedirectURL(nullptr, error), kPostwickInvalidArgument);
  EXPECT_EQ(object->VerifyRedirectURL("answer:0", nullptr), kPostwickInvalidArgument);
  // Four calls come from the table. The two with a null argument are turned away before they reach
  // the script.
  EXPECT_EQ(callNames().count(QStringLiteral("VerifyRedirectURL")), 4);
}

TEST_F(UploadObjectTest, SetAccessTokenAlwaysWritesTheErrorBuffer) {
  LOAD_SCRIPT({.script = kRecordingScript});
  auto object = open(kAuthNUploadYouTube);
  char error[kPostwickErrorSize] = "left over from before";
  // Success has to empty the buffer, or a caller that shows its content would repeat an old
  // message. VerifyRedirectURL differs here: it leaves the buffer alone on success.
  EXPECT_EQ(object->SetAccessToken("good", error), kPostwickOK);
  EXPECT_STREQ(error, "");
  EXPECT_EQ(object->SetAccessToken("bad", error), kPostwickFailed);
  EXPECT_STREQ(error, "the stored token has expired");
  EXPECT_EQ(object->SetAccessToken(nullptr, error), kPostwickInvalidArgument);
  EXPECT_EQ(object->SetAccessToken("good", nullptr), kPostwickInvalidArgument);
  // "good" and "bad" reached the script; the two calls with a null argument did not.
  EXPECT_EQ(callNames().count(QStringLiteral("SetAccessToken")), 2);
}

TEST_F(UploadObjectTest, GetAccessInfoAsksInOrderAndFillsTheRecord) {
  LOAD_SCRIPT({.script = kRecordingScript});
  auto object = open(kAuthNUploadVimeo);

  // Without a valid token the record stays as it was.
  auto before = std::make_unique<AccessInfo>();
  // A recognisable fill and a copy of it allow a comparison byte by byte, which would catch even a
  // single field written before the failure.
  std::memset(before.get(), 0x5a, sizeof(AccessInfo));
  auto info = std::make_unique<AccessInfo>(*before);
  // No token has been set, so the script answers "error" to GetAccessToken. That ends the call
  // before the other getters run, as the missing GetAppKey entry shows.
  EXPECT_EQ(object->GetAccessInfo(info.get()), kPostwickFailed);
  EXPECT_EQ(std::memcmp(info.get(), before.get(), sizeof(AccessInfo)), 0);
  EXPECT_EQ(callNames().count(QStringLiteral("GetAppKey")), 0);

  char error[kPostwickErrorSize];
  ASSERT_EQ(object->SetAccessToken("good", error), kPostwickOK);
  // Remembers where the log stood, so that the order check below sees the calls of the next
  // GetAccessInfo and not those of the failed one.
  const int firstCall = static_cast<int>(calls().size());
  EXPECT_EQ(object->GetAccessInfo(info.get()), kPostwickOK);
  EXPECT_EQ(info->limitSpace, 2048);
  EXPECT_EQ(info->videoHD, 1);
  EXPECT_EQ(info->videoSD, 0);
  EXPECT_STREQ(info->userName, "Zo\xc3\xab Example");
  EXPECT_STREQ(info->appKey, "key-vimeo");
  EXPECT_STREQ(info->appSecret, "secret-vimeo");
  EXPECT_STREQ(info->accessToken, "good");
  EXPECT_STREQ(info->videoCategories, "Music|Comedy|Film & Animation");
  // The token comes first because it decides whether the rest is asked at all. GetLastError and
  // the setters play no part in this sequence.
  EXPECT_EQ(callNames().mid(firstCall),
            QStringList({"GetAccessToken", "GetAppKey", "GetAppSecret", "GetVideoCategories",
                         "GetVideoHD", "GetVideoSD", "GetLimitSpace", "GetUserName"}));
  EXPECT_EQ(object->GetAccessInfo(nullptr), kPostwickInvalidArgument);
}

TEST_F(UploadObjectTest, StartUploadHandsPrivacyFourthAndTagsFifth) {
  LOAD_SCRIPT({.script = kRecordingScript});
  auto object = open(kAuthNUploadYouTube);
  CallbackLog log;
  object->SetCallBack(&CallbackLog::record, &log);
  auto param = std::make_unique<UploadParam>();
  // The zero fill gives each text field its terminator and leaves unused fields empty.
  std::memset(param.get(), 0, sizeof(UploadParam));
  std::strcpy(param->filePath, "/videos/clip \xc3\xbc.mp4");
  std::strcpy(param->title, "Title");
  std::strcpy(param->description, "Line one\nline two");
  std::strcpy(param->tags, "a,b");
  std::strcpy(param->category, "Music");
  std::strcpy(param->privacy, "private");
  EXPECT_EQ(object->StartUpload(param.get()), kPostwickOK);
  param.reset();  // the script has its own copies by now
  // The script's order is path, title, description, privacy, tags, category. The two places after
  // the description are easily swapped, since both hold plain text and a mix-up would raise no
  // error.
  const QJsonArray expected = {
      "StartUpload", "/videos/clip \u00fc.mp4", "Title", "Line one\nline two", "private", "a,b",
      "Music"};
  EXPECT_EQ(calls().last(), expected);
  // A start that the script accepts causes no event by itself; in this script nothing reports
  // progress later either.
  EXPECT_TRUE(log.events().empty());
  EXPECT_EQ(object->StartUpload(nullptr), kPostwickInvalidArgument);

  // A file name need not be UTF-8: the script's file calls get its bytes back.
  param = std::make_unique<UploadParam>();
  std::memset(param.get(), 0, sizeof(UploadParam));
  // The bytes e9 and ff do not form valid UTF-8 here. The "/bytes/" prefix makes the script log
  // os.fsencode of the path as hexadecimal, so the comparison is of exact bytes and not of decoded
  // text.
  const char path[] = "/bytes/caf\xe9 \xff.mp4";
  std::strcpy(param->filePath, path);
  EXPECT_EQ(object->StartUpload(param.get()), kPostwickOK);
  EXPECT_EQ(calls().last(),
            QJsonArray({"StartUpload", QString::fromLatin1(QByteArray(path).toHex())}));
  EXPECT_TRUE(log.events().empty());
}

TEST_F(UploadObjectTest, StartUploadThatCannotBeginReportsAFailure) {
  LOAD_SCRIPT({.script = kRecordingScript});
  auto object = open(kAuthNUploadFacebook);
  CallbackLog log;
  object->SetCallBack(&CallbackLog::record, &log);
  struct Case {
    const char* what;
    // Spoils one field of a record that is otherwise valid, so the reported reason can come from
    // that field alone.
    std::function<void(UploadParam&)> fill;
    std::string reason;
    bool reachesScript;
  };
  const Case cases[] = {
      {"a title that is not UTF-8", [](UploadParam& p) { std::strcpy(p.title, "bad \xff\xfe"); },
       "The title is not valid UTF-8 text.", false},
      {"a path without its terminator",
       [](UploadParam& p) { std::memset(p.filePath, 'a', sizeof p.filePath); },
       "The file path is longer than 1023 bytes.", false},
      // The last field unterminated: nothing may be read past the record.
      {"a privacy setting without its terminator",
       [](UploadParam& p) { std::memset(p.privacy, 'p', sizeof p.privacy); },
       "The privacy setting is longer than 47 bytes.", false},
      {"the script refusing",
       [](UploadParam& p) {
         // The script raises ValueError when the path is "raise" and puts the title into the
         // message. "gone.mp4" therefore comes back inside the event text, after the exception's
         // type name.
         std::strcpy(p.filePath, "raise");
         std::strcpy(p.title, "gone.mp4");
       },
       "The upload could not start: ValueError: no such file: gone.mp4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto param = std::make_unique<UploadParam>();
    std::memset(param.get(), 0, sizeof(UploadParam));
    // A usable default path; the cases that test another field would otherwise run with an empty
    // one.
    std::strcpy(param->filePath, "/videos/a.mp4");
    c.fill(*param);
    // The object and both logs are shared by the cases, so each case is measured by the growth of
    // the counts.
    const qsizetype startsBefore = callNames().count(QStringLiteral("StartUpload"));
    const size_t eventsBefore = log.events().size();
    // The return value is OK even though nothing starts. The caller learns of the failure from the
    // event with code 3, which has arrived by the time the call returns.
    EXPECT_EQ(object->StartUpload(param.get()), kPostwickOK);
    const auto events = log.events();
    ASSERT_EQ(events.size(), eventsBefore + 1);
    EXPECT_EQ(events.back().code, 3u);
    EXPECT_EQ(events.back().value, 0);
    EXPECT_EQ(events.back().text, c.reason);
    // Bad text is caught while the record is being read, so the first three cases add no
    // StartUpload entry. The last one adds one, since the script logs the call before it raises.
    EXPECT_EQ(callNames().count(QStringLiteral("StartUpload")) - startsBefore,
              c.reachesScript ? 1 : 0);
  }
}

TEST_F(UploadObjectTest, DestroyingStopsTheUploadAndDropsTheScriptObject) {
  LOAD_SCRIPT({.script = kRecordingScript});
  auto object = open(kAuthNUploadVimeo);
  EXPECT_EQ(object->StopUpload(), kPostwickOK);
  EXPECT_EQ(callNames().last(), QStringLiteral("StopUpload"));
  object.reset();
  const QStringList names = callNames();
  // Keeps the start index of mid() below from going negative if the log is shorter than expected.
  ASSERT_GE(names.size(), 2);
  // The destructor stops the upload again, although StopUpload was already called, and then gives
  // up the script object. "dropped" is logged by __del__, which runs when the last reference goes,
  // so a reference still held by the framework would leave the entry out.
  EXPECT_EQ(names.mid(names.size() - 2), QStringList({"StopUpload", "dropped"}));
}

// Uses a plain TEST, because neither a script nor a resources folder is needed: the object is
// never initialized.
TEST(UploadObjectWithoutInitialize, AnswersEmptyAndChecksArguments) {
  CAuthNUploadObj object;
  char url[kPostwickLoginURLSize] = "untouched";
  EXPECT_EQ(object.GetLoginURL(url), kPostwickFailed);
  EXPECT_STREQ(url, "");
  EXPECT_EQ(object.GetLoginURL(nullptr), kPostwickInvalidArgument);
  // The brand is checked even without a script, so 2 fails here while the valid brand below is
  // accepted and goes nowhere.
  EXPECT_EQ(object.SetAppBrand(static_cast<BrandType>(2)), kPostwickFailed);
  EXPECT_EQ(object.SetAppBrand(kBrandZidivuv), kPostwickOK);
  EXPECT_EQ(object.Logout(), kPostwickOK);
  EXPECT_EQ(object.StopUpload(), kPostwickOK);
  // A null redirect address is allowed, unlike a null id or secret.
  EXPECT_EQ(object.SetAppIdAndSecret("id", "secret", nullptr), kPostwickOK);
  char error[kPostwickErrorSize] = "untouched";
  EXPECT_EQ(object.SetAccessToken("token", error), kPostwickFailed);
  // The failure leaves an empty text, because there is no script to ask for a reason.
  // VerifyRedirectURL supplies a text of its own in the same situation.
  EXPECT_STREQ(error, "");
  // Nothing can sign in without a script.
  EXPECT_EQ(object.VerifyRedirectURL("http://127.0.0.1/cb?code=1", error), kPostwickFailed);
  EXPECT_STRNE(error, "");
  auto info = std::make_unique<AccessInfo>();
  std::memset(info.get(), 0x5a, sizeof(AccessInfo));
  // With no script the record is zeroed and the call succeeds, so a caller has to look at the
  // token to see that no one is signed in.
  EXPECT_EQ(object.GetAccessInfo(info.get()), kPostwickOK);
  const AccessInfo empty{};
  EXPECT_EQ(std::memcmp(info.get(), &empty, sizeof(AccessInfo)), 0);
  // An upload that cannot begin is reported, not left waiting for ever.
  CallbackLog log;
  object.SetCallBack(&CallbackLog::record, &log);
  UploadParam param{};
  std::strcpy(param.filePath, "/videos/a.mp4");
  EXPECT_EQ(object.StartUpload(&param), kPostwickOK);
  const auto events = log.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 3u);
  EXPECT_EQ(events[0].text, "The sharing script is not available.");
}

}  // namespace
