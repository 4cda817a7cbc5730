// The embedded interpreter: how scripts are loaded, how their answers and
// failures come back, what the script sees of the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>

#include "AuthNUploadObj.h"
#include "PostwickTestSupport.h"

namespace {

using postwicktest::CallbackLog;
using postwicktest::ScriptTest;

// Feeds the framework small Python scripts, sound and broken, and checks what crosses between the
// two languages. LOAD_SCRIPT comes before the first upload object, since it sets the folder the
// script is found in. The test then drives the object through its public methods and compares
// buffers, result codes and upload events with what the script answered or raised. Where the calls
// themselves matter, the script logs them to a file and the test reads them back through calls()
// or callNames(). Scripts that yield no service object share one parameterised test, because the
// same empty behaviour is expected from them.
class ScriptRuntimeTest : public ScriptTest {};

// Returns the login address as a string and, on request, the result code. The buffer starts full
// of 'x', so an empty result proves that GetLoginURL wrote a terminator even when it failed; the
// conversion to a string depends on that terminator.
std::string loginURL(CAuthNUploadObj& object, uint32_t* result = nullptr) {
  char url[kPostwickLoginURLSize];
  std::memset(url, 'x', sizeof url);
  const uint32_t r = object.GetLoginURL(url);
  if (result) *result = r;
  return url;
}

TEST_F(ScriptRuntimeTest, AnswersOfEveryTypeBecomeTextsAndIntegers) {
  LOAD_SCRIPT({.script = R"PY(
class Service:
    def GetLoginURL(self): return "https://\u4f8b\u3048.jp/\u30ed\u30b0\u30a4\u30f3?q=\u00fc&e=\U0001F600"
    def GetAccessToken(self): return b"raw\xfftoken"
    def GetAppKey(self): return None
    def GetAppSecret(self): return 12345
    def GetVideoCategories(self): return "\ud800 lone surrogate"
    def GetVideoHD(self): return True
    def GetVideoSD(self): return None
    def GetLimitSpace(self): return 2 ** 40
    def GetUserName(self): return "x" * 500
    def GetLastError(self): return None
    def SetAccessToken(self, token): return 3
    def SetCallback(self, cb): pass
    def SetUserObj(self, user): pass
    def StopUpload(self): pass

def CreateAuInstance(name):
    return Service()
)PY"});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  uint32_t result = 0;
  EXPECT_EQ(loginURL(object, &result),
            "https://\xe4\xbe\x8b\xe3\x81\x88.jp/\xe3\x83\xad\xe3\x82\xb0\xe3\x82\xa4\xe3\x83\xb3"
            "?q=\xc3\xbc&e=\xf0\x9f\x98\x80");
  EXPECT_EQ(result, kPostwickOK);

  char error[kPostwickErrorSize] = "untouched";
  EXPECT_EQ(object.SetAccessToken("t", error), kPostwickOK);  // any non-zero answer
  EXPECT_STREQ(error, "");                                    // None: empty

  auto info = std::make_unique<AccessInfo>();
  // The non-zero fill makes sure that the empty strings and numbers expected below were written by
  // GetAccessInfo and were not there before.
  std::memset(info.get(), 0x5a, sizeof(AccessInfo));
  EXPECT_EQ(object.GetAccessInfo(info.get()), kPostwickOK);
  EXPECT_STREQ(info->accessToken, "raw\xfftoken");  // bytes as they are
  EXPECT_STREQ(info->appKey, "");                   // None
  EXPECT_STREQ(info->appSecret, "");                // neither text nor bytes
  EXPECT_STREQ(info->videoCategories, "");          // not encodable
  EXPECT_EQ(info->videoHD, 1);
  EXPECT_EQ(info->videoSD, -1);  // not an integer
  // 2 ** 40 does not fit a 32-bit field. It is held at the largest value, 2147483647; keeping just
  // the low 32 bits would have given 0.
  EXPECT_EQ(info->limitSpace, INT32_MAX);
  // The script answers 500 characters; 99 are kept and a terminator follows them.
  EXPECT_EQ(std::string(info->userName), std::string(99, 'x'));  // cut to the field
}

TEST_F(ScriptRuntimeTest, LongTextsAreCutToTheBuffers) {
  LOAD_SCRIPT({.script = R"PY(
class Service:
    def GetLoginURL(self): return "https://a.example/" + "u" * 3000
    def VerifyRedirectURL(self, url): return 2
    def GetLastError(self): return "e" * 2000
    def SetCallback(self, cb): pass
    def SetUserObj(self, user): pass
    def StopUpload(self): pass

def CreateAuInstance(name):
    return Service()
)PY"});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadFacebook);
  // Room after each buffer shows that nothing is written past it.
  std::vector<char> url(kPostwickLoginURLSize + 16, '#');
  EXPECT_EQ(object.GetLoginURL(url.data()), kPostwickOK);
  // The script's address has 18 + 3000 = 3018 characters. The first 1023 are kept and the
  // terminator takes the last byte of the buffer, yet the call still counts as a success.
  EXPECT_EQ(std::strlen(url.data()), 1023u);
  EXPECT_EQ(url[kPostwickLoginURLSize], '#');
  std::vector<char> error(kPostwickErrorSize + 16, '#');
  // Answer 2 is a refusal, which makes the framework fetch GetLastError. Its 2000 characters are
  // cut to 511 and a terminator, by the same rule as the address.
  EXPECT_EQ(object.VerifyRedirectURL("http://127.0.0.1/cb", error.data()), kPostwickFailed);
  EXPECT_EQ(std::string(error.data()), std::string(511, 'e'));
  EXPECT_EQ(error[kPostwickErrorSize], '#');
}

// Every method raises; Logout raises SystemExit, which must not end the program.
const char kRaisingScript[] = R"PY(
class Service:
    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        def method(*args):
            log("called", name)
            if name == "Logout":
                raise SystemExit(3)
            raise RuntimeError("broken " + name)
        return method

def CreateAuInstance(name):
    return Service()
)PY";

// The script's __getattr__ supplies a raising method for whatever name the framework asks for.
// Names starting with "__" give AttributeError instead, so Python's own lookups of special methods
// find nothing, as on an ordinary object.
TEST_F(ScriptRuntimeTest, RaisingMethodsGiveEmptyAnswersAndNeverSignIn) {
  LOAD_SCRIPT({.script = kRaisingScript});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadVimeo);
  EXPECT_EQ(object.Logout(), kPostwickOK);  // SystemExit: logged, the program goes on
  uint32_t result = 0;
  EXPECT_EQ(loginURL(object, &result), "");
  EXPECT_EQ(result, kPostwickFailed);

  // A script that fails while checking the redirect page has signed no one in.
  char error[kPostwickErrorSize] = "untouched";
  // A raised exception must not be taken for the answer 0, which would mean a completed sign-in.
  // GetLastError raises as well, so the text in the buffer cannot be the script's own; the checks
  // ask just that some new text is there.
  EXPECT_EQ(object.VerifyRedirectURL("http://127.0.0.1/cb?code=1", error), kPostwickFailed);
  EXPECT_STRNE(error, "");
  EXPECT_STRNE(error, "untouched");
  // Nor has it taken the stored token.
  std::strcpy(error, "untouched");
  EXPECT_EQ(object.SetAccessToken("token", error), kPostwickFailed);
  EXPECT_STRNE(error, "");
  EXPECT_STRNE(error, "untouched");

  auto info = std::make_unique<AccessInfo>();
  std::memset(info.get(), 0x5a, sizeof(AccessInfo));
  // The token could not be read, yet the call succeeds with an empty one. That differs from a
  // script that answers "error" for the token, where the call fails and leaves the record alone.
  EXPECT_EQ(object.GetAccessInfo(info.get()), kPostwickOK);
  EXPECT_STREQ(info->accessToken, "");
  EXPECT_STREQ(info->userName, "");
  // Numbers whose getter raised become -1, so they can be told apart from a real 0.
  EXPECT_EQ(info->videoHD, -1);
  EXPECT_EQ(info->videoSD, -1);
  EXPECT_EQ(info->limitSpace, -1);

  CallbackLog log;
  object.SetCallBack(&CallbackLog::record, &log);
  UploadParam param{};
  std::strcpy(param.filePath, "/videos/a.mp4");
  object.StartUpload(&param);
  // The events are read without waiting: a start that fails has to be reported before StartUpload
  // returns.
  const auto events = log.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 3u);
  EXPECT_EQ(events[0].text, "The upload could not start: RuntimeError: broken StartUpload");
  // Logout did raise SystemExit, and the program and its interpreter went on.
  const QList<QJsonArray> made = calls();
  EXPECT_TRUE(made.contains(QJsonArray({"called", "Logout"})));
  EXPECT_TRUE(made.contains(QJsonArray({"called", "StartUpload"})));
}

