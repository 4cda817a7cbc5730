/*
 * Sets up the download queue and turns addresses into engine tasks. The constructor builds the
 * widgets, obtains the dispatcher, loads the saved tasks and then subscribes to the notifications.
 * The add, preference and turbo paths get the dispatcher from an accessor that creates it on
 * demand, becomes its delegate and sends it the stored preferences. An add request settles the
 * content choice in a copy of the caller's parameters, from the kind of address, the caller, the
 * user defaults or a modal window, and hands both to the engine. The resulting task comes back
 * through the delegate calls.
 */
#include "DownloadingViewCtr.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>
#include <exception>

#include "Bundle.h"
#include "DataBaseManager.h"
#include "DefaultValueConfiger.h"
#include "DownloadTableView.h"
#include "DownloadedViewCtrl.h"
#include "DownloadingActionViewCtrl.h"
#include "DownloadingTaskNodeData.h"
#include "IM_Logger.h"
#include "IntroduceViewCtrl.h"
#include "MGHoverButton.h"
#include "MediaOptionsWindow.h"
#include "Paths.h"
#include "Process.h"
#include "UIManager.h"
#include "UserDefaults.h"
#include "Vevedorud.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

const QString kContents = QStringLiteral("Contents");
const QString kSubtitleCode = QStringLiteral("SubtitleCode");

// The number a defaults value starts with ("720P" -> 720), as the resolution
// menu stores its title.
qint64 leadingInteger(const QVariant& value) {
  // A value already stored as a number is taken as it is; only other types go through the text
  // parsing below.
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
      return value.toLongLong();
    default:
      break;
  }
  const QString text = value.toString().trimmed();
  // end stops after an optional sign and the digits that follow it. For "1080P" it is 4 and "1080"
  // is converted. Text without leading digits, an empty value or a number too large for qint64
  // fails the conversion and gives 0.
  qsizetype end = 0;
  if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+'))) ++end;
  while (end < text.size() && text[end].isDigit()) ++end;
  bool ok = false;
  const qint64 number = text.left(end).toLongLong(&ok);
  return ok ? number : 0;
}

}  // namespace

// preferencesDidUpdate() picks these by index, 0 to 5, so a key that is inserted or moved here
// needs the same change there, or values go out under the wrong names.
QStringList DownloadingViewCtr::preferenceKeys() {
  return {QStringLiteral("download-max-tasks"),
          QStringLiteral("download-directory"),
          QStringLiteral("download-desire-resolution-4-Youtube"),
          QStringLiteral("download-subtitle-4-Youtube"),
          QStringLiteral("download-auto-resume"),
          QStringLiteral("download-speedup")};
}

DownloadingViewCtr::DownloadingViewCtr(QObject* parent) : QObject(parent) {
  buildView();
  buildMenus();

  const QString dbPath = DataBaseManager::defaultManager().libraryPath();
  IM_Logger::share().info(QStringLiteral("dbPath = %1").arg(dbPath));
  // The view and the menus exist by now, and the accessor has made this object the delegate before
  // the load starts, so the engine has someone to report restored tasks to. Without a dispatcher
  // the load is skipped.
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->loadMediaDownloadTasksCompatibleDatabase(dbPath);
  IM_Logger::share().info("dbPath load Finish");

  // The handlers capture this, which is why the destructor's first step is to remove the observer.
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, QString::fromLatin1(DownloadTableView::kDeleteNotification),
                     [this](const platform::Notification& note) { deleteItemWithKeyDown(note); });
  center.addObserver(this, QStringLiteral("Noticication-Named-Preferences-Update"),
                     [this](const platform::Notification&) { preferencesDidUpdate(); });
  // Nothing in the application posts the first name; the application
  // delegate announces its quit under the second. Either way the transfers
  // stop and the engine writes its tasks out for the next start.
  for (const QString& name : {QStringLiteral("ZERUDEVEVEVWillQuitNotification"),
                              QStringLiteral("AppWillQuitNotification")})
    center.addObserver(this, name,
                       [this](const platform::Notification&) { closeAllDownloadingTask(); });
  center.addObserver(this, QStringLiteral("RefreshDownlodingDisplayData"),
                     [this](const platform::Notification&) { refreshDownloadingItem(); });

  // This finds only menu bars that exist now and are top-level widgets themselves; a bar inside a
  // window or made later has to be passed to setupMainMenu() separately.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* bar = qobject_cast<QMenuBar*>(w)) setupMainMenu(bar);

  updateUi();
}

