// The DVD road of the import sheet: the load-DVD question, the disc tool,
// the loader's start and the progress sheet; and the ISO road of DVD copy.

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMutex>
#include <QTimer>
#include <atomic>
#include <thread>

#include "Bundle.h"
#include "DAZGaCollectManager.h"
#include "DVDFunctions.h"
#include "DVDSourcePathKind.h"
#include "IM_Logger.h"
#include "LoadDVDPreferencesWndCtrl.h"
#include "MGHoverButton.h"
#include "MGProgressIndicator.h"
#include "MediaItemExtended.h"
#include "MediaLoaderCtr.h"
#include "OTDataColleciton.h"
#include "Process.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "VuvavadorFunctions.h"

namespace {

// The disc tool answers in well under a second; a stuck drive must not
// hold the import for long.
constexpr int kSablemarkTimeLimitMs = 20000;

// Guards the path below, which is empty until a caller sets one. Reader and setter both hold it,
// because a QString must not be read while another thread assigns it.
QMutex gSablemarkMutex;
QString gSablemarkPath;

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

// An ISO 9660 or UDF volume: a volume descriptor ("CD001", or the UDF
// recognition sequence "BEA01"/"NSR02"/"NSR03") in the first descriptor
// sectors from 32 KiB on.
bool hasVolumeDescriptor(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Looks at sectors 16 to 31 and stops at the first match. The identifier follows a one-byte type
  // field, hence the + 1: sector 16 is read at 16 * 2048 + 1 = 32769. A file that ends before a
  // match gives fewer than 5 bytes and counts as no volume, as does one that cannot be opened.
  for (int sector = 16; sector < 32; ++sector) {
    if (!file.seek(qint64(sector) * 2048 + 1)) return false;
    const QByteArray id = file.read(5);
    if (id.size() < 5) return false;
    if (id == "CD001" || id == "BEA01" || id == "NSR02" || id == "NSR03") return true;
  }
  return false;
}

}  // namespace

// ---- the disc tool --------------------------------------------------------------------------

QString MediaLoaderCtr::sablemarkPath() {
  {
    // The inner block returns a copy made under the lock and releases it before the default path
    // is built.
    QMutexLocker lock(&gSablemarkMutex);
    if (!gSablemarkPath.isEmpty()) return gSablemarkPath;
  }
  return QCoreApplication::applicationDirPath() + QStringLiteral("/sablemark");
}

void MediaLoaderCtr::setSablemarkPath(const QString& path) {
  QMutexLocker lock(&gSablemarkMutex);
  gSablemarkPath = path;
}

QString MediaLoaderCtr::runSablemark(const QString& path) {
  const QString tool = sablemarkPath();
  const QFileInfo info(tool);
  // A missing tool does not stop the import: it is logged and the caller gets a null string, which
  // also compares equal to "".
  if (!info.isFile() || !info.isExecutable()) {
    IM_Logger::share().error(
        QStringLiteral("Sablemark is missing (%1); loading goes on without it").arg(tool));
    return QString();
  }
  // The tool runs on a worker thread while this thread keeps its event loop
  // turning, so the windows stay live; Process::run bounds it.
  struct Shared {
    std::atomic<bool> done{false};
    platform::Process::Result result;
  };
  // Held by both this frame and the worker. The worker fills in the result before it sets the
  // flag, so a true flag means the result is complete.
  auto shared = std::make_shared<Shared>();
  QEventLoop loop;
  QPointer<QEventLoop> loopGuard(&loop);
  std::thread worker([shared, tool, path, loopGuard] {
    shared->result = platform::Process::run(tool, {path}, kSablemarkTimeLimitMs);
    shared->done.store(true);
  });
  QTimer poll;
  // Runs on this thread, so the loop is quit from the thread that runs it. The end of the tool is
  // noticed at the next tick, up to about 20 ms late.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (shared->done.load()) loop.quit();
  });
  poll.start(20);
  if (!shared->done.load()) loop.exec();
  poll.stop();
  // Needed even when the loop was ended by something else, such as the application quitting: the
  // result may be read only once the worker has finished, and destroying a thread that is still
  // joinable terminates the program. From here on no member is used, since the controller may have
  // been deleted while the loop ran.
  worker.join();

  const platform::Process::Result& r = shared->result;
  const QString output = QString::fromLatin1(r.standardOutput);
  // A failure or time-out is only logged; whatever the tool had printed by then is still returned.
  if (!r.succeeded()) {
    IM_Logger::share().error(
        QStringLiteral("Sablemark did not finish on \"%1\": %2 %3")
            .arg(path, r.errorText, QString::fromLatin1(r.standardError).trimmed()));
  }
  IM_Logger::share().info(QStringLiteral("Sablemark return: %1").arg(output));
  return output;
}

// ---- the DVD road ---------------------------------------------------------------------------