TEST_F(ScriptRuntimeTest, ARaisingSetCallbackIsNotFollowedBySetUserObj) {
  LOAD_SCRIPT({.script = R"PY(
class Service:
    def SetCallback(self, cb):
        log("SetCallback")
        raise TypeError("no callbacks here")
    def SetUserObj(self, user): log("SetUserObj", user)
    def GetLoginURL(self): return "https://login.example/"
    def StopUpload(self): log("StopUpload")

def CreateAuInstance(name):
    return Service()
)PY"});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  EXPECT_EQ(loginURL(object), "https://login.example/");
  // The log is read while the object is still alive, before its destruction can add a StopUpload.
  // GetLoginURL does not log itself, so the list shows that SetUserObj was left out although the
  // object goes on answering.
  EXPECT_EQ(callNames(), QStringList({"SetCallback"}));
}

TEST_F(ScriptRuntimeTest, EndpointsComeFromTheInformationList) {
  QVariantMap youtube{{"auth", "http://127.0.0.1:9/o/oauth2/auth"},
                      {"upload", "http://127.0.0.1:9/upload/youtube/v3/videos"},
                      {"signin", "browser"}};
  // These entries test the filter on the property list. The number 5 reaches the script as the
  // text "5", the nested dictionary is dropped from its service, and "flat" is dropped as a
  // service because its value is no dictionary.
  QVariantMap vimeo{{"api", "http://[::1]:9/api"}, {"retries", 5}, {"nested", QVariantMap()}};
  LOAD_SCRIPT({.script = R"PY(
class Service:
    def GetLoginURL(self): return json.dumps(ENDPOINTS, sort_keys=True)
    def SetCallback(self, cb): pass
    def SetUserObj(self, user): pass
    def StopUpload(self): pass

def CreateAuInstance(name):
    log("CreateAuInstance", ENDPOINTS)
    return Service()
)PY",
               .endpoints = QVariantMap{{"youtube", youtube}, {"vimeo", vimeo}, {"flat", "text"}}});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  const QJsonObject expected{
      {"youtube", QJsonObject{{"auth", "http://127.0.0.1:9/o/oauth2/auth"},
                              {"upload", "http://127.0.0.1:9/upload/youtube/v3/videos"},
                              {"signin", "browser"}}},
      {"vimeo", QJsonObject{{"api", "http://[::1]:9/api"}, {"retries", "5"}}}};
  // Both sides are compared as parsed objects, so spacing and key order in the JSON text do not
  // matter.
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(loginURL(object))).object(),
            expected);
  // Already there when the first service object is made.
  ASSERT_FALSE(calls().isEmpty());
  // Element 0 of a logged call is its name, so element 1 is the dictionary the script saw inside
  // CreateAuInstance.
  EXPECT_EQ(calls().first().at(1).toObject(), expected);
}