DownloadingViewCtr::~DownloadingViewCtr() {
  // Notifications and engine reports are cut off before anything is taken apart, so that neither
  // can call into a half-destroyed queue, not even during the final synchronize().
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (mediaDownloadDispatcher_) mediaDownloadDispatcher_->setDelegate(nullptr);
  for (const DownloadNodePtr& node : downloadTaskNodeArray_) detachNodeObservers(node);
  removeActionView();
  // The strip is created without a parent and moves between rows, so it is deleted by hand. If a
  // parent widget has already deleted it, the QPointer is null and the delete does nothing.
  delete downloadingActionViewCtrl_.data();
  // The page that hosts the view may have deleted it already. header_ and tableView_ are plain
  // pointers to its children, so they may be used only while view_ is not null.
  if (view_) {
    // The widgets go now: no more of their events here.
    view_->removeEventFilter(this);
    if (header_) header_->removeEventFilter(this);
    if (viewport_) viewport_->removeEventFilter(this);
    if (tableView_) tableView_->setCmMenu(nullptr);
  }
  // The nodes are released while the widgets still exist, so rows that are freed with their nodes
  // go before the table that hosts them.
  displayNodeArray_.clear();
  playlistNodeArray_.clear();
  downloadTaskNodeArray_.clear();
  nodeByTask_.clear();
  delete view_.data();
  // The engine writes its tasks out before it goes.
  if (mediaDownloadDispatcher_) mediaDownloadDispatcher_->synchronize();
  mediaDownloadDispatcher_.reset();
}

// ---------------------------------------------------------------- view