void MediaLoaderCtr::loadDVD(const QString& path) {
  IM_LogScope scope("loadDVD");
  if (!mediaLoader_) mediaLoader_ = &OVMediaLoader::defaultMediaLoader();
  auto& defaults = platform::UserDefaults::standard();
  // Type 8 is never asked, even with the setting on. For the other types the load goes on from
  // sheetDidEnd, whatever the answer.
  if (defaults.boolForKey(KUDKeyShowLoadDVDPreferencesWindow) && importType_ != 8) {
    if (!loadDVDPreferencesWndCtrl_) loadDVDPreferencesWndCtrl_ = new LoadDVDPreferencesWndCtrl();
    QPointer<MediaLoaderCtr> self(this);
    QWidget* parent = parentWnd_ ? parentWnd_->window() : nullptr;
    // The callback keeps its own copy of the path and a guarded pointer, so an answer that comes
    // after the controller is gone does nothing.
    loadDVDPreferencesWndCtrl_->beginSheet(parent, [self, path](int returnCode) {
      if (self) self->sheetDidEnd(returnCode, path);
    });
    return;
  }
  startLoadDVD(path);
}

void MediaLoaderCtr::sheetDidEnd(int returnCode, const QString& path) {
  (void)returnCode;
  // Only a null path stops here; an empty string that is not null goes on to the load.
  if (path.isNull()) return;
  startLoadDVD(path);
}

// Records the notice before looking at the path, so it counts as seen even when there is nothing
// to load. The load then starts directly, without another run of the disc tool.
void MediaLoaderCtr::alertDidEnd(int returnCode, const QString& path) {
  (void)returnCode;
  platform::UserDefaults::standard().setBool(true,
                                             QStringLiteral("KUDKeyFirstHasLoadedDVDInConverter"));
  if (path.isNull()) return;
  loadDVDAndWarning(path);
}

void MediaLoaderCtr::changeLoadDVDType(int tag) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(tag, KUDKeyConvertExportContent);
  defaults.synchronize();
}

void MediaLoaderCtr::startLoadDVD(const QString& path) {
  IM_LogScope scope("startLoadDVD");
  // The disc tool's wait turns the event loop, in which the controller can be deleted; the guard
  // is checked before any member is touched again.
  QPointer<MediaLoaderCtr> self(this);
  runSablemark(path);
  if (!self) return;
  if (importType_ == 0 || importType_ == 2) {
    // With this as the timer's context, the delayed load is dropped if the controller is destroyed
    // within the 300 ms. Other types start the load before this method returns.
    QTimer::singleShot(300, this, [this, path] { loadDVDAndWarning(path); });
  } else {
    loadDVDAndWarning(path);
  }
}

void MediaLoaderCtr::loadDVDAndWarning(const QString& path) {
  if (!mediaLoader_) mediaLoader_ = &OVMediaLoader::defaultMediaLoader();
  // Must come before the load starts, because the loader's questions read these settings on its
  // own thread.
  snapshotLoadSettings();
  mediaLoader_->loadDVD(path, this);
  // Counted once the load is handed over, whatever comes of it.
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("InputFormat"),
                                                    QStringLiteral("DVD"));
}

// ---- the ISO road of DVD copy ---------------------------------------------------------------

void MediaLoaderCtr::loadISO(const QString& path) {
  IM_LogScope scope("loadISO");
  if (importType_ != 8 && importType_ != 9)
    return refuse("an ISO image outside DVD copy", refusalMessage(Refusal::NotADVD, path));
  const QFileInfo info(path);
  if (!info.exists() || DVDSourcePathKindOf(path) != DVDSourcePathKind::Image)
    return refuse("not an ISO image", refusalMessage(Refusal::NotADVD, path));
  // The copy reads the image without probing it: make sure it is one.
  if (!hasVolumeDescriptor(path))
    return refuse("the file holds no ISO 9660 or UDF volume",
                  refusalMessage(Refusal::NoVolumeInImage, path));
  setSourceFiles({path});
  tagMediaInfo record{};
  // The record's field holds what fits; the item keeps the whole path.
  StringToWChar(path, record.szSrcPath);
  IM_MediaItemPtr item = IM_MediaItem::initWithMediaInfo(&record);
  item->setMediaPath(path);
  // Only the last suffix is cut: "My.Movie.iso" becomes "My.Movie". This has to precede the next
  // line, which copies the display name into the output title.
  if (item->displayName().isEmpty()) item->setDisplayName(info.completeBaseName());
  item->setDstTitle(item->displayName());
  initVideoImage(*item);
  // Ends the import within this call: the loader is never started, so none of its progress
  // callbacks come for this item.
  endImport(IM_MediaItemList{item}, std::nullopt);
}

// ---- the progress sheet ---------------------------------------------------------------------

