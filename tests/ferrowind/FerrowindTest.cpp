// The DVD-Video builder, loaded by path as its callers load it and driven
// through its four C functions and the objects' virtual functions, on MPEG-2
// titles and menus made with ffmpeg. The discs are read back with lsdvd,
// dvdunauthor (whose navigation commands run on a small DVD virtual
// machine) and spuunmux.

#include <dlfcn.h>
#include <gtest/gtest.h>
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

#include "DiscInspector.h"
#include "Ferrowind.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

using namespace std::chrono_literals;

namespace {

// The library's functions, resolved from the file beside this program.
struct Library {
  void* handle = nullptr;
  CreateDFMenuPageFn createPage = nullptr;
  CreateDFBuildHelpFn createBuilder = nullptr;
  ReleaseDFMenuPageFn releasePage = nullptr;
  ReleaseDFBuildHelpFn releaseBuilder = nullptr;

  bool complete() const { return createPage && createBuilder && releasePage && releaseBuilder; }

  static const Library& get() {
    static const Library library = [] {
      Library l;
      const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
      const QByteArray file =
          QFile::encodeName(QFileInfo(exe).absolutePath() + QStringLiteral("/Ferrowind.so"));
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

QByteArray utf8(const QString& text) { return text.toUtf8(); }

// ---------------------------------------------------------------------------
// Media

// A DVD MPEG-2 program stream: a moving test picture (titles) or a plain
// colour (menus), with or without a tone.
QString clip(bool ntsc, bool wide, bool menu, double seconds, bool audio) {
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
  args << "-target" << (ntsc ? "ntsc-dvd" : "pal-dvd") << "-aspect" << (wide ? "16:9" : "4:3");
  if (audio)
    args << "-ac"
         << "2";
  else
    args << "-an";
  return testsupport::ffmpegFixture(name, args);
}

bool copyTo(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).absolutePath());
  return !from.isEmpty() && QFile::copy(from, to);
}

// Every name under a folder (hidden ones too), sorted.
QStringList namesUnder(const QString& folder) {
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
  pid_t pid = 0;
  pid_t parent = 0;
  QString name;
};

QList<ProcessInfo> processes() {
  QList<ProcessInfo> list;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number) continue;
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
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

bool alive(pid_t pid) {
  for (const ProcessInfo& p : processes())
    if (p.pid == pid) return true;
  return false;
}

// Waits (without a fixed sleep) for a condition, checking every 20 ms.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 120s) {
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
  int spumux, author, result;
  std::thread::id thread;
};

// One builder with a callback that records every report and its thread.
class Builder {
 public:
  Builder() : lib_(Library::get()), builder_(lib_.createBuilder()) {
    builder_->SetProgressCallback(&Builder::callback, this);
  }
  ~Builder() {
    if (builder_) lib_.releaseBuilder(builder_);
  }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  IDFBuilderHelp* operator->() const { return builder_; }
  IDFBuilderHelp* get() const { return builder_; }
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
  int addPage(const QString& menu, const std::vector<Button>& buttons) {
    IDFMenuPage* page = lib_.createPage();
    int refused = page->SetMenuVideo(utf8(menu).constData());
    refused |= page->SetPageOption(1);
    for (const Button& b : buttons) {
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

  int start(const QString& folder) { return builder_->StartBuild(utf8(folder).constData(), 0); }

  bool waitForEnd(std::chrono::seconds limit = 300s) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, limit, [this] { return ended_; });
  }
  std::vector<Step> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }
  int result() const {
    int s = 0, a = 0, r = 0;
    builder_->GetProgress(&s, &a, &r);
    return r;
  }
  QString error() const { return QString::fromUtf8(builder_->GetLastError()); }

 private:
  static void callback(void* context) {
    auto* self = static_cast<Builder*>(context);
    Step step{0, 0, 0, std::this_thread::get_id()};
    self->builder_->GetProgress(&step.spumux, &step.author, &step.result);
    std::lock_guard lock(self->mutex_);
    self->steps_.push_back(step);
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
  SCOPED_TRACE(describe(steps));
  ASSERT_FALSE(steps.empty());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].thread, steps.front().thread);
    EXPECT_NE(steps[i].thread, std::this_thread::get_id());
    EXPECT_EQ(steps[i].result != 0, i + 1 == steps.size()) << "report " << i;
    if (i > 0) {
      EXPECT_GE(steps[i].spumux, steps[i - 1].spumux);
      EXPECT_GE(steps[i].author, steps[i - 1].author);
    }
    EXPECT_TRUE(steps[i].spumux >= 0 && steps[i].spumux <= 100);
    EXPECT_TRUE(steps[i].author >= 0 && steps[i].author <= 100);
  }
  EXPECT_EQ(steps.back().result, result);
  if (result == 6) {
    EXPECT_EQ(steps.back().spumux, 100);
    EXPECT_EQ(steps.back().author, 100);
  }
}

class FerrowindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Library::get().handle) << dlerror();
    ASSERT_TRUE(Library::get().complete());
    ASSERT_TRUE(root_.isValid());
  }
  QString path(const QString& name) const { return root_.path() + QLatin1Char('/') + name; }
  QString folder(const QString& name) const {
    QDir().mkpath(path(name));
    return path(name);
  }

  QTemporaryDir root_;
};

// ---------------------------------------------------------------------------
// Whole discs, read back

struct PageCase {
  bool menuAudio;
  std::vector<Builder::Button> buttons;  // title buttons name a title by its index ("0", "1", ...)
};

struct DiscCase {
  const char* name;
  bool ntsc;
  bool wide;
  bool startWithTitle;  // SetBurnMenuOption(1)
  bool blank;
  std::vector<std::pair<double, bool>> titles;  // seconds, with audio
  std::vector<PageCase> pages;
  bool hostileNames;
};

void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.name; }

Builder::Button titleButton(int title, QRect rect) { return {0, QString::number(title), rect}; }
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
        navButton(1, {300, 400, 120, 40})}}},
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
    titles << base + QLatin1Char('/') + name;
    ASSERT_TRUE(
        copyTo(clip(c.ntsc, c.wide, false, c.titles[i].first, c.titles[i].second), titles.last()));
  }
  Builder builder;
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
  ASSERT_TRUE(QDir().mkpath(target));
  const QStringList before = namesUnder(base);
  ASSERT_EQ(builder.start(target), 0) << builder.error().toStdString();
  ASSERT_TRUE(builder.waitForEnd());
  ASSERT_EQ(builder.result(), 6) << builder.error().toStdString();
  EXPECT_EQ(builder.error(), QString());
  expectReports(builder.steps(), 6);

  // Only VIDEO_TS and AUDIO_TS are new; the work folder is gone.
  QStringList added = namesUnder(base);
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
  ASSERT_EQ(facts.size(), titleOrder.size()) << error.toStdString();
  for (int t = 0; t < facts.size(); ++t) {
    SCOPED_TRACE("title " + std::to_string(t + 1));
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
      fwtest::Machine m;
      // Whatever page the disc came from before, the page pressed is the one returned to.
      m.g[1] = pages;
      const QString shown = fwtest::press(disc, m, p, b);
      std::vector<int> played;
      QString want = QStringLiteral("menu %1").arg(p);
      if (c.blank || button.kind == 1) {
        played = chainOf(p);
      } else if (button.kind == 0) {
        played = {int(titleOrder.indexOf(button.title.toInt())) + 1};
      } else {
        const int to = button.kind == 2 ? (p == 1 ? pages : p - 1) : (p == pages ? 1 : p + 1);
        want = QStringLiteral("menu %1").arg(to);
      }
      EXPECT_EQ(shown, want);
      EXPECT_EQ(m.played, played);
    }
  }

  // The highlights: spuunmux's buttons and pictures, and for 16:9 the
  // letterbox button group of the navigation packs.
  for (int p = 1; p <= pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    QList<QRect> want;
    for (const Builder::Button& b : c.pages[size_t(p - 1)].buttons) want << b.rect;
    if (c.blank) want = want.mid(0, 1);
    QRect bounds;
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
    ASSERT_EQ(groups.size(), c.wide ? 2 : 1) << error.toStdString();
    EXPECT_EQ(groups[0].buttons, want);
    if (c.wide) {
      EXPECT_EQ(groups[0].displayType, 1);  // widescreen
      EXPECT_EQ(groups[1].displayType, 2);  // letterbox
      QList<QRect> letterbox;
      QRect letterboxBounds;
      for (const QRect& r : want) {
        const QRect l(r.x(), height / 8 + r.y() * 3 / 4, r.width(), r.height() * 3 / 4);
        letterbox << l;
        letterboxBounds |= l;
      }
      EXPECT_EQ(groups[1].buttons, letterbox);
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

}  // namespace
