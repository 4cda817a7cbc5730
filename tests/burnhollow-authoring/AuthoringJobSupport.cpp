/*
 * Gives the DVD authoring tests their eyes: which external tools are still running, how a job
 * reported its progress, and what is really on the finished disc. The recorder catches the running
 * tools at the moment a job reports its stop, and the progress check compares the recorded events
 * with the share of 0 to 100 that belongs to each step. The disc is read back with lsdvd, ffprobe,
 * dvdunauthor and spuunmux, whose output is parsed into plain facts. When such a tool fails, its
 * reader returns an empty or default result, so callers should check for content first.
 */
#include "AuthoringJobSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "DVDCopyTestEnv.h"
#include "TestSupport.h"

namespace authoringjob {

const QStringList& toolNames() {
  static const QStringList names{"ffmpeg",      "spumux",  "dvdauthor", "xorriso",
                                 "genisoimage", "mkisofs", "sablemark"};
  return names;
}

// Looks only among this process's descendants, so the same tools started by another test or user
// do not count. An entry is the name and the process id, which makes a failed check readable.
QStringList runningTools() {
  QStringList out;
  const qint64 self = QCoreApplication::applicationPid();
  for (const QString& name : toolNames())
    for (const testsupport::ProcessHandle& tool : dvdtest::descendantsNamed(self, name))
      out << QStringLiteral("%1 %2").arg(name).arg(tool.pid());
  return out;
}

bool waitUntilNoTool(int timeoutMs) {
  return testsupport::waitFor([] { return runningTools().isEmpty(); }, timeoutMs);
}

void AuthoringRecorder::dvdControlDidStart(MediaDVDController*) { ++starts_; }

// The list of tools is taken before the base class records the stop, so whoever waits for that
// record finds the list already filled. Only the first stop is kept, and the lock is released
// before the call to the base class.
void AuthoringRecorder::dvdControlDidStop(MediaDVDController* ctrl) {
  {
    std::lock_guard<std::mutex> l(mutex_);
    if (!stopSeen_) {
      stopSeen_ = true;
      toolsAtStop_ = runningTools();
    }
  }
  CopyJobRecorder::dvdControlDidStop(ctrl);
}

// Returns a copy made under the lock. An empty list can mean that no tool was running or that no
// stop has come yet.
QStringList AuthoringRecorder::toolsAtStop() const {
  std::lock_guard<std::mutex> l(mutex_);
  return toolsAtStop_;
}

// Takes 0 to 3 steps after the first, as the table has four rows. Each later step gets 20 points
// and the first the rest: for steps = 2 the shares are 0-60, 60-80 and 80-100, and for steps = 0
// the first has the full 0-100.
std::vector<StepShare> sharesOf(int steps) {
  const std::vector<StepShare> all{
      {{0, 11}, 0, 0}, {{1, 12}, 0, 0}, {{2, 13}, 0, 0}, {{4, 10}, 0, 0}};
  std::vector<StepShare> out;
  double at = 0;
  for (int s = 0; s <= steps; ++s) {
    StepShare share = all[size_t(s)];
    share.low = at;
    share.high = at + (s == 0 ? 100 - 20 * steps : 20);
    at = share.high;
    out.push_back(share);
  }
  return out;
}

// Three things are checked for the progress events: the value does not fall, its state belongs to
// a known step, and it lies within that step's share. A value on a border, such as 60 for two
// steps, fits both neighbours; the state decides which one is meant.
void expectProgressInShares(const CopyJobRecorder& rec, int steps) {
  const std::vector<StepShare> shares = sharesOf(steps);
  // Starting below zero lets a first report of 0 pass.
  double last = -1;
  std::vector<int> seen(shares.size(), 0);
  for (const CopyJobRecorder::Event& e : rec.events()) {
    if (e.kind != CopyJobRecorder::Event::Progress) continue;
    EXPECT_GE(e.progress, last - 1e-9) << "progress went back to " << e.progress;
    last = std::max(last, e.progress);
    bool known = false;
    for (size_t s = 0; s < shares.size(); ++s) {
      const StepShare& share = shares[s];
      if (std::find(share.states.begin(), share.states.end(), e.status) == share.states.end())
        continue;
      known = true;
      ++seen[s];
      EXPECT_GE(e.progress, share.low - 1e-9) << "state " << e.status;
      EXPECT_LE(e.progress, share.high + 1e-9) << "state " << e.status;
    }
    EXPECT_TRUE(known) << "a report in state " << e.status;
  }
  // A step that was skipped without a report would break none of the checks above, so it is looked
  // for here.
  for (size_t s = 0; s < shares.size(); ++s)
    EXPECT_GT(seen[s], 0) << "no report of the step " << shares[s].low << "-" << shares[s].high;
}

// Hidden and system entries are listed too, so that leftovers with a leading dot are not missed.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

std::vector<TitleFacts> lsdvdTitles(const QString& path) {
  QByteArray out;
  if (testsupport::runProgram(QStringLiteral("lsdvd"), {"-x", "-Ox", path}, &out, nullptr, 60000) !=
      0)
    return {};
  // Anything printed ahead of the XML declaration would make the reader fail, so the text is cut
  // there.
  const qsizetype at = out.indexOf("<?xml");
  if (at < 0) return {};
  // lsdvd writes the path as it is, "&" and "<" unescaped: leave it out.
  QString text = QString::fromUtf8(out.mid(at));
  text.remove(QRegularExpression(QStringLiteral("<device>[^\\n]*</device>")));
  std::vector<TitleFacts> titles;
  QXmlStreamReader xml(text);
  // The root element is at depth 1, a track at 2 and a track's own values at 3. Counting the depth
  // keeps elements of the same name further down from being taken for the track's.
  int depth = 0;
  bool inAudio = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      const QStringView name = xml.name();
      if (depth == 2 && name == QLatin1String("track")) {
        titles.emplace_back();
        continue;
      }
      // This also guards titles.back() below, which needs at least one track.
      if (titles.empty() || depth < 3) continue;
      TitleFacts& t = titles.back();
      if (depth == 3 && name == QLatin1String("audio")) {
        inAudio = true;
        ++t.audioStreams;
        continue;
      }
      if (depth != 3 || inAudio) continue;
      const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      // readElementText has already consumed the end tag, so the branch for end elements will not
      // see it. Without this step the depth would grow with each value read and the next track
      // would no longer be found at 2.
      --depth;
      if (name == QLatin1String("length"))
        t.length = text.toDouble();
      else if (name == QLatin1String("format"))
        t.format = text;
      else if (name == QLatin1String("aspect"))
        t.aspect = text;
      else if (name == QLatin1String("width"))
        t.width = text.toInt();
      else if (name == QLatin1String("height"))
        t.height = text.toInt();
      else if (name == QLatin1String("fps"))
        t.fps = text.toDouble();
    } else if (xml.isEndElement()) {
      // The depth is compared before it is lowered, so the end tag of an audio element still
      // counts as 3, like its start tag.
      if (depth == 3 && xml.name() == QLatin1String("audio")) inAudio = false;
      --depth;
    }
  }
  return titles;
}

