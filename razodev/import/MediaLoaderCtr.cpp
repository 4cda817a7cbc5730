/*
 * Drives an import from chosen or dropped paths up to the start of a load. runSheetForWindow takes
 * an import type: some types open a file panel, whose result returns through openPanelDidEnd, the
 * others go straight to loadFilesWithType. That dispatch sorts the paths by what they are and
 * hands them to startFileLoad, loadDVD or loadISO, or refuses them through refuse, which also
 * tells the delegate that the import has ended. importType_, loadFileArray_, notLoaded_ and
 * unlistedFiles_ belong to the current import and are set afresh when it begins. Waiting for a
 * busy loader runs a nested event loop, so the code after it checks through a QPointer that the
 * controller still exists.
 */
#include "MediaLoaderCtr.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <mutex>

#include "BackgroundView.h"
#include "Bundle.h"
#include "DVDFunctions.h"
#include "DVDSourceFiles.h"
#include "DVDSourcePathKind.h"
#include "IM_Logger.h"
#include "LoadDVDPreferencesWndCtrl.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGProgressIndicator.h"
#include "OTDataColleciton.h"
#include "Paths.h"
#include "PropertyList.h"
#include "UserDefaults.h"

// The import sheet's own part: choosers, path classes, the dispatch by
// import type and drag acceptance. The DVD road is in
// MediaLoaderCtrProcess.cpp, repair and the end of a load in
// MediaLoaderCtrResult.cpp.

namespace {

// Import types run from 0 to 11. runSheetForWindow and loadFilesWithType reject any other number,
// so a new type needs this count raised as well as its own case.
constexpr int kTypeCount = 12;
// Read by ensureLoaderIdle and changed by setLoaderBusyWaitLimitMs, where zero or a negative value
// restores these 120000 ms. It is shared by all controllers in the process.
int gLoaderBusyWaitLimitMs = 120000;

const QString kDefaultOpenVideoPathKey = QStringLiteral("DefaultOpenVideoPathKey");
const QString kDefaultOpenDVDPathKey = QStringLiteral("DefaultOpenDVDPathKey");

// The joined list holds the video extensions first, then the audio extensions that are not among
// them.
struct MediaTypeLists {
  QStringList video;
  QStringList joined;
};

// Reads the resource once, on first use, and keeps the result for the life of the process. A
// failed read is kept too: both lists then stay empty, and isMediaFile matches no path against
// them.
const MediaTypeLists& mediaTypeLists() {
  static const MediaTypeLists lists = [] {
    MediaTypeLists l;
    const QString path = platform::Bundle::main().pathForResource(QStringLiteral("MediaType"),
                                                                  QStringLiteral("plist"));
    QString error;
    const auto root =
        path.isEmpty() ? std::nullopt : platform::PropertyList::readFile(path, nullptr, &error);
    if (!root) {
      IM_Logger::share().error(
          QStringLiteral("The media type list \"%1\" cannot be read: %2")
              .arg(path.isEmpty() ? QStringLiteral("MediaType.plist") : path, error));
      return l;
    }
    const QVariantMap map = root->toMap();
    auto read = [&](const QString& key) {
      QStringList out;
      for (const QVariant& v : map.value(key).toList()) {
        // Normalised because isMediaFile compares these entries for equality with a lower-case
        // suffix: " MP4" in the resource becomes "mp4". Without this, an upper-case entry would
        // never match.
        const QString ext = v.toString().trimmed().toLower();
        if (!ext.isEmpty() && !out.contains(ext)) out << ext;
      }
      return out;
    };
    l.video = read(QStringLiteral("VideoTypeKey"));
    l.joined = l.video;
    for (const QString& ext : read(QStringLiteral("AudioTypeKey")))
      if (!l.joined.contains(ext)) l.joined << ext;
    return l;
  }();
  return lists;
}

// Takes the part after the last dot, so "film.part1.VOB" gives "vob" and a name without a dot
// gives an empty string.
QString lowerSuffix(const QString& path) { return QFileInfo(path).suffix().toLower(); }
bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }
// Images by the rule the DVD copy and its sizing use: never a folder.
bool isISOImage(const QString& path) {
  return DVDSourcePathKindOf(path) == DVDSourcePathKind::Image;
}
// A disc package named as such that is not a folder (a ".dvdmedia" folder is
// judged as a DVD folder, like any folder).
bool isDiscPackage(const QString& path) {
  return DVDSourcePathKindOf(path) == DVDSourcePathKind::Other &&
         lowerSuffix(path) == QLatin1String("dvdmedia");
}

// A plain listing, hidden entries included.
QStringList folderListing(const QString& path) {
  // Sorted by name, which fixes the order in which a folder's files enter the load list.
  // Subfolders are listed too, so callers that want files test each entry with isFolder.
  return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name);
}

int entryCount(const QString& path) { return int(folderListing(path).size()); }

QString upperSuffix(const QString& path) { return QFileInfo(path).suffix().toUpper(); }

void countUsage(const QString& group, const QString& key) {
  OTDataColleciton::share().commIncreaseDataCollect(group, key);
}