TEST_F(ScriptRuntimeTest, NoEndpointsGiveAnEmptyDictionary) {
  LOAD_SCRIPT({.script = R"PY(
class Service:
    def GetLoginURL(self): return "endpoints=" + json.dumps(ENDPOINTS)
    def SetCallback(self, cb): pass
    def SetUserObj(self, user): pass
    def StopUpload(self): pass

def CreateAuInstance(name):
    return Service()
)PY"});
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadVimeo);
  // The prefix tells an empty dictionary apart from a failed call. If ENDPOINTS were not defined,
  // the method would raise and the address would be empty.
  EXPECT_EQ(loginURL(object), "endpoints={}");
}

TEST_F(ScriptRuntimeTest, IsolatedInterpreterFindsTheScriptsOwnModules) {
  // What the interpreter must not pick up from the environment.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  ASSERT_TRUE(
      testsupport::writeFile(elsewhere.filePath(QStringLiteral("shadowmod.py")), "VALUE = 1\n"));
  // The variable is set before the script is loaded, because an interpreter that honours
  // PYTHONPATH reads it while starting up. The module placed there must stay out of the script's
  // reach.
  testsupport::EnvGuard pythonPath("PYTHONPATH");
  ::setenv("PYTHONPATH", QFile::encodeName(elsewhere.path()).constData(), 1);
  // With a null new action, sigaction just reports the current one. An interpreter started with
  // its defaults installs its own SIGINT handler, which the comparison at the end would show.
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);

  // The script's own module beside it, found through sys.path whatever the
  // folder's name holds (it has a quote and non-ASCII letters).
  LOAD_SCRIPT({.script = R"PY(
import sys
import postwick_helper

class Service:
    def GetLoginURL(self):
        try:
            import shadowmod
            shadow = True
        except ImportError:
            shadow = False
        return json.dumps({"isolated": sys.flags.isolated, "shadow": shadow,
                           "helper": postwick_helper.NAME, "utf8": sys.flags.utf8_mode})
    def SetCallback(self, cb): pass
    def SetUserObj(self, user): pass
    def StopUpload(self): pass

def CreateAuInstance(name):
    return Service()
)PY",
               .moduleFiles = {{"postwick_helper.py", "NAME = 'helper beside the script'\n"}}});
  // This guards the test's own premise: without a quote in the path, a loader that pasted the path
  // into Python source would go unnoticed.
  ASSERT_TRUE(resourcesPath().contains(QLatin1Char('\'')));
  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadFacebook);
  const QJsonObject answer =
      QJsonDocument::fromJson(QByteArray::fromStdString(loginURL(object))).object();
  EXPECT_EQ(answer.value("helper").toString(), "helper beside the script");
  EXPECT_EQ(answer.value("isolated").toInt(), 1);
  // The default of true makes a missing key fail the check, so an empty or unreadable answer
  // cannot pass for an isolated interpreter.
  EXPECT_FALSE(answer.value("shadow").toBool(true));
  EXPECT_EQ(answer.value("utf8").toInt(), 1);
  // The program's signal handling is its own.
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The script and its modules run from compiled copies beside them while
// those copies are current; a copy made of another text is passed over, and
// nothing is written into the script's folder.
TEST_F(ScriptRuntimeTest, CompiledCopiesRunOnlyWhileCurrentAndNoneIsWritten) {
#ifndef POSTWICK_TEST_PYTHON
  GTEST_SKIP() << "no interpreter to compile with";
#else
  // TEXT is assigned at the very end of the script, which works because GetLoginURL looks it up
  // when it is called, after the module has run to its end.
  const char* script = R"PY(
import current_mod
import stale_mod

class Service:
    def GetLoginURL(self):
        return json.dumps({"script": TEXT, "current": current_mod.TEXT, "stale": stale_mod.TEXT})
    def SetCallback(self, cb): pass
    def SetUserObj(self, user): pass
    def StopUpload(self): pass

def CreateAuInstance(name):
    return Service()
TEXT = "the script's text"
)PY";
  // The files are in place after this line, but the script is not loaded until an object needs it.
  // That gap is what lets the steps below swap sources and compiled copies.
  LOAD_SCRIPT({.script = script,
               .moduleFiles = {{"current_mod.py", "TEXT = 'current module'\n"},
                               {"stale_mod.py", "TEXT = 'stale text'\n"}}});
  const QString folder = resourcesPath() + QStringLiteral("/pysocialnetwork");
  // Writes a source file and has a separate interpreter compile it into __pycache__. An ASSERT
  // inside a lambda leaves just the lambda, so the calls are wrapped in ASSERT_NO_FATAL_FAILURE to
  // stop the test as well.
  const auto compile = [&](const QString& name, const QByteArray& text, const char* mode) {
    ASSERT_TRUE(testsupport::writeFile(folder + QLatin1Char('/') + name, text));
    QProcess python;
    python.start(QStringLiteral(POSTWICK_TEST_PYTHON),
                 {"-I", "-c",
                  "import py_compile, sys; py_compile.compile(sys.argv[1], doraise=True, "
                  "invalidation_mode=py_compile.PycInvalidationMode[sys.argv[2]])",
                  folder + QLatin1Char('/') + name, QString::fromLatin1(mode)});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
  };
  // The script's copy is taken without a look at the text (it says so in
  // its head): what runs shows which was used.
  const QByteArray scriptText = postwicktest::kScriptPrelude + QByteArray(script);
  QByteArray copied = scriptText;
  copied.replace("the script's text", "the compiled copy");
  // The copy is compiled from the altered text and the true text is put back afterwards.
  // UNCHECKED_HASH tells Python to run the copy without comparing it with the source, so "the
  // compiled copy" in the answer proves that the copy ran.
  ASSERT_NO_FATAL_FAILURE(compile("authupload.py", copied, "UNCHECKED_HASH"));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/authupload.py"), scriptText));
  // A module edited after its copy was made.
  ASSERT_NO_FATAL_FAILURE(compile("stale_mod.py", "TEXT = 'old copy'\n", "CHECKED_HASH"));
  ASSERT_TRUE(
      testsupport::writeFile(folder + QStringLiteral("/stale_mod.py"), "TEXT = 'edited text'\n"));
  // The list is taken after both compilations and before the load. current_mod.py was not
  // compiled, so an interpreter that saves its copies would add a file for it and the two lists
  // would differ.
  const QStringList copiesBefore =
      QDir(folder + QStringLiteral("/__pycache__")).entryList(QDir::Files);

  CAuthNUploadObj object;
  object.Initialize(kAuthNUploadYouTube);
  const QJsonObject answer =
      QJsonDocument::fromJson(QByteArray::fromStdString(loginURL(object))).object();
  EXPECT_EQ(answer.value("script").toString().toStdString(), "the compiled copy");
  EXPECT_EQ(answer.value("current").toString().toStdString(), "current module");
  EXPECT_EQ(answer.value("stale").toString().toStdString(), "edited text");
  EXPECT_EQ(
      QDir(folder + QStringLiteral("/__pycache__")).entryList(QDir::Files).join(' ').toStdString(),
      copiesBefore.join(' ').toStdString());
