/*
 * Builds a DVD-Video folder on a background thread by running spumux over the menu movies and then
 * dvdauthor over the results and the titles. StartBuild() checks the folder, project, movies and
 * tools on the caller's thread, then hands a fixed project to run(), which calls makeMenus() and
 * author() with a shared work folder. Both start their programs through runTool(), and progress
 * and the final result go out through report(). mutex_ guards the shared state and is dropped
 * before the callback is called; control_ covers starting and joining the thread, and is taken
 * before mutex_ where both are held.
 */
#include "DFBuilder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>

namespace {

// Highlight and select colours of the button outlines.
constexpr uint32_t kHighlightColour = 0xFFD200;
constexpr uint32_t kSelectColour = 0xFF3C3C;
constexpr int kOutlineWidth = 3;

constexpr double kMegabyte = 1048576.0;

// Joins text only, so "." and ".." stay in the path; a relative path comes back unchanged when the
// working directory cannot be found.
std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return path;
  return std::string(buffer) + "/" + path;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A file the tools can read: there, readable, no folder, not an empty file.
// Empty when it is; else why not.
std::string unreadableReason(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  if (S_ISREG(st.st_mode) && st.st_size == 0) return "it is empty";
  return {};
}

// Gives 0 for a missing file or anything but a regular file, so the result serves both as a share
// of the progress total and as a test for missing output.
double fileMegabytes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return double(st.st_size) / kMegabyte;
}

// Start-up lines of the tools; runTool() skips them so that they do not end up as the reason given
// for a failure.
bool bannerLine(const std::string& line) {
  return line.rfind("DVDAuthor::", 0) == 0 || line.rfind("Build options:", 0) == 0 ||
         line.rfind("Send bug reports", 0) == 0;
}

std::string withDetail(const std::string& text, const std::string& detail) {
  if (detail.empty()) return text + ".";
  const char last = detail.back();
  return text + ": " + detail + (last == '.' || last == '!' || last == '?' ? "" : ".");
}

// A note for a failure when the disk under `path` has (almost) no room left.
std::string fullDiskNote(const std::string& path) {
  // Less than one megabyte available counts as full. When the file system cannot be asked, the
  // note is left out and the failure message stands alone.
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return {};
  if (double(fs.f_bavail) * double(fs.f_frsize) >= kMegabyte) return {};
  return " The disk holding \"" + path + "\" is full.";
}

}  // namespace

DFBuilder::~DFBuilder() {
  StopBuild();
  if (thread_.joinable()) thread_.join();
}

void DFBuilder::release() {
  // Deleting here would free the object while report() and run() are still using it further up the
  // stack, so the request is only recorded and run() carries it out at its end.
  if (onBuilderThread()) {
    std::lock_guard lock(mutex_);
    releaseAtEnd_ = true;
    stop_ = true;
    if (tool_) tool_->kill();
    return;
  }
  delete this;
}

// Takes mutex_ itself, so it must not be called with that lock held; code already inside the lock
// sets error_ directly.
int DFBuilder::refuse(const std::string& text) {
  std::lock_guard lock(mutex_);
  error_ = text;
  return 1;
}

int DFBuilder::AddMenuPage(IDFMenuPage* page) {
  // The cast gives null for a null pointer as well as for a page of another class, so one test
  // covers both.
  auto* ours = dynamic_cast<DFMenuPage*>(page);
  if (!ours) return refuse("The page is missing or was not made by CreateDFMenuPage.");
  if (ours->content().menuVideo.empty())
    return refuse("The page has no menu movie; call SetMenuVideo before adding it.");
  std::lock_guard lock(mutex_);
  if (running_) {
    error_ = "A build is running; pages cannot be added until it has ended.";
    return 1;
  }
  // Stores a copy, so later changes to the page do not reach the builder.
  pages_.push_back(ours->content());
  return 0;
}