// The path is cleaned first because a trailing slash would change the answer: "/a/b/" gives "/a"
// here, while QFileInfo on the raw path would give "/a/b".
QString parentFolder(const QString& path) {
  QString clean = QDir::cleanPath(path);
  return QFileInfo(clean).absolutePath();
}

// The open panel: choosing a folder where folders may be chosen (Open on a
// folder takes it instead of entering it; a double click still enters).
class ImportOpenPanel : public QFileDialog {
 public:
  // With canChooseDirectories false, accept() falls through to QFileDialog, where Open on a folder
  // enters it as usual.
  ImportOpenPanel(QWidget* parent, bool canChooseDirectories)
      : QFileDialog(parent), canChooseDirectories_(canChooseDirectories) {}

  // Calling QDialog::accept directly skips QFileDialog's own handling, which in the file modes
  // would enter a chosen folder instead of returning it. The shortcut is taken only if each chosen
  // path exists; a mistyped name still goes to QFileDialog, which deals with it.
  void accept() override {
    const QStringList chosen = selectedFiles();
    if (canChooseDirectories_ && !chosen.isEmpty()) {
      bool allExist = true;
      for (const QString& path : chosen) allExist = allExist && QFileInfo::exists(path);
      if (allExist) {
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  bool canChooseDirectories_;
};

}  // namespace

// ---- lifecycle ------------------------------------------------------------------------------

MediaLoaderCtr::MediaLoaderCtr(QObject* parent) : QObject(parent) { ensureWindow(); }

// The order matters: the loader is detached while the members are still whole, then the separate
// windows go, then the animation is stopped before the sheet that owns the indicator is deleted.
MediaLoaderCtr::~MediaLoaderCtr() {
  // The loader's questions may be running on its thread: stop them first.
  if (mediaLoader_) mediaLoader_->detachDelegate(this);
  if (panel_) delete panel_.data();
  if (loadDVDPreferencesWndCtrl_) delete loadDVDPreferencesWndCtrl_.data();
  if (mgProgressIndicator_) mgProgressIndicator_->stopAnimation();
  if (window_) {
    // Its teardown sends events: not to a half-destroyed filter.
    window_->removeEventFilter(this);
    // Also deletes the labels, bars and button, which were created as children of this dialog.
    delete window_.data();
  }
}

// Does nothing while a sheet exists, so the accessors can each call it first. The labels, bars and
// button are rebuilt together with the window, since they are its children.
void MediaLoaderCtr::ensureWindow() {
  if (window_) return;
  auto* w = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  w->setObjectName(QStringLiteral("MediaLoaderCtr"));
  w->setFixedSize(420, 120);
  // The sheet is closed by the controller, never by the user's Escape.
  w->installEventFilter(this);

  bgView_ = new BackgroundView(w);
  bgView_->setGeometry(0, 0, 420, 120);
  bgView_->setBackgroundColor(QColor(239, 239, 239));

  const QColor text(52, 49, 58);
  auto label = [&](const char* name, const QRect& frame) {
    auto* l = new QLabel(w);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(frame);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, text);
    l->setPalette(p);
    return l;
  };
  lblImportTitle_ = label("lblImportTitle", QRect(20, 14, 380, 18));
  lblMediaTitle_ = label("lblMediaTitle", QRect(20, 34, 380, 18));
  lblStartTitle_ = label("lblStartTitle", QRect(20, 24, 380, 18));
  // Plain text is forced because QLabel otherwise guesses the format, and a title that contains
  // something like "<b>" would be drawn as markup instead of as written.
  lblMediaTitle_->setTextFormat(Qt::PlainText);
  lblImportTitle_->setTextFormat(Qt::PlainText);
  lblStartTitle_->setTextFormat(Qt::PlainText);

  progressIndicator_ = new QProgressBar(w);
  progressIndicator_->setObjectName(QStringLiteral("progressIndicator"));
  progressIndicator_->setGeometry(20, 60, 380, 12);
  progressIndicator_->setRange(0, 100);
  progressIndicator_->hide();

  mgProgressIndicator_ = new MGProgressIndicator(w);
  mgProgressIndicator_->setObjectName(QStringLiteral("mgProgressIndicator"));
  mgProgressIndicator_->setGeometry(20, 60, 380, 12);
  mgProgressIndicator_->setMinValue(0);
  mgProgressIndicator_->setMaxValue(100);

  closeBtn_ = new MGHoverButton(w);
  closeBtn_->setObjectName(QStringLiteral("closeBtn"));
  closeBtn_->setButtonDisplayType(3);
  closeBtn_->setTitle(platform::LocalizedString(QStringLiteral("Cancel")));
  closeBtn_->setGeometry(310, 84, 90, 26);
  // The controller is the context object of the connection, so the lambda is dropped when the
  // controller is destroyed and cannot run on a dead object.
  connect(closeBtn_, &QAbstractButton::clicked, this, [this] { cancelButtonClick(); });

  // Set last: until then eventFilter does not recognise the dialog as the sheet and lets its
  // events through.
  window_ = w;
}

// Like the accessors below, it builds the sheet on demand, so a caller may ask for a part before
// any import has been shown.
QDialog* MediaLoaderCtr::window() {
  ensureWindow();
  return window_;
}
BackgroundView* MediaLoaderCtr::bgView() {
  ensureWindow();
  return bgView_;
}
MGProgressIndicator* MediaLoaderCtr::mgProgressIndicator() {
  ensureWindow();
  return mgProgressIndicator_;
}
MGHoverButton* MediaLoaderCtr::closeBtn() {
  ensureWindow();
  return closeBtn_;
}
QLabel* MediaLoaderCtr::lblImportTitle() {
  ensureWindow();
  return lblImportTitle_;
}
QLabel* MediaLoaderCtr::lblMediaTitle() {
  ensureWindow();
  return lblMediaTitle_;
}
QLabel* MediaLoaderCtr::lblStartTitle() {
  ensureWindow();
  return lblStartTitle_;
}

// Attaches the sheet to the top-level window of parentWnd_, or shows it alone and non-modal if
// there is none. Parent and modality are set before show(), because a change of modality takes
// effect only when the window is shown again.
void MediaLoaderCtr::beginSheet() {
  ensureWindow();
  QDialog* w = window_;
  QWidget* parent = parentWnd_;
  if (parent && parent->window()) parent = parent->window();
  // setParent with a new parent hides the widget and replaces its flags. The old flags are passed
  // along so that the dialog stays a window of its own; without them it would be embedded in the
  // parent.
  if (w->parentWidget() != parent) w->setParent(parent, w->windowFlags());
  w->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
  if (parent) {
    const QRect pf = parent->geometry();
    // Centred across the parent and aligned with its top. For a parent at x = 100 that is 1000
    // wide, the 420 wide sheet lands at 100 + (1000 - 420) / 2 = 390.
    w->move(pf.x() + (pf.width() - w->width()) / 2, pf.y());
  }
  w->show();
  w->raise();
}

// hide() sends no close event, so the filter that swallows Close on the sheet does not get in the
// way here. Afterwards the sheet remains built and is reused by the next beginSheet().
void MediaLoaderCtr::endSheet() {
  if (!window_) return;
  window_->hide();
  // Detached again, so that the caller's window may go away between imports.
  if (window_->parentWidget()) window_->setParent(nullptr, window_->windowFlags());
}

// ---- path classes ---------------------------------------------------------------------------

const QStringList& MediaLoaderCtr::videoTypeArray() { return mediaTypeLists().video; }
const QStringList& MediaLoaderCtr::mediaTypeArray() { return mediaTypeLists().joined; }

// The media extensions plus the three disc types the panel for type 1 offers. Built once from
// mediaTypeArray(), so it stays as that list was on first use.
const QStringList& MediaLoaderCtr::loadableTypeArray() {
  static const QStringList list = [] {
    QStringList l = mediaTypeArray();
    for (const char* ext : {"iso", "ifo", "dvdmedia"})
      if (!l.contains(QLatin1String(ext))) l << QLatin1String(ext);
    return l;
  }();
  return list;
}

// Judges by name alone: the file need not exist and its content is not read. The filter must hold
// lower-case extensions without a dot, as the lists above do.
bool MediaLoaderCtr::isMediaFile(const QString& path, const QStringList& filter) {
  const QString ext = lowerSuffix(path);
  if (ext.isEmpty()) return false;
  for (const QString& entry : filter)
    if (entry == ext) return true;
  return false;
}

bool MediaLoaderCtr::isDVDFolder(const QString& path) {
  if (path.isEmpty() || !isFolder(path)) return false;
  // Where the DVD's information file is (the folder itself or its VIDEO_TS,
  // names in any case, as a disc mounted as plain ISO 9660 shows them), by
  // the rule every reader of the DVD finds its files by.
  const QString files = DVDSourceFiles::dvdFilesFolder(path);
  // An information file is not enough: its folder needs at least three entries, hidden ones and
  // subfolders included. A folder with just VIDEO_TS.IFO and VIDEO_TS.BUP has two and does not
  // count as a DVD.
  return !files.isEmpty() && entryCount(files) >= 3;
}

// Looks for the entry whose urlString equals the path exactly; the first match decides. Without a
// match, or if its name is empty, the path itself comes back, which refusalMessage uses as the
// sign that no name is known.
QString MediaLoaderCtr::displayNameForPath(const QString& path) const {
  for (const MediaAdderInfoPtr& entry : adderEntries_) {
    if (entry && entry->urlString() == path) {
      const QString name = entry->displayName();
      if (!name.isEmpty()) return name;
      break;
    }
  }
  return path;
}

// ---- drag acceptance ------------------------------------------------------------------------

bool MediaLoaderCtr::isShouldAcceptDragWithType(int type, const QStringList& filesPath) {
  // A quick answer for the drag cursor that stops at the first path that settles it;
  // loadFilesWithType judges each path again at the drop. Types 6 and 9 take exactly one path,
  // types 0 and 11 take a list, and other types accept no drag.
  if (filesPath.isEmpty()) return false;
  if (type == 6 || type == 9) {
    if (filesPath.size() != 1) return false;
    const QString& path = filesPath.first();
    if (isFolder(path)) return isDVDFolder(path);
    if (!QFileInfo::exists(path)) return false;
    // Type 6 wants a media file and type 9 a disc image or package, but both also take a DVD
    // folder, which was settled above.
    if (type == 6) return isMediaFile(path, mediaTypeArray());
    return isISOImage(path) || isDiscPackage(path);
  }
  if (type != 0 && type != 11) return false;
  const QStringList& filter = type == 11 ? videoTypeArray() : mediaTypeArray();
  for (const QString& path : filesPath) {
    const QFileInfo info(path);
    // A path that does not exist is passed over rather than deciding the answer; if none exists,
    // the drag is not accepted.
    if (!info.exists()) continue;
    if (info.isDir()) {
      // The first folder decides.
      if (isDVDFolder(path)) return type == 0 && filesPath.size() == 1;
      for (const QString& entry : folderListing(path)) {
        const QString full = QDir(path).filePath(entry);
        if (isFolder(full)) continue;
        if (isMediaFile(full, filter)) return true;
        if (type == 0 && (isISOImage(full) || isDiscPackage(full))) return true;
      }
      return false;
    }
    if (isMediaFile(path, filter)) return true;
    // An image or package suits type 0 but not the video-only type 11, and it settles the answer
    // for the whole list either way.
    if (isISOImage(path) || isDiscPackage(path)) return type == 0;
  }
  return false;
}

// ---- entry points ---------------------------------------------------------------------------

void MediaLoaderCtr::setSourceFiles(const QStringList& paths) { loadFileArray_ = paths; }

// Starts a new import by dropping the entries and source paths of the previous one. Types 1, 2, 3,
// 4, 5, 7, 8 and 10 open the panel and ignore filesPath; types 0, 6, 9 and 11 load filesPath at
// once. An unknown type is only logged, and the delegate is not called.
void MediaLoaderCtr::runSheetForWindow(QWidget* window, int type, const QStringList& filesPath) {
  IM_LogScope scope("runSheetForWindow");
  adderEntries_.clear();
  loadFileArray_.clear();
  parentWnd_ = window;
  if (type < 0 || type >= kTypeCount) {
    IM_Logger::share().error("Import type %d is not known; nothing is imported", type);
    return;
  }
  importType_ = type;
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
      showOpenPanel(type);
      return;
    default:
      loadFilesWithType(type, filesPath);
      return;
  }
}

