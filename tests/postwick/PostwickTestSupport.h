#pragma once
// What the sharing framework's tests share: a resources folder holding a
// small sharing script of the test's own, the record of the calls that
// script got, and a recorder of upload callbacks.
//
// The framework loads one script per process. Under CTest every test runs in
// a process of its own; when one program runs several tests, a test that
// comes after the first one that loaded a script runs itself again alone in
// a child process (LOAD_SCRIPT then returns from the test in the parent).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace postwicktest {

// Python lines every test script starts with: log(name, *args) appends one
// JSON line to "calls.jsonl" beside the script (any thread may call it).
extern const char kScriptPrelude[];

class ScriptTest : public ::testing::Test {
 protected:
  struct Setup {
    // The script's text after the prelude; no script file when null.
    const char* script = nullptr;
    // Info.plist "UploadServiceEndpoints"; the key is left out when null.
    std::optional<QVariantMap> endpoints = std::nullopt;
    // More files for the "pysocialnetwork" folder: name and contents.
    std::vector<std::pair<QString, QByteArray>> moduleFiles = {};
    // Text written as it is, without the prelude (a script that must not
    // compile, for one).
    bool raw = false;
    // The program's own sharing script and its modules from the source tree,
    // in place of script.
    bool realScript = false;
  };

  // Makes the resources folder and points the framework at it. False when
  // the test has run in a child process instead; the test then ends.
  bool useScript(const Setup& setup);

  // The calls the script logged so far, one array each: [name, args...].
  QList<QJsonArray> calls() const;
  // The names of the logged calls, in order.
  QStringList callNames() const;
  // Waits until the script logged a call with this name (generous time).
  bool waitForCall(const QString& name, int timeoutMs = 60000) const;

  QString resourcesPath() const { return dir_ ? dir_->path() : QString(); }

 private:
  std::optional<QTemporaryDir> dir_;
  std::optional<testsupport::EnvGuard> resourcesGuard_;
};

// Used as: LOAD_SCRIPT({.script = kScript}); at the start of a test.
#define LOAD_SCRIPT(...)                                     \
  do {                                                       \
    bool here_ = false;                                      \
    ASSERT_NO_FATAL_FAILURE(here_ = useScript(__VA_ARGS__)); \
    if (!here_) return;                                      \
  } while (0)

// Records what the upload callback gets, from any thread.
class CallbackLog {
 public:
  struct Event {
    unsigned int code;
    int value;
    bool nullText;
    std::string text;
  };

  // The function to hand to SetCallBack with this object as user value.
  static long record(void* user, unsigned int code, int value, char* text);

  std::vector<Event> events() const;
  // Waits until pred holds for the events (generous time, no fixed sleep).
  bool waitUntil(const std::function<bool(const std::vector<Event>&)>& pred,
                 int timeoutMs = 60000) const;
  // Waits for an event with this code and text.
  bool waitFor(unsigned int code, const std::string& text, int timeoutMs = 60000) const;

  // Called for every event, on the thread that delivered it.
  std::function<void(const Event&)> onEvent;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace postwicktest