// Takes the first video and the first audio stream; an empty codec name and a rate of 0 stand for
// "none seen yet". If ffprobe fails, the facts keep their defaults.
VobFacts probeVob(const QString& file) {
  VobFacts facts;
  QByteArray out;
  if (testsupport::runProgram(
          QStringLiteral("ffprobe"),
          {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", file},
          &out) != 0)
    return facts;
  const QJsonObject probed = QJsonDocument::fromJson(out).object();
  // ffprobe writes the duration and the sample rate as JSON strings but width and height as
  // numbers, hence the different conversions. The frame rate stays a fraction in text form, such
  // as "25/1".
  facts.duration = probed.value("format").toObject().value("duration").toString().toDouble();
  for (const QJsonValue& v : probed.value("streams").toArray()) {
    const QJsonObject s = v.toObject();
    if (s.value("codec_type").toString() == QLatin1String("video") && facts.videoCodec.isEmpty()) {
      facts.videoCodec = s.value("codec_name").toString();
      facts.width = s.value("width").toInt();
      facts.height = s.value("height").toInt();
      facts.frameRate = s.value("r_frame_rate").toString();
      facts.displayAspect = s.value("display_aspect_ratio").toString();
    } else if (s.value("codec_type").toString() == QLatin1String("audio") && !facts.audioRate) {
      facts.audioRate = s.value("sample_rate").toString().toInt();
    }
  }
  return facts;
}

namespace {

// dvdauthor compiles each button to "g15 = k; jump pgc tail;" and the pgc's
// post commands dispatch on g15 to a label: the button's own commands are
// that label's block.
QStringList resolveButtons(const QStringList& buttons, const QString& post) {
  static const QRegularExpression choice(
      QStringLiteral("if \\(g14 == (\\d+)\\) \\{ goto (l\\d+); \\}"));
  static const QRegularExpression label(QStringLiteral("(l\\d+):"));
  static const QRegularExpression number(QStringLiteral("g15 = (\\d+);"));
  // Folding line breaks and runs of spaces into single spaces lets the patterns, which are written
  // with single spaces, match however the commands were laid out.
  const QString text = post.simplified();
  QMap<int, QString> target;
  for (auto m = choice.globalMatch(text); m.hasNext();) {
    const auto c = m.next();
    target.insert(c.captured(1).toInt(), c.captured(2));
  }
  // A label's block runs from its colon to the next label or the end of the text. The pattern asks
  // for the colon, so the "l5" in "goto l5;" is not taken for a label.
  QMap<QString, QString> blocks;
  QList<QRegularExpressionMatch> labels;
  for (auto m = label.globalMatch(text); m.hasNext();) labels << m.next();
  for (int i = 0; i < labels.size(); ++i) {
    const qsizetype end = i + 1 < labels.size() ? labels[i + 1].capturedStart() : text.size();
    blocks.insert(labels[i].captured(1),
                  text.mid(labels[i].capturedEnd(), end - labels[i].capturedEnd()).trimmed());
  }
  // A single choice: "if (g14 != k) { jump cell 1; }" and its commands.
  static const QRegularExpression only(
      QStringLiteral("if \\(g14 != (\\d+)\\) \\{ jump cell 1; \\} (.*)$"));
  if (const auto m = only.match(text); m.hasMatch() && target.isEmpty()) {
    target.insert(m.captured(1).toInt(), QStringLiteral("only"));
    blocks.insert(QStringLiteral("only"), m.captured(2).trimmed());
  }
  // One entry comes out per button, in the same order. For example "g15 = 2; jump pgc tail;" with
  // "if (g14 == 2) { goto l5; }" and "l5: jump title 2;" gives "jump title 2;". A number without a
  // block gives an empty string, and a button that does not jump to the tail is kept as it is.
  QStringList out;
  for (const QString& b : buttons) {
    const auto m = number.match(b);
    if (b.contains(QLatin1String("jump pgc tail")) && m.hasMatch())
      out << blocks.value(target.value(m.captured(1).toInt()));
    else
      out << b;
  }
  return out;
}

}  // namespace

// The work folder is emptied first, so pass one that holds nothing else. This also keeps an old
// dvdauthor.xml from being read as the new result.
std::vector<MenuFacts> dvdunauthorMenus(const QString& dvdFolder, const QString& work) {
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  // dvdunauthor writes dvdauthor.xml and the VOBs into its working folder.
  QProcess p;
  p.setWorkingDirectory(work);
  p.start(QStringLiteral("dvdunauthor"), {dvdFolder});
  // A program that cannot be started, runs longer than two minutes or returns an error gives an
  // empty list, the same as a disc without menu pages.
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
  QFile xmlFile(work + QStringLiteral("/dvdauthor.xml"));
  if (!xmlFile.open(QIODevice::ReadOnly)) return {};
  std::vector<MenuFacts> menus;
  QXmlStreamReader xml(&xmlFile);
  // The video manager's menus: the menu pages (a title set's own menus
  // only lead back to them).
  bool inManager = false;
  bool inMenus = false;
  QStringList buttons;
  QString post;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("vmgm")) inManager = true;
      if (xml.name() == QLatin1String("menus") && inManager) inMenus = true;
      if (!inMenus) continue;
      if (xml.name() == QLatin1String("pgc")) {
        // Buttons and post commands are gathered per pgc, so those of the page before must not
        // leak into this one.
        buttons.clear();
        post.clear();
      } else if (xml.name() == QLatin1String("button")) {
        buttons << xml.readElementText().simplified();
      } else if (xml.name() == QLatin1String("post")) {
        post = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      }
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("vmgm")) inManager = false;
      if (xml.name() == QLatin1String("menus")) inMenus = false;
      // The page is put together at the end tag, when its buttons and its post commands are both
      // known. The raw commands go along with the resolved ones, so a failing test can show what
      // was on the disc.
      if (inMenus && xml.name() == QLatin1String("pgc"))
        menus.push_back(MenuFacts{
            resolveButtons(buttons, post),
            buttons.join(QStringLiteral(" | ")) + QStringLiteral(" || ") + post.simplified()});
    }
  }
  return menus;
}