// Reduces the entries to their paths, leaving out null ones, and then runs like a plain path
// import.
void MediaLoaderCtr::runSheetForWindowWithEntries(QWidget* window, int type,
                                                  const QList<MediaAdderInfoPtr>& entries) {
  QStringList paths;
  for (const MediaAdderInfoPtr& entry : entries)
    if (entry) paths << entry->urlString();
  runSheetForWindow(window, type, paths);
  // Kept after the reset above: the names are shown while loading.
  adderEntries_ = entries;
}

void MediaLoaderCtr::runSheetForWindowWithPlayer(QWidget* window, int type,
                                                 const QStringList& filesPath, QObject* player) {
  // Set before the run, because the load may start inside runSheetForWindow. That method resets
  // the entries and paths but leaves player_ alone.
  player_ = player;
  runSheetForWindow(window, type, filesPath);
}

// Two empty optionals mean that nothing was loaded: the cancelled panel and refuse() both end that
// way. Without a delegate the call has no effect.
void MediaLoaderCtr::endImport(const std::optional<IM_MediaItemList>& result,
                               const std::optional<QVariantList>& cancelFiles) {
  if (delegate_) delegate_->importFileDidEnd(this, result, cancelFiles);
}

// The reason goes to the log, the message to the user. Callers leave the message empty when
// showDVDFolderMessageLater has already arranged one, so that two boxes do not appear. Callers
// return right after it, because the import is over once the delegate has been told.
void MediaLoaderCtr::refuse(const char* why, const QString& message) {
  IM_Logger::share().info("Import refused: %s", why);
  // Said on the window the paths came to, so that a refused drop is not met
  // with silence; the sheet does not wait for the answer.
  if (!message.isEmpty()) {
    MGMessageBox::beginSheetMessage(message, platform::LocalizedString(QStringLiteral("OK")),
                                    QImage(), QSize(560, 190),
                                    parentWnd_ ? parentWnd_->window() : nullptr);
  }
  endImport(std::nullopt, std::nullopt);
}