#endif
}

// Scripts that leave the framework without a script object.
struct BrokenScript {
  // Becomes the last part of the test's name, so it has to keep to letters, digits and underscores
  // and be different for each entry.
  const char* name;
  const char* script;  // null: no file at all
  bool raw;
};

// GoogleTest finds this overload through the argument's type and shows the name in place of the
// raw bytes of the struct.
void PrintTo(const BrokenScript& script, std::ostream* out) { *out << script.name; }

// Joins the script fixture, which supplies useScript, with GoogleTest's parameter access, which
// supplies GetParam.
class BrokenScriptTest : public ScriptTest, public ::testing::WithParamInterface<BrokenScript> {};

TEST_P(BrokenScriptTest, ObjectsStillWorkAndAnswerEmpty) {
  LOAD_SCRIPT({.script = GetParam().script, .raw = GetParam().raw});
  // Held by pointer so that it can be destroyed in the middle of the test, before the second
  // object is made.
  auto object = std::make_unique<CAuthNUploadObj>();
  EXPECT_EQ(object->Initialize(kAuthNUploadYouTube), kPostwickOK);
  uint32_t result = 0;
  EXPECT_EQ(loginURL(*object, &result), "");
  EXPECT_EQ(result, kPostwickFailed);
  auto info = std::make_unique<AccessInfo>();
  std::memset(info.get(), 0x5a, sizeof(AccessInfo));
  EXPECT_EQ(object->GetAccessInfo(info.get()), kPostwickOK);
  const AccessInfo empty{};
  // The whole record must be zero bytes, numbers included. A service that exists but raises gives
  // -1 for its numbers instead.
  EXPECT_EQ(std::memcmp(info.get(), &empty, sizeof(AccessInfo)), 0);
  char error[kPostwickErrorSize] = "";
  EXPECT_EQ(object->VerifyRedirectURL("http://127.0.0.1/cb?code=1", error), kPostwickFailed);
  EXPECT_STREQ(error, "The sharing script is not available.");
  CallbackLog log;
  object->SetCallBack(&CallbackLog::record, &log);
  UploadParam param{};
  std::strcpy(param.filePath, "/videos/a.mp4");
  object->StartUpload(&param);
  ASSERT_EQ(log.events().size(), 1u);
  EXPECT_EQ(log.events()[0].code, 3u);
  EXPECT_EQ(log.events()[0].text, "The sharing script is not available.");
  object.reset();
  // A second object is made the same way.
  CAuthNUploadObj second;
  EXPECT_EQ(second.Initialize(kAuthNUploadVimeo), kPostwickOK);
  // A failed load has to leave the framework usable: another object, for another service, still
  // initializes and answers with an empty address.
  EXPECT_EQ(loginURL(second, &result), "");
}

// The entries fail at successive stages: no file, text that does not compile, a module that raises
// or exits while it runs, no factory function, and a factory that raises, exits or returns None.
// The exiting ones raise SystemExit, which must not end the test program. The syntax error is
// written raw, without the prelude.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BrokenScriptTest,
    ::testing::Values(
        BrokenScript{"Missing", nullptr, false},
        BrokenScript{"SyntaxError", "def CreateAuInstance(name:\n    return 1\n", true},
        BrokenScript{"ModuleRaises", "raise ImportError('needs something missing')\n", false},
        BrokenScript{"ModuleExits", "import sys\nsys.exit(4)\n", false},
        BrokenScript{"NoCreateAuInstance", "class Service: pass\n", false},
        BrokenScript{"CreateAuInstanceRaises",
                     "def CreateAuInstance(name):\n    raise KeyError(name)\n", false},
        BrokenScript{"CreateAuInstanceExits",
                     "def CreateAuInstance(name):\n    raise SystemExit(0)\n", false},
        BrokenScript{"CreateAuInstanceGivesNone", "def CreateAuInstance(name):\n    return None\n",
                     false}),
    [](const ::testing::TestParamInfo<BrokenScript>& info) { return info.param.name; });

}  // namespace