// The field must be a member guarded by mutex_. Returns 1 during a build, whatever the value, and
// 2 for an unknown value; in both cases the field keeps its old setting.
int DFBuilder::setOption(int* field, int value, bool valid, const char* what) {
  std::lock_guard lock(mutex_);
  if (running_) {
    error_ = "A build is running; options cannot change until it has ended.";
    return 1;
  }
  if (!valid) {
    error_ = std::string(what) + " " + std::to_string(value) + " is unknown.";
    return 2;
  }
  *field = value;
  return 0;
}

int DFBuilder::SetMenuPagesOption(int option) {
  return setOption(&pagesOption_, option, option == 0 || option == 1, "Menu pages option");
}

int DFBuilder::SetBlankMenuOption(int option) {
  return setOption(&blankOption_, option, option == 0 || option == 1, "Blank menu option");
}

int DFBuilder::SetBurnMenuOption(int option) {
  return setOption(&burnMenuOption_, option, option == 0 || option == 1, "Burn menu option");
}

int DFBuilder::SetVideoStandard(int standard) {
  return setOption(&standard_, standard, standard == 1 || standard == 2,
                   "Video standard (1 NTSC, 2 PAL)");
}

int DFBuilder::SetAspectRatio(int ratio) {
  return setOption(&aspect_, ratio, ratio == 2 || ratio == 3, "Aspect ratio (2 4:3, 3 16:9)");
}

int DFBuilder::SetProgressCallback(DFProgressCallback cb, void* context) {
  // Function and context change under one lock, so report() cannot pair a new function with an old
  // context.
  std::lock_guard lock(mutex_);
  callback_ = cb;
  context_ = context;
  return 0;
}

int DFBuilder::GetProgress(int* spumux, int* author, int* result) {
  std::lock_guard lock(mutex_);
  // Null pointers are skipped. Before the first build the result reads 0, the same as Running.
  if (spumux) *spumux = spumux_;
  if (author) *author = author_;
  if (result) *result = result_;
  return 0;
}

const char* DFBuilder::GetLastError() {
  // One copy per calling thread: the builder's thread may read it from its
  // callback while another thread reads it too. The copies are the
  // builder's, not thread-local: a library loaded by path gets its
  // thread-local storage from __tls_get_addr, and the leak checker of GCC 12
  // takes such a block that happens to start 16 bytes into a page for an old
  // glibc block header, scans a wild range at exit and dies.
  std::lock_guard lock(mutex_);
  // The returned pointer holds until the same thread asks again or the builder is destroyed.
  std::string& text = errorCopies_[std::this_thread::get_id()];
  text = error_;
  return text.c_str();
}

