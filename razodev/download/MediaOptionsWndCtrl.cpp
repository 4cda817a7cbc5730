/*
 * Runs the modal options dialog: it analyses an address, lists the qualities found and holds the
 * user's choice. showModalWithURL() enters the modal loop, where asyncSnifferMediaURL() takes a
 * cached result or starts a task with this window as observer. Each outcome goes through
 * loadMediaFinish(), which either fills the controls or closes with -1. rows_ and the two check
 * indexes hold the choice, and the tables are only drawn from them. The ways of closing meet in
 * closeWindowWithCode(), whose code becomes the answer of the modal call; afterwards the getters
 * read the choice.
 */
#include "MediaOptionsWndCtrl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Bundle.h"
#include "CommonFunUI.h"
#include "IM_Logger.h"
#include "MGAnimationView.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGHoverButtonCell.h"
#include "MGPullDownButton.h"
#include "MGPullDownButtonCell.h"
#include "OVMediaDownloadTaskDispatcher.h"
#include "UIManager.h"
#include "UserDefaults.h"
#include "Vevedorud.h"
#include "VideoInfosCache.h"
#include "VuvavadorFunctions.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

const QColor kText(52, 49, 58);
const QColor kTitleBar(9, 141, 255);
const QColor kBackground(221, 221, 221);

constexpr int kWidth = 560;
constexpr int kHeight = 430;
constexpr int kRowHeight = 26;

enum Column { kCheck = 0, kFormat = 1, kResolution = 2, kSize = 3 };

void colour(QWidget* widget, const QColor& text) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Text, text);
  widget->setPalette(pal);
}

QLabel* sectionIcon(QWidget* parent, const char* slice) {
  auto* icon = new QLabel(parent);
  const QImage image = UIManager::sliceNamedInMain(QString::fromLatin1(slice));
  if (!image.isNull()) icon->setPixmap(QPixmap::fromImage(image));
  icon->setScaledContents(true);
  return icon;
}

QTableWidget* choiceTable(QWidget* parent) {
  auto* table = new QTableWidget(0, 4, parent);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(kRowHeight);
  table->setShowGrid(false);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setFocusPolicy(Qt::StrongFocus);
  table->setColumnWidth(kCheck, 34);
  table->setColumnWidth(kFormat, 130);
  table->setColumnWidth(kResolution, 170);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setStyleSheet(QStringLiteral(
      "QTableWidget { background: white; border: 1px solid rgb(200,200,200); color: rgb(52,49,58); "
      "}"
      "QTableWidget::item:selected { background: rgb(214,233,255); color: rgb(52,49,58); }"));
  return table;
}

// The table owns the item once it is set and deletes the one it replaces. A check state makes Qt
// draw a box, so it is set for the check column alone. A click may toggle that box directly, but
// the row handlers then rebuild the cells from the check indexes.
QTableWidgetItem* cell(const QString& text, bool checkColumn = false, bool checked = false) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                 (checkColumn ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
  if (checkColumn) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  item->setForeground(kText);
  return item;
}

// The name the language has in the current locale; the code itself when
// the locale does not know it.
QString languageName(const QString& code) {
  // QLocale falls back to the C locale for a code it does not know, hence the test below. The
  // region is dropped, so "pt_BR" reads "Portuguese" and two variants of a language can show the
  // same text; the selection therefore goes by index and not by name.
  const QLocale locale(code);
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return code;
  return QLocale::languageToString(locale.language());
}

}  // namespace

MediaOptionsWndCtrl::MediaOptionsWndCtrl(
    const std::shared_ptr<OVMediaDownloadTaskDispatcher>& dispatcher, QWidget* parent)
    : QDialog(parent), dispatcher_(dispatcher), bitrateArray_{QStringLiteral("320")} {
  setObjectName(QStringLiteral("MediaOptionsWndCtrl"));
  setModal(true);
  setFixedSize(kWidth, kHeight);
  setWindowTitle(CommonFunUI::bundleDisplayName());
  setUpControls();
  layoutControls();
}

MediaOptionsWndCtrl::~MediaOptionsWndCtrl() {
  isWinClose_ = true;
  // The task is shared and can outlive the window, so it must not keep a pointer to it as an
  // observer.
  if (curTask_) curTask_->removeObserver(this);
}