// Builds the localised text for a refusal. For "/films/VIDEO_TS/" with no matching entry, the path
// is cleaned and the name becomes "VIDEO_TS". A path without a last part, such as "/", is shown
// whole.
QString MediaLoaderCtr::refusalMessage(Refusal refusal, const QString& path) const {
  // The name the user knows the path by: its entry's name, else its last part.
  QString name = displayNameForPath(path);
  if (name == path) name = QFileInfo(QDir::cleanPath(path)).fileName();
  if (name.isEmpty()) name = path;
  const char* text = "";
  switch (refusal) {
    case Refusal::LoaderBusy:
      text = "Another import is still running. Please wait until it has ended, then add the files "
             "again.";
      break;
    case Refusal::OnePathOnly:
      text = "Only one item can be loaded here at a time. Please choose a single file or DVD.";
      break;
    case Refusal::NotAMediaFile:
      text = "\"%@\" is not a video or audio file that can be loaded. Please choose a video or "
             "audio file.";
      break;
    case Refusal::NotADVD:
      text = "\"%@\" is neither a DVD folder nor an ISO image. Please choose a DVD folder "
             "(VIDEO_TS) or an ISO image.";
      break;
    case Refusal::MissingImage:
      text = "The ISO image \"%@\" does not exist. Please choose an existing ISO image.";
      break;
    case Refusal::NoVolumeInImage:
      text = "\"%@\" is not a DVD image: it holds no ISO 9660 or UDF volume. Please choose another "
             "image or a DVD folder.";
      break;
    case Refusal::ImageForPackage:
      text = "An ISO image cannot be loaded here. Please choose a DVD folder or a .dvdmedia "
             "package.";
      break;
    case Refusal::PackageAmongOthers:
      text = "The DVD package \"%@\" can only be loaded on its own, so nothing was added. Please "
             "add the DVD package alone, then the other files.";
      break;
    case Refusal::ImageAmongOthers:
      text = "The ISO image \"%@\" can only be loaded on its own, so nothing was added. Please add "
             "the ISO image alone, then the other files.";
      break;
    case Refusal::DVDAmongOthers:
      text = "The DVD folder \"%@\" can only be loaded on its own, so nothing was added. Please add "
             "one DVD at a time, then the other files.";
      break;
    case Refusal::ImageInBurnList:
      text = "The burn list takes video files only, and \"%@\" is an ISO image, so nothing was "
             "added. Please add the video files without it.";
      break;
    case Refusal::DVDInBurnList:
      text = "The burn list takes video files only, and \"%@\" is a DVD folder, so nothing was "
             "added. Please add the video files without it.";
      break;
  }
  QString message = platform::LocalizedString(QString::fromLatin1(text));
  // The name is put in after the lookup: the text with "%@" is the localisation key, and a
  // translation may place the name elsewhere in the sentence. Texts without "%@" pass unchanged,
  // which is why some callers can give an empty path.
  return message.replace(QStringLiteral("%@"), name);
}

