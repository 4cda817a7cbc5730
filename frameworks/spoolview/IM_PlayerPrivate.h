#pragma once
// The inner state of IM_Player, shared with IM_EffectPlayer (which adds the
// VR view's filter to the pictures). Not part of the library's surface.

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

#include "IM_Player.h"
#include "SpoolMpvSession.h"
#include "TrimTimeLine.h"
#include "VRViewFilter.h"

class SpoolRenderView;

// Gives the file at `from` the name `to` unless a file has that name (the
// claim is made at the moment of linking). False with the reason otherwise.
bool LinkWithoutReplacing(const QString& from, const QString& to, QString* error);

struct IM_Player::Private {
  // What the player is doing as its callers see it.
  enum class State { Stopped, Playing, Paused };

  IM_Player* owner = nullptr;
  std::unique_ptr<SpoolMpvSession> session;
  bool dvdProtocol = false;

  QPointer<SpoolRenderView> view;
  QPointer<QWidget> host;         // the view the picture view sits in
  QPointer<QObject> hostWatcher;  // resizes the picture view with host
  QMargins margins;               // of the picture view inside host

  IM_PlayerDelegate* delegate = nullptr;
  IM_MediaItemPtr item;
  TrimTimeLine timeLine;

  bool silent = false;
  bool trims = false;
  bool repeat = false;
  bool decodeVideo = true;
  bool decodeAudio = true;
  int volume = 100;

  State state = State::Stopped;
  // The core has our item loaded (from load() until stop() or failure).
  bool loaded = false;
  // START_FILE of the current load was seen: its END_FILE counts.
  bool fileActive = false;
  // FILE_LOADED of the current load was seen: the core takes seeks.
  bool fileReady = false;
  QString url;             // what was loaded last
  double position = 0;     // virtual seconds last decoded
  double startAt = 0;      // virtual seconds the next load starts at
  double seekTarget = -1;  // virtual seconds asked and not yet shown; -1 none
  // Frame steps asked while a seek was under way (forward > 0, back < 0):
  // a step sent then would land on the seek's own picture, so they wait for it.
  int stepsAfterSeek = 0;
  // A frame step was sent: the picture it reaches is reported although the
  // player rests paused.
  bool stepReportDue = false;
  // A quick (key picture) seek's place, answered as the position until an
  // exact seek, a step, playback or a new load; -1 none.
  double approxTarget = -1;
  bool seekingMode = false;     // setSeeking(true)
  double askedPosition = -1;    // the last seek asked in seeking mode
  bool atEnd = false;           // stopped because the end was reached
  bool startReportDue = false;  // play() was called: report the first picture
  // The item was loaded while stopped, paused, only to show its picture
  // (restOnPicture()); play() then plays on from it without loading again.
  bool restLoad = false;
  bool pictureShown = false;  // the current load has shown a picture (playback-restart seen)
  // Where a load starts: the core opens the file there with an exact seek
  // of its own (an address's own start lands on a key picture). A caller's
  // seek while the file opens moves it, and is sent once the file is loaded.
  double loadStart = -1;                   // the place to open the file at; -1 none
  bool startSeekRunning = false;           // that seek is the one under way
  // The caller asked for a place while the file opened: the start seek
  // goes there, and where it lands is told like any seek of the caller's.
  bool startSeekAsked = false;
  // The last seek sent (a load's start seek or the caller's). The core
  // answers the command before it begins the seek, so the playback restarts
  // that come before the first SEEK event after that answer are those of
  // earlier seeks: their pictures are not the place asked for.
  quint64 seekCommand = 0;        // sent, not answered yet; 0 none
  bool seekEventAwaited = false;  // sent, and its SEEK event has not come
  QHash<QString, double> firstTimestamps;  // DVD titles' first time stamps
  quint64 generation = 0;                  // bumped by play(): older queued reports drop
  QElapsedTimer lastProgressReport;

  // The effect player's VR view (only when effects is true).
  bool effects = false;
  VRViewFilter vr;
  QString appliedFilter;                  // the "vf" value the core has
  QString appliedChain;                   // its chain (VRViewFilter::chainOption())
  QHash<QString, QString> optionValues;   // direction and zoom in appliedFilter
  QHash<QString, QString> runningValues;  // ...and in the running chain
  bool filterCommandsAhead = false;       // the running chain was turned by commands
  QSet<quint64> commandsInFlight;         // filter commands not answered yet
  bool filterDirty = false;               // turned while commands were in flight
  QElapsedTimer lastCommandBatch;
  QTimer* filterTimer = nullptr;  // gathers turns into one update
  QTimer* aspectTimer = nullptr;  // rebuilds the flat view after resizes
  // The edit window's two panes: a "vf" value drawing the source and the
  // edited picture side by side; when set it takes the VR view's place.
  QString editFilter;
  // Told when the file in hand is loaded, and when it ends (reason).
  std::function<void()> fileLoadedHook;
  std::function<void()> pausedHook;  // after pause()

  // Every change of `state` goes through here: it tells the owner's
  // listeners (playStateChanged).
  void setState(State to);

  // --- the core -----------------------------------------------------------
  bool ensureSession();
  void applyFlags();
  QString mediaUrl() const;
  void rebuildTimeLine();
  void load(double virtualStart);
  // Loads the item paused where the next play() starts, to show its picture
  // while stopped (no playback, no reports).
  void loadResting();
  void unload();
  // Shows in the picture view why the item cannot be played, in place of
  // its picture ("" takes the text away).
  void showFailure(const QString& reason);

  // --- events of the core (main thread) ------------------------------------
  bool isDVD() const;
  double firstTimestamp();
  void onFileStarted();
  void onFileLoaded();
  void onSeekStarted();
  void onFileEnded(int reason, int error);
  void onPlaybackRestarted();
  // A seek is asked and its picture not shown yet.
  bool seekUnderWay() const { return seekTarget >= 0 || loadStart >= 0 || seekEventAwaited; }
  void sendFrameStep(bool forward);
  // Playing from here: the steps waiting for a seek are void (playback goes
  // on from the seek's picture), and no step's picture is due as a report.
  void dropSteps();
  void seekTo(double seconds, bool exact);
  void onPropertyChanged(const QString& name, const QVariant& value);
  void reachEnd();

  // --- reports -------------------------------------------------------------
  void reportStart();
  void reportProgress(bool force);
  // Paused: the place reached, once the caller's call has returned (not
  // once the player plays again, or while a seek will report its own).
  void queuePauseReport();
  void queueStopReport();

  // --- the VR view ---------------------------------------------------------
  QString wantedFilter() const;
  // Gives the core the current filter: a new chain, or commands to the
  // running one while playing.
  void updateFilter();
  void sendFilterCommands();
  void onCommandReplied(quint64 id, int error);
  void sendSeek(double seconds, bool exact);
  // Sets the "vf" option to the current filter. redraw: when the option is
  // already right but the running chain was turned by commands, the picture
  // is drawn again from the option (false when a seek or load follows).
  void applyFilterOption(bool redraw);
  void layoutView();
};