void MediaOptionsWndCtrl::registerInApplication() {
  MediaOptionsWindow::registerFactory(
      [](const std::shared_ptr<OVMediaDownloadTaskDispatcher>& dispatcher)
          -> std::unique_ptr<MediaOptionsWindow> {
        // The window active at this moment becomes the parent, over which showModalWithURL()
        // centres the dialog. It may be null, in which case the primary screen is used.
        QWidget* parent = QApplication::activeWindow();
        return std::make_unique<MediaOptionsWndCtrl>(dispatcher, parent);
      });
}

// ---------------------------------------------------------------- set-up

void MediaOptionsWndCtrl::setUpControls() {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  titleBarView_ = new QWidget(this);
  titleBarView_->setAutoFillBackground(true);
  QPalette bar = titleBarView_->palette();
  bar.setColor(QPalette::Window, kTitleBar);
  titleBarView_->setPalette(bar);
  lblMediaTitle_ = new QLabel(titleBarView_);
  lblMediaDuration_ = new QLabel(titleBarView_);
  QFont titleFont = lblMediaTitle_->font();
  titleFont.setPixelSize(15);
  titleFont.setBold(true);
  lblMediaTitle_->setFont(titleFont);
  colour(lblMediaTitle_, Qt::white);
  colour(lblMediaDuration_, Qt::white);
  lblMediaTitle_->setTextFormat(Qt::PlainText);
  // Shown again only when the analysis brings a duration above 0.
  lblMediaDuration_->hide();

  imgvDownloadVideo_ = sectionIcon(this, "Slice-picture-453_");
  imgvDownloadAudio_ = sectionIcon(this, "Slice-picture-455_");
  imgvDownloadSubtitle_ = sectionIcon(this, "Slice-picture-457_");
  lblDownloadVideo_ = new QLabel(localized("Download Video"), this);
  lblDownloadAudio_ = new QLabel(localized("Download Audio"), this);
  lblDownloadSubtitile_ = new QLabel(localized("Download Subtitles"), this);
  for (QLabel* l : {lblDownloadVideo_, lblDownloadAudio_, lblDownloadSubtitile_}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    colour(l, kText);
  }
  tvVideoSelect_ = choiceTable(this);
  tblvAudioSelect_ = choiceTable(this);
  tblvAudioSelect_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(tvVideoSelect_, &QTableWidget::cellClicked, this,
          [this](int row, int) { chooseVideoRow(row); });
  // This follows the arrow keys, which send no click. The index test skips a row that is already
  // chosen, and the row is -1 when the table loses its current cell.
  connect(tvVideoSelect_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (row >= 0 && row != tableViewCheckIndex_) chooseVideoRow(row);
  });
  connect(tblvAudioSelect_, &QTableWidget::cellClicked, this,
          [this](int row, int) { chooseAudioRow(row); });

  chkBtnSubtitle_ = new MGCheckButton(this);
  chkBtnSubtitle_->setTitle(localized("Original Subtitles"));
  chkBtnSubtitle_->setTextColor(kText);
  lblLanguage_ = new QLabel(localized("Language:"), this);
  colour(lblLanguage_, kText);
  pullBtnLanguage_ = new MGPullDownButton(this);
  pullBtnLanguage_->setCmmenu(std::make_shared<CMMenu>());
  // Stands only until selectSubtitleCodes() fills the menu with the languages of the result.
  pullBtnLanguage_->setTitle(localized("English"));
  pullBtnLanguage_->setTitleColor(kText);

  chkDefault720P_ = new MGCheckButton(this);
  chkDefault720P_->setTitle(localized("Set my choices as default and don't show me again."));
  chkDefault720P_->setTextColor(kText);
  connect(chkDefault720P_, &QAbstractButton::clicked, this,
          &MediaOptionsWndCtrl::clickYouTubeAutoMode);

  indicator_ = new MGAnimationView(this);
  btnDownload_ = new MGHoverButton(this);
  btnDownload_->setButtonDisplayType(5);
  btnDownload_->setTitle(localized("Download"));
  btnDownload_->setIconImageName(QStringLiteral("MainSlice"));
  btnDownload_->setIconSliceName(QStringLiteral("mainform-417"));
  if (auto* hoverCell = btnDownload_->cell()) hoverCell->setIconTitleSpace(10);
  // Stays off until loadMediaFinish() has filled the choices; clickDownload() tests this state
  // too, because the Return key calls it without the button.
  btnDownload_->setEnabled(false);
  btnDownload_->setFocusPolicy(Qt::StrongFocus);
  connect(btnDownload_, &QAbstractButton::clicked, this, &MediaOptionsWndCtrl::clickDownload);

  for (int i = 0; i < 3; ++i) {
    auto* line = new QWidget(this);
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, QColor(200, 200, 200));
    line->setPalette(lp);
    lines_ << line;
  }
}