void DownloadingViewCtr::buildView() {
  // Created without a parent: whoever hosts it may take it over, and the QPointer notices if it is
  // deleted there.
  view_ = new QWidget;
  view_->setObjectName(QStringLiteral("DownloadingView"));
  view_->resize(800, 500);
  auto* layout = new QVBoxLayout(view_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  header_ = new QWidget(view_);
  header_->setFixedHeight(40);
  turboImageView_ = new QLabel(header_);
  turboTextField_ = new QLabel(header_);
  turboImageView_->setToolTip(localized("Turbo Mode: 3X faster downloading speed"));
  pauseAllButton_ = new MGHoverButton(header_);
  resumeAllButton_ = new MGHoverButton(header_);
  pauseAllButton_->setButtonDisplayType(2);
  resumeAllButton_->setButtonDisplayType(2);
  pauseAllButton_->setTitle(localized("Pause All"));
  resumeAllButton_->setTitle(localized("Resume All"));
  connect(pauseAllButton_, &QAbstractButton::clicked, this, &DownloadingViewCtr::pauseAll);
  connect(resumeAllButton_, &QAbstractButton::clicked, this, &DownloadingViewCtr::resumeAll);
  header_->installEventFilter(this);
  layout->addWidget(header_);

  tableView_ = new DownloadTableView(view_);
  tableView_->setTableDelegate(this);
  // Frameless and see-through by its frame and palette, not a style sheet: a
  // style sheet on the table would give every row's labels a fresh palette
  // when they are polished, and their grey and orange texts would turn black.
  tableView_->setFrameShape(QFrame::NoFrame);
  tableView_->viewport()->setAutoFillBackground(false);
  tableView_->setAcceptDrops(true);
  tableView_->viewport()->setAcceptDrops(true);
  viewport_ = tableView_->viewport();
  // Drag and drop events of a scroll area arrive at its viewport, not at the table itself, so the
  // filter that handles drops sits here.
  viewport_->installEventFilter(this);
  layout->addWidget(tableView_, 1);

  // It has no parent yet because it is moved into the row under the pointer.
  downloadingActionViewCtrl_ = new DownloadingActionViewCtrl;
  downloadingActionViewCtrl_->hide();
  view_->installEventFilter(this);
  // The header does not have its final width yet; the event filter repeats this placement on each
  // resize of the header.
  layoutHeader();
  updateTurboIndicator();
}

void DownloadingViewCtr::setHeaderShown(bool shown) {
  if (header_) header_->setVisible(shown);
}

// Places the header's controls by hand, the buttons from the right edge and the turbo state from
// the left. With a width of 800 and a height of 40, Resume All starts at x = 690, Pause All at x =
// 590, and both at y = 7.
void DownloadingViewCtr::layoutHeader() {
  if (!header_) return;
  const int w = header_->width();
  const int h = header_->height();
  const int bw = 90, bh = 26;
  resumeAllButton_->setGeometry(w - 20 - bw, (h - bh) / 2, bw, bh);
  pauseAllButton_->setGeometry(w - 20 - bw - 10 - bw, (h - bh) / 2, bw, bh);
  turboImageView_->setGeometry(20, (h - 16) / 2, 16, 16);
  turboTextField_->setGeometry(42, (h - 20) / 2, 220, 20);
}

void DownloadingViewCtr::updateTurboIndicator() {
  const bool on =
      platform::UserDefaults::standard().boolForKey(QStringLiteral("AutoDownloadSpeedup"));
  turboImageView_->setPixmap(QPixmap::fromImage(UIManager::sliceNamedInMain(
      on ? QStringLiteral("Slice-picture-197_") : QStringLiteral("Slice-picture-193_"))));
  turboTextField_->setText(on ? localized("Turbo Mode: On") : localized("Turbo Mode: Off"));
}

// The introduction is made when first shown and afterwards only hidden. It is not part of the
// layout, so its size is set here and then kept in step by the event filter; raise() puts it above
// the table.
void DownloadingViewCtr::showIntroduceView(bool show) {
  if (!show) {
    if (introduceView_) introduceView_->hide();
    return;
  }
  // The same introduction as the finished list's; it lives with its view.
  if (!introduceView_) introduceView_ = (new IntroduceViewCtrl(view_))->view();
  introduceView_->setGeometry(view_->rect());
  introduceView_->show();
  introduceView_->raise();
}

// ---------------------------------------------------------------- engine set-up

QVariantMap DownloadingViewCtr::dispatcherPreference() {
  const QString dir = QCoreApplication::applicationDirPath();
  QString ffmpeg = dir + QStringLiteral("/ffmpeg");
  const QFileInfo beside(ffmpeg);
  // A file that is present but not executable counts as missing. When PATH has none either, the
  // bare name is passed on, so the entry is never empty.
  if (!beside.isFile() || !beside.isExecutable()) {
    const QString onPath = platform::Process::findExecutable(QStringLiteral("ffmpeg"));
    ffmpeg = onPath.isEmpty() ? QStringLiteral("ffmpeg") : onPath;
  }
  return {{QStringLiteral("download-tallowmux"), dir + QStringLiteral("/Tallowmux")},
          {QStringLiteral("download-ffmpeg"), ffmpeg}};
}

// A failed creation is not remembered, so each later call tries again and callers must be ready
// for null.
OVMediaDownloadTaskDispatcherPtr DownloadingViewCtr::mediaDownloadDispatcher() {
  if (!mediaDownloadDispatcher_) {
    mediaDownloadDispatcher_ =
        Vevedorud::createMediaDownloadTaskDispatcherWithPreference(dispatcherPreference());
    if (!mediaDownloadDispatcher_) {
      IM_Logger::share().error("DownloadingViewCtr: the download engine made no dispatcher");
      return nullptr;
    }
    // The member is already set at this point. preferencesDidUpdate() calls this method again, and
    // with an empty member it would create another dispatcher without end.
    mediaDownloadDispatcher_->setDelegate(this);
    preferencesDidUpdate();
  }
  return mediaDownloadDispatcher_;
}

void DownloadingViewCtr::setMediaDownloadDispatcher(
    const OVMediaDownloadTaskDispatcherPtr& dispatcher) {
  // Setting the same dispatcher again does not resend the preferences. Passing null drops the
  // current one, and the next use creates a new one.
  if (dispatcher == mediaDownloadDispatcher_) return;
  if (mediaDownloadDispatcher_) mediaDownloadDispatcher_->setDelegate(nullptr);
  mediaDownloadDispatcher_ = dispatcher;
  if (mediaDownloadDispatcher_) {
    mediaDownloadDispatcher_->setDelegate(this);
    preferencesDidUpdate();
  }
}

// Copies the user defaults to the engine, creating the dispatcher if there is none. The resolution
// is stored as a menu title, so it is reduced to its number first: "720P" is sent as 720.
void DownloadingViewCtr::preferencesDidUpdate() {
  const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher();
  if (!dispatcher) return;
  const auto& defaults = platform::UserDefaults::standard();
  const QStringList keys = preferenceKeys();
  dispatcher->setObject(defaults.objectForKey(QStringLiteral("MaximumDownloadingTaskCount")),
                        keys[0]);
  dispatcher->setObject(defaults.objectForKey(QStringLiteral("DownloadDirectoryPath")), keys[1]);
  dispatcher->setObject(
      leadingInteger(defaults.objectForKey(QStringLiteral("DesiredVideoResolution"))), keys[2]);
  dispatcher->setObject(defaults.boolForKey(QStringLiteral("AutoDownloadYouTubeCaptions")),
                        keys[3]);
  dispatcher->setObject(defaults.boolForKey(QStringLiteral("isAutoResumeTask")), keys[4]);
  dispatcher->setObject(defaults.boolForKey(QStringLiteral("AutoDownloadSpeedup")), keys[5]);
  if (turboImageView_) updateTurboIndicator();
}

// Only the engine gets the value of on; the indicator is drawn from the "AutoDownloadSpeedup"
// default, so the caller has to store that before calling for the two to agree.
void DownloadingViewCtr::setTurboModeState(bool on) {
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->setObject(on, QStringLiteral("download-speedup"));
  updateTurboIndicator();
}

// ---------------------------------------------------------------- adding

bool DownloadingViewCtr::isYouTubeURL(const QString& url) {
  // A plain text search in the whole address, so short links and addresses without a scheme match
  // too.
  return url.contains(QLatin1String("youtube.com"), Qt::CaseInsensitive) ||
         url.contains(QLatin1String("youtu.be"), Qt::CaseInsensitive);
}

void DownloadingViewCtr::addMediaDownloadTask(const QString& url, const QVariantMap& params) {
  addMediaDownloadTask(url, params, false);
}

void DownloadingViewCtr::addMediaDownloadTasks(const QVariantList& items, const QString& from,
                                               const QVariantMap& params) {
  if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
    dispatcher->addMediaDownloadTasks(items, from, params);
}

OVMediaDownloadTaskPtr DownloadingViewCtr::addMediaDownloadTask(const QString& url,
                                                                const QVariantMap& params,
                                                                bool isShowOptions) {
  isTaskAdd_ = false;
  IM_Logger::share().info(QStringLiteral("addMediaDownloadTask URL: %1").arg(url));
  const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher();
  if (!dispatcher) return nullptr;
  const int kind = dispatcher->userSelectedContentOfURL(url);
  // Runs before the engine gets the address, so that a replaced folder already applies to this
  // task.
  checkDownloadDestPath();
  QVariantMap dic = params;
  const bool callerContents = params.contains(kContents);
  // dic is captured by reference: add() sends whatever the map holds when it is called, including
  // entries inserted later.
  const auto add = [&] { return dispatcher->addMediaDownloadTask(url, dic); };

  if (kind == OVMediaDownloadTask::kContentPlaylist) {
    // The caller's content bits are added to the playlist bit instead of replacing it.
    int contents = OVMediaDownloadTask::kContentPlaylist;
    if (callerContents) contents |= params.value(kContents).toInt();
    dic.insert(kContents, contents);
    return add();
  }
  // Only playlists and single videos are added; any other kind ends here with nothing queued.
  if (kind != OVMediaDownloadTask::kContentVideo) return nullptr;

  // Without the options step, the caller's own contents go through untouched, and video is only
  // the default.
  if (!isShowOptions || !isYouTubeURL(url)) {
    if (!callerContents) dic.insert(kContents, OVMediaDownloadTask::kContentVideo);
    return add();
  }

  const auto& defaults = platform::UserDefaults::standard();
  // One decision of the one-step switch for the queue and the finished list.
  const bool convertMode = DownloadedViewCtrl::isDownAndConvertOneMode();
  // The user's remembered choice: audio or video by "DesiredDownloadFormat",
  // with the captions of "SubtitleDefaultLanguage" when they are wanted.
  const auto defaultChoice = [&] {
    int contents = OVMediaDownloadTask::kContentVideo;
    if (!convertMode) {
      // The format is compared with the translated word, and any other value, including an unset
      // one, means video. Contents given by the caller override the stored format.
      contents =
          defaults.stringForKey(QStringLiteral("DesiredDownloadFormat")) == localized("Audio")
              ? OVMediaDownloadTask::kContentAudioOnly
              : OVMediaDownloadTask::kContentVideo;
      if (callerContents) contents = params.value(kContents).toInt();
      if (contents != OVMediaDownloadTask::kContentVideo) dic.insert(kContents, contents);
    }
    // Example: outside convert mode, with "Audio" stored and no caller contents, the map already
    // holds audio only and this block is skipped. In convert mode the block always runs, so the
    // contents become video, with subtitles if captions are wanted, whatever the caller passed.
    if (convertMode || contents == OVMediaDownloadTask::kContentVideo) {
      if (defaults.boolForKey(QStringLiteral("AutoDownloadYouTubeCaptions"))) {
        dic.insert(kSubtitleCode, defaults.stringForKey(QStringLiteral("SubtitleDefaultLanguage")));
        dic.insert(kContents,
                   OVMediaDownloadTask::kContentVideo | OVMediaDownloadTask::kContentSubtitles);
      } else {
        dic.insert(kContents, OVMediaDownloadTask::kContentVideo);
      }
    }
  };

  // Convert mode skips the window even when the automatic mode is off.
  if (defaults.boolForKey(QStringLiteral("YouTubeAutoDownloadMode")) || convertMode) {
    defaultChoice();
    return add();
  }

  std::unique_ptr<MediaOptionsWindow> window = MediaOptionsWindow::create(dispatcher);
  if (!window) {
    IM_Logger::share().info(
        QStringLiteral(
            "addMediaDownloadTask: no options window; %1 is added with the default choice")
            .arg(url));
    defaultChoice();
    return add();
  }
  const int answer = window->runModal(url, params.value(QStringLiteral("Browser")).toString());
  // 0 means nothing is to be added. An answer other than 0 and 1 adds the address with the
  // caller's parameters as they came, and only 1 reads the choices from the window.
  if (answer == 0) return nullptr;
  if (answer != 1) return add();
  const int resolution = window->resolution();
  // A resolution below 1 stands for audio only, so no quality, format or subtitle is sent. With
  // 1080 and a subtitle code, the map gets Quality 1080, the format, the code, and contents of
  // video plus subtitles.
  if (resolution < 1) {
    dic.insert(kContents, OVMediaDownloadTask::kContentAudioOnly);
  } else {
    dic.insert(QStringLiteral("Quality"), resolution);
    int contents = OVMediaDownloadTask::kContentVideo;
    dic.insert(QStringLiteral("Format"), window->format());
    const QString subtitle = window->subtitleCode();
    if (!subtitle.isEmpty()) {
      contents |= OVMediaDownloadTask::kContentSubtitles;
      dic.insert(kSubtitleCode, subtitle);
    }
    dic.insert(kContents, contents);
  }
  // When the window already has a task for the address, that task is started with the choices
  // instead of the address being added again.
  if (const OVMediaDownloadTaskPtr analysed = window->curTask()) {
    dispatcher->snifferTaskStartDownload(analysed, dic);
    return analysed;
  }
  return add();
}

QString DownloadingViewCtr::defaultDownloadFolder() {
  return DefaultValueConfiger::defaultOutputFolder(QStringLiteral("Downloaded"));
}

// Leaves a usable folder alone. Otherwise the default is written to the user defaults as well as
// to the engine, so a later preferencesDidUpdate() sends the same path. Exceptions are logged and
// stop here, so the add request that called this goes on.
void DownloadingViewCtr::checkDownloadDestPath() {
  try {
    auto& defaults = platform::UserDefaults::standard();
    const QString key = QStringLiteral("DownloadDirectoryPath");
    const QString path = defaults.stringForKey(key);
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir() && info.isWritable()) return;
    const QString folder = defaultDownloadFolder();
    // mkpath() also returns true for a folder that already exists, so this logs only real
    // failures.
    if (!QDir().mkpath(folder))
      IM_Logger::share().error(
          QStringLiteral("checkDownloadDestPath :: cannot create %1").arg(folder));
    defaults.setString(folder, key);
    if (const OVMediaDownloadTaskDispatcherPtr dispatcher = mediaDownloadDispatcher())
      dispatcher->setObject(folder, QStringLiteral("download-directory"));
  } catch (const std::exception& e) {
    IM_Logger::share().error(
        QStringLiteral("checkDownloadDestPath :: %1").arg(QString::fromUtf8(e.what())));
  }
}