// Reads the button rectangles of the first subpicture in the VOB. Like dvdunauthorMenus, it
// deletes what was in the work folder before.
std::vector<QRect> spuButtons(const QString& vob, const QString& work) {
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  const QString prefix = work + QStringLiteral("/sub");
  if (testsupport::runProgram(QStringLiteral("spuunmux"), {"-o", prefix, vob}, nullptr, nullptr,
                              120000) != 0)
    return {};
  QFile xmlFile(prefix + QStringLiteral(".xml"));
  if (!xmlFile.open(QIODevice::ReadOnly)) return {};
  std::vector<QRect> buttons;
  QXmlStreamReader xml(&xmlFile);
  bool firstSpuDone = false;
  while (!xml.atEnd()) {
    xml.readNext();
    // Later subpictures are still read through but their buttons are skipped, so the result does
    // not mix several of them, and a first one without buttons gives an empty list.
    if (xml.isEndElement() && xml.name() == QLatin1String("spu")) firstSpuDone = true;
    if (firstSpuDone || !xml.isStartElement() || xml.name() != QLatin1String("button")) continue;
    const auto a = xml.attributes();
    const int x0 = a.value("x0").toInt();
    const int y0 = a.value("y0").toInt();
    const int x1 = a.value("x1").toInt();
    const int y1 = a.value("y1").toInt();
    // QRect takes its second point as the last one inside, so x0 = 100 and x1 = 199 make a width
    // of 100, not 99.
    buttons.push_back(QRect(QPoint(x0, y0), QPoint(x1, y1)));
  }
  return buttons;
}

}  // namespace authoringjob