// Places everything at fixed coordinates, which is enough because the constructor fixes the window
// size. The controls and the three lines must exist already, so setUpControls() runs first.
void MediaOptionsWndCtrl::layoutControls() {
  titleBarView_->setGeometry(0, 0, kWidth, 62);
  lblMediaTitle_->setGeometry(20, 10, kWidth - 40, 22);
  lblMediaDuration_->setGeometry(20, 34, kWidth - 40, 18);

  imgvDownloadVideo_->setGeometry(20, 78, 16, 16);
  lblDownloadVideo_->setGeometry(44, 76, 300, 20);
  // Four rows of 26 plus one pixel of border above and below make 106; further qualities are
  // reached by scrolling.
  tvVideoSelect_->setGeometry(20, 100, kWidth - 40, kRowHeight * 4 + 2);

  lines_[0]->setGeometry(20, 212, kWidth - 40, 1);
  imgvDownloadAudio_->setGeometry(20, 222, 16, 16);
  lblDownloadAudio_->setGeometry(44, 220, 300, 20);
  tblvAudioSelect_->setGeometry(20, 244, kWidth - 40, kRowHeight + 2);

  lines_[1]->setGeometry(20, 284, kWidth - 40, 1);
  imgvDownloadSubtitle_->setGeometry(20, 294, 16, 16);
  lblDownloadSubtitile_->setGeometry(44, 292, 300, 20);
  chkBtnSubtitle_->setGeometry(44, 322, 180, 20);
  lblLanguage_->setGeometry(240, 322, 80, 20);
  pullBtnLanguage_->setGeometry(320, 318, 200, 26);

  lines_[2]->setGeometry(0, 362, kWidth, 1);
  chkDefault720P_->setGeometry(20, 386, 340, 20);
  indicator_->setGeometry(370, 382, 28, 28);
  // The button starts at 560 - 20 - 140 = 400, just right of the indicator, which ends at 398.
  btnDownload_->setGeometry(kWidth - 20 - 140, 378, 140, 34);
}

// ---------------------------------------------------------------- running

int MediaOptionsWndCtrl::showModalWithURL(const QString& url, const QString& browser) {
  url_ = url;
  browser_ = browser;
  // The address stands in for the title until the analysis supplies one.
  lblMediaTitle_->setText(url_);
  lblMediaDuration_->hide();
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
    CommonFunUI::centerWindow(this, main);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  indicator_->show();
  indicator_->startAnimation();
  btnDownload_->setEnabled(false);
  // The analysis starts inside the modal loop, so that even an answer the
  // engine gives at once ends that loop.
  QTimer::singleShot(0, this, [this] { asyncSnifferMediaURL(); });
  return exec();
}

bool MediaOptionsWndCtrl::isAnalysing() const { return !finished_ && !isWinClose_; }

void MediaOptionsWndCtrl::asyncSnifferMediaURL() {
  // The window may have been closed between the posting of this call and its turn in the event
  // loop.
  if (isWinClose_) return;
  // A cached result needs no engine task. curTask_ then stays null, which in the contract of
  // MediaOptionsWindow means that the address is to be added anew.
  if (const OVMediaSniffingResultPtr cached = VideoInfosCache::cachedResult(url_)) {
    snifferResult_ = cached;
    sortResolutionArray(cached);
    loadMediaFinish(0);
    return;
  }
  const std::shared_ptr<OVMediaDownloadTaskDispatcher> dispatcher = dispatcher_.lock();
  if (!dispatcher) {
    loadMediaFinish(-1);
    return;
  }
  // The engine may answer before this call returns. That works because the callbacks use the task
  // passed to them and loadMediaFinish() only posts its work, so curTask_ is set by the time the
  // window closes and detaches from it.
  curTask_ = dispatcher->addMediaSnifferTask(url_, browser_, {this});
  if (!curTask_) loadMediaFinish(-1);
}

