// The DVD-Video builder, loaded by path as its callers load it and driven
// through its four C functions and the objects' virtual functions, on MPEG-2
// titles and menus made with ffmpeg. The discs are read back with lsdvd,
// dvdunauthor (whose navigation commands run on a small DVD virtual
// machine) and spuunmux.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "DiscReadBack.h"
#include "Ferrowind.h"
#include "MediaFixtures.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

using namespace std::chrono_literals;

namespace {

// The library's functions, resolved from the file beside this program.
struct Library {
  // Stays open to the end of the program, so the function pointers below remain valid. Null means
  // dlopen failed.
  void* handle = nullptr;
  CreateDFMenuPageFn createPage = nullptr;
  CreateDFBuildHelpFn createBuilder = nullptr;
  ReleaseDFMenuPageFn releasePage = nullptr;
  ReleaseDFBuildHelpFn releaseBuilder = nullptr;

  // Builder and the tests call through the four pointers without looking at them, so SetUp()
  // demands this first.
  bool complete() const { return createPage && createBuilder && releasePage && releaseBuilder; }

  // The library is loaded at the first call and then shared; the static local makes that happen
  // once even with several threads. The path comes from /proc/self/exe, so the current folder does
  // not matter.
  static const Library& get() {
    static const Library library = [] {
      Library l;
      const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
      const QByteArray file =
          QFile::encodeName(QFileInfo(exe).absolutePath() + QStringLiteral("/Ferrowind.so"));
      // RTLD_NOW makes an unresolved function fail here, as a null handle, and not in the middle
      // of a build. RTLD_LOCAL keeps the library's symbols out of the lookups of others.
      l.handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
      if (!l.handle) return l;
      l.createPage = reinterpret_cast<CreateDFMenuPageFn>(dlsym(l.handle, "CreateDFMenuPage"));
      l.createBuilder = reinterpret_cast<CreateDFBuildHelpFn>(dlsym(l.handle, "CreateDFBuildHelp"));
      l.releasePage = reinterpret_cast<ReleaseDFMenuPageFn>(dlsym(l.handle, "ReleaseDFMenuPage"));
      l.releaseBuilder =
          reinterpret_cast<ReleaseDFBuildHelpFn>(dlsym(l.handle, "ReleaseDFBuildHelp"));
      return l;
    }();
    return library;
  }
};

// The bytes live as long as the returned array: utf8(x).constData() is good for the call it is
// written in, while a pointer used longer needs a named QByteArray.
QByteArray utf8(const QString& text) { return text.toUtf8(); }

// ---------------------------------------------------------------------------
// Media

// A DVD MPEG-2 program stream: a moving test picture (titles) or a plain
// colour (menus), with or without a tone.
QString clip(bool ntsc, bool wide, bool menu, double seconds, bool audio) {
  // Clips are cached, so the name must hold whatever changes the content: a PAL 16:9 title of 3
  // seconds with sound is "ferrowind-pal-16x9-title-3s-audio.mpg". A new parameter left out of the
  // name would bring back an older clip.
  const QString name =
      QStringLiteral("ferrowind-%1-%2-%3-%4s-%5.mpg")
          .arg(ntsc ? "ntsc" : "pal", wide ? "16x9" : "4x3", menu ? "menu" : "title")
          .arg(seconds)
          .arg(audio ? "audio" : "silent");
  const QString size = ntsc ? QStringLiteral("720x480") : QStringLiteral("720x576");
  const QString rate = ntsc ? QStringLiteral("30000/1001") : QStringLiteral("25");
  QStringList args{"-f", "lavfi", "-i",
                   QStringLiteral("%1size=%2:rate=%3:duration=%4")
                       .arg(menu ? "color=c=navy:" : "testsrc=", size, rate)
                       .arg(seconds)};
  if (audio)
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
  // The target sets codecs and stream layout for DVD. The aspect is a flag in the stream: 4:3 and
  // 16:9 clips have the same number of pixels.
  args << "-target" << (ntsc ? "ntsc-dvd" : "pal-dvd") << "-aspect" << (wide ? "16:9" : "4:3");
  // The sine source has one channel; the clip gets two.
  if (audio)
    args << "-ac"
         << "2";
  else
    args << "-an";
  return testsupport::ffmpegFixture(name, args);
}

// An empty source path, which stands for a clip that could not be made, gives false. QFile::copy
// does not replace a file, so an existing target gives false too.
bool copyTo(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  return !from.isEmpty() && QFile::copy(from, to);
}

// Every name under a folder (hidden ones too), sorted.
QStringList namesUnder(const QString& folder) {
  // Two such lists, taken before and after a build, show what it left behind. They hold names
  // alone, not contents. QDir::System brings in FIFOs and dangling links, which would otherwise be
  // passed over.
  QStringList names;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) names << QDir(folder).relativeFilePath(it.next());
  names.sort();
  return names;
}

// ---------------------------------------------------------------------------
// Processes

struct ProcessInfo {
  // The name is the kernel's short one, cut to 15 characters; the tools looked for here fit into
  // that.
  pid_t pid = 0;
  pid_t parent = 0;
  QString name;
};

// A snapshot of /proc. A process that ends between the listing and the read gives no usable text
// and is passed over by the check of the brackets.
QList<ProcessInfo> processes() {
  QList<ProcessInfo> list;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number) continue;
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name stands in brackets and may itself hold spaces or brackets, so the last ")" ends it.
    // In "42 (my tool) S 7 ..." the rest starts two characters after it, with the state "S" and
    // the parent 7.
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open) continue;
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest[0] == "Z") continue;  // zombies have ended
    list.append(
        {pid, pid_t(rest[1].toInt()), QString::fromUtf8(stat.mid(open + 1, close - open - 1))});
  }
  return list;
}

// Processes started by `parent` (and theirs), by name.
QList<ProcessInfo> descendants(pid_t parent) {
  // All levels are searched in one snapshot. parents grows while the loop runs over it, which is
  // why it goes by index. A process whose parent has ended gets a new parent and is no longer
  // found from here.
  const QList<ProcessInfo> all = processes();
  QList<ProcessInfo> found;
  QList<pid_t> parents{parent};
  for (int i = 0; i < parents.size(); ++i)
    for (const ProcessInfo& p : all)
      if (p.parent == parents[i]) {
        found << p;
        parents << p.pid;
      }
  return found;
}

// Waits (without a fixed sleep) for a condition, checking every 20 ms.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 120s) {
  // The steady clock does not jump when the system time is set. After the deadline the condition
  // is asked once more, so a thread that slept too long does not report a failure by mistake. The
  // condition may run many times and may have effects, as in StalledBuild::waitForReader().
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return condition();
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The builder

struct Step {
  // Two percentages and the result: 0 while the build runs, 6 for a finished disc, 7 for a failed
  // or stopped build.
  int spumux, author, result;
  std::thread::id thread;
};

// One builder with a callback that records every report and its thread.
class Builder {
 public:
  // lib_ is declared before builder_ and so is ready when builder_ is made from it. The callback
  // is set before any build can start, so no report is missed.
  Builder() : lib_(Library::get()), builder_(lib_.createBuilder()) {
    builder_->SetProgressCallback(&Builder::callback, this);
  }
  // This runs before the members go: callback() may still be called until the release returns, and
  // it needs the mutex and the step list.
  ~Builder() {
    if (builder_) lib_.releaseBuilder(builder_);
  }
  // The library holds this object's address as the callback's context, so the object must stay
  // where it is.
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  IDFBuilderHelp* operator->() const { return builder_; }
  IDFBuilderHelp* get() const { return builder_; }
  // Releases ahead of the destructor, which then finds null and leaves it alone. Afterwards
  // steps() may still be used, but nothing that goes through builder_.
  void release() {
    lib_.releaseBuilder(builder_);
    builder_ = nullptr;
  }