// ---- the open panel -------------------------------------------------------------------------

void MediaLoaderCtr::showOpenPanel(int type) {
  // A second request while a panel is open only brings that panel forward. The panel keeps the
  // type it was opened with, because its finished handler captured it.
  if (panel_) {
    panel_->raise();
    panel_->activateWindow();
    return;
  }
  QString startKey = kDefaultOpenVideoPathKey;
  QStringList extensions;
  // What the panel's "Files of type" shows for the allowed extensions.
  const char* filterName = "Media Files";
  bool folders = true;
  bool several = false;
  // Files of any name may be chosen where the import reads what it does
  // not know by its name.
  bool allFiles = false;
  switch (type) {
    case 1:
      extensions = loadableTypeArray();
      several = true;
      allFiles = true;
      break;
    case 2:
    case 8:
      startKey = kDefaultOpenDVDPathKey;
      extensions = {QStringLiteral("iso"), QStringLiteral("dvdmedia")};
      filterName = "DVD Folders and ISO Files";
      break;
    case 3:
      startKey = kDefaultOpenDVDPathKey;
      extensions = {QStringLiteral("iso")};
      filterName = "ISO Files";
      break;
    case 4:
      startKey = kDefaultOpenDVDPathKey;
      extensions = {QStringLiteral("IFO"), QStringLiteral("ifo")};
      filterName = "IFO Files";
      break;
    case 5:
      startKey = kDefaultOpenDVDPathKey;
      extensions = {QStringLiteral("dvdmedia")};
      filterName = "DVD Media Files";
      break;
    case 7:
      extensions = mediaTypeArray();
      // Here Open on a folder enters it, unlike in the other panel types, where it chooses the
      // folder.
      folders = false;
      break;
    case 10:
      extensions = videoTypeArray();
      several = true;
      filterName = "Video Files";
      break;
    default:
      return;
  }
  // The stored folder may have been deleted or be on a disk that is no longer mounted, so it is
  // used only if it still is a folder. The movies folder comes next, then the home folder.
  QString start = platform::UserDefaults::standard().objectForKey(startKey).toString();
  if (start.isEmpty() || !isFolder(start)) {
    start = platform::Paths::movies();
    if (!isFolder(start)) start = platform::Paths::home();
  }

  QWidget* parent = parentWnd_ ? parentWnd_->window() : nullptr;
  auto* panel = new ImportOpenPanel(parent, folders);
  panel->setObjectName(QStringLiteral("MediaLoaderOpenPanel"));
  // Qt's own dialog is needed here: its Open button goes through the accept() override, which
  // makes choosing a folder possible.
  panel->setOption(QFileDialog::DontUseNativeDialog, true);
  panel->setOption(QFileDialog::HideNameFilterDetails, true);
  panel->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setLabelText(QFileDialog::Accept, platform::LocalizedString(QStringLiteral("Load")));
  panel->setDirectory(start);
  QStringList patterns;
  for (const QString& ext : extensions) {
    // Both spellings are listed because name patterns can be case-sensitive. For type 4, "IFO" and
    // "ifo" yield four patterns, which removeDuplicates cuts to "*.ifo" and "*.IFO".
    patterns << QStringLiteral("*.") + ext.toLower() << QStringLiteral("*.") + ext.toUpper();
  }
  patterns.removeDuplicates();
  // Named filters: with the details hidden the panel shows only the names,
  // and a filter without one left "Files of type" blank.
  QStringList filters{QStringLiteral("%1 (%2)").arg(
      platform::LocalizedString(QString::fromLatin1(filterName)), patterns.join(QLatin1Char(' ')))};
  if (allFiles)
    filters << QStringLiteral("%1 (*)").arg(platform::LocalizedString(QStringLiteral("All Files")));
  panel->setNameFilters(filters);
  panel->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  panel_ = panel;
  // The selection is read while the panel still exists. panel_ is cleared before openPanelDidEnd,
  // so that an import started from there can open a new panel. The panel is released with
  // deleteLater because this code runs inside its own signal.
  connect(panel, &QDialog::finished, this, [this, panel, type](int result) {
    const QStringList files = panel->selectedFiles();
    panel_ = nullptr;
    panel->hide();
    panel->deleteLater();
    openPanelDidEnd(type, result == QDialog::Accepted, files);
  });
  panel->open();
}