void MediaOptionsWndCtrl::mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) {
  IM_Logger::share().info(
      QStringLiteral("mediaDownloadSniffingDidStarted:%1").arg(task ? task->pageUrl() : QString()));
}

void MediaOptionsWndCtrl::mediaDownloadSniffingDidCanceled(const OVMediaDownloadTaskPtr& task) {
  IM_Logger::share().info(QStringLiteral("mediaDownloadSniffingDidCanceled:%1")
                              .arg(task ? task->pageUrl() : QString()));
}

void MediaOptionsWndCtrl::mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& task) {
  // An answer that arrives after closing is dropped, since the dialog's result is already settled.
  if (isWinClose_ || !task) return;
  // Success needs both a title and at least one candidate. Candidates that sortResolutionArray()
  // later rejects still count here; the window then opens with the sound row chosen.
  if (const OVMediaSniffingResultPtr result = task->sniffingResult()) snifferResult_ = result;
  if (snifferResult_ && !snifferResult_->mediaTitle().isEmpty() &&
      !snifferResult_->candidateMedias().isEmpty()) {
    // Sorting comes before saving because it writes estimated sizes into the candidates, and the
    // saved result should carry them.
    sortResolutionArray(snifferResult_);
    VideoInfosCache::saveMediaInfo(url_, snifferResult_);
    loadMediaFinish(0);
  } else {
    loadMediaFinish(-1);
  }
}

void MediaOptionsWndCtrl::mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                                         const OVDownloadError& error) {
  (void)task;
  if (isWinClose_) return;
  IM_Logger::share().info(QStringLiteral("options window analysis failed: %1").arg(error.message));
  loadMediaFinish(-1);
}

// Builds rows_ from the candidates, best quality first, so 360, 1080, 720 becomes 1080, 720, 360.
// Row numbers in the video table are indexes into rows_, so a table drawn before this call no
// longer matches it.
void MediaOptionsWndCtrl::sortResolutionArray(const OVMediaSniffingResultPtr& result) {
  rows_.clear();
  resolutionArray_.clear();
  if (!result) return;
  for (const OVMediaCandidatePtr& candidate : result->candidateMedias()) {
    if (!candidate) continue;
    const unsigned quality = candidate->mediaQuality();
    // Qualities below 240 are not offered. The upper bound keeps the later casts of a quality to
    // int in range.
    if (quality < 240 || quality >= unsigned(INT_MAX)) continue;
    if (candidate->fileSize() == 0) {
      // Without a size the row needs an estimate, and without a duration there is nothing to
      // estimate from, so the candidate is left out. The estimate is stored in the candidate
      // itself, which the result shares.
      if (result->duration() == 0) continue;
      candidate->setFileSize(Vevedorud::filesizeofResolution(quality, result->duration()));
    }
    rows_ << Row{quality, candidate->mediaFormat(), candidate->fileSize()};
  }
  // A stable sort keeps candidates of equal quality in the order of the result, and
  // formatOfQuality() answers with the first of them.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const Row& a, const Row& b) { return a.quality > b.quality; });
  for (const Row& row : rows_) resolutionArray_ << QString::number(row.quality);
}

