#pragma once
// The builder: holds the pages and options, builds the DVD-Video folder on
// a thread of its own (spumux for every menu page, then one dvdauthor run)
// and reports its progress. See Ferrowind.h for the contract and
// DVDProject.h for the disc it makes.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DFMenuPage.h"
#include "DVDProject.h"
#include "Ferrowind.h"
#include "ToolProcess.h"
#include "WorkFolder.h"

class DFBuilder final : public IDFBuilderHelp {
 public:
  DFBuilder() = default;
  ~DFBuilder() override;

  int AddMenuPage(IDFMenuPage* page) override;
  int SetMenuPagesOption(int option) override;
  int SetBlankMenuOption(int option) override;
  int SetBurnMenuOption(int option) override;
  int SetVideoStandard(int standard) override;
  int SetAspectRatio(int ratio) override;
  int StartBuild(const char* folderUtf8, int flags) override;
  int StopBuild() override;
  int GetProgress(int* spumux, int* author, int* result) override;
  int SetProgressCallback(DFProgressCallback cb, void* context) override;
  const char* GetLastError() override;

  // Release: stops and frees the builder; from the builder's own thread
  // (inside the callback) the builder frees itself when its thread ends.
  void release();

 private:
  enum Result { Running = 0, Done = 6, Failed = 7 };

  struct ToolRun {
    int code = -1;               // exit code; -1 after a signal
    std::string lastLine;        // the last meaningful line it wrote (an "ERR:" line first)
    bool reportedError = false;  // it wrote an "ERR:" line
  };

  int refuse(const std::string& text);
  int setOption(int* field, int value, bool valid, const char* what);
  bool onBuilderThread() const { return threadId_.load() == std::this_thread::get_id(); }
  void run(const DVDProject& project, const std::string& folder);
  bool makeMenus(const DVDProject& project, const WorkFolder& work,
                 std::vector<std::string>* menuFiles, std::string* error);
  bool author(const DVDProject& project, const WorkFolder& work,
              const std::vector<std::string>& menus, const std::string& folder, std::string* error);
  // Runs one tool to its end, handing its lines to onLine; false with
  // *error set when it could not start or the build is being stopped.
  bool runTool(const std::string& name, const std::vector<std::string>& arguments,
               const ToolProcess::Options& options,
               const std::function<void(const std::string&)>& onLine, ToolRun* run,
               std::string* error);
  // Publishes the numbers and calls the callback when they changed (always
  // for a final result).
  void report(int spumux, int author, int result, const std::string& error = {});
  bool stopping();

  std::mutex control_;  // one start, stop or release at a time (never taken by the thread)
  std::mutex mutex_;    // guards everything below but the thread itself
  std::vector<DFPageContent> pages_;
  int pagesOption_ = 0;
  int blankOption_ = 0;
  int burnMenuOption_ = 0;
  int standard_ = 2;
  int aspect_ = 2;
  DFProgressCallback callback_ = nullptr;
  void* context_ = nullptr;
  int spumux_ = 0;
  int author_ = 0;
  int result_ = 0;
  bool running_ = false;
  bool stop_ = false;
  bool releaseAtEnd_ = false;
  std::string error_;
  // GetLastError's answers, one per calling thread (map nodes never move).
  std::map<std::thread::id, std::string> errorCopies_;
  ToolProcess* tool_ = nullptr;  // the running tool, for a stop

  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};
};