void MediaLoaderCtr::mediaLoaderDidStartLoad(const platform::Notification& n) {
  (void)n;
  IM_Logger::share().info("mediaLoaderDidStartLoad");
  // These types tell the delegate but show no progress sheet and send no load-start event.
  if (importType_ == 5 || importType_ == 6 || importType_ == 7) {
    if (delegate_) delegate_->mediaLoaderDidStartLoad(this, loadFileArray_);
    return;
  }
  ensureWindow();
  lblStartTitle_->setText(localized("Loading file..."));
  lblStartTitle_->show();
  lblImportTitle_->hide();
  lblMediaTitle_->hide();
  closeBtn_->show();
  closeBtn_->setEnabled(true);
  beginSheet();
  mgProgressIndicator_->startAnimation();
  if (delegate_) delegate_->mediaLoaderDidStartLoad(this, loadFileArray_);
  // Taken here by value because the work runs on the analytics thread, which must not read the
  // controller's list.
  const int count = int(loadFileArray_.size());
  postAnalytics([count] { DAZGaCollectManager::collectLoadStart(count); });
}

void MediaLoaderCtr::mediaLoaderDidStartAnalysisDVD(const platform::Notification& n) {
  (void)n;
  ensureWindow();
  lblStartTitle_->setText(localized("Analyzing IFO files..."));
  lblStartTitle_->show();
  lblImportTitle_->hide();
  lblMediaTitle_->hide();
}

void MediaLoaderCtr::mediaLoaderDidStartLoadFile(const platform::Notification& n) {
  const QVariantMap info = n.userInfo;
  if (!info.contains(kCurrentFileKey)) return;
  ensureWindow();
  lblStartTitle_->hide();
  lblImportTitle_->show();
  lblMediaTitle_->show();
  // The loader counts the files done so far; the line names the one under way.
  const int total = info.value(kAllLoadFiesCountKey).toInt();
  // With 2 of 5 files done this shows 3; with 5 of 5 done the minimum keeps it at 5 instead of 6.
  // The inner maximum keeps the number at 1 when the total is missing or 0.
  const int current = qMin(info.value(kLoadedFileCountKey).toInt() + 1, qMax(total, 1));
  // The two counts take the two places in turn (the translation keeps them).
  QString line = localized("Loading files(%d/%d):");
  // Turns "(%d/%d)" into "(%1/%2)" from left to right, which is what QString::arg fills in. A
  // translation without a "%d" is left as it is.
  for (const QString& place : {QStringLiteral("%1"), QStringLiteral("%2")})
    if (const qsizetype at = line.indexOf(QStringLiteral("%d")); at >= 0)
      line.replace(at, 2, place);
  lblImportTitle_->setText(line.arg(current).arg(total));
  const QVariant file = info.value(kCurrentFileKey);
  // An entry that is a map is looked up by its name and shown whole; a plain path is cut to its
  // last component, so "/a/b.mp4" shows as "b.mp4".
  if (file.typeId() == QMetaType::QVariantMap) {
    lblMediaTitle_->setText(
        displayNameForPath(file.toMap().value(QStringLiteral("name")).toString()));
  } else {
    lblMediaTitle_->setText(QFileInfo(displayNameForPath(file.toString())).fileName());
  }
}

// Says yes for every DVD and reads no controller state, so it does not matter which thread asks.
bool MediaLoaderCtr::mediaLoaderShouldAnalysisWhenLoadDVD(OVMediaLoader* loader) {
  (void)loader;
  return true;
}

QString MediaLoaderCtr::mediaLoaderLoadPathForFile(OVMediaLoader* loader, const QVariant& file,
                                                   const QVariantMap& loadingInfo) {
  (void)loader, (void)file;
  // A null string is returned when no current file is given, or when its map holds no path.
  if (!loadingInfo.contains(kCurrentFileKey)) return QString();
  const QVariant current = loadingInfo.value(kCurrentFileKey);
  QString path;
  if (current.typeId() == QMetaType::QVariantMap) {
    path = current.toMap().value(QStringLiteral("path")).toString();
    if (path.isEmpty()) return QString();
  } else {
    path = current.toString();
  }
  const QString ext = QFileInfo(path).suffix().toLower();
  // A VOB or BUP file is loaded through its IFO file when one is found, otherwise by its own path.
  // The suffix was lowered above, so "VTS_01_1.VOB" matches too.
  if (ext == QLatin1String("vob") || ext == QLatin1String("bup")) {
    const QString ifo = GetCorrespondingIfoFile(path);
    if (!ifo.isEmpty()) return ifo;
  }
  return path;
}

QString MediaLoaderCtr::mediaLoaderMediaNameForFile(OVMediaLoader* loader, const QVariant& file,
                                                    const QVariantMap& loadingInfo) {
  (void)loader, (void)file;
  // A missing key yields an invalid QVariant, which is not a map, so it ends in the null string
  // just as a plain path or a map without a name does.
  const QVariant current = loadingInfo.value(kCurrentFileKey);
  if (current.typeId() == QMetaType::QVariantMap) {
    const QString name = current.toMap().value(QStringLiteral("name")).toString();
    if (!name.isEmpty()) return name;
  }
  return QString();
}