// Ends the analysis with 0 for success or -1 for failure. The work is posted, so an engine
// callback has returned before the window closes or changes, and the guarded pointer covers a
// window deleted in between. finished_ lets only the first outcome count.
void MediaOptionsWndCtrl::loadMediaFinish(int code) {
  QPointer<MediaOptionsWndCtrl> self(this);
  QTimer::singleShot(0, this, [self, code] {
    if (!self || self->isWinClose_ || self->finished_) return;
    self->finished_ = true;
    self->indicator_->stopAnimation();
    self->indicator_->hide();
    if (code == -1) {
      IM_Logger::share().info("asyncLoadMediaURLData error.");
      self->closeWindowWithCode(-1);
      return;
    }
    self->btnDownload_->setEnabled(true);
    const OVMediaSniffingResultPtr result = self->snifferResult_;
    if (result && !result->mediaTitle().isEmpty())
      self->lblMediaTitle_->setText(result->mediaTitle());
    if (result && result->duration() > 0) {
      self->lblMediaDuration_->setText(GetTimeString(double(result->duration())));
      self->lblMediaDuration_->show();
    }
    // The order matters: selectSubtitleCodes() may enable the subtitle controls, and a default box
    // ticked during the analysis must then switch them off again, along with both tables.
    self->select720PResolution();
    self->selectSubtitleCodes();
    if (self->chkDefault720P_->state() == 1) self->clickYouTubeAutoMode();
    self->btnDownload_->setFocus();
  });
}

// ---------------------------------------------------------------- tables

QString MediaOptionsWndCtrl::formatName(quint32 fourcc) {
  // The code is read from its highest byte down: 0x6D703420 gives "mp4 " and, trimmed, "mp4". Zero
  // bytes turn into spaces, so a code of 0 gives an empty name.
  QByteArray bytes(4, ' ');
  for (int i = 0; i < 4; ++i) bytes[i] = char((fourcc >> (8 * (3 - i))) & 0xff);
  bytes.replace('\0', ' ');
  return QString::fromLatin1(bytes).trimmed();
}

// Looks in the listed rows first, then in all candidates, since sortResolutionArray() may have
// left the quality out, and falls back to "mp4" when nobody offers it.
QString MediaOptionsWndCtrl::formatOfQuality(unsigned quality) const {
  for (const Row& row : rows_)
    if (row.quality == quality) return formatName(row.format).toLower();
  if (snifferResult_)
    for (const OVMediaCandidatePtr& c : snifferResult_->candidateMedias())
      if (c && c->mediaQuality() == quality) return formatName(c->mediaFormat()).toLower();
  return QStringLiteral("mp4");
}

QString MediaOptionsWndCtrl::videoFormatOfRow(int row) const {
  // An index outside the list, such as -1 for no video row, answers with the format found for 720.
  if (row < 0 || row >= rows_.size()) return formatOfQuality(720);
  const QString name = formatName(rows_.at(row).format).toLower();
  return name.isEmpty() ? QStringLiteral("mp4") : name;
}

// Draws both tables anew from rows_, bitrateArray_ and the two check indexes. The ticks are never
// read back from the cells, so a change of choice must set the indexes first and then call this.
void MediaOptionsWndCtrl::reloadTables() {
  tvVideoSelect_->setUpdatesEnabled(false);
  tvVideoSelect_->setRowCount(int(rows_.size()));
  for (int i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_.at(i);
    QString format = videoFormatOfRow(i).toUpper();
    if (format == QLatin1String("MP4V")) format = QStringLiteral("MP4");
    tvVideoSelect_->setItem(i, kCheck, cell(QString(), true, i == tableViewCheckIndex_));
    tvVideoSelect_->setItem(i, kFormat, cell(format));
    tvVideoSelect_->setItem(i, kResolution, cell(QStringLiteral("%1P").arg(row.quality)));
    qint64 size = row.size;
    if (size <= 0 && snifferResult_)
      size = Vevedorud::filesizeofResolution(row.quality, snifferResult_->duration());
    tvVideoSelect_->setItem(i, kSize, cell(CommonFunUI::convertSizeToString(size)));
  }
  tvVideoSelect_->setUpdatesEnabled(true);

  const qint64 duration = snifferResult_ ? snifferResult_->duration() : 0;
  tblvAudioSelect_->setRowCount(int(bitrateArray_.size()));
  for (int i = 0; i < bitrateArray_.size(); ++i) {
    const qint64 kbps = bitrateArray_.at(i).toLongLong();
    tblvAudioSelect_->setItem(i, kCheck, cell(QString(), true, i == tableViewAudioCheckIndex_));
    tblvAudioSelect_->setItem(i, kFormat, cell(QStringLiteral("MP3")));
    tblvAudioSelect_->setItem(i, kResolution,
                              cell(QStringLiteral("%1Kbps").arg(bitrateArray_.at(i))));
    // A rate of 320 kbps is 40 KB per second, so 180 seconds give 7200 KB, shown as "7.0MB". An
    // unknown duration shows "0.0MB".
    tblvAudioSelect_->setItem(
        i, kSize, cell(QString::asprintf("%.1fMB", double(kbps / 8) * double(duration) / 1024.0)));
  }
}

