#pragma once
// One run of a command-line tool (spumux, dvdauthor) for the builder's
// thread: an argument list (never a shell), its own process group, killed
// with the builder's thread (PR_SET_PDEATHSIG), standard input and output
// from and to files when asked, the other output read line by line.
//
// kill() may be called from any thread at any time: it ends the tool and
// everything it started, and is a no-op before start() and after the tool
// has been reaped (the process id is never signalled once reaped).

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ToolProcess {
 public:
  struct Options {
    std::string workingDirectory;          // empty: the caller's
    std::vector<std::string> environment;  // "NAME=value" entries added to the caller's
    std::string inputFile;                 // empty: /dev/null
    std::string outputFile;  // created (never replacing a file); empty: output into the lines
  };

  ToolProcess() = default;
  ~ToolProcess();  // kills and reaps a tool still running
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // The full path of a program found in PATH; empty when there is none.
  static std::string findProgram(const std::string& name);

  // Starts the program; false with *error set when it cannot run.
  bool start(const std::string& program, const std::vector<std::string>& arguments,
             const Options& options, std::string* error);

  // Reads the tool's messages (standard error, and standard output when it
  // does not go to a file) until it closes them, handing each line to
  // onLine (lines end at '\n' or '\r'; empty ones are skipped), then waits
  // for the tool. Returns the exit code, or -1 when it ended by a signal.
  int finish(const std::function<void(const std::string&)>& onLine);

  void kill();

  // The signal that ended the tool, 0 when it exited.
  int terminatingSignal() const { return signal_; }

 private:
  void reap();

  std::mutex mutex_;
  pid_t pid_ = -1;  // guarded by mutex_; -1 once reaped
  int readFd_ = -1;
  int signal_ = 0;
};