// Returns 1 with error_ set on a refusal and 0 once the thread has started. The checks come before
// the state is reset, so a refused start leaves the numbers of the last build readable.
int DFBuilder::StartBuild(const char* folderUtf8, int flags) {
  // Tested before control_ is taken: StopBuild() on another thread may hold that lock while it
  // joins this one, and waiting for it here would lock up both.
  if (onBuilderThread()) return refuse("A build cannot be started from its own progress callback.");
  std::lock_guard control(control_);
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      error_ = "A build is already running; stop it or wait for its end.";
      return 1;
    }
  }
  if (flags != 0) return refuse("Build flags " + std::to_string(flags) + " are unknown; pass 0.");
  if (!isUsablePathText(folderUtf8))
    return refuse("The folder's path is missing or is no UTF-8 text.");
  // Trailing slashes are dropped but the root stays: "/a/b//" becomes "/a/b" and "/" remains "/".
  std::string folder = absolute(folderUtf8);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return refuse("The folder \"" + folder + "\" does not exist; create it before building.");
  // Creating entries in a folder needs search permission as well as write permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return refuse("The folder \"" + folder + "\" cannot be written: " + std::strerror(errno) + ".");
  // run() deletes VIDEO_TS after a failed build, so this refusal is also what keeps an existing
  // disc from being removed.
  if (exists(folder + "/VIDEO_TS"))
    return refuse("The folder \"" + folder +
                  "\" already holds a VIDEO_TS folder; choose an empty folder.");

  std::vector<DFPageContent> pages;
  DiscOptions options;
  {
    std::lock_guard lock(mutex_);
    pages = pages_;
    // With the defaults 2, 2, 0 and 0 this gives PAL, 4:3, no blank option and a start in the
    // menu.
    options.ntsc = standard_ == 1;
    options.wide = aspect_ == 3;
    options.blank = blankOption_ == 1;
    options.startInMenu = burnMenuOption_ == 0;
  }
  // The tools run in the work folder: every path they get is absolute.
  for (DFPageContent& page : pages) {
    page.menuVideo = absolute(page.menuVideo);
    for (DFButton& b : page.buttons)
      if (b.kind == DFButton::Title) b.title = absolute(b.title);
  }
  DVDProject project;
  std::string error;
  if (!DVDProject::make(pages, options, &project, &error)) return refuse(error);
  for (size_t p = 0; p < project.pages().size(); ++p) {
    const std::string& menu = project.pages()[p].menuVideo;
    const std::string why = unreadableReason(menu);
    if (!why.empty())
      return refuse("The menu movie \"" + menu + "\" of page " + std::to_string(p + 1) +
                    " cannot be read: " + why + ".");
  }
  for (const std::string& title : project.titles()) {
    const std::string why = unreadableReason(title);
    if (!why.empty())
      return refuse("The title movie \"" + title + "\" cannot be read: " + why + ".");
  }
  // Looking for both programs now refuses at once instead of failing after the menus are made;
  // runTool() looks again when it needs them.
  for (const char* tool : {"spumux", "dvdauthor"})
    if (ToolProcess::findProgram(tool).empty())
      return refuse(std::string("The program ") + tool +
                    " is missing; install the dvdauthor package.");

  // Assigning to a joinable std::thread would end the process. running_ is false here, so the old
  // thread has passed its final report and does not need control_ unless a release is pending.
  if (thread_.joinable()) thread_.join();  // the last build's thread, already reported
  {
    std::lock_guard lock(mutex_);
    // Reset before the thread exists, so neither its first report nor a stop requested after the
    // start can be overwritten.
    running_ = true;
    stop_ = false;
    spumux_ = 0;
    author_ = 0;
    result_ = Running;
    error_.clear();
  }
  try {
    thread_ = std::thread([this, project = std::move(project), folder] { run(project, folder); });
  } catch (const std::exception& e) {
    std::lock_guard lock(mutex_);
    // Without this every later start would be refused because of a build that never began.
    running_ = false;
    error_ = std::string("The build thread cannot be started: ") + e.what() + ".";
    return 1;
  }
  return 0;
}

int DFBuilder::StopBuild() {
  {
    // mutex_ is released before the join below, because the thread needs it in report() and
    // runTool() to reach its end.
    std::lock_guard lock(mutex_);
    stop_ = true;
    if (tool_) tool_->kill();
  }
  // From the callback the stop is only asked for: a thread cannot wait for
  // itself.
  if (onBuilderThread()) return 0;
  std::lock_guard control(control_);
  if (thread_.joinable()) thread_.join();
  return 0;
}

bool DFBuilder::stopping() {
  std::lock_guard lock(mutex_);
  return stop_;
}

void DFBuilder::report(int spumux, int author, int result, const std::string& error) {
  DFProgressCallback callback;
  void* context;
  {
    std::lock_guard lock(mutex_);
    const bool changed = spumux != spumux_ || author != author_ || result != result_;
    spumux_ = spumux;
    author_ = author;
    // Result, error and running_ change in one locked step, so the final callback already sees the
    // build as ended. The error argument is ignored while the result is Running.
    if (result != Running) {
      result_ = result;
      error_ = error;
      running_ = false;
    }
    // After a release() from the callback no further call is made, not even for the final result.
    if ((!changed && result == Running) || releaseAtEnd_) return;
    callback = callback_;
    context = context_;
  }
  // Called without mutex_, so the callback may use GetProgress(), GetLastError() or StopBuild(),
  // which lock it.
  if (callback) callback(context);
}

