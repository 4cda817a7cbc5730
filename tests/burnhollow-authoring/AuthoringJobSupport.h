#pragma once
// What the tests of the authoring entry points share: a delegate that also
// hears the starts and notes which tools still ran when the job reported
// its stop, the tools a job runs, the progress shares of the steps, and
// readers of a made DVD (lsdvd, ffprobe, dvdunauthor, spuunmux).

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <ostream>
#include <vector>

#include "CopyJobRecorder.h"
#include "MediaDVDController.h"

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace authoringjob {

// The programs an authoring job starts.
const QStringList& toolNames();
// "name pid" of every tool of toolNames() that runs as a descendant of this
// process (zombies left out).
QStringList runningTools();
// Waits (running the event loop) until no such tool runs.
bool waitUntilNoTool(int timeoutMs = 30000);

class AuthoringRecorder : public CopyJobRecorder {
 public:
  explicit AuthoringRecorder(MediaDVDController* ctrl) : CopyJobRecorder(ctrl) {}
  void dvdControlDidStart(MediaDVDController* ctrl) override;
  void dvdControlDidStop(MediaDVDController* ctrl) override;
  int starts() const { return starts_.load(); }
  // The tools that still ran at the first dvdControlDidStop().
  QStringList toolsAtStop() const;

 private:
  std::atomic<int> starts_{0};
  mutable std::mutex mutex_;
  bool stopSeen_ = false;
  QStringList toolsAtStop_;
};

// The state codes of each step's reports, and the share the step covers.
struct StepShare {
  std::vector<int> states;
  double low, high;
};
// Titles (0-80), folder (80-100) of a folder job; (0-60, 60-80, 80-100) of
// an image job; (0-40, 40-60, 60-80, 80-100) of a disc job.
std::vector<StepShare> sharesOf(int steps);
// Every report lies in its step's share, every step reported, and the
// overall value never went back.
void expectProgressInShares(const CopyJobRecorder& rec, int steps);

// Everything in a folder, hidden entries too.
QStringList entries(const QString& folder);

// One title as lsdvd reads it.
struct TitleFacts {
  double length = 0;
  QString format;  // "PAL", "NTSC"
  QString aspect;  // "16/9", "4/3"
  int width = 0, height = 0;
  double fps = 0;
  int audioStreams = 0;
};
// The titles of a DVD folder, image or burned medium; empty when lsdvd
// cannot read it.
std::vector<TitleFacts> lsdvdTitles(const QString& path);

// One stream of one file as ffprobe reads it.
struct VobFacts {
  QString videoCodec;
  int width = 0, height = 0;
  QString frameRate;  // "25/1", "30000/1001"
  QString displayAspect;
  int audioRate = 0;  // 0 without audio
  double duration = 0;
};
VobFacts probeVob(const QString& file);

// One menu page as dvdunauthor's XML describes it: its buttons and their
// commands (e.g. "jump title 2;").
struct MenuFacts {
  QStringList buttons;  // the button commands in order
  QString raw;          // the menu's buttons and post commands as dvdunauthor wrote them
};
// The video manager's menus (the menu pages), in order; work is a folder
// the tool may write into.
std::vector<MenuFacts> dvdunauthorMenus(const QString& dvdFolder, const QString& work);

// The button rectangles (top-left origin) of the highlights muxed into a
// menu VOB, as spuunmux reads them; work is a folder it may write into.
std::vector<QRect> spuButtons(const QString& vob, const QString& work);

}  // namespace authoringjob