void MediaOptionsWndCtrl::select720PResolution() {
  int best = -1;
  int bestDistance = INT_MAX;
  for (int i = 0; i < rows_.size(); ++i) {
    const int distance = std::abs(int(rows_.at(i).quality) - 720);
    // The strict comparison lets the earlier and therefore higher quality win a tie: 960 and 480
    // are both 240 away, and 960 is taken. Between 1080 and 480, however, 480 is nearer and wins.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  // Without a video quality the sound is what there is to download.
  if (best < 0)
    chooseAudioRow(0);
  else
    chooseVideoRow(best);
}

void MediaOptionsWndCtrl::chooseVideoRow(int row) {
  if (row < 0 || row >= rows_.size()) return;
  // Setting one index clears the other, so video and sound are never chosen together;
  // getVideoResolution() and getVideoFormat() rely on this.
  tableViewCheckIndex_ = row;
  tableViewAudioCheckIndex_ = -1;
  reloadTables();
  tblvAudioSelect_->clearSelection();
  // Blocked so that the selection made here does not come back through currentCellChanged as
  // another choice.
  QSignalBlocker block(tvVideoSelect_);
  tvVideoSelect_->selectRow(row);
}

void MediaOptionsWndCtrl::chooseAudioRow(int row) {
  if (row < 0 || row >= bitrateArray_.size()) return;
  tableViewAudioCheckIndex_ = row;
  tableViewCheckIndex_ = -1;
  reloadTables();
  QSignalBlocker block(tvVideoSelect_);
  tvVideoSelect_->clearSelection();
  // With no current cell left, going back to the same video row counts as a change and chooses it
  // again.
  tvVideoSelect_->setCurrentCell(-1, -1);
  tblvAudioSelect_->selectRow(row);
}

// Fills the language menu from the result and ticks the subtitle box when there is at least one
// language. It also runs when the default box is cleared, so it empties the menu first and puts an
// earlier selection back to the preferred language.
void MediaOptionsWndCtrl::selectSubtitleCodes() {
  subtitleCodes_ = snifferResult_ ? snifferResult_->candidateSubtitles() : QStringList();
  pullBtnLanguage_->removeAllItems();
  if (subtitleCodes_.isEmpty()) {
    chkBtnSubtitle_->setState(0);
    chkBtnSubtitle_->setEnabled(false);
    pullBtnLanguage_->setEnabled(false);
    return;
  }
  chkBtnSubtitle_->setEnabled(true);
  pullBtnLanguage_->setEnabled(true);
  chkBtnSubtitle_->setState(1);
  for (int i = 0; i < subtitleCodes_.size(); ++i) {
    // Items go in one for one with subtitleCodes_, because getSubtitleCode() uses the selected
    // position as an index into that list.
    pullBtnLanguage_->addItemWithTitle(languageName(subtitleCodes_.at(i)));
    if (const CMMenuItemPtr item = pullBtnLanguage_->itemAtIndex(i)) item->setTag(i);
  }
  const QString preferred =
      platform::UserDefaults::standard().stringForKey(QStringLiteral("SubtitleDefaultLanguage"));
  // With the codes "de" and "en", a preference of "en" selects item 1; a preference of "fr" is not
  // found and selects item 0.
  const int index = preferred.isEmpty() ? -1 : int(subtitleCodes_.indexOf(preferred));
  pullBtnLanguage_->selectItemAtIndex(index >= 0 ? index : 0);
}

// ---------------------------------------------------------------- answers

int MediaOptionsWndCtrl::getVideoResolution() const {
  // A ticked default box outranks the tables and answers 720 even if no row has that quality.
  // Otherwise the chosen row counts; -1 stands for the sound row and 0 for no choice at all.
  if (chkDefault720P_->state() == 1) return 720;
  if (tableViewCheckIndex_ >= 0 && tableViewCheckIndex_ < rows_.size())
    return int(rows_.at(tableViewCheckIndex_).quality);
  return tableViewAudioCheckIndex_ >= 0 ? -1 : 0;
}

QString MediaOptionsWndCtrl::getVideoFormat() const {
  if (chkDefault720P_->state() == 1) return formatOfQuality(720);
  // No valid video row means a sound download, which matches the MP3 row of the sound table.
  if (tableViewCheckIndex_ < 0 || tableViewCheckIndex_ >= rows_.size())
    return QStringLiteral("mp3");
  QString name = videoFormatOfRow(tableViewCheckIndex_);
  if (name == QLatin1String("mp4v")) name = QStringLiteral("mp4");
  return name;
}

QString MediaOptionsWndCtrl::getSubtitleCode() const {
  if (chkDefault720P_->state() == 1) {
    // The remembered choice: the queue's automatic mode takes captions only
    // when the preferences ask for them, and so does this first download.
    auto& defaults = platform::UserDefaults::standard();
    if (!defaults.boolForKey(QStringLiteral("AutoDownloadYouTubeCaptions"))) return QString();
    const QString code = defaults.stringForKey(QStringLiteral("SubtitleDefaultLanguage"));
    return code.isEmpty() ? QStringLiteral("en") : code;
  }
  // A null string stands for no subtitles: none on offer, the box not ticked, or no valid menu
  // item.
  if (subtitleCodes_.isEmpty() || chkBtnSubtitle_->state() != 1) return QString();
  const int index = pullBtnLanguage_->indexOfSelectedItem();
  return index >= 0 && index < subtitleCodes_.size() ? subtitleCodes_.at(index) : QString();
}

// ---------------------------------------------------------------- actions

void MediaOptionsWndCtrl::clickYouTubeAutoMode() {
  const bool on = chkDefault720P_->state() == 1;
  tvVideoSelect_->setEnabled(!on);
  tblvAudioSelect_->setEnabled(!on);
  if (on) {
    chkBtnSubtitle_->setEnabled(false);
    pullBtnLanguage_->setEnabled(false);
  } else if (finished_) {
    selectSubtitleCodes();
  }
  auto& defaults = platform::UserDefaults::standard();
  // The setting is stored at the click and not at the download, so it remains even when the window
  // is then closed.
  defaults.setInteger(on ? 1 : 0, QStringLiteral("YouTubeAutoDownloadMode"));
  defaults.synchronize();
}

void MediaOptionsWndCtrl::clickDownload() {
  if (!btnDownload_->isEnabled() || isWinClose_) return;
  closeWindowWithCode(1);
}

void MediaOptionsWndCtrl::closeWindowWithCode(int code) {
  if (isWinClose_) return;
  // Set before anything else, so that late callbacks, a second close or a posted loadMediaFinish()
  // find the window closed and do nothing.
  isWinClose_ = true;
  indicator_->stopAnimation();
  if (curTask_) {
    // Detaching comes before cancelling, so the window is not told of a cancellation it caused
    // itself.
    curTask_->removeObserver(this);
    // An analysis nobody waits for any more need not run on.
    if (code != 1 && curTask_->downloadStatus() == OVMediaDownloadTask::kStateAnalysing)
      curTask_->cancel();
    // After 1 the task is kept for the caller to start; after any other code it is given up.
    if (code != 1) curTask_.reset();
  }
  done(code);
}

void MediaOptionsWndCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Does nothing while the button is disabled, so Return cannot start a download before the
      // analysis is done.
      clickDownload();
      event->accept();
      return;
    case Qt::Key_Escape:
      closeWindowWithCode(0);
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void MediaOptionsWndCtrl::closeEvent(QCloseEvent* event) {
  // A close from the window frame is refused at first and turned into an answer of 0, so the task
  // is detached and the modal loop ends through done(). Once isWinClose_ is set, a close event
  // passes.
  if (!isWinClose_) {
    event->ignore();
    closeWindowWithCode(0);
    return;
  }
  QDialog::closeEvent(event);
}

// QDialog's own way of dismissing takes the same path, since the base version would end the dialog
// without detaching from the task.
void MediaOptionsWndCtrl::reject() { closeWindowWithCode(0); }