// True means only that the tool ran to its end without a stop; the caller must still look at the
// exit code and reportedError.
bool DFBuilder::runTool(const std::string& name, const std::vector<std::string>& arguments,
                        const ToolProcess::Options& options,
                        const std::function<void(const std::string&)>& onLine, ToolRun* run,
                        std::string* error) {
  const std::string program = ToolProcess::findProgram(name);
  if (program.empty()) {
    *error = "The program " + name + " is missing; install the dvdauthor package.";
    return false;
  }
  // Declared before the guard below, so it is destroyed after it: tool_ is cleared while the
  // object it points to still exists.
  ToolProcess tool;
  // A stop never reaches the tool once it is gone, whichever way this ends.
  struct Forget {
    DFBuilder* self;
    ~Forget() {
      std::lock_guard lock(self->mutex_);
      self->tool_ = nullptr;
    }
  } forget{this};
  {
    // The stop test, the start and the publishing of tool_ share one lock. StopBuild() therefore
    // either sets stop_ first and nothing starts, or finds a tool to kill.
    std::lock_guard lock(mutex_);
    if (stop_) {
      *error = "The build was stopped.";
      return false;
    }
    std::string why;
    if (!tool.start(program, arguments, options, &why)) {
      *error = "The program " + name + " cannot be started: " + why + ".";
      return false;
    }
    tool_ = &tool;
  }
  std::string lastError;
  run->code = tool.finish([&](const std::string& line) {
    if (line.rfind("ERR:", 0) == 0) {
      run->reportedError = true;
      lastError = line;
    }
    if (line.rfind("STAT:", 0) != 0 && line.rfind("INFO:", 0) != 0 && !bannerLine(line))
      run->lastLine = line;
    if (onLine) onLine(line);
  });
  // An error line outranks later output: after "ERR: no video" and then "done", the text kept is
  // "ERR: no video".
  if (!lastError.empty()) run->lastLine = lastError;
  // Tested before the exit code, since a tool killed by a stop would otherwise be described as
  // ended by a signal.
  if (stopping()) {
    *error = "The build was stopped.";
    return false;
  }
  if (run->code < 0)
    run->lastLine = name + " was ended by signal " + std::to_string(tool.terminatingSignal());
  return true;
}