  // Adds a page: its menu movie and buttons (kind 0: a title button).
  struct Button {
    int kind;
    QString title;
    QRect rect;
  };
  // The codes are gathered with |=, so a single refusal keeps the page from being added, and the
  // return value is 0 only when all calls were accepted. The page is released either way: the
  // builder works from its own copy.
  int addPage(const QString& menu, const std::vector<Button>& buttons) {
    IDFMenuPage* page = lib_.createPage();
    int refused = page->SetMenuVideo(utf8(menu).constData());
    refused |= page->SetPageOption(1);
    for (const Button& b : buttons) {
      // The library takes edges, with the right and lower ones exclusive: {64, 96, 200, 112} is
      // passed as 64, 96, 264, 208. QRect::right() would give 263.
      const QRect& r = b.rect;
      refused |= b.kind == 0 ? page->AddTitleButton(utf8(b.title).constData(), r.x(), r.y(),
                                                    r.x() + r.width(), r.y() + r.height())
                             : page->AddNavigationButton(b.kind, r.x(), r.y(), r.x() + r.width(),
                                                         r.y() + r.height());
    }
    if (!refused) refused = builder_->AddMenuPage(page);
    lib_.releasePage(page);
    return refused;
  }

  // 0 means the build has begun on the builder's thread; how it ended is known after waitForEnd().
  int start(const QString& folder) { return builder_->StartBuild(utf8(folder).constData(), 0); }

  // The predicate also covers an end reported before the wait began. False means the time ran out.
  // ended_ is not set back, so one Builder can be waited on for one build.
  bool waitForEnd(std::chrono::seconds limit = 300s) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, limit, [this] { return ended_; });
  }
  std::vector<Step> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }
  // Asks the builder itself, not the recorded steps, and so checks that both agree. It is 0 as
  // long as no build has ended.
  int result() const {
    int s = 0, a = 0, r = 0;
    builder_->GetProgress(&s, &a, &r);
    return r;
  }
  QString error() const { return QString::fromUtf8(builder_->GetLastError()); }

 private:
  // Runs on the builder's thread. The builder is asked before mutex_ is taken, so its own locks
  // are not waited for while a test thread may want the step list.
  static void callback(void* context) {
    auto* self = static_cast<Builder*>(context);
    Step step{0, 0, 0, std::this_thread::get_id()};
    self->builder_->GetProgress(&step.spumux, &step.author, &step.result);
    std::lock_guard lock(self->mutex_);
    self->steps_.push_back(step);
    // Notified with the mutex held: a waiter cannot return and destroy the condition variable
    // before notify_all() is through.
    if (step.result != 0) {
      self->ended_ = true;
      self->wake_.notify_all();
    }
  }

  const Library& lib_;
  IDFBuilderHelp* builder_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Step> steps_;
  bool ended_ = false;
};

std::string describe(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& s : steps)
    text += "(" + std::to_string(s.spumux) + "," + std::to_string(s.author) + "," +
            std::to_string(s.result) + ") ";
  return text;
}

// The reports of a build that ended: on one thread that is not the
// caller's, spumux and authoring percentages never falling, exactly one
// final report, the last one.
void expectReports(const std::vector<Step>& steps, int result) {
  // Has to be called on the test's thread, since the reports' thread is compared with the current
  // one. The ASSERT on an empty list leaves this function alone, not the test, and protects
  // front() and back() below.
  SCOPED_TRACE(describe(steps));
  ASSERT_FALSE(steps.empty());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].thread, steps.front().thread);
    EXPECT_NE(steps[i].thread, std::this_thread::get_id());
    // Ties the final result to the last place: of three reports the first two must have result 0
    // and the third must not.
    EXPECT_EQ(steps[i].result != 0, i + 1 == steps.size()) << "report " << i;
    if (i > 0) {
      EXPECT_GE(steps[i].spumux, steps[i - 1].spumux);
      EXPECT_GE(steps[i].author, steps[i - 1].author);
    }
    EXPECT_TRUE(steps[i].spumux >= 0 && steps[i].spumux <= 100);
    EXPECT_TRUE(steps[i].author >= 0 && steps[i].author <= 100);
  }
  EXPECT_EQ(steps.back().result, result);
  // A failed or stopped build may end at any percentage, so the full 100 is asked of a finished
  // disc alone.
  if (result == 6) {
    EXPECT_EQ(steps.back().spumux, 100);
    EXPECT_EQ(steps.back().author, 100);
  }
}

class FerrowindTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use the library and
  // the folder without checks of their own.
  void SetUp() override {
    ASSERT_TRUE(Library::get().handle) << dlerror();
    ASSERT_TRUE(Library::get().complete());
    ASSERT_TRUE(root_.isValid());
  }
  // Gives the name without making anything; folder() makes the folder as well.
  QString path(const QString& name) const { return root_.path() + QLatin1Char('/') + name; }
  QString folder(const QString& name) const {
    QDir().mkpath(path(name));
    return path(name);
  }

  // Removed with its content when the fixture goes, which is after the test body's own objects,
  // builders included, are gone.
  QTemporaryDir root_;
};

// ---------------------------------------------------------------------------
// Whole discs, read back

struct PageCase {
  bool menuAudio;
  // The index text is replaced by a file path in a copy during the test; the case itself keeps the
  // index, from which the expected title numbers are worked out.
  std::vector<Builder::Button> buttons;  // title buttons name a title by its index ("0", "1", ...)
};

struct DiscCase {
  // Becomes part of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  bool ntsc;
  bool wide;
  bool startWithTitle;  // SetBurnMenuOption(1)
  bool blank;
  std::vector<std::pair<double, bool>> titles;  // seconds, with audio
  std::vector<PageCase> pages;
  bool hostileNames;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.name; }

Builder::Button titleButton(int title, QRect rect) { return {0, QString::number(title), rect}; }
// Kind 1 plays the page's titles one after the other, 2 goes to the previous page and 3 to the
// next, both wrapping around.
Builder::Button navButton(int kind, QRect rect) { return {kind, {}, rect}; }

// Rectangles on multiples of 8, so that the letterbox places are whole even lines.
const DiscCase kDiscCases[] = {
    {"PalWideTwoPagesPlayPreviousNext",
     false,
     true,
     false,
     false,
     {{3, true}, {2, false}, {2, true}},
     {{true,
       {titleButton(0, {64, 96, 200, 112}), titleButton(1, {400, 96, 200, 112}),
        navButton(2, {64, 480, 96, 48}), navButton(1, {304, 480, 96, 48}),
        navButton(3, {560, 480, 96, 48})}},
      {false,
       {titleButton(2, {64, 96, 200, 112}), navButton(2, {64, 480, 96, 48}),
        navButton(1, {304, 480, 96, 48})}}},
     false},
    {"NtscStandardOnePageFourTitlesStartsWithTitle",
     true,
     false,
     true,
     false,
     {{2, true}, {3, false}, {2, false}, {2, true}},
     {{false,
       {titleButton(0, {40, 40, 160, 120}), titleButton(1, {400, 40, 160, 120}),
        titleButton(2, {40, 240, 160, 120}), titleButton(3, {400, 240, 160, 120}),
        navButton(1, {-16, 440, 120, 56})}}},  // partly outside: cut to the picture
     false},
    {"NtscWideOnePageWrapsAround",
     true,
     true,
     false,
     false,
     {{2, false}},
     {{true,
       {navButton(2, {16, 400, 64, 48}), titleButton(0, {200, 80, 320, 240}),
        navButton(3, {640, 400, 64, 48})}}},
     false},
    {"PalBlankMenuPlaysEveryTitle",
     false,
     false,
     false,
     true,
     {{2, true}, {3, false}, {2, true}},
     {{false,
       {titleButton(0, {0, 546, 30, 30}), titleButton(1, {0, 546, 30, 30}),
        titleButton(2, {0, 546, 30, 30})}}},
     false},
    {"XmlHostileAndNonAsciiNames",
     false,
     true,
     false,
     false,
     {{2, true}, {2, false}},
     {{true,
       {titleButton(0, {64, 96, 200, 112}), titleButton(1, {400, 96, 200, 112}),
        navButton(1, {64, 480, 96, 48})}},
      {true, {titleButton(1, {64, 96, 200, 112}), navButton(2, {64, 480, 96, 48})}}},
     true},
};

class FerrowindDiscTest : public FerrowindTest, public ::testing::WithParamInterface<DiscCase> {};