// Cancelling, or accepting with nothing selected, ends the import with two empty optionals.
// Otherwise the files go to loadFilesWithType.
void MediaLoaderCtr::openPanelDidEnd(int type, bool accepted, const QStringList& files) {
  if (!accepted || files.isEmpty()) {
    endImport(std::nullopt, std::nullopt);
    return;
  }
  auto& defaults = platform::UserDefaults::standard();
  const bool dvdKey = type == 2 || type == 5 || type == 8;
  defaults.setObject(parentFolder(files.first()),
                     dvdKey ? kDefaultOpenDVDPathKey : kDefaultOpenVideoPathKey);
  for (int i = 0; i < files.size(); ++i)
    countUsage(QStringLiteral("InputFrom"), QStringLiteral("InputFromPanel"));
  // Types 3 and 4 exist only for the panel, and loadFilesWithType returns at once for them. An ISO
  // chosen under type 3 therefore continues as type 2, and an IFO chosen under type 4 continues as
  // type 1.
  if (type == 3) type = 2;
  if (type == 4) type = 1;
  importType_ = type;
  loadFilesWithType(type, files);
}

// ---- the dispatch ---------------------------------------------------------------------------

void MediaLoaderCtr::showDVDFolderMessageLater() {
  // The box waits 500 ms, while the refusal that goes with it reaches the delegate at once. The
  // guarded pointer becomes null if the window is destroyed in between; hadParent tells that case
  // from an import that never had a window, where the box still appears, without a parent.
  QPointer<QWidget> parent = parentWnd_;
  const bool hadParent = parent;
  QTimer::singleShot(500, this, [parent, hadParent] {
    if (hadParent && !parent) return;  // the window went away meanwhile
    MGMessageBox::beginSheetMessage(
        platform::LocalizedString(QStringLiteral("Please select a standard DVD Folder")),
        platform::LocalizedString(QStringLiteral("OK")), QImage(), QSize(),
        parent ? parent->window() : nullptr);
  });
}

// Returns true once the loader's state is no longer 1. False has two meanings: the wait limit has
// passed, or the controller was destroyed during the wait. A caller must therefore hold its own
// QPointer and test it before touching any member.
bool MediaLoaderCtr::ensureLoaderIdle() {
  if (!mediaLoader_) mediaLoader_ = &OVMediaLoader::defaultMediaLoader();
  if (mediaLoader_->mediaLoadState() != 1) return true;
  QPointer<MediaLoaderCtr> self(this);
  QElapsedTimer waited;
  waited.start();
  while (mediaLoader_->mediaLoadState() == 1) {
    if (waited.elapsed() >= gLoaderBusyWaitLimitMs) {
      IM_Logger::share().error("The media loader stayed busy for %d ms; the import is given up",
                               gLoaderBusyWaitLimitMs);
      return false;
    }
    // A nested event loop rather than a sleep: the thread goes on handling events, and the state
    // is looked at again about every 500 ms. With the default limit of 120000 ms that is roughly
    // 240 rounds.
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    // Events handled in the loop may have deleted this object, so the check comes before the loop
    // condition reads mediaLoader_ again.
    if (!self) return false;
  }
  return true;
}

void MediaLoaderCtr::setLoaderBusyWaitLimitMs(int ms) {
  gLoaderBusyWaitLimitMs = ms > 0 ? ms : 120000;
}

// Copies the settings a load depends on into atomics, because the loader may ask its questions on
// its own thread. It has to run before loadFiles, and later changes to the import type or the
// preference do not reach the copies.
void MediaLoaderCtr::snapshotLoadSettings() {
  loadingImportType_.store(importType_);
  loadingExportContent_.store(
      platform::UserDefaults::standard().integerForKey(QStringLiteral("ConvertExportContent")));
}