// Runs spumux once per stream for each page and feeds each output to the next run, so the last
// movie carries the buttons of all streams. With two streams page 1 goes from the menu movie to
// page1-0.mpg and then page1-1.mpg, and only the last name is added to menuFiles.
bool DFBuilder::makeMenus(const DVDProject& project, const WorkFolder& work,
                          std::vector<std::string>* menuFiles, std::string* error) {
  const int pages = int(project.pages().size());
  const std::string format = project.options().ntsc ? "NTSC" : "PAL";
  for (int p = 0; p < pages; ++p) {
    const std::string menu = project.pages()[size_t(p)].menuVideo;
    const std::string page = "page" + std::to_string(p + 1);
    std::string input = menu;
    std::string output;
    for (int stream = 0; stream < project.streams(); ++stream) {
      const std::string name = page + "-" + std::to_string(stream);
      SubpicturePainter painter(project.width(), project.height());
      for (const SubpictureRect& r : project.buttonRects(p, stream))
        painter.outline(r, kOutlineWidth);
      // The same outlines are packed in both colours, so a button keeps its shape when its state
      // changes.
      const std::string highlight = painter.png(kHighlightColour);
      const std::string select = painter.png(kSelectColour);
      std::string why =
          highlight.empty() || select.empty() ? "cannot pack the button pictures" : "";
      // The chain stops at the first write that fails, which leaves its reason in why for the
      // message.
      if (!why.empty() || !work.write(name + "-highlight.png", highlight, &why) ||
          !work.write(name + "-select.png", select, &why) ||
          !work.write(
              name + ".xml",
              project.spumuxScript(p, stream, name + "-highlight.png", name + "-select.png"),
              &why)) {
        *error = "Making the menu of page " + std::to_string(p + 1) + " failed: " + why + ".";
        return false;
      }
      output = work.file(name + ".mpg");
      ToolProcess::Options options;
      options.workingDirectory = work.path();
      options.environment = {"VIDEO_FORMAT=" + format};
      options.inputFile = input;
      options.outputFile = output;
      // spumux passes through what it cannot read as MPEG and adds nothing
      // ("INFO: 0 subtitles added, ...").
      static const std::regex kAdded(R"(^INFO: (\d+) subtitles? added)");
      int added = 0;
      ToolRun run;
      if (!runTool(
              "spumux", {"-s", std::to_string(stream), name + ".xml"}, options,
              [&](const std::string& line) {
                std::smatch m;
                if (std::regex_search(line, m, kAdded)) added = std::stoi(m[1].str());
              },
              &run, error))
        return false;
      // An exit code of 0 does not prove that buttons were added, so this case gets a reason of
      // its own before the test below turns it into a failure.
      if (run.code == 0 && !run.reportedError && added == 0)
        run.lastLine = "it found no MPEG-2 video to add them to";
      if (run.code != 0 || run.reportedError || added == 0 || fileMegabytes(output) <= 0) {
        const std::string code =
            run.code > 0 ? " (exit code " + std::to_string(run.code) + ")" : std::string();
        *error =
            withDetail("Making the menu of page " + std::to_string(p + 1) +
                           " failed: spumux could not add the buttons to \"" + menu + "\"" + code,
                       run.lastLine) +
            fullDiskNote(work.path().substr(0, work.path().find_last_of('/')));
        return false;
      }
      // The first stream's movie is only the next one's input.
      if (input != menu) ::unlink(input.c_str());
      // On the first pass the input is the caller's own menu movie, which the unlink spares; later
      // inputs are intermediate files.
      input = output;
    }
    // Keeps the name relative to the work folder, the extra 1 skipping the slash:
    // "/d/w/page1-0.mpg" in "/d/w" becomes "page1-0.mpg". author() compares these names with the
    // ones dvdauthor prints.
    menuFiles->push_back(output.substr(work.path().size() + 1));
    // Whole-number division: three pages report 33, 66 and 100.
    report((p + 1) * 100 / pages, 0, Running);
  }
  return true;
}

