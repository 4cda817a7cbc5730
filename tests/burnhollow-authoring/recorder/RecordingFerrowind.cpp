// A stand-in for the DVD-Video builder that records every call it gets, in
// order, as text lines; the tests read them through RecordedFerrowindCalls()
// (the same library handle the engine loaded). StartBuild reports one
// finished build (spumux 100, author 100, result 6) from a thread of its
// own, as the real builder does.

#include <mutex>
#include <string>
#include <thread>

#include "Ferrowind.h"

// Keeps the functions below visible to a symbol lookup even when the library is built with hidden
// visibility.
#define RECORDER_EXPORT __attribute__((visibility("default")))

namespace {

// Guards g_calls, which may be written from the build thread and read by a test at the same time.
std::mutex g_mutex;
std::string g_calls;

void record(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_calls += line + "\n";
}

std::string rect(int l, int t, int r, int b) {
  return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
         std::to_string(b);
}

class Page : public IDFMenuPage {
 public:
  // The path must not be null. Its text is copied into the line, so it need not outlive the call.
  int SetMenuVideo(const char* path) override {
    record(std::string("SetMenuVideo ") + path);
    return 0;
  }
  int AddTitleButton(const char* path, int l, int t, int r, int b) override {
    record(std::string("AddTitleButton ") + path + " " + rect(l, t, r, b));
    return 0;
  }
  int AddNavigationButton(int kind, int l, int t, int r, int b) override {
    record("AddNavigationButton " + std::to_string(kind) + " " + rect(l, t, r, b));
    return 0;
  }
  int SetPageOption(int option) override {
    record("SetPageOption " + std::to_string(option));
    return 0;
  }
  ~Page() override = default;
};

class Builder : public IDFBuilderHelp {
 public:
  // The page is neither kept nor freed. The line does not say which page was added; only its place
  // among the other lines tells.
  int AddMenuPage(IDFMenuPage*) override {
    record("AddMenuPage");
    return 0;
  }
  int SetMenuPagesOption(int v) override {
    record("SetMenuPagesOption " + std::to_string(v));
    return 0;
  }
  int SetBlankMenuOption(int v) override {
    record("SetBlankMenuOption " + std::to_string(v));
    return 0;
  }
  int SetBurnMenuOption(int v) override {
    record("SetBurnMenuOption " + std::to_string(v));
    return 0;
  }
  int SetVideoStandard(int v) override {
    record("SetVideoStandard " + std::to_string(v));
    return 0;
  }
  int SetAspectRatio(int v) override {
    record("SetAspectRatio " + std::to_string(v));
    return 0;
  }
  // The line is recorded before the thread starts, so calls made from the callback come after it.
  // StopBuild() must come between two builds, because assigning to a thread that is still joinable
  // ends the program.
  int StartBuild(const char* folder, int flags) override {
    record(std::string("StartBuild ") + folder + " " + std::to_string(flags));
    worker_ = std::thread([this] {
      if (callback_) callback_(context_);
    });
    return 0;
  }
  // Waits for the callback to return, so it must not be called from inside it. Without a running
  // build it does nothing.
  int StopBuild() override {
    if (worker_.joinable()) worker_.join();
    return 0;
  }
  // Leaves no line, so the number of polls does not change the recording.
  int GetProgress(int* spumux, int* author, int* result) override {
    *spumux = 100;
    *author = 100;
    *result = 6;
    return 0;
  }
  // Records whether the context is the builder itself, as an address would differ between runs.
  // Set it before StartBuild(), whose thread reads both fields without a lock.
  int SetProgressCallback(DFProgressCallback cb, void* context) override {
    record(std::string("SetProgressCallback ") + (context == this ? "self" : "other"));
    callback_ = cb;
    context_ = context;
    return 0;
  }
  const char* GetLastError() override { return ""; }
  // Destroying a joinable thread would end the program, and the thread still uses this object's
  // fields.
  ~Builder() override { StopBuild(); }

 private:
  DFProgressCallback callback_ = nullptr;
  void* context_ = nullptr;
  std::thread worker_;
};

}  // namespace

extern "C" {
RECORDER_EXPORT IDFMenuPage* CreateDFMenuPage() { return new Page; }
RECORDER_EXPORT IDFBuilderHelp* CreateDFBuildHelp() { return new Builder; }
RECORDER_EXPORT void ReleaseDFMenuPage(IDFMenuPage* page) { delete static_cast<Page*>(page); }
RECORDER_EXPORT void ReleaseDFBuildHelp(IDFBuilderHelp* builder) {
  delete static_cast<Builder*>(builder);
}
// The calls recorded since the last call of this function (which clears them).
RECORDER_EXPORT const char* RecordedFerrowindCalls() {
  static std::string taken;
  std::lock_guard lock(g_mutex);
  taken.swap(g_calls);
  // The swap put the text handed out last time into g_calls; without this it would be returned
  // again.
  g_calls.clear();
  return taken.c_str();
}
}