// The common end of the file roads. It waits for the loader first, and only then records the
// paths, takes the settings snapshot and starts the load, so a refused import leaves
// loadFileArray_ untouched here.
void MediaLoaderCtr::startFileLoad(const QStringList& paths) {
  QPointer<MediaLoaderCtr> self(this);
  if (!ensureLoaderIdle()) {
    // Without self the wait ended because the controller is gone, and there is neither a window
    // nor a delegate left to tell.
    if (self) refuse("the media loader is busy", refusalMessage(Refusal::LoaderBusy, QString()));
    return;
  }
  setSourceFiles(paths);
  snapshotLoadSettings();
  mediaLoader_->loadFiles(paths, 0, this);
  for (const QString& path : paths) countUsage(QStringLiteral("InputFormat"), upperSuffix(path));
}

// Sorts the paths by type. Types 6 and 7 take one media file or DVD folder; types 2, 5, 8 and 9
// take one disc source; types 0, 1, 10 and 11 take a list. Each refuse() returns from the whole
// method, so files gathered before it are not loaded.
void MediaLoaderCtr::loadFilesWithType(int type, const QStringList& sourceFiles) {
  IM_LogScope scope("loadFilesWithType");
  if (type < 0 || type >= kTypeCount || type == 3 || type == 4) return;
  importType_ = type;
  notLoaded_.clear();
  unlistedFiles_.clear();

  if (type == 6 || type == 7) {
    if (sourceFiles.size() != 1)
      return refuse("one path is needed", refusalMessage(Refusal::OnePathOnly, QString()));
    const QString& path = sourceFiles.first();
    if (!isFolder(path)) {
      if (!isMediaFile(path, mediaTypeArray()))
        return refuse("not a media file", refusalMessage(Refusal::NotAMediaFile, path));
      return startFileLoad(sourceFiles);
    }
    if (!isDVDFolder(path)) {
      showDVDFolderMessageLater();
      return refuse("a folder that is no DVD folder");
    }
    // loadDVD does not go through startFileLoad, so the source paths are recorded here first.
    setSourceFiles(sourceFiles);
    return loadDVD(path);
  }

  if (type == 2 || type == 5 || type == 8 || type == 9) {
    if (sourceFiles.size() != 1)
      return refuse("one path is needed", refusalMessage(Refusal::OnePathOnly, QString()));
    const QString& path = sourceFiles.first();
    if (!isFolder(path)) {
      // Anything but an ISO image ends here, with an answer like every refusal.
      if (!isISOImage(path)) return refuse("not an ISO image", refusalMessage(Refusal::NotADVD, path));
      // The test above is about the kind of path; this one makes sure that a regular file is
      // really there before any load starts.
      if (!QFileInfo(path).isFile())
        return refuse("the ISO image does not exist", refusalMessage(Refusal::MissingImage, path));
      if (type == 5)
        return refuse("an ISO image where a disc package is needed",
                      refusalMessage(Refusal::ImageForPackage, path));
      // The same image takes different roads: types 8 and 9 go through loadISO, while type 2 gives
      // the file to the media loader directly.
      if (type == 8 || type == 9) return loadISO(path);
      return startFileLoad(sourceFiles);
    }
    if (isDVDFolder(path)) {
      setSourceFiles(sourceFiles);
      return loadDVD(path);
    }
    showDVDFolderMessageLater();
    return refuse("a folder that is no DVD folder");
  }

  // Types 0, 1, 10, 11.
  const bool burn = type == 10 || type == 11;
  const QStringList& filter = burn ? videoTypeArray() : mediaTypeArray();
  // Counts the paths the caller gave, not the files found in them. One folder with ten videos is
  // still alone, while a DVD folder dropped together with one video is not.
  const bool alone = sourceFiles.size() == 1;
  QStringList list;
  // Adds a usage count for burn lists only. The general InputFormat count follows in startFileLoad
  // for each path that reaches the loader.
  auto append = [&](const QString& path) {
    list << path;
    if (burn)
      countUsage(QStringLiteral("burn_InputFormat"), QStringLiteral("burn_") + upperSuffix(path));
  };
  // Records a path with its reason and lets the rest of the import go on, whereas refuse() gives
  // up all of it.
  auto passOver = [&](const QString& path, const QString& reason) {
    notLoaded_ << QVariantMap{{QStringLiteral("FileNameID"), path},
                              {QStringLiteral("reason"), reason}};
  };
  const QString burnTakesVideoOnly = QStringLiteral("The burn list takes video files only.");
  // The media name test comes first, so a path that matches the filter never reaches the disc
  // tests. In a burn list, a disc package is passed over and the videos beside it still load, but
  // an ISO image or a DVD folder refuses the whole list.
  for (const QString& path : sourceFiles) {
    if (!isFolder(path)) {
      if (isMediaFile(path, filter)) {
        append(path);
        continue;
      }
      if (isDiscPackage(path)) {
        if (burn) {
          passOver(path, burnTakesVideoOnly);
          continue;
        }
        if (!alone)
          return refuse("a disc package among other paths",
                        refusalMessage(Refusal::PackageAmongOthers, path));
        setSourceFiles(sourceFiles);
        return loadDVD(path);
      }
      if (isISOImage(path)) {
        if (burn)
          return refuse("an ISO image in a burn list", refusalMessage(Refusal::ImageInBurnList, path));
        if (!alone)
          return refuse("an ISO image among other paths",
                        refusalMessage(Refusal::ImageAmongOthers, path));
        setSourceFiles(sourceFiles);
        return loadDVD(path);
      }
      if (burn) {
        passOver(path, burnTakesVideoOnly);
        continue;
      }
      // A file the user named whose type is not known by its name (it has
      // no extension, or another one): the loader reads what it can, and
      // says why it cannot read the rest.
      unlistedFiles_.insert(path);
      list << path;
      continue;
    }
    if (isDVDFolder(path)) {
      if (burn) {
        countUsage(QStringLiteral("burn_InputFormat"), QStringLiteral("burn_DVD"));
        return refuse("a DVD folder in a burn list", refusalMessage(Refusal::DVDInBurnList, path));
      }
      if (!alone)
        return refuse("a DVD folder among other paths",
                      refusalMessage(Refusal::DVDAmongOthers, path));
      setSourceFiles(sourceFiles);
      return loadDVD(path);
    }
    // A folder's media files, one level deep. A DVD in it (a DVD folder, an
    // ISO image, a disc package) loads only on its own: it is named in the
    // end message with how to load it, rather than passed over in silence.
    const QDir dir(path);
    // Means that the folder held something worth naming, not that something will be loaded. A
    // folder with only an ISO image sets it, so the user reads the reason for the image and not
    // also that the folder is empty of media.
    bool found = false;
    for (const QString& entry : folderListing(path)) {
      const QString full = dir.filePath(entry);
      if (isFolder(full)) {
        if (isDVDFolder(full)) {
          passOver(full, burn ? burnTakesVideoOnly
                              : QStringLiteral("A DVD folder is loaded only on its own."));
          found = true;
        }
        // An ordinary subfolder is neither searched nor reported.
        continue;
      }
      if (isMediaFile(full, filter)) {
        append(full);
        found = true;
      } else if (isISOImage(full)) {
        passOver(full, burn ? burnTakesVideoOnly
                            : QStringLiteral("An ISO image is loaded only on its own."));
        found = true;
      } else if (isDiscPackage(full)) {
        passOver(full, burn ? burnTakesVideoOnly
                            : QStringLiteral("A DVD package is loaded only on its own."));
        found = true;
      }
    }
    if (!found) {
      const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
      passOver(path, QStringLiteral("The folder \"%1\" holds no media files.")
                         .arg(name.isEmpty() ? path : name));
    }
  }

  // VOB and BUP files load through their title set's IFO file, once.
  QStringList replaced;
  // If VTS_01_1.VOB and VTS_01_2.VOB both lead to the same IFO path, the list keeps that path
  // once, at the place of the first. A VOB or BUP for which no IFO is found stays in the list as
  // itself.
  for (const QString& path : list) {
    const QString ext = lowerSuffix(path);
    if (ext == QLatin1String("vob") || ext == QLatin1String("bup")) {
      const QString ifo = GetCorrespondingIfoFile(path);
      if (!ifo.isEmpty()) {
        if (!replaced.contains(ifo)) replaced << ifo;
        continue;
      }
    }
    replaced << path;
  }
  list = replaced;

  // The steps below can end with this object gone, so self is tested after each one before a
  // member is used. They run after the replacement above, so that the folders of IFO files
  // standing in for VOBs are covered too.
  QPointer<MediaLoaderCtr> self(this);
  runSablemarkForIfoFolders(list);
  if (!self) return;
  showVOBRepairAlert(list);
  if (!self) return;
  // The list can be empty here, for instance for a single folder without media files; it still
  // goes on to the loader, with the reasons kept in notLoaded_.
  startFileLoad(list);
}

// Works per folder, not per file: VTS_01_0.IFO and VTS_02_0.IFO from one VIDEO_TS lead to a single
// runSablemark call. Paths with another extension are skipped.
void MediaLoaderCtr::runSablemarkForIfoFolders(const QStringList& paths) {
  QStringList folders;
  for (const QString& path : paths) {
    if (lowerSuffix(path) != QLatin1String("ifo")) continue;
    const QString folder = parentFolder(path);
    if (!folders.contains(folder)) folders << folder;
  }
  QPointer<MediaLoaderCtr> self(this);
  for (const QString& folder : folders) {
    runSablemark(folder);
    // Ends the loop as soon as the controller is gone, since the next call would use a destroyed
    // object.
    if (!self) return;
  }
}

// Keeps the sheet open until endSheet hides it. Escape acts like the Cancel button, a close
// request is dropped without cancelling, and other keys go on to the dialog. Returning true stops
// the event before QDialog sees it; otherwise Escape would make the dialog hide itself while the
// load runs on.
bool MediaLoaderCtr::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && (event->type() == QEvent::Close || event->type() == QEvent::KeyPress)) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape) return QObject::eventFilter(watched, event);
      cancelButtonClick();
    }
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