bool DFBuilder::author(const DVDProject& project, const WorkFolder& work,
                       const std::vector<std::string>& menus, const std::string& folder,
                       std::string* error) {
  std::string why;
  if (!work.write("dvdauthor.xml", project.dvdauthorScript(menus), &why)) {
    *error = "Building the DVD-Video folder failed: " + why + ".";
    return false;
  }
  double total = 0;
  for (const std::string& title : project.titles()) total += fileMegabytes(title);
  for (const std::string& menu : menus) total += fileMegabytes(work.file(menu));
  // The input sizes only estimate the output size; the floor of 1 keeps the division below from
  // dividing by zero.
  total = std::max(total, 1.0);

  // dvdauthor counts the megabytes it has written of each VOB file it
  // makes ("STAT: VOBU 123 at 45MB, 2 PGCs"); a smaller number starts the
  // next file.
  static const std::regex kVobu(R"(^STAT: VOBU \d+ at (\d+)MB)");
  double done = 0;
  double current = 0;
  int percent = 0;
  ToolProcess::Options options;
  options.workingDirectory = work.path();
  options.environment = {std::string("VIDEO_FORMAT=") + (project.options().ntsc ? "NTSC" : "PAL")};
  // The file it reads ("STAT: Processing page1-0.mpg..."), by its caller's name.
  static const std::regex kProcessing(R"(^STAT: Processing (.*)\.\.\.$)");
  std::string reading;
  ToolRun run;
  const bool ran = runTool(
      "dvdauthor", {"-x", "dvdauthor.xml", "-o", folder}, options,
      [&](const std::string& line) {
        std::smatch m;
        if (std::regex_search(line, m, kProcessing)) {
          reading = "\"" + m[1].str() + "\"";
          // makeMenus() adds one file per page in page order, so the index also finds the caller's
          // movie, whose path tells more than a work file name.
          for (size_t p = 0; p < menus.size(); ++p)
            if (m[1].str() == menus[p])
              reading = "the menu of page " + std::to_string(p + 1) + " (\"" +
                        project.pages()[p].menuVideo + "\")";
          return;
        }
        if (!std::regex_search(line, m, kVobu)) return;
        const double mb = std::stod(m[1].str());
        // done holds the finished files and current the one being written. With a total of 2000, a
        // reading of 1000 followed by 5 gives 1005 and 50 percent.
        if (mb < current) done += current;
        current = mb;
        // Output may outgrow the estimate, so the value stops at 99; 100 is left for the final
        // report of run().
        const int now = std::min(99, int((done + current) * 100 / total));
        if (now > percent) {
          percent = now;
          report(100, percent, Running);
        }
      },
      &run, error);
  if (!ran) return false;
  const std::string start = "Building the DVD-Video folder \"" + folder + "\" failed";
  if (run.code != 0 || run.reportedError) {
    std::string text = start;
    if (!reading.empty()) text += " while dvdauthor read " + reading;
    if (run.code > 0) text += " (exit code " + std::to_string(run.code) + ")";
    *error = withDetail(text, run.lastLine) + fullDiskNote(folder);
    return false;
  }
  // A clean exit is not enough: without this index file the build counts as failed.
  if (!exists(folder + "/VIDEO_TS/VIDEO_TS.IFO")) {
    *error = start + ": dvdauthor wrote no VIDEO_TS/VIDEO_TS.IFO.";
    return false;
  }
  return true;
}

// Body of the build thread. Standard exceptions become an error text here, since one leaving a
// thread function would end the process.
void DFBuilder::run(const DVDProject& project, const std::string& folder) {
  // Set before any callback can run, because onBuilderThread() depends on it to recognise calls
  // made from the callback.
  threadId_ = std::this_thread::get_id();
  // Noted before the tools run, so that the cleanup after a failure spares an AUDIO_TS folder that
  // was already there.
  const bool hadAudioTs = exists(folder + "/AUDIO_TS");
  std::string error;
  bool done = false;
  try {
    WorkFolder work;
    std::vector<std::string> menus;
    // Each step runs only if the one before succeeded, and the failing one leaves its reason in
    // error.
    done = work.create(folder, &error) && makeMenus(project, work, &menus, &error) &&
           author(project, work, menus, folder, &error);
  } catch (const std::exception& e) {
    done = false;
    error = std::string("The build failed: ") + e.what() + ".";
  }
  if (!done) {
    if (error.empty()) error = "The build failed.";
    // Nothing half-built stays in the caller's folder: VIDEO_TS was not
    // there when the build started.
    WorkFolder::removeTree(folder + "/VIDEO_TS");
    if (!hadAudioTs) WorkFolder::removeTree(folder + "/AUDIO_TS");
    std::fprintf(stderr, "Ferrowind: %s\n", error.c_str());
  }
  int spumux, author;
  {
    // A failed build reports the progress it had reached rather than falling back to 0.
    std::lock_guard lock(mutex_);
    spumux = spumux_;
    author = author_;
  }
  if (done)
    report(100, 100, Done);
  else
    report(spumux, author, Failed, error);
  bool releaseNow;
  {
    std::lock_guard lock(mutex_);
    // Read after the final report, because its callback is the last place from which this thread
    // can ask for the release.
    releaseNow = releaseAtEnd_;
  }
  threadId_ = std::thread::id();
  if (releaseNow) {
    {
      // StartBuild may still be storing this thread's object.
      std::lock_guard control(control_);
      // Once detached, the thread is no longer joinable and the destructor does not try to join
      // itself. The braces free control_ before the delete, as the destructor's StopBuild() locks
      // it again.
      thread_.detach();
    }
    delete this;
  }
}