// ---------------------------------------------------------------- helpers

QWidget* DownloadingViewCtr::parentWindow() const { return view_ ? view_->window() : nullptr; }

// An empty rectangle means there is no visible window to position against.
QRect DownloadingViewCtr::parentRect() const {
  const QWidget* w = parentWindow();
  return (w && w->isVisible()) ? w->frameGeometry() : QRect();
}

// Checks for a modal window of the whole application first, then asks the table for its own view
// of it.
bool DownloadingViewCtr::isBlockedByModal() const {
  if (QApplication::activeModalWidget()) return true;
  return tableView_ && tableView_->isBlockedByModal();
}

// Resize events are only observed and still reach their widgets. The viewport's drag and drop
// events are consumed by returning true, so the table's own drop handling never sees them.
bool DownloadingViewCtr::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && event->type() == QEvent::Resize) {
    layoutHeader();
  } else if (watched == view_ && event->type() == QEvent::Resize) {
    if (introduceView_) introduceView_->setGeometry(view_->rect());
  } else if (viewport_ && watched == viewport_.data()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (isAcceptableDrop(e->mimeData()))
          e->acceptProposedAction();
        else
          e->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (performDrop(e->mimeData()))
          e->acceptProposedAction();
        else
          e->ignore();
        return true;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}