// Builds the case's disc and then checks it from outside in: the reports, the files in the folder,
// the titles, the navigation and last the highlights. Later parts index lists whose sizes were
// asserted earlier, so those asserts must stay ahead of them.
TEST_P(FerrowindDiscTest, BuildsADiscThatPlaysAsDescribed) {
  const DiscCase& c = GetParam();
  const int height = c.ntsc ? 480 : 576;
  const QString base = c.hostileNames ? folder(QStringLiteral("in <&\"'> b ünï 😀 x|y"))
                                      : folder(QStringLiteral("plain"));
  // Inputs: a copy of a clip per title (each copy is a title of its own).
  QStringList titles;
  for (size_t i = 0; i < c.titles.size(); ++i) {
    const QString name = c.hostileNames ? QStringLiteral("t%1 <a href=\"&amp;\">'🎬'.mpg").arg(i)
                                        : QStringLiteral("title%1.mpg").arg(i);
    // In PalBlankMenuPlaysEveryTitle the titles 0 and 2 come from the same clip. With the clip's
    // own path they would be one title, and the expected numbers would no longer hold.
    titles << base + QLatin1Char('/') + name;
    ASSERT_TRUE(
        copyTo(clip(c.ntsc, c.wide, false, c.titles[i].first, c.titles[i].second), titles.last()));
  }
  Builder builder;
  // 1 is NTSC and 2 is PAL. For the aspect below, 2 is 4:3 and 3 is 16:9.
  ASSERT_EQ(builder->SetVideoStandard(c.ntsc ? 1 : 2), 0);
  // Title numbers on the disc: in the order the pages first name them.
  QList<int> titleOrder;
  for (size_t p = 0; p < c.pages.size(); ++p) {
    const QString menu =
        base +
        (c.hostileNames ? QStringLiteral("/menü &%1;.mpg") : QStringLiteral("/menu%1.mpg")).arg(p);
    ASSERT_TRUE(copyTo(clip(c.ntsc, c.wide, true, 2, c.pages[p].menuAudio), menu));
    std::vector<Builder::Button> buttons = c.pages[p].buttons;
    for (Builder::Button& b : buttons) {
      if (b.kind != 0) continue;
      const int index = b.title.toInt();
      // The place in this list plus one is the title's number on the disc. A title named again on
      // a later page keeps its first place: pages naming 0, 1 and then 1 give {0, 1}.
      if (!titleOrder.contains(index)) titleOrder << index;
      b.title = titles[index];
    }
    ASSERT_EQ(builder.addPage(menu, buttons), 0) << builder.error().toStdString();
  }
  ASSERT_EQ(builder->SetAspectRatio(c.wide ? 3 : 2), 0);
  if (c.blank) {
    ASSERT_EQ(builder->SetBlankMenuOption(1), 0);
  } else {
    ASSERT_EQ(builder->SetMenuPagesOption(1), 0);
    ASSERT_EQ(builder->SetBurnMenuOption(c.startWithTitle ? 1 : 0), 0);
  }
  const QString target =
      base + (c.hostileNames ? QStringLiteral("/DVD <&'\"> 🎬|") : QStringLiteral("/DVD"));
  // StartBuild refuses a folder that does not exist. It is made before the names are listed, so
  // that it does not count as something the build added.
  ASSERT_TRUE(QDir().mkpath(target));
  const QStringList before = namesUnder(base);
  ASSERT_EQ(builder.start(target), 0) << builder.error().toStdString();
  ASSERT_TRUE(builder.waitForEnd());
  ASSERT_EQ(builder.result(), 6) << builder.error().toStdString();
  EXPECT_EQ(builder.error(), QString());
  expectReports(builder.steps(), 6);

  // Only VIDEO_TS and AUDIO_TS are new; the work folder is gone.
  QStringList added = namesUnder(base);
  // What is left after this are the names the build made, including any work folder it forgot
  // beside the target.
  for (const QString& name : before) added.removeOne(name);
  for (const QString& name : added) {
    const QString inTarget = QDir(base).relativeFilePath(target) + QLatin1Char('/');
    EXPECT_TRUE(name.startsWith(inTarget + QStringLiteral("VIDEO_TS")) ||
                name == inTarget + QStringLiteral("AUDIO_TS"))
        << name.toStdString();
  }

  // The titles, as a player's reader sees them.
  QString error;
  const QList<fwtest::TitleFacts> facts = fwtest::lsdvdTitles(target, &error);
  // An assert, because the loop below uses the index in both lists.
  ASSERT_EQ(facts.size(), titleOrder.size()) << error.toStdString();
  for (int t = 0; t < facts.size(); ++t) {
    SCOPED_TRACE("title " + std::to_string(t + 1));
    // titleOrder leads from the disc's number back to the title of the case. The clip's length is
    // met to within 0.3 seconds, not exactly.
    EXPECT_NEAR(facts[t].length, c.titles[size_t(titleOrder[t])].first, 0.3);
    EXPECT_EQ(facts[t].format, c.ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    EXPECT_EQ(facts[t].aspect, c.wide ? QStringLiteral("16/9") : QStringLiteral("4/3"));
    EXPECT_EQ(facts[t].height, height);
  }

  // The menus and their navigation, run on the DVD virtual machine.
  fwtest::Disc disc;
  ASSERT_TRUE(fwtest::unauthor(target, path(QStringLiteral("unauthor")), &disc, &error))
      << error.toStdString();
  ASSERT_EQ(disc.menus.size(), c.pages.size());
  ASSERT_EQ(disc.titles.size(), size_t(titleOrder.size()));
  const int pages = int(c.pages.size());
  // Titles in the order of their buttons, each once even if two buttons name it. A page with
  // buttons for the titles 0 and 1 gives {1, 2} when these come first on the disc.
  auto chainOf = [&](int p) {  // the titles "play" plays on page p (from 1)
    std::vector<int> chain;
    for (const Builder::Button& b : c.pages[size_t(p - 1)].buttons)
      if (b.kind == 0) {
        const int number = int(titleOrder.indexOf(b.title.toInt())) + 1;
        if (std::find(chain.begin(), chain.end(), number) == chain.end()) chain.push_back(number);
      }
    return chain;
  };
  {
    SCOPED_TRACE("first play: " + disc.fpc.toStdString());
    fwtest::Machine m;
    // Starts like a player, with all registers 0: the first play commands run, and the statement
    // that leaves them is followed. Menu 1 must show in the end; titles come before it only for
    // the blank menu or when the disc starts with its titles, in
    // NtscStandardOnePageFourTitlesStartsWithTitle {1, 2, 3, 4}.
    const QString shown = fwtest::follow(disc, m, fwtest::execute(disc.fpc, m));
    EXPECT_EQ(shown, QStringLiteral("menu 1"));
    const std::vector<int> want = c.blank || c.startWithTitle ? chainOf(1) : std::vector<int>{};
    EXPECT_EQ(m.played, want);
  }
  for (int p = 1; p <= pages; ++p) {
    const fwtest::Pgc& menu = disc.menus[size_t(p - 1)];
    const std::vector<Builder::Button>& buttons = c.pages[size_t(p - 1)].buttons;
    // The blank menu is one button that plays every title.
    const int count = c.blank ? 1 : int(buttons.size());
    ASSERT_EQ(menu.buttons.size(), count) << "page " << p;
    for (int b = 1; b <= count; ++b) {
      const Builder::Button& button = buttons[size_t(b - 1)];
      SCOPED_TRACE("page " + std::to_string(p) + " button " + std::to_string(b) + ": " +
                   menu.buttons.value(b).toStdString());
      // A fresh machine for each button, so played holds the titles of this press alone. Register
      // 1 is preset to the last page: a button on another page that did not store its own page
      // would come back to the wrong menu.
      fwtest::Machine m;
      // Whatever page the disc came from before, the page pressed is the one returned to.
      m.g[1] = pages;
      const QString shown = fwtest::press(disc, m, p, b);
      std::vector<int> played;
      QString want = QStringLiteral("menu %1").arg(p);
      // Plays the whole chain of the page and returns to it, so the wanted menu stays p.
      if (c.blank || button.kind == 1) {
        played = chainOf(p);
      } else if (button.kind == 0) {
        played = {int(titleOrder.indexOf(button.title.toInt())) + 1};
      } else {
        // With two pages, "previous" on page 1 gives 2 and "next" on page 2 gives 1. With a single
        // page both lead back to page 1.
        const int to = button.kind == 2 ? (p == 1 ? pages : p - 1) : (p == pages ? 1 : p + 1);
        want = QStringLiteral("menu %1").arg(to);
      }
      EXPECT_EQ(shown, want);
      EXPECT_EQ(m.played, played);
      if (button.kind == 0 && !c.blank) {
        // The menu key and the top-menu key while the title plays lead back to this page.
        fwtest::Machine during;
        // The machine as it stands while the title plays: the button's commands have run, but the
        // jump to the title is not followed, as that would run the title's post commands too.
        during.g[1] = pages;
        QString start = fwtest::execute(menu.buttons.value(b), during);
        if (start == QLatin1String("jump pgc tail")) start = fwtest::execute(menu.post, during);
        ASSERT_TRUE(start.startsWith(QLatin1String("jump title"))) << start.toStdString();
        // A copy for each key, so that both are pressed in the same state and the first cannot
        // help the second.
        fwtest::Machine key = during;
        EXPECT_EQ(fwtest::follow(disc, key, fwtest::execute(disc.rootMenu.pre, key)), want);
        key = during;
        EXPECT_EQ(fwtest::follow(disc, key, QStringLiteral("jump vmgm menu entry title")), want);
        EXPECT_TRUE(key.played.empty());
      }
    }
    // The top-menu key on a page shows page 1.
    fwtest::Machine m;
    // The same machine serves both calls: the key is pressed with whatever page p's pre commands
    // left in the registers. Without a title playing it must lead to page 1, not back to p.
    ASSERT_EQ(fwtest::follow(disc, m, QStringLiteral("jump vmgm menu %1").arg(p)),
              QStringLiteral("menu %1").arg(p));
    EXPECT_EQ(fwtest::follow(disc, m, QStringLiteral("jump vmgm menu entry title")),
              QStringLiteral("menu 1"));
  }
  EXPECT_TRUE(disc.hasRootMenu);

  // The highlights: spuunmux's buttons and pictures, and for 16:9 the
  // letterbox button group of the navigation packs.
  for (int p = 1; p <= pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    // The buttons as they must appear, cut to the picture: {-16, 440, 120, 56} on 480 lines
    // becomes x 0, y 440, width 104, height 40.
    QList<QRect> want;
    for (const Builder::Button& b : c.pages[size_t(p - 1)].buttons)
      want << b.rect.intersected(QRect(0, 0, 720, height));
    // The title buttons of the blank menu all have the same rectangle, and the disc shows one
    // button in their place.
    if (c.blank) want = want.mid(0, 1);
    QRect bounds;
    // A null rectangle joined with another gives the other one, so bounds needs no starting value.
    // The highlight picture is expected to be just as large as all buttons together.
    for (const QRect& r : want) bounds |= r;
    fwtest::Highlights h;
    ASSERT_TRUE(
        fwtest::spuunmux(disc.menus[size_t(p - 1)].vob, 0, path(QStringLiteral("spu")), &h, &error))
        << error.toStdString();
    EXPECT_EQ(h.buttons, want);
    EXPECT_EQ(h.picture, bounds);
    EXPECT_TRUE(h.opaqueCorners);
    EXPECT_TRUE(h.clearCentres);
    const QList<fwtest::ButtonGroup> groups =
        fwtest::navButtonGroups(disc.menus[size_t(p - 1)].vob, &error);
    // A 16:9 menu can be shown wide or letterboxed and has a group and a subpicture stream for
    // each; a 4:3 menu has one. The assert also protects groups[1] below.
    ASSERT_EQ(groups.size(), c.wide ? 2 : 1) << error.toStdString();
    EXPECT_EQ(groups[0].buttons, want);
    if (c.wide) {
      EXPECT_EQ(groups[0].displayType, 1);  // widescreen
      EXPECT_EQ(groups[1].displayType, 2);  // letterbox
      QList<QRect> letterbox;
      QRect letterboxBounds;
      for (const QRect& r : want) {
        // Letterboxing squeezes the picture to three quarters of its height below a bar of one
        // eighth. For PAL the bar is 576 / 8 = 72, so a button at y 96 with height 112 comes to 72
        // + 72 = 144 with height 84. Multiples of 8 divide without a remainder.
        const QRect l(r.x(), height / 8 + r.y() * 3 / 4, r.width(), r.height() * 3 / 4);
        letterbox << l;
        letterboxBounds |= l;
      }
      EXPECT_EQ(groups[1].buttons, letterbox);
      // Stream 1 carries the letterbox picture, stream 0 the wide one checked above.
      fwtest::Highlights lh;
      ASSERT_TRUE(fwtest::spuunmux(disc.menus[size_t(p - 1)].vob, 1, path(QStringLiteral("spu")),
                                   &lh, &error))
          << error.toStdString();
      EXPECT_EQ(lh.picture, letterboxBounds);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Discs, FerrowindDiscTest, ::testing::ValuesIn(kDiscCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Refusals and failures

// A PAL 4:3 page: the menu, a button per title and "play".
std::vector<Builder::Button> simpleButtons(const QStringList& titles) {
  // Title buttons stand side by side at x 40, 240 and 440, each 160 wide, and "play" comes last. A
  // fourth would end at 800, beyond the 720 pixels of the picture.
  std::vector<Builder::Button> buttons;
  for (int i = 0; i < titles.size(); ++i)
    buttons.push_back({0, titles[i], QRect(40 + 200 * i, 40, 160, 120)});
  buttons.push_back(navButton(1, QRect(300, 400, 120, 40)));
  return buttons;
}

QString palMenu() { return clip(false, false, true, 2, false); }
QString palTitle() { return clip(false, false, false, 2, true); }

// Refused calls come first and accepted ones follow on the same page object, which shows that a
// refusal leaves the page usable.
TEST_F(FerrowindTest, RefusesUnusableArguments) {
  const Library& lib = Library::get();
  IDFMenuPage* page = lib.createPage();
  const QByteArray menu = utf8(palMenu());
  EXPECT_NE(page->SetMenuVideo(nullptr), 0);
  EXPECT_NE(page->SetMenuVideo(""), 0);
  EXPECT_NE(page->SetMenuVideo("/tmp/\xff\xfe.mpg"), 0);                 // no UTF-8
  EXPECT_NE(page->SetMenuVideo("/tmp/\xed\xa0\x80.mpg"), 0);             // a UTF-16 surrogate
  EXPECT_NE(page->SetMenuVideo("/tmp/\xc0\xaf.mpg"), 0);                 // an overlong '/'
  EXPECT_NE(page->AddTitleButton(menu.constData(), 10, 10, 10, 20), 0);  // no width
  EXPECT_NE(page->AddTitleButton(menu.constData(), 10, 30, 20, 20), 0);  // upside down
  EXPECT_NE(page->AddNavigationButton(0, 10, 10, 20, 20), 0);
  EXPECT_NE(page->AddNavigationButton(4, 10, 10, 20, 20), 0);
  Builder builder;
  EXPECT_NE(builder->AddMenuPage(nullptr), 0);
  // The page has neither a menu movie nor a button here, as the calls above were refused. Once it
  // has a movie, it is accepted below even without a title button; that is looked at when the
  // build starts.
  EXPECT_NE(builder->AddMenuPage(page), 0);  // no menu movie yet
  EXPECT_FALSE(builder.error().isEmpty());
  EXPECT_EQ(page->SetMenuVideo(menu.constData()), 0);
  EXPECT_EQ(page->AddNavigationButton(1, 10, 10, 20, 20), 0);
  EXPECT_EQ(builder->AddMenuPage(page), 0);
  lib.releasePage(page);
  // The values just outside the accepted ranges, 1 to 2 for the standard and 2 to 3 for the
  // aspect.
  EXPECT_NE(builder->SetVideoStandard(0), 0);
  EXPECT_NE(builder->SetVideoStandard(3), 0);
  EXPECT_NE(builder->SetAspectRatio(1), 0);
  EXPECT_NE(builder->SetAspectRatio(4), 0);
  EXPECT_NE(builder->SetBurnMenuOption(2), 0);
  // Each place for a value may be left out.
  EXPECT_EQ(builder->GetProgress(nullptr, nullptr, nullptr), 0);
  // Stopping a builder that does not build is harmless and reports nothing.
  EXPECT_EQ(builder->StopBuild(), 0);
  EXPECT_EQ(builder.result(), 0);
  EXPECT_TRUE(builder.steps().empty());
}

TEST_F(FerrowindTest, EachThreadKeepsItsOwnErrorTextUntilItAsksAgain) {
  Builder builder;
  ASSERT_NE(builder->StartBuild(nullptr, 0), 0);
  // The raw pointer is kept on purpose, beside a copy of its text: it has to stay readable and
  // unchanged while another thread causes and reads an error of its own.
  const char* mine = builder->GetLastError();
  const std::string first = mine;
  ASSERT_FALSE(first.empty());
  // Another thread's refusal, with a longer text, read on that thread.
  const std::string missing = path(QStringLiteral("no such folder at all")).toStdString();
  std::string theirs;
  std::thread other([&] {
    if (builder->StartBuild(missing.c_str(), 0) != 0) theirs = builder->GetLastError();
  });
  // Joined before theirs is read, so the two threads do not touch it at the same time.
  other.join();
  EXPECT_NE(theirs.find(missing), std::string::npos) << theirs;
  EXPECT_EQ(std::string(mine), first);
  // The next call on this thread answers the builder's latest error.
  EXPECT_EQ(std::string(builder->GetLastError()), theirs);
}

// Loaded by path, the library would get any thread-local storage of its own
// from __tls_get_addr, whose blocks the leak checker of GCC 12 misreads now
// and then (a wild scan at exit, and the leak check dies): it has none.
TEST_F(FerrowindTest, TheLibraryHasNoThreadLocalStorage) {
  // loaded tells "no such storage" from "library not found", since both would leave the module
  // number at 0.
  struct Found {
    bool loaded = false;
    size_t tlsModule = 0;
  } found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* f = static_cast<Found*>(data);
        // The library was opened by its full path, which is the name reported here. Returning 0
        // goes on to the next object, 1 ends the search.
        if (!info->dlpi_name || !QByteArray(info->dlpi_name).endsWith("/Ferrowind.so")) return 0;
        f->loaded = true;
        f->tlsModule = info->dlpi_tls_modid;
        return 1;
      },
      &found);
  ASSERT_TRUE(found.loaded);
  EXPECT_EQ(found.tlsModule, 0u);
}

// Each case arranges a builder in a folder of its own, and StartBuild must then refuse at once:
// with an error naming the cause, no report, no result and the same names in the folder as before.
TEST_F(FerrowindTest, RefusesABuildItCannotMakeAndTouchesNothing) {
  const QString menu = palMenu();
  const QString title = palTitle();
  ASSERT_FALSE(menu.isEmpty() || title.isEmpty());
  struct Case {
    const char* name;
    // Arranges the builder in `dir`; returns what the error must name.
    std::function<QString(Builder&, const QString& dir, QString* target, int* flags)> arrange;
  };
  const Case cases[] = {
      {"no page", [&](Builder&, const QString&, QString*, int*) { return QStringLiteral("page"); }},
      {"missing menu movie",
       [&](Builder& b, const QString& dir, QString*, int*) {
         const QString missing = dir + QStringLiteral("/gone menu.mpg");
         // Adding the page succeeds although the file is absent: files are looked at by
         // StartBuild, not when a page is added.
         EXPECT_EQ(b.addPage(missing, simpleButtons({title})), 0);
         return missing;
       }},
      {"missing title",
       [&](Builder& b, const QString& dir, QString*, int*) {
         const QString missing = dir + QStringLiteral("/gone title.mpg");
         EXPECT_EQ(b.addPage(menu, simpleButtons({title, missing})), 0);
         return missing;
       }},
      {"empty title",
       [&](Builder& b, const QString& dir, QString*, int*) {
         const QString empty = dir + QStringLiteral("/empty.mpg");
         testsupport::writeFile(empty, {});
         EXPECT_EQ(b.addPage(menu, simpleButtons({empty})), 0);
         return empty;
       }},
      {"title is a folder",
       [&](Builder& b, const QString& dir, QString*, int*) {
         const QString sub = dir + QStringLiteral("/a folder.mpg");
         QDir().mkpath(sub);
         EXPECT_EQ(b.addPage(menu, simpleButtons({sub})), 0);
         return sub;
       }},
      {"title that dvdauthor would run as a command",
       [&](Builder& b, const QString& dir, QString*, int*) {
         const QString piped = dir + QStringLiteral("/title.mpg |");
         EXPECT_TRUE(copyTo(title, piped));
         EXPECT_EQ(b.addPage(menu, simpleButtons({piped})), 0);
         return piped;
       }},
      {"missing folder",
       [&](Builder& b, const QString& dir, QString* target, int*) {
         EXPECT_EQ(b.addPage(menu, simpleButtons({title})), 0);
         *target = dir + QStringLiteral("/not made");
         return *target;
       }},
      {"folder already holding VIDEO_TS",
       [&](Builder& b, const QString&, QString* target, int*) {
         EXPECT_EQ(b.addPage(menu, simpleButtons({title})), 0);
         testsupport::writeFile(*target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), "keep me");
         return QStringLiteral("VIDEO_TS");
       }},
      {"unknown flags",
       [&](Builder& b, const QString&, QString*, int* flags) {
         EXPECT_EQ(b.addPage(menu, simpleButtons({title})), 0);
         *flags = 1;
         return QStringLiteral("flags");
       }},
      {"blank menu of two pages",
       [&](Builder& b, const QString&, QString*, int*) {
         EXPECT_EQ(b.addPage(menu, simpleButtons({title})), 0);
         EXPECT_EQ(b.addPage(menu, simpleButtons({title})), 0);
         // The blank menu goes with a single page, so the two added above are one too many.
         EXPECT_EQ(b->SetBlankMenuOption(1), 0);
         return QStringLiteral("blank");
       }},
      {"more buttons than a 16:9 menu holds",
       [&](Builder& b, const QString&, QString*, int*) {
         std::vector<Builder::Button> many;
         // The 36 places for buttons are shared by the wide and the letterbox group, which leaves
         // 18. The last of these 19 starts at 36 * 18 = 648 and ends at 678, inside the picture,
         // so their number is the one thing to refuse.
         for (int i = 0; i < 19; ++i) many.push_back({0, title, QRect(36 * i, 0, 30, 30)});
         EXPECT_EQ(b.addPage(menu, many), 0);
         EXPECT_EQ(b->SetAspectRatio(3), 0);
         return QStringLiteral("18");
       }},
      {"button outside the picture",
       [&](Builder& b, const QString&, QString*, int*) {
         // Wholly to the right of the 720 pixels. A button that is partly outside is cut instead,
         // as one of the disc cases shows.
         EXPECT_EQ(b.addPage(menu, {{0, title, QRect(800, 40, 40, 40)}}), 0);
         return QStringLiteral("outside");
       }},
      {"page without a title",
       [&](Builder& b, const QString&, QString*, int*) {
         EXPECT_EQ(b.addPage(menu, {navButton(1, QRect(40, 40, 40, 40))}), 0);
         return QStringLiteral("title");
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number follows the order of the table. The check after the loop names case8, the one
    // with a VIDEO_TS folder, so a case put in before that one changes the number there.
    const QString dir = folder(QStringLiteral("case%1").arg(++n));
    QString target = dir + QStringLiteral("/DVD");
    QDir().mkpath(target);
    int flags = 0;
    Builder builder;
    const QString named = c.arrange(builder, dir, &target, &flags);
    // Listed after arrange(), which may itself make files and folders.
    const QStringList before = namesUnder(dir);
    const QByteArray folderText = utf8(target);
    EXPECT_NE(builder->StartBuild(folderText.constData(), flags), 0);
    EXPECT_TRUE(builder.error().contains(named))
        << builder.error().toStdString() << " does not name " << named.toStdString();
    EXPECT_EQ(builder.result(), 0);
    EXPECT_TRUE(builder.steps().empty());
    EXPECT_EQ(namesUnder(dir), before);
  }
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("case8/DVD/VIDEO_TS/VIDEO_TS.IFO"))),
            QByteArray("keep me"));
}

TEST_F(FerrowindTest, RefusesToRunWithoutItsTools) {
  // The media first: ffmpeg makes them when they are not cached yet.
  const QString menu = palMenu(), title = palTitle();
  // With this empty folder as the whole PATH no tool can be found, and StartBuild has to say so
  // before any thread or file is made.
  const QString empty = folder(QStringLiteral("no tools"));
  testsupport::EnvGuard guard("PATH");
  ::setenv("PATH", QFile::encodeName(empty).constData(), 1);
  Builder builder;
  ASSERT_EQ(builder.addPage(menu, simpleButtons({title})), 0);
  EXPECT_NE(builder.start(folder(QStringLiteral("DVD"))), 0);
  EXPECT_TRUE(builder.error().contains(QLatin1String("dvdauthor package")))
      << builder.error().toStdString();
}

// A failed build: result 7 as the last report, an error naming the step
// and the file, nothing new in the folder or beside it.
void expectFailure(Builder& builder, const QString& base, const QStringList& before,
                   const QStringList& named) {
  // To be called after a start that was accepted, with before listed ahead of it. The wait comes
  // first, since result, reports and folder are settled only when the build has ended.
  ASSERT_TRUE(builder.waitForEnd());
  EXPECT_EQ(builder.result(), 7);
  expectReports(builder.steps(), 7);
  const QString error = builder.error();
  for (const QString& text : named)
    EXPECT_TRUE(error.contains(text))
        << error.toStdString() << " does not name " << text.toStdString();
  EXPECT_EQ(namesUnder(base), before);
}

// The files exist and are not empty, so StartBuild accepts them and the failure comes from the
// tool that reads them. The error must then carry the tool's name and the file's.
TEST_F(FerrowindTest, ReportsAFailedToolAndLeavesNothingBehind) {
  const QString wav = testsupport::fixtureWav();
  ASSERT_FALSE(wav.isEmpty());
  struct Case {
    const char* name;
    bool badMenu;  // else a bad title
    QByteArray content;
    QStringList named;
  };
  QByteArray noise(300000, '\0');
  // A fixed formula gives the same bytes in each run; i = 1 gives 7919 & 0xFF = 239. Without the i
  // / 13 part the bytes would repeat after 256.
  for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + i / 13) & 0xFF);
  const Case cases[] = {
      {"menu that is no MPEG", true, noise, {"spumux", "page 1", "menu.mpg"}},
      {"title that is a WAV file",
       false,
       testsupport::readFile(wav),
       {"dvdauthor", "ERR:", "title.mpg"}},
      {"title that is noise", false, noise, {"dvdauthor", "ERR:", "title.mpg"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString base = folder(QStringLiteral("case%1").arg(++n));
    const QString menu = base + QStringLiteral("/menu.mpg");
    const QString bad = base + QStringLiteral("/title.mpg");
    ASSERT_TRUE(copyTo(palMenu(), menu));
    ASSERT_TRUE(copyTo(palTitle(), bad));
    // Overwrites one of the two good copies, so exactly one input is bad and the error can be tied
    // to it.
    ASSERT_TRUE(testsupport::writeFile(c.badMenu ? menu : bad, c.content));
    const QString target = base + QStringLiteral("/DVD");
    QDir().mkpath(target);
    const QStringList before = namesUnder(base);
    Builder builder;
    ASSERT_EQ(builder.addPage(menu, simpleButtons({bad})), 0);
    ASSERT_EQ(builder.start(target), 0) << builder.error().toStdString();
    expectFailure(builder, base, before, c.named);
  }
}

// A mounted tmpfs for the length of a test, or none where mounting is not allowed.
class Tmpfs {
 public:
  // Mounting needs rights a test run may lack. That is no error here: mounted() tells, and the
  // test is skipped.
  Tmpfs(const QString& path, const QByteArray& options) : path_(QFile::encodeName(path)) {
    QDir().mkpath(path);
    mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, options.constData()) == 0;
  }
  ~Tmpfs() {
    // MNT_DETACH takes the mount away even if something still uses it. Left mounted, it would keep
    // the temporary folder from being removed.
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  QByteArray path_;
  bool mounted_ = false;
};

TEST_F(FerrowindTest, ReportsAFullDiskAndLeavesNothingBehind) {
  struct Case {
    // Handed to mount as it is. 16k is too small for the menu page's 60 kB, so the build fails at
    // page 1; 256k holds the page but not the title's 360 kB, so it fails in dvdauthor.
    const char* size;
    QStringList named;
  };
  // The menu page takes some 60 kB, the title some 360 kB.
  const Case cases[] = {{"size=16k", {"page 1", "No space left", "is full"}},
                        {"size=256k", {"dvdauthor", "ERR:", "is full"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const QString base = path(QStringLiteral("small %1").arg(c.size));
    // Declared before the builder, so the builder is released before the disk is unmounted.
    Tmpfs disk(base, c.size);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    const QString target = base + QStringLiteral("/DVD");
    QDir().mkpath(target);
    const QStringList before = namesUnder(base);
    Builder builder;
    ASSERT_EQ(builder.addPage(palMenu(), simpleButtons({palTitle()})), 0);
    ASSERT_EQ(builder.start(target), 0) << builder.error().toStdString();
    expectFailure(builder, base, before, c.named);
  }
}

// ---------------------------------------------------------------------------
// Stopping

// The spumux and dvdauthor programs this process runs, and what they started.
QList<ProcessInfo> runningTools() {
  // "sh" and "sleep" are in the list for the test whose spumux is a shell script that starts a
  // sleep. Zombies are left out by processes().
  QList<ProcessInfo> tools;
  for (const ProcessInfo& p : descendants(::getpid()))
    if (p.name == QLatin1String("spumux") || p.name == QLatin1String("dvdauthor") ||
        p.name == QLatin1String("sleep") || p.name == QLatin1String("sh"))
      tools << p;
  return tools;
}

bool toolRuns(pid_t parent, const QString& name) {
  for (const ProcessInfo& p : descendants(parent))
    if (p.name == name) return true;
  return false;
}

// A page whose title is a FIFO that nobody writes to: dvdauthor waits on it
// for ever, so the build is certainly under way when it is stopped.
class StalledBuild {
 public:
  // The members are made in the order of their declaration, so the menu clip exists before
  // anything is built. If the FIFO cannot be made, arrange() returns false and the test stops
  // there.
  explicit StalledBuild(const QString& base)
      : fifo_(base + QStringLiteral("/never written.mpg")),
        target_(base + QStringLiteral("/DVD")),
        menu_(palMenu()) {
    QDir().mkpath(target_);
    ok_ = ::mkfifo(QFile::encodeName(fifo_).constData(), 0600) == 0;
  }
  // Closing the write end gives a waiting reader its end of file. The tests declare this object
  // before their builder, so the builder is released while the FIFO is still held open.
  ~StalledBuild() {
    if (writer_ >= 0) ::close(writer_);
  }
  bool arrange(Builder& builder) const {
    return ok_ && builder.addPage(menu_, simpleButtons({fifo_})) == 0;
  }
  const QString& target() const { return target_; }

  // Waits until dvdauthor has reached the FIFO: opening it for writing
  // without blocking works once a reader waits on it. The FIFO then stays
  // open and empty, and dvdauthor waits in its first read.
  bool waitForReader() {
    const QByteArray name = QFile::encodeName(fifo_);
    return waitUntil([&] {
      // Without a reader, a non-blocking open for writing fails and writer_ stays -1, so the next
      // turn tries again; once open, it is not opened twice. O_CLOEXEC keeps programs started
      // later from holding the write end as well.
      if (writer_ < 0) writer_ = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return writer_ >= 0;
    });
  }

 private:
  QString fifo_;
  QString target_;
  QString menu_;  // made here, before a test forks
  bool ok_ = false;
  int writer_ = -1;
};

// Stops a build that cannot end by itself, then checks without waiting that reports, tools and
// files are settled: StopBuild may return only when all of that is done.
TEST_F(FerrowindTest, StopBuildEndsDvdauthorAndReportsTheStop) {
  const QString base = folder(QStringLiteral("stalled"));
  StalledBuild stalled(base);
  Builder builder;
  ASSERT_TRUE(stalled.arrange(builder));
  const QStringList before = namesUnder(base);
  ASSERT_EQ(builder.start(stalled.target()), 0) << builder.error().toStdString();
  ASSERT_TRUE(stalled.waitForReader());
  ASSERT_TRUE(toolRuns(::getpid(), QStringLiteral("dvdauthor")));

  // While it runs, nothing about the build can change.
  EXPECT_NE(builder.start(stalled.target()), 0);
  // A second start is turned down with its own text, and the running build goes on undisturbed, as
  // the progress read below shows.
  EXPECT_TRUE(builder.error().contains(QLatin1String("already running")));
  EXPECT_NE(builder->SetVideoStandard(1), 0);
  EXPECT_NE(builder.addPage(palMenu(), simpleButtons({palTitle()})), 0);
  // result starts at -1, so that the 0 expected below must have been written by the call.
  int spumux = 0, author = 0, result = -1;
  builder->GetProgress(&spumux, &author, &result);
  // dvdauthor starts after the last menu page, so with it running the first percentage is already
  // full.
  EXPECT_EQ(spumux, 100);
  EXPECT_EQ(result, 0);

  EXPECT_EQ(builder->StopBuild(), 0);
  // Counted after the stop, so the final report is included; the second stop must not add to it.
  const size_t reports = builder.steps().size();
  EXPECT_TRUE(runningTools().isEmpty());
  // A stopped build has the same result as a failed one; the error text tells them apart.
  EXPECT_EQ(builder.result(), 7);
  EXPECT_TRUE(builder.error().contains(QLatin1String("stopped"))) << builder.error().toStdString();
  expectReports(builder.steps(), 7);
  EXPECT_EQ(namesUnder(base), before);
  // Stopping again is harmless and reports nothing more.
  EXPECT_EQ(builder->StopBuild(), 0);
  EXPECT_EQ(builder.steps().size(), reports);

  // The builder builds again afterwards.
  const QString next = folder(QStringLiteral("next"));
  // A Builder of its own, made while the stopped one still exists. ended_ stays true in the first,
  // so waiting on that one would return at once.
  Builder again;
  ASSERT_EQ(again.addPage(palMenu(), simpleButtons({palTitle()})), 0);
  ASSERT_EQ(again.start(next), 0) << again.error().toStdString();
  ASSERT_TRUE(again.waitForEnd());
  EXPECT_EQ(again.result(), 6) << again.error().toStdString();
}

// Killing the tool alone would leave the sleep running. The script writes the sleep's number and
// its own to a file, so the test can hold both processes and see that both end.
TEST_F(FerrowindTest, StopBuildEndsWhatTheToolStarted) {
  // A spumux that starts a program of its own and waits for it.
  const QString bin = folder(QStringLiteral("bin"));
  const QString pids = path(QStringLiteral("pids"));
  // The sleep's output goes to /dev/null, so it does not keep the tool's output open. "wait" holds
  // the script until its sleep ends, which is long after the test.
  ASSERT_TRUE(testsupport::writeFile(
      bin + QStringLiteral("/spumux"),
      "#!/bin/sh\nsleep 600 >/dev/null 2>&1 &\necho $! >> \"$FERROWIND_TEST_PIDS\"\necho $$ >> "
      "\"$FERROWIND_TEST_PIDS\"\nwait\n"));
  ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/spumux"),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The script's folder is put in front of the old PATH: spumux is found there, while the shell,
  // sleep and dvdauthor are still found where they were.
  testsupport::EnvGuard pathGuard("PATH");
  testsupport::EnvGuard pidFile("FERROWIND_TEST_PIDS");
  ::setenv("PATH",
           QFile::encodeName(bin + QStringLiteral(":") + qEnvironmentVariable("PATH")).constData(),
           1);
  ::setenv("FERROWIND_TEST_PIDS", QFile::encodeName(pids).constData(), 1);

  Builder builder;
  ASSERT_EQ(builder.addPage(palMenu(), simpleButtons({palTitle()})), 0);
  ASSERT_EQ(builder.start(folder(QStringLiteral("DVD"))), 0) << builder.error().toStdString();
  QList<pid_t> started;
  // The two numbers are written one after the other, so the list is read afresh on each turn until
  // both are there.
  ASSERT_TRUE(waitUntil([&] {
    started.clear();
    for (const QByteArray& line : testsupport::readFile(pids).split('\n'))
      if (!line.isEmpty()) started << pid_t(line.toInt());
    return started.size() == 2;
  }));
  // Held while they run under this process: once ended and reaped, their
  // numbers may go to any process.
  std::vector<testsupport::ProcessHandle> held;
  for (pid_t pid : started) {
    // The check runs with the number in hand and asks whether it still belongs to a tool below
    // this process.
    held.emplace_back(pid, [&](qint64 p) {
      for (const ProcessInfo& tool : runningTools())
        if (tool.pid == p) return true;
      return false;
    });
    ASSERT_TRUE(held.back().isValid()) << pid << " is not a running tool of this process";
  }
  EXPECT_EQ(builder->StopBuild(), 0);
  EXPECT_EQ(builder.result(), 7);
  // The tool is reaped; what it started went with its process group (a
  // killed orphan is reaped by whoever adopts it).
  EXPECT_TRUE(runningTools().isEmpty());
  // Waited for, unlike the tool itself: the sleep loses its parent when the script ends, and how
  // soon its new parent reaps it is not up to this process.
  for (const testsupport::ProcessHandle& tool : held)
    EXPECT_TRUE(waitUntil([&] { return tool.hasEnded(); })) << tool.pid();
}

// As in the stop test, but through the release. There is no builder left to ask afterwards, so the
// processes and the folder have to tell.
TEST_F(FerrowindTest, ReleasingARunningBuilderStopsItFirst) {
  const QString base = folder(QStringLiteral("stalled"));
  StalledBuild stalled(base);
  Builder builder;
  ASSERT_TRUE(stalled.arrange(builder));
  const QStringList before = namesUnder(base);
  ASSERT_EQ(builder.start(stalled.target()), 0) << builder.error().toStdString();
  ASSERT_TRUE(stalled.waitForReader());
  ASSERT_TRUE(toolRuns(::getpid(), QStringLiteral("dvdauthor")));
  // Returns when the build has been stopped; the checks below do not wait.
  builder.release();
  EXPECT_TRUE(runningTools().isEmpty());
  EXPECT_EQ(namesUnder(base), before);
}

// A killed process cannot clean up, so its tools have to end without its help. The caller is a
// forked child, which this process can kill without ending the test.
TEST_F(FerrowindTest, ToolsDieWithAKilledCaller) {
  StalledBuild stalled(folder(QStringLiteral("stalled")));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The caller: starts a build that stalls in dvdauthor, then waits to be killed.
    Builder builder;
    // _exit() leaves without the exit handlers and buffered output copied from the test program.
    if (!stalled.arrange(builder) || builder.start(stalled.target()) != 0) ::_exit(3);
    for (;;) ::pause();
  }
  // Kept and asserted further down: an assert here would return with the child still running. The
  // write end is now open in this process, so dvdauthor gets no end of file when the child dies
  // and has to be ended in another way.
  const bool waiting = stalled.waitForReader();
  // The stalled dvdauthor under the caller, held while it is seen there: once
  // it has ended and been reaped (by whoever adopts it), its number may go
  // to any process.
  const auto isTheTool = [&](qint64 pid) {
    for (const ProcessInfo& p : descendants(child))
      if (p.pid == pid && p.name == QLatin1String("dvdauthor")) return true;
    return false;
  };
  // Stays invalid if dvdauthor is not found below the child, which is asserted after the child has
  // been reaped.
  testsupport::ProcessHandle tool;
  for (const ProcessInfo& p : descendants(child))
    if (p.name == QLatin1String("dvdauthor")) tool = testsupport::ProcessHandle(p.pid, isTheTool);
  ::kill(child, SIGKILL);  // our own child, not reaped yet
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(tool.isValid());
  EXPECT_TRUE(waitUntil([&] { return tool.hasEnded(); }))
      << "dvdauthor " << tool.pid() << " outlived its caller";
}

// ---------------------------------------------------------------------------
// Progress

TEST_F(FerrowindTest, ReportsMenuPagesAndDvdauthorsMegabytes) {
  // A title of some 16 MB: dvdauthor reports its megabytes as it goes.
  const QString big = testsupport::ffmpegFixture(
      QStringLiteral("ferrowind-pal-4x3-title-noise-16s.mpg"),
      {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=16", "-vf",
       "noise=alls=60:allf=t+u", "-target", "pal-dvd", "-aspect", "4:3", "-b:v", "8000k", "-an"});
  ASSERT_FALSE(big.isEmpty());
  // Makes sure the clip is large enough for progress in between; a small title could go from 0 to
  // 100 without a step.
  ASSERT_GT(QFileInfo(big).size(), 10 * 1048576);
  Builder builder;
  for (int p = 0; p < 3; ++p) {
    // Three pages, the first with the large title and the others with the small one, which makes
    // each menu page a third of the first percentage.
    std::vector<Builder::Button> buttons = simpleButtons({p == 0 ? big : palTitle()});
    buttons.push_back(navButton(p == 0 ? 2 : 3, QRect(40, 400, 64, 40)));
    ASSERT_EQ(builder.addPage(palMenu(), buttons), 0);
  }
  ASSERT_EQ(builder.start(folder(QStringLiteral("DVD"))), 0) << builder.error().toStdString();
  ASSERT_TRUE(builder.waitForEnd());
  ASSERT_EQ(builder.result(), 6) << builder.error().toStdString();
  const std::vector<Step> steps = builder.steps();
  expectReports(steps, 6);
  SCOPED_TRACE(describe(steps));
  // One report per menu page before dvdauthor starts, then its progress.
  std::vector<int> pages;
  bool between = false;
  for (const Step& s : steps) {
    // Reports with an authoring percentage of 0 are those of the menu pages. One, two and three
    // pages of three give 33, 66 and 100, rounded down.
    if (s.author == 0) pages.push_back(s.spumux);
    if (s.author > 0 && s.author < 100) between = true;
  }
  EXPECT_EQ(pages, (std::vector<int>{33, 66, 100}));
  EXPECT_TRUE(between);
}

// ---------------------------------------------------------------------------
// The callback and the page copies

int threadCount() {
  // Linux lists each thread of a process as a folder there, so this counts the builder's thread as
  // well.
  return int(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A callback that stops the build at its first report, or releases the
// builder at its last, from the builder's own thread.
struct CallbackProbe {
  // Set after the builder is made and before the build starts, as callback() uses it at the first
  // report. Plain pointer: the builder may be released from inside the callback.
  IDFBuilderHelp* builder = nullptr;
  bool stopAtFirst = false;
  bool releaseAtEnd = false;
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<int> results;
  QString lastError;
  bool ended = false;

  // The order matters. Progress and error are read first, because after the release the builder
  // must not be touched. The mutex is taken last, so stopping or releasing happens without it
  // held.
  static void callback(void* context) {
    auto* self = static_cast<CallbackProbe*>(context);
    int spumux = 0, author = 0, result = 0;
    self->builder->GetProgress(&spumux, &author, &result);
    const QString error = QString::fromUtf8(self->builder->GetLastError());
    // Called on the builder's own thread, so the stop cannot wait for that thread to end; the
    // final report follows after this callback has returned.
    if (self->stopAtFirst && result == 0) self->builder->StopBuild();
    if (result != 0 && self->releaseAtEnd) Library::get().releaseBuilder(self->builder);
    std::lock_guard lock(self->mutex);
    self->results.push_back(result);
    self->lastError = error;
    // Set after the release call above, so when waitForEnd() returns, the releasing is already
    // behind the callback.
    if (result != 0) {
      self->ended = true;
      self->wake.notify_all();
    }
  }
  bool waitForEnd() {
    std::unique_lock lock(mutex);
    return wake.wait_for(lock, 300s, [this] { return ended; });
  }
};

TEST_F(FerrowindTest, TheCallbackMayStopTheBuildOrReleaseTheBuilder) {
  const Library& lib = Library::get();
  const QByteArray menu = utf8(palMenu()), title = utf8(palTitle());
  // Counted after the clips are made and before the first builder exists, as the level to come
  // back to.
  const int threadsBefore = threadCount();
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "release at the end" : "stop at the first report");
    const QString target = folder(release ? QStringLiteral("released") : QStringLiteral("stopped"));
    CallbackProbe probe;
    // Made directly and not through Builder, which sets a callback of its own and would release
    // the object a second time.
    probe.builder = lib.createBuilder();
    probe.stopAtFirst = !release;
    probe.releaseAtEnd = release;
    IDFMenuPage* page = lib.createPage();
    ASSERT_EQ(page->SetMenuVideo(menu.constData()), 0);
    ASSERT_EQ(page->AddTitleButton(title.constData(), 40, 40, 200, 160), 0);
    ASSERT_EQ(probe.builder->AddMenuPage(page), 0);
    lib.releasePage(page);
    ASSERT_EQ(probe.builder->SetProgressCallback(&CallbackProbe::callback, &probe), 0);
    const QByteArray folderText = utf8(target);
    ASSERT_EQ(probe.builder->StartBuild(folderText.constData(), 0), 0);
    ASSERT_TRUE(probe.waitForEnd());
    std::lock_guard lock(probe.mutex);
    if (release) {
      // A release during the last report comes after the disc is finished, so the result is 6 and
      // the files stay.
      EXPECT_EQ(probe.results.back(), 6);
      EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    } else {
      EXPECT_EQ(probe.results.back(), 7);
      EXPECT_TRUE(probe.lastError.contains(QLatin1String("stopped")))
          << probe.lastError.toStdString();
      EXPECT_EQ(namesUnder(target), QStringList());
      // Only the stopped builder is released here; the other one was released in its callback.
      lib.releaseBuilder(probe.builder);
    }
  }
  // The builder released from its callback has ended its thread and freed itself.
  EXPECT_TRUE(waitUntil([&] { return threadCount() <= threadsBefore; }));
}

// Adds a page, then gives it a second title and a menu movie that does not exist. If the builder
// looked at the page again, the build would be refused or the disc would have two titles.
TEST_F(FerrowindTest, CopiesAPageWhenItIsAdded) {
  const Library& lib = Library::get();
  const QString base = folder(QStringLiteral("copies"));
  const QString first = base + QStringLiteral("/first.mpg"),
                second = base + QStringLiteral("/second.mpg");
  ASSERT_TRUE(copyTo(palTitle(), first));
  // Three seconds against two for the first title, so the length tells which of them is on the
  // disc.
  ASSERT_TRUE(copyTo(clip(false, false, false, 3, false), second));
  Builder builder;
  IDFMenuPage* page = lib.createPage();
  // Named arrays, because the pointers into them are used over several calls.
  const QByteArray menu = utf8(palMenu()), one = utf8(first), two = utf8(second);
  ASSERT_EQ(page->SetMenuVideo(menu.constData()), 0);
  ASSERT_EQ(page->AddTitleButton(one.constData(), 40, 40, 200, 160), 0);
  ASSERT_EQ(builder->AddMenuPage(page), 0);
  // Changed after it was added: the builder keeps what it was given.
  ASSERT_EQ(page->AddTitleButton(two.constData(), 400, 40, 560, 160), 0);
  ASSERT_EQ(page->SetMenuVideo("/nowhere/menu.mpg"), 0);
  // Released before the build starts, so the builder has to do with what it copied.
  lib.releasePage(page);
  const QString target = folder(QStringLiteral("DVD"));
  ASSERT_EQ(builder.start(target), 0) << builder.error().toStdString();
  ASSERT_TRUE(builder.waitForEnd());
  ASSERT_EQ(builder.result(), 6) << builder.error().toStdString();
  QString error;
  const QList<fwtest::TitleFacts> titles = fwtest::lsdvdTitles(target, &error);
  ASSERT_EQ(titles.size(), 1) << error.toStdString();
  // One title of two seconds is the first one, as given when the page was added.
  EXPECT_NEAR(titles[0].length, 2, 0.3);
  EXPECT_TRUE(QFileInfo(target + QStringLiteral("/AUDIO_TS")).isDir());
}

}  // namespace
