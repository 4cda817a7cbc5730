/*
 * Runs the metadata editor in two modes: file mode loads a file and saves back to it, media-item
 * mode edits the ID3 record of a conversion item and ends with OK or Cancel. Records from a file
 * or a search are copied into the fields by the two update methods and read back by the two
 * collect methods. filling_ marks writes made by the code, so that they do not count as edits. The
 * load status and the busy mask together decide whether the OK button works. Searches and detail
 * requests run on worker threads; widgets are touched on the main thread.
 */
#include "MetaDataInfoWndCtrl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <exception>

#include "BackgroundView.h"
#include "Bundle.h"
#include "CustomLevelIndicator.h"
#include "CustomLevelIndicatorDelegate.h"
#include "CustomizeScroller.h"
#include "DAZBox.h"
#include "FormatSupportUtil.h"
#include "IM_Logger.h"
#include "MGComboBox.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGTokenField.h"
#include "MTMetaDataConfig.h"
#include "MTWebImageView.h"
#include "MaxLengthFormatter.h"
#include "MediaItemExtended.h"
#include "MediaItemMetaData.h"
#include "MediaMetaManager.h"
#include "MediaMetaRating.h"
#include "MediaMetaSearcher.h"
#include "MetaDataInfoWndCtrlDelegate.h"
#include "OnlyNumberFormatter.h"
#include "SimpleHUDView.h"
#include "TSTTextGrowth.h"

namespace {

// Some keys hold curly quotes or an ellipsis, so the bytes must be read as UTF-8 for the lookup to
// match.
QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

const QColor kLabelColor(61, 57, 58);
const QColor kTitleBarColor(9, 141, 255);
const QColor kResultTextColor(52, 49, 58);

// The window has a fixed size and buildWindow() places its widgets by coordinates worked out from
// these values; a change here needs a look at every literal frame there.
constexpr int kWindowWidth = 760;
constexpr int kWindowHeight = 620;
constexpr int kTitleBarHeight = 22;

// A search's answer, handed from the worker to the main thread.
struct SearchAnswer {
  QList<MediaMetaDataPtr> records;
  QString error;
  bool ok = false;
};

QLabel* makeLabel(const QString& text, QWidget* parent, const QRect& frame) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(frame);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, kLabelColor);
  label->setPalette(p);
  return label;
}

QLineEdit* makeField(QWidget* parent, const QRect& frame) {
  auto* field = new QLineEdit(parent);
  field->setGeometry(frame);
  return field;
}

// Zero means "not set" and shows as an empty field. The way back agrees: toInt() on an empty field
// gives 0 again.
QString numberText(int value) { return value == 0 ? QString() : QString::number(value); }

}  // namespace

// The rating indicator tells the window through its delegate.
class MetaDataRatingRelay : public CustomLevelIndicatorDelegate {
 public:
  explicit MetaDataRatingRelay(MetaDataInfoWndCtrl* owner) : owner_(owner) {}
  // The notification is not needed, because clickRating() reads the value from the indicator
  // itself.
  void levelIndicatorIntValueDidChange(const platform::Notification&) override {
    owner_->clickRating();
  }

 private:
  MetaDataInfoWndCtrl* owner_;
};

// ============================================================== construction

MetaDataInfoWndCtrl::MetaDataInfoWndCtrl(unsigned style, QWidget* parent)
    : QDialog(parent), mediaMetaSearcher_(std::make_shared<MediaMetaSearcher>()), style_(style) {
  // Closing only hides the window; the object stays alive after exec() until its owner destroys
  // it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setObjectName(QStringLiteral("MetaDataInfoWnd"));
  buildWindow();
  awakeFromNib();
}

// The child widgets are destroyed by the base class, after this class's own part is gone. The
// delegates that lead back here are cut first, so that no child or file item calls into a
// half-destroyed window. The rating relay belongs to the window, which is why it is deleted and
// not just detached.
MetaDataInfoWndCtrl::~MetaDataInfoWndCtrl() {
  if (mediaFileItem_) {
    mediaFileItem_->setDelegate(nullptr);
    MediaMetaManager::share().removeMediaItem(mediaFileItem_);
  }
  if (imageView_) imageView_->setDelegate(nullptr);
  if (ratingIndicator_) {
    delete ratingIndicator_->delegate();
    ratingIndicator_->setDelegate(nullptr);
  }
  for (MGPullDownButton* b : {pdbLanguage_, pdbType_, pdbDefinition_, pdbContentRating_})
    if (b) b->setDelegate(nullptr);
}

// Creates and places the widgets and connects their signals, then fills the menus. It must run
// before awakeFromNib(), which sets colours, limits and the mode's layout on widgets made here.
void MetaDataInfoWndCtrl::buildWindow() {
  setWindowTitle(localized("Fix Video Metadata"));
  setFixedSize(kWindowWidth, kWindowHeight);

  // Title bar.
  titleBar_ = new BackgroundView(this);
  titleBar_->setGeometry(0, 0, kWindowWidth, kTitleBarHeight);
  lblTitle_ = new QLabel(titleBar_);
  lblTitle_->setGeometry(0, 0, kWindowWidth, kTitleBarHeight);
  lblTitle_->setAlignment(Qt::AlignCenter);

  // File row.
  fileRow_ = new QWidget(this);
  fileRow_->setGeometry(20, 30, kWindowWidth - 40, 28);
  lblChooseFile_ = makeLabel(localized("Choose file:"), fileRow_, QRect(0, 2, 90, 24));
  tfPath_ = makeField(fileRow_, QRect(96, 2, 500, 24));
  tfPath_->setReadOnly(true);
  btnChoose_ = new MGHoverButton(fileRow_);
  btnChoose_->setGeometry(604, 0, 116, 28);
  btnChoose_->setTitle(localized("Load"));
  connect(btnChoose_, &QAbstractButton::clicked, this, [this] { load(); });

  // General box: language, type, name, season, episode and Search.
  generalBox_ = new DAZBox(this);
  generalBox_->setGeometry(20, 64, kWindowWidth - 40, 96);
  QWidget* general = generalBox_->contentView();
  makeLabel(localized("Language:"), general, QRect(0, 4, 80, 24));
  pdbLanguage_ = new MGPullDownButton(general);
  pdbLanguage_->setGeometry(86, 4, 140, 24);
  makeLabel(localized("Type:"), general, QRect(240, 4, 60, 24));
  pdbType_ = new MGPullDownButton(general);
  pdbType_->setGeometry(306, 4, 140, 24);
  makeLabel(localized("Name:"), general, QRect(0, 40, 80, 24));
  tfName_ = makeField(general, QRect(86, 40, 260, 24));
  lblSeason_ = makeLabel(localized("Season:"), general, QRect(350, 40, 60, 24));
  tfSeason_ = makeField(general, QRect(414, 40, 50, 24));
  lblEpisode_ = makeLabel(localized("Episode:"), general, QRect(466, 40, 64, 24));
  tfEpisode_ = makeField(general, QRect(534, 40, 50, 24));
  btnSearch_ = new MGHoverButton(general);
  btnSearch_->setGeometry(596, 38, 100, 28);
  btnSearch_->setTitle(localized("Search"));
  connect(btnSearch_, &QAbstractButton::clicked, this, [this] { search(); });

  // Artwork and results on the left.
  auto* artworkBox = new BackgroundView(this);
  artworkBox->setBackgroundColor(QColor(245, 245, 245));
  artworkBox->setBoundsLineColor(QColor(190, 190, 190));
  artworkBox_ = artworkBox;
  artworkBox_->setGeometry(20, 170, 200, 200);
  imageView_ = new MTWebImageView(artworkBox_);
  imageView_->setGeometry(1, 1, 198, 198);
  // The well takes a dropped or pasted picture; an empty one says how.
  imageView_->setPlaceholderText(
      localized("Drag a picture here, or click here and press Ctrl+V to paste one."));
  imageView_->setToolTip(localized(
      "Artwork: drag a picture here, or click here and press Ctrl+V to paste one. Delete removes it."));
  imageView_->setDelegate(this);
  resultTable_ = new QTableWidget(0, 1, this);
  resultTable_->setGeometry(20, 380, 200, 170);
  resultTable_->horizontalHeader()->hide();
  resultTable_->horizontalHeader()->setStretchLastSection(true);
  resultTable_->verticalHeader()->hide();
  resultTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  resultTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resultTable_->setVerticalScrollBar(new CustomizeScroller);
  connect(resultTable_, &QTableWidget::itemSelectionChanged, this,
          &MetaDataInfoWndCtrl::tableViewSelectionDidChange);

  // The ID3 panel: video or audio fields in a scroll view.
  scrollView_ = new QScrollArea(this);
  scrollView_->setGeometry(230, 170, kWindowWidth - 250, 250);
  scrollView_->setWidgetResizable(false);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The skin's scroller: a dark knob on a light track, where the knob is.
  scrollView_->setVerticalScrollBar(new CustomizeScroller);
  panelStack_ = new QStackedWidget;
  const int panelWidth = kWindowWidth - 250 - 20;

  videoPanel_ = new QWidget;
  int y = 6;
  // Makes the label, returns the frame for the field beside it and moves y down by 32. The first
  // row is at 6 and the second at 38; with a panel width of 490 each field is 364 wide.
  const auto row = [&](const char* label, QWidget* panel) {
    makeLabel(localized(label), panel, QRect(0, y, 110, 24));
    const QRect frame(116, y, panelWidth - 126, 24);
    y += 32;
    return frame;
  };
  tfEpisodeName_ = makeField(videoPanel_, row("Episode Name:", videoPanel_));
  const auto tokenField = [&](const char* label) {
    auto* field = new MGTokenField(videoPanel_);
    field->setGeometry(row(label, videoPanel_));
    // Names are separated by a vertical bar, so a comma can be part of a name.
    field->cell().setTokenizingCharacterSet(QStringLiteral("|"));
    return field;
  };
  tfActors_ = tokenField("Actors:");
  tfDirectors_ = tokenField("Directors:");
  tfScreenwriters_ = tokenField("screenwriters:");
  tfTagline_ = makeField(videoPanel_, row("Tagline:", videoPanel_));
  makeLabel(localized("Description:"), videoPanel_, QRect(0, y, 110, 24));
  tfDescription_ = new TSTTextGrowth(videoPanel_);
  tfDescription_->setGeometry(116, y, panelWidth - 126, 48);
  y += 56;
  lblVideoComment_ = makeLabel(localized("Comment:"), videoPanel_, QRect(0, y, 110, 24));
  tfVideoComment_ = new TSTTextGrowth(videoPanel_);
  tfVideoComment_->setGeometry(116, y, panelWidth - 126, 48);
  y += 56;
  // Five rows from 6 bring y to 166, the two growing fields add 56 each: the panel starts out 278
  // high, more than the 250 of the scroll view around it.
  videoPanel_->resize(panelWidth, y);

  audioPanel_ = new QWidget;
  y = 6;
  tfArtist_ = makeField(audioPanel_, row("Artist:", audioPanel_));
  tfAlbum_ = makeField(audioPanel_, row("Album:", audioPanel_));
  tfAlbumArtist_ = makeField(audioPanel_, row("Album Artist:", audioPanel_));
  tfYear_ = makeField(audioPanel_, QRect(116, y, 80, 24));
  makeLabel(localized("Year:"), audioPanel_, QRect(0, y, 110, 24));
  y += 32;
  // Builds a "number of count" row and hands both fields back through the pointers, so that the
  // track and disc rows share one layout.
  const auto numberOf = [&](const char* label, QLineEdit** number, QLineEdit** count) {
    makeLabel(localized(label), audioPanel_, QRect(0, y, 110, 24));
    *number = makeField(audioPanel_, QRect(116, y, 60, 24));
    auto* of = new QLabel(localized("Of"), audioPanel_);
    of->setGeometry(182, y, 24, 24);
    *count = makeField(audioPanel_, QRect(210, y, 60, 24));
    y += 32;
  };
  numberOf("Track:", &tfTrackNumber_, &tfTrackCount_);
  numberOf("Disc number:", &tfDiscNumber_, &tfDiscCount_);
  tfAudioComment_ = makeField(audioPanel_, row("Comments:", audioPanel_));
  lblBitRate_ = makeLabel(QString(), audioPanel_, QRect(0, y, 200, 24));
  lblBitRate_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  makeLabel(localized("BitRate:"), audioPanel_, QRect(0, y, 110, 24));
  lblBitRate_->move(116, y);
  y += 32;
  audioPanel_->resize(panelWidth, y);

  panelStack_->addWidget(videoPanel_);
  panelStack_->addWidget(audioPanel_);
  // The scroll area does not resize its content, so the stack has to be given the size of the
  // panel in front. typeChanged() and layoutVideoPanel() repeat this whenever the panel or its
  // height changes.
  panelStack_->resize(videoPanel_->size());
  scrollView_->setWidget(panelStack_);

  // Publish box: genre and release date (moved between the two panels),
  // content rating and definition for video, rating for audio.
  publishBox_ = new DAZBox(this);
  publishBox_->setGeometry(230, 426, kWindowWidth - 250, 124);
  publishStack_ = new QStackedWidget(publishBox_->contentView());
  publishStack_->setGeometry(0, 0, kWindowWidth - 270, 110);
  videoPublishPanel_ = new QWidget;
  audioPublishPanel_ = new QWidget;
  publishStack_->addWidget(videoPublishPanel_);
  publishStack_->addWidget(audioPublishPanel_);
  // Genre and release date exist once for both publish panels. They start in the video panel and
  // typeChanged() moves them to the one in use.
  lblGenre_ = makeLabel(localized("Genre:"), videoPublishPanel_, QRect(0, 4, 110, 24));
  cbxGenre_ = new MGComboBox(videoPublishPanel_);
  cbxGenre_->setGeometry(116, 4, 220, 24);
  cbxGenre_->setEditable(true);
  cbxGenre_->setInsertPolicy(QComboBox::NoInsert);
  lblReleaseDate_ =
      makeLabel(localized("Release Date:"), videoPublishPanel_, QRect(0, 36, 110, 24));
  tfReleaseDate_ = makeField(videoPublishPanel_, QRect(116, 36, 120, 24));
  makeLabel(localized("Comment Rating:"), videoPublishPanel_, QRect(0, 68, 110, 24));
  pdbContentRating_ = new MGPullDownButton(videoPublishPanel_);
  pdbContentRating_->setGeometry(116, 68, 120, 24);
  makeLabel(localized("Definition:"), videoPublishPanel_, QRect(240, 68, 80, 24));
  pdbDefinition_ = new MGPullDownButton(videoPublishPanel_);
  pdbDefinition_->setGeometry(326, 68, 80, 24);
  // Placed at 68 to leave the rows at 4 and 36 free for genre and release date when they move into
  // this panel.
  makeLabel(localized("Rating:"), audioPublishPanel_, QRect(0, 68, 110, 24));
  ratingIndicator_ = new CustomLevelIndicator(audioPublishPanel_);
  ratingIndicator_->setLevelIndicatorStyle(CustomLevelIndicator::kRating);
  ratingIndicator_->setGeometry(116, 70, 100, 20);
  ratingIndicator_->setMinValue(0);
  ratingIndicator_->setMaxValue(5);
  // The indicator gets a small relay instead of the window itself; the destructor deletes it.
  ratingIndicator_->setDelegate(new MetaDataRatingRelay(this));

  // Bottom buttons and the hidden gradient box.
  gradientBox_ = new QWidget(this);
  gradientBox_->setGeometry(0, kWindowHeight - 56, kWindowWidth, 56);
  gradientBox_->hide();
  btnCancel_ = new MGHoverButton(this);
  btnCancel_->setGeometry(kWindowWidth - 240, kWindowHeight - 46, 100, 30);
  btnCancel_->setTitle(localized("Cancel"));
  btnOK_ = new MGHoverButton(this);
  btnOK_->setGeometry(kWindowWidth - 130, kWindowHeight - 46, 100, 30);
  btnOK_->setTitle(style_ == kStyleFile ? localized("Save") : localized("OK"));
  connect(btnCancel_, &QAbstractButton::clicked, this, [this] { cancel(); });
  lblSaveStatus_ = new QLabel(this);
  lblSaveStatus_->setObjectName(QStringLiteral("saveStatusLabel"));
  lblSaveStatus_->setGeometry(20, kWindowHeight - 46, kWindowWidth - 280, 30);
  lblSaveStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblSaveStatus_->setTextFormat(Qt::PlainText);
  QPalette statusPalette = lblSaveStatus_->palette();
  statusPalette.setColor(QPalette::WindowText, kLabelColor);
  lblSaveStatus_->setPalette(statusPalette);
  lblSaveStatus_->hide();
  // One button serves both modes, and the mode is looked at when it is pressed: file mode writes
  // the file and stays open, media-item mode stores into the item and closes.
  connect(btnOK_, &QAbstractButton::clicked, this, [this] {
    if (style_ == kStyleFile)
      save();
    else
      ok();
  });

  // Whole-number fields.
  for (QLineEdit* f : {tfSeason_, tfEpisode_, tfYear_, tfTrackNumber_, tfTrackCount_, tfDiscNumber_,
                       tfDiscCount_}) {
    f->setValidator(new OnlyNumberFormatter(f));
    // The validator works while the user types; the filter checks once more when the field is left
    // or Return is pressed, see eventFilter().
    f->installEventFilter(this);
  }

  // Change notices.
  for (QLineEdit* f : {tfName_, tfSeason_, tfEpisode_, tfEpisodeName_, tfTagline_, tfReleaseDate_,
                       tfArtist_, tfAlbum_, tfAlbumArtist_, tfYear_, tfTrackNumber_, tfTrackCount_,
                       tfDiscNumber_, tfDiscCount_, tfAudioComment_})
    connect(f, &QLineEdit::textEdited, this, [this] { markChanged(); });
  for (MGTokenField* f : {tfActors_, tfDirectors_, tfScreenwriters_}) {
    connect(f, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // Unlike textEdited, this signal and the two of the genre box below can also come from values
    // set by code. markChanged() tells those apart by filling_.
    connect(f, &MGTokenField::tokensChanged, this, [this] { markChanged(); });
  }
  for (TSTTextGrowth* f : {tfDescription_, tfVideoComment_}) {
    connect(f, &TSTTextGrowth::userTextChanged, this, [this] { markChanged(); });
    // No context menu on a right click in the growing fields.
    f->setContextMenuPolicy(Qt::NoContextMenu);
  }
  connect(cbxGenre_, &QComboBox::currentIndexChanged, this, [this] { markChanged(); });
  connect(cbxGenre_, &QComboBox::editTextChanged, this, [this] { markChanged(); });
  // When a text field grows or shrinks, what lies below it must move and the panel must change its
  // height.
  connect(tfDescription_, &TSTTextGrowth::frameHeightChanged, this,
          &MetaDataInfoWndCtrl::descriptionFrameDidChange);
  connect(tfVideoComment_, &TSTTextGrowth::frameHeightChanged, this,
          &MetaDataInfoWndCtrl::commentFrameDidChange);

  buildMenus();
}

void MetaDataInfoWndCtrl::buildMenus() {
  // The menus are given their first selection here, which must not count as an edit by the user.
  filling_ = true;
  // Language: the 7 titles, tags 0 to 6; English selected.
  auto language = std::make_shared<CMMenu>();
  int tag = 0;
  // The tag is the position in the list. The search does not use it: langurage() finds the code by
  // the title shown.
  for (const auto& entry : MTMetaDataConfig::languageDictionary())
    language->addItemWithTitleTag(entry.first, tag++);
  pdbLanguage_->setCmmenu(language);
  pdbLanguage_->selectItemWithTag(0);
  pdbLanguage_->setDelegate(this);

  // Type.
  rebuildTypeMenuForFileType(0);
  pdbType_->setDelegate(this);

  // Genre.
  cbxGenre_->clear();
  for (const QString& genre : genreTitles())
    cbxGenre_->addItem(localized(genre.toUtf8().constData()));
  // Leaves the genre blank until a record is shown, rather than preselecting the first entry.
  cbxGenre_->setCurrentIndex(-1);
  cbxGenre_->setEditText(QString());

  // Definition.
  auto definition = std::make_shared<CMMenu>();
  definition->addItemWithTitleTag(QStringLiteral("SD"), 0);
  definition->addItemWithTitleTag(QStringLiteral("HD"), 1);
  pdbDefinition_->setCmmenu(definition);
  pdbDefinition_->selectItemAtIndex(0);
  pdbDefinition_->setDelegate(this);

  refreshContentRatingMenu();
  pdbContentRating_->setDelegate(this);
  filling_ = false;
}

// Offers the kinds that suit the file: type 1 gets music alone, type 2 the three video kinds and
// any other value all four. This keeps an audio file from being collected as a video, and the
// other way round. The change is not announced, so the caller selects a tag and calls
// typeChanged() afterwards, as mediaFileLoadFinish() does.
void MetaDataInfoWndCtrl::rebuildTypeMenuForFileType(int fileType) {
  auto menu = std::make_shared<CMMenu>();
  if (fileType == 1) {
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForMusic(), kKindMusic);
  } else if (fileType == 2) {
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForMovie(), kKindMovie);
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForTVShow(), kKindTVShow);
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForHomeVideos(), kKindHomeVideo);
  } else {
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForMovie(), kKindMovie);
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForTVShow(), kKindTVShow);
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForHomeVideos(), kKindHomeVideo);
    menu->addItemWithTitleTag(MTMetaDataConfig::typeForMusic(), kKindMusic);
  }
  // The old value is put back instead of false, because this can run inside a larger fill that
  // must stay marked as one.
  const bool wasFilling = filling_;
  filling_ = true;
  pdbType_->setCmmenu(menu);
  filling_ = wasFilling;
}

QStringList MetaDataInfoWndCtrl::genreTitles() {
  return {QStringLiteral("Action & Adventure"),
          QStringLiteral("Anime"),
          QStringLiteral("Classics"),
          QStringLiteral("Comedy"),
          QStringLiteral("Concert Films"),
          QStringLiteral("Documentary"),
          QStringLiteral("Drama"),
          QStringLiteral("Foreign"),
          QStringLiteral("Holiday"),
          QStringLiteral("Horror"),
          QStringLiteral("Independent"),
          QStringLiteral("Kids & Family"),
          QStringLiteral("Made for TV"),
          QStringLiteral("Music documentaries"),
          QStringLiteral("Music Feature Films"),
          QStringLiteral("Musicals"),
          QStringLiteral("Romance"),
          QStringLiteral("Sci-Fi & Fantasy"),
          QStringLiteral("Short Films"),
          QStringLiteral("Special interest"),
          QStringLiteral("Sports"),
          QStringLiteral("Thriller"),
          QStringLiteral("Urban"),
          QStringLiteral("Western")};
}

void MetaDataInfoWndCtrl::refreshContentRatingMenu() {
  // Home videos have no ratings of their own and keep the menu that is there, together with its
  // selection; a menu is built for them only if there is none yet.
  if (typeTag() == kKindHomeVideo && pdbContentRating_->numberOfItems() > 0) return;
  auto menu = std::make_shared<CMMenu>();
  menu->addItemWithTitleTag(localized("NO rated"), 0);
  if (typeTag() == kKindTVShow) {
    const char* titles[] = {"TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA"};
    // The tags are stored as numbers in the item's ID3 record, so they must not overlap between
    // the two lists: 0 is not rated, 1 to 5 are the film ratings, 6 is unrated and 7 to 12 are the
    // TV ratings. "PG-13" has index 2 and gets tag 3; "TV-14" has index 4 and gets tag 11.
    for (int i = 0; i < 6; ++i) menu->addItemWithTitleTag(QString::fromLatin1(titles[i]), 7 + i);
  } else {
    const char* titles[] = {"G", "PG", "PG-13", "R", "NC-17"};
    for (int i = 0; i < 5; ++i) menu->addItemWithTitleTag(QString::fromLatin1(titles[i]), 1 + i);
  }
  menu->addItemWithTitleTag(localized("Unrated"), 6);
  const bool wasFilling = filling_;
  filling_ = true;
  pdbContentRating_->setCmmenu(menu);
  // The new menu starts at its first entry, so a rating from a record has to be selected after
  // this call and not before it.
  pdbContentRating_->selectItemAtIndex(0);
  filling_ = wasFilling;
}

void MetaDataInfoWndCtrl::awakeFromNib() {
  // The setup adds validators and changes colours, so it is done once even if it is called again.
  if (initialize_) return;
  initialize_ = true;
  try {
    // 1. Skin.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(221 / 255.0, 221 / 255.0, 221 / 255.0));
    setPalette(p);
    setAutoFillBackground(true);
    generalBox_->setTitleColor(kLabelColor);
    btnChoose_->setButtonDisplayType(4);
    btnSearch_->setButtonDisplayType(5);
    btnOK_->setButtonDisplayType(5);
    btnCancel_->setButtonDisplayType(4);
    QPalette tp = resultTable_->palette();
    tp.setColor(QPalette::Base, QColor(239, 239, 239));
    resultTable_->setPalette(tp);
    for (QWidget* w : std::initializer_list<QWidget*>{cbxGenre_, tfActors_, tfDirectors_,
                                                      tfScreenwriters_, tfDescription_}) {
      QPalette wp = w->palette();
      wp.setColor(QPalette::Text, kLabelColor);
      w->setPalette(wp);
    }
    // 2. Title bar.
    titleBar_->setBackgroundColor(kTitleBarColor);
    lblTitle_->setText(localized("Fix Video Metadata"));
    QPalette lp = lblTitle_->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    lblTitle_->setPalette(lp);
    // 3. Unchanged; the three length limits.
    setMetaDataChanged(false);
    audioCommentFmt_ = new MaxLengthFormatter(this);
    videoCommentFmt_ = new MaxLengthFormatter(this);
    descriptionFmt_ = new MaxLengthFormatter(this);
    // The same limit of 250 characters is applied by updataDetailsWithMetadata() to texts that
    // come from a file or a search.
    for (MaxLengthFormatter* f : {audioCommentFmt_, videoCommentFmt_, descriptionFmt_})
      f->setMaximumLength(250);
    tfAudioComment_->setValidator(audioCommentFmt_);
    tfVideoComment_->setFormatter(videoCommentFmt_);
    tfDescription_->setFormatter(descriptionFmt_);
    tfDescription_->awakeFromNib();
    tfVideoComment_->awakeFromNib();
    // 4. Media-item mode: no file row; the general box takes its place.
    if (style_ == kStyleMediaItem) {
      fileRow_->hide();
      // Moves up over the hidden file row: from 30 to 150 instead of 64 to 160, still clear of the
      // artwork at 170.
      generalBox_->setGeometry(20, 30, kWindowWidth - 40, 120);
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error(
        QStringLiteral("Exception raised when awakefromnib in meta data wnd ctrl:%1")
            .arg(QString::fromUtf8(e.what())));
    // Passed on, since this runs in the constructor and a window that is only half set up must not
    // come into being.
    throw;
  }
}

void MetaDataInfoWndCtrl::windowDidLoad() {
  // Runs at the first showing only; showEvent() comes again each time the window is shown.
  if (windowLoaded_) return;
  windowLoaded_ = true;
  try {
    tfName_->setFocus();
    // Brings panels, season fields and rating menu in line with the selected kind before any
    // record is filled in.
    typeChanged();
    setMediaFileStatu(kStatusIdle);
    // Started before the load below, which needs the service. A failure is logged and the load is
    // still tried; it then reports its own result through the status.
    if (!MediaMetaManager::share().startService())
      IM_Logger::share().error("Failed to start metaData server!!!!");
    if (mediaItem_) {
      // ok() sets this flag. An item edited earlier shows those edits again, and an item never
      // confirmed is read from its file.
      if (hasLoadID3Info(*mediaItem_))
        updateDetailsWithIMMediaItem();
      else
        loadMediaMetaDataWithPath(mediaItem_->mediaPath());
    }
  } catch (const std::exception& e) {
    // Not passed on, because this is called from an event handler, and exceptions must not leave
    // those in Qt.
    IM_Logger::share().error(QStringLiteral("Exception raised when meta data info wnd did load :%1")
                                 .arg(QString::fromUtf8(e.what())));
  }
}

void MetaDataInfoWndCtrl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  windowDidLoad();
}

// ============================================================== opening

void MetaDataInfoWndCtrl::setDelegate(QObject* sender) {
  // The object is kept beside the cast pointer because the cast pointer alone cannot tell that its
  // object has been destroyed. A sender that is no MetaDataInfoWndCtrlDelegate leaves delegate_
  // null.
  delegateObject_ = sender;
  delegateIsObject_ = true;
  delegate_ = dynamic_cast<MetaDataInfoWndCtrlDelegate*>(sender);
}

void MetaDataInfoWndCtrl::setDelegate(MetaDataInfoWndCtrlDelegate* delegate) {
  delegateObject_ = nullptr;
  // A delegate given this way is not watched: the caller must reset it before the delegate is
  // destroyed.
  delegateIsObject_ = false;
  delegate_ = delegate;
}

MetaDataInfoWndCtrlDelegate* MetaDataInfoWndCtrl::delegate() const {
  if (delegateIsObject_ && !delegateObject_) return nullptr;  // the sender is gone
  return delegate_;
}

void MetaDataInfoWndCtrl::setOriginImage(const QImage& image) { originImage_ = image; }

void MetaDataInfoWndCtrl::setOriginImage(const QString& imagePath) {
  originImage_ = imagePath.isEmpty() ? QImage() : QImage(imagePath);
}

void MetaDataInfoWndCtrl::setMediaItem(const IM_MediaItemPtr& item) {
  mediaItem_ = item;
  canceled_ = false;
  // Remembered before anything can rename the item, so that cancel() can give the old name back.
  originName_ = item ? item->dstTitle() : QString();
  clearSearchList();
  int kind = kKindMovie;
  if (item && item->ID3Info())
    kind = item->ID3Info()->videoKind == 1 ? kKindMovie : item->ID3Info()->videoKind;
  // Kind first, then typeChanged(), then the values: the rating menu depends on the kind and is
  // reset when it is rebuilt, so a rating filled in earlier would be lost.
  selectTypeTag(kind);
  typeChanged();
  updateDetailsWithIMMediaItem();
}

int MetaDataInfoWndCtrl::runModalCenteredOn(const QRect& rect) {
  // Without a frame to centre on (the zero rectangle), the window goes to
  // the middle of the primary screen's usable area.
  QRect frame = rect;
  if (frame.isEmpty()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      frame = screen->availableGeometry();
  }
  // On a screen area of 1920 x 1080 at the origin the centre is (959, 539), and the 760 x 620
  // window goes to (579, 229).
  if (!frame.isEmpty()) move(frame.center() - QPoint(width() / 2, height() / 2));
  raise();
  return exec();
}

void MetaDataInfoWndCtrl::closeSheetWindow(int code) {
  // done() can lead back into reject() or closeEvent(). The flag keeps them from running cancel(),
  // which after OK would undo the name and picture just sent.
  closing_ = true;
  windowWillClose();
  done(code);
  closing_ = false;
}

// ============================================================== state

void MetaDataInfoWndCtrl::setMediaFileStatu(unsigned status) {
  mediaFileStatu_ = status;
  switch (status) {
    case kStatusLoading:
      IM_Logger::share().info("Start Loading MetaData......");
      addMaskEffectWithTitle(QString());
      break;
    case kStatusStarted:
      IM_Logger::share().info("Media file did start!!!!!!!!!!!!!!!!!!!");
      break;
    case kStatusLoaded:
    case kStatusLoadFailed:
    case kStatusSaved:
    case kStatusSaveFailed:
      removeMaskEffect();
      break;
    case kStatusSaving:
      addMaskEffectWithTitle(QString());
      break;
    default:
      break;
  }
  // Needed even where the mask did not change, because the button depends on the status itself as
  // well.
  refreshOKButton();
}

void MetaDataInfoWndCtrl::refreshOKButton() {
  // File mode: only with a loaded file that is not busy and a change to
  // save; media-item mode: whenever a field changed. Never under the mask.
  bool enabled = metaDataChanged_ && !maskShown_;
  // fileLoaded_ alone is not enough: it stays true from an earlier file when a later load fails,
  // and then the status keeps the button off.
  if (style_ == kStyleFile) {
    const bool busyOrEmpty = mediaFileStatu_ == kStatusIdle || mediaFileStatu_ == kStatusLoading ||
                             mediaFileStatu_ == kStatusStarted ||
                             mediaFileStatu_ == kStatusLoadFailed ||
                             mediaFileStatu_ == kStatusSaving;
    enabled = enabled && fileLoaded_ && mediaFileItem_ && !busyOrEmpty;
  }
  btnOK_->setEnabled(enabled);
}

void MetaDataInfoWndCtrl::setMetaDataChanged(bool changed) {
  metaDataChanged_ = changed;
  refreshOKButton();
}

void MetaDataInfoWndCtrl::markChanged() {
  // Covers the notices set off while a record is copied into the fields; without it showing a
  // record would look like an edit.
  if (filling_) return;
  // The note about the last save no longer fits once something is edited again.
  showSaveStatus(QString());
  setMetaDataChanged(true);
}

void MetaDataInfoWndCtrl::showSaveStatus(const QString& text) {
  lblSaveStatus_->setText(text);
  lblSaveStatus_->setVisible(!text.isEmpty());
}

void MetaDataInfoWndCtrl::setRating(int rating) {
  // An unchanged value is no edit. This also ends the round when the indicator reports a value
  // that was just taken over.
  if (rating == rating_) return;
  rating_ = rating;
  markChanged();
}

void MetaDataInfoWndCtrl::clickRating() { setRating(ratingIndicator_->intValue()); }

void MetaDataInfoWndCtrl::titleDidChange(const platform::Notification& notification) {
  if (filling_) return;
  // typeChanged() has to run for a new kind alone; language, definition and rating only count as
  // edits.
  if (notification.object.value<QObject*>() == pdbType_) typeChanged();
  markChanged();
}

void MetaDataInfoWndCtrl::imagePathDidChange(const platform::Notification& notification) {
  (void)notification;
  markChanged();
}

void MetaDataInfoWndCtrl::imageDidLoaded(const QImage& image) {
  // Passed on even during a fill, so that the owner sees the picture; markChanged() does its own
  // check of filling_.
  excuteID3PictureDidChange(image);
  markChanged();
}

void MetaDataInfoWndCtrl::excuteID3PictureDidChange(const QImage& picture) {
  // While the window is hidden, for instance when setMediaItem() fills it before it opens, the
  // picture's path goes into the item at once. In an open window it waits for OK, where
  // collectDetailsWithIMMediaItem() stores it.
  if (!isVisible() && mediaItem_) {
    const QString path = imageView_->saveImage();
    if (!canceled_ && mediaItem_->ID3Info() && !path.isEmpty())
      mediaItem_->ID3Info()->picturePath = path;
  }
  // After a cancel the owner has its original picture back, and a late download must not replace
  // it.
  if (!canceled_) sendPicture(picture);
}

void MetaDataInfoWndCtrl::sendShowName(const QString& name) {
  MetaDataInfoWndCtrlDelegate* d = delegate();
  // Without a delegate nothing happens at all, so the item's display name stays unchanged too.
  if (!d) return;
  if (mediaItem_) mediaItem_->setDisplayName(name);
  d->metaDataInfoCtrlShowNameDidChanged(this, name);
}

void MetaDataInfoWndCtrl::sendPicture(const QImage& image) {
  if (MetaDataInfoWndCtrlDelegate* d = delegate())
    d->metaDataInfoCtrlId3PictureDidChanged(this, image);
}

void MetaDataInfoWndCtrl::beep() {
  ++beepCount_;
  QApplication::beep();
}

// ============================================================== kinds

int MetaDataInfoWndCtrl::typeTag() const {
  // With nothing selected the kind counts as a movie, so callers always get a usable tag.
  return pdbType_->selectedItem() ? pdbType_->selectedTag() : kKindMovie;
}

void MetaDataInfoWndCtrl::selectTypeTag(int tag) {
  const bool wasFilling = filling_;
  filling_ = true;
  // A tag missing from the menu falls back to the first entry, for example a video kind while the
  // music menu is shown.
  if (!pdbType_->selectItemWithTag(tag)) pdbType_->selectItemAtIndex(0);
  filling_ = wasFilling;
}

int MetaDataInfoWndCtrl::mediaMetaTypeForVKind(int tag) {
  // The tags of movies and TV shows serve as the record's media type unchanged; music becomes 1
  // and the remaining kind 25. tagForMediaMetaType() is the way back.
  if (tag == kKindMovie || tag == kKindTVShow) return tag;
  if (tag == kKindMusic) return 1;
  return 25;
}

int MetaDataInfoWndCtrl::tagForMediaMetaType(int mediaType, int fileType) {
  switch (mediaType) {
    case 1:
      return kKindMusic;
    case 25:
      return kKindHomeVideo;
    case 10:
      return kKindTVShow;
    default:
      // A media type without a kind of its own is settled by the file type: music for an audio
      // file, a movie for all others.
      return fileType == 1 ? kKindMusic : kKindMovie;
  }
}

// Brings the window in line with the selected kind: season and episode fields, the Search button,
// the two panels and the rating menu. selectTypeTag() selects quietly, so code that uses it has to
// call this itself; a choice by the user gets here through titleDidChange().
void MetaDataInfoWndCtrl::typeChanged() {
  const int t = typeTag();
  const bool tv = t == kKindTVShow;
  for (QWidget* w : std::initializer_list<QWidget*>{lblSeason_, tfSeason_, lblEpisode_, tfEpisode_})
    w->setVisible(tv);
  if (t == kKindHomeVideo) {
    btnSearch_->setEnabled(false);
    // There is no search for home videos, so results of an earlier kind would have no use.
    clearSearchList();
  } else {
    btnSearch_->setEnabled(true);
  }
  const bool audio = t == kKindMusic;
  QWidget* panel = audio ? audioPanel_ : videoPanel_;
  panelStack_->setCurrentWidget(panel);
  panelStack_->resize(panel->size());
  for (QLineEdit* f : panel->findChildren<QLineEdit*>()) {
    if (!f->isReadOnly()) continue;
    QPalette p = f->palette();
    p.setColor(QPalette::Text, kLabelColor);
    f->setPalette(p);
  }
  QWidget* publish = audio ? audioPublishPanel_ : videoPublishPanel_;
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblGenre_, cbxGenre_, lblReleaseDate_, tfReleaseDate_}) {
    // setParent() hides a widget and moves it to the corner of its new parent, so the frame is
    // saved first and the widget is shown again after. Both panels therefore use the same
    // coordinates.
    const QRect frame = w->geometry();
    w->setParent(publish);
    w->setGeometry(frame);
    w->show();
  }
  // The music panel has no content rating, so the video menu keeps its state while music is
  // selected.
  if (!audio) refreshContentRatingMenu();
  publishStack_->setCurrentWidget(publish);
}

// ============================================================== rules

QString MetaDataInfoWndCtrl::filterDVDTitle(const QString& title) {
  const QString marker = QStringLiteral("_Title_");
  // Cuts a disc title down to its readable part. "MY_MOVIE_DISC_Title_1" is cut at the marker to
  // "MY_MOVIE_DISC", loses its last piece and becomes "MY MOVIE".
  const int at = title.indexOf(marker);
  if (at >= 0) {
    QStringList pieces = title.left(at).split(QLatin1Char('_'));
    // With a single piece, as in "MOVIE_Title_1", nothing would be left after dropping the last
    // one, so the answer is a null string.
    if (pieces.size() <= 1) return {};
    pieces.removeLast();
    return pieces.join(QLatin1Char(' '));
  }
  // Without the marker only the underscores are replaced: "My_Film" becomes "My Film".
  QString out = title;
  return out.replace(QLatin1Char('_'), QLatin1Char(' '));
}

int MetaDataInfoWndCtrl::tagForResolutionString(const QString& resolution, int defaultTag) {
  // Expects width*height. "1920*1080" gives 2, "1280*720" gives 1 and "720*480" gives 0; both
  // sides must reach the limit. Text that is not two parts gives the default, while two parts that
  // are no numbers count as 0 and give 0.
  const QStringList parts = resolution.split(QLatin1Char('*'));
  if (parts.size() != 2) return defaultTag;
  const int w = parts[0].trimmed().toInt();
  const int h = parts[1].trimmed().toInt();
  if (w >= 1920 && h >= 1080) return 2;
  if (w >= 1280 && h >= 720) return 1;
  return 0;
}

QString MetaDataInfoWndCtrl::getLocalizedGenre(const QString& genre) {
  // A genre tag can list several names; the first that is not blank is shown. "|Drama|Comedy"
  // gives the localised "Drama".
  for (const QString& component : genre.split(QLatin1Char('|'))) {
    if (component.trimmed().isEmpty()) continue;
    return platform::LocalizedString(component);
  }
  return {};
}

bool MetaDataInfoWndCtrl::isKeywordValid(const QString& keyword) {
  return !keyword.isNull() && !keyword.trimmed().isEmpty();
}

QString MetaDataInfoWndCtrl::errMsg(int code) const {
  switch (code) {
    case 0:
      return localized("Media file service was interrupted by unknown exceptions.");
    case 1:
      return localized("File does not exist.");
    case 2:
      return localized("Unsupported file format.");
    case 3:
      return localized("Please add file before searching for the metadata.");
    case 4:
      // Depends on bAudio_, which mediaFileDidFailed() sets just before it shows the message.
      return bAudio_ ? localized("Audio metadata save failed.")
                     : localized("Video metadata save failed.");
    default:
      return localized("Unknown error.");
  }
}

QString MetaDataInfoWndCtrl::generateFileName() {
  // Reads the name from the fields, so they must be filled first. A TV show with an episode name
  // gives "Show_Pilot"; without one, season 1 and episode 2 give "Show_1_2".
  const QString name = tfName_->text();
  if (typeTag() != kKindTVShow) return name.isEmpty() ? QString() : name;
  const QString episodeName = tfEpisodeName_->text();
  if (!episodeName.isEmpty()) return QStringLiteral("%1_%2").arg(name, episodeName);
  // A side effect of this case: the show's name is also written to the item's ID3 record.
  if (mediaItem_ && mediaItem_->ID3Info()) mediaItem_->ID3Info()->show = name;
  return QStringLiteral("%1_%2_%3").arg(name, tfSeason_->text(), tfEpisode_->text());
}

// ============================================================== filling

void MetaDataInfoWndCtrl::scrolltoTop() { scrollView_->verticalScrollBar()->setValue(0); }

void MetaDataInfoWndCtrl::updateDetailsWithIMMediaItem() {
  if (!mediaItem_) return;
  const IM_ID3InfoPtr id3 = mediaItem_->ID3Info();
  if (!id3) return;
  // From here to the reset at the end there must be no early return, or later edits by the user
  // would be ignored. The checks that can return therefore come first.
  filling_ = true;
  // A stored kind of 1 is taken as a movie, as in setMediaItem().
  const int kind = id3->videoKind == 1 ? kKindMovie : id3->videoKind;
  const bool tvKind = kind == kKindTVShow;
  QString title = id3->title;
  if (title.isEmpty()) title = mediaItem_->dstTitle();
  if (mediaItem_->isDVDTitle() || mediaItem_->isDVDChapter()) title = filterDVDTitle(title);
  // For a TV show the Name field holds the show and the Episode Name field the title; for other
  // kinds it is the other way round. collectDetailsWithIMMediaItem() swaps them back in the same
  // manner.
  tfName_->setText(tvKind ? id3->show : title);
  // A negative number, which no user could mean, is shown as 0.
  tfSeason_->setText(QString::number(std::max(0, id3->season)));
  tfEpisode_->setText(QString::number(std::max(0, id3->episode)));
  tfEpisodeName_->setText(tvKind ? id3->title : id3->show);
  tfActors_->setTokens(id3->actors);
  tfDirectors_->setTokens(id3->directors);
  tfScreenwriters_->setTokens(id3->screenwriters);
  tfTagline_->setText(id3->tagline);
  tfDescription_->setStringValue(id3->description);
  tfVideoComment_->setStringValue(id3->comment);
  tfReleaseDate_->setText(id3->releaseDate);
  cbxGenre_->setEditText(getLocalizedGenre(id3->genre));
  const bool ratingTag = !id3->contentRating.isEmpty();
  // toInt() turns an empty text into 0 and also an unreadable one; a rating that is not in the
  // menu of the current kind falls back to the first entry.
  if (!ratingTag || !pdbContentRating_->selectItemWithTag(id3->contentRating.toInt()))
    pdbContentRating_->selectItemAtIndex(0);
  const QString resolution = dstResolution(*mediaItem_);
  // The output resolution decides when it can be read; the stored definition is only the fallback.
  pdbDefinition_->selectItemWithTag(tagForResolutionString(resolution, id3->definition.toInt()));
  tfArtist_->setText(id3->artist);
  tfAlbum_->setText(id3->album);
  tfAlbumArtist_->setText(id3->albumArtist);
  tfYear_->setText(numberText(id3->year));
  tfTrackNumber_->setText(id3->trackNumber);
  tfTrackCount_->setText(id3->trackCount);
  tfDiscNumber_->setText(id3->discNumber);
  tfDiscCount_->setText(id3->discCount);
  tfAudioComment_->setText(id3->comment);
  // Set directly and before the indicator, so that a notice from the indicator finds no difference
  // in setRating().
  rating_ = id3->rating;
  ratingIndicator_->setIntValue(id3->rating);
  lblBitRate_->setText(id3->bitrate > 0 ? QStringLiteral("%1kb/s").arg(id3->bitrate) : QString());
  // Calls back through imageDidLoaded() at once, still within the fill, so the owner gets the
  // picture and nothing is marked as changed.
  imageView_->setImagePath(id3->picturePath);
  filling_ = false;
  scrolltoTop();
}

// A conversion item's file without a title tag: the Name field shows the
// item's own title, as it does for the item's ID3 information, so that the
// row keeps a name and the output gets a title.
void MetaDataInfoWndCtrl::nameBlankRecordAfterItem(MediaMetaData& record) const {
  if (!mediaItem_) return;
  auto* video = dynamic_cast<VideoMediaMetaData*>(&record);
  // A reference, so the name is changed in the record itself. For a TV show, type 10, the show's
  // name belongs in the Name field, for others the title.
  QString& name = video && video->mediaType == 10 ? video->tvname : record.title;
  // A name made of blanks counts as missing; a real name is never replaced.
  if (!name.trimmed().isEmpty()) return;
  QString title = mediaItem_->dstTitle();
  if (mediaItem_->isDVDTitle() || mediaItem_->isDVDChapter()) title = filterDVDTitle(title);
  name = title;
}

void MetaDataInfoWndCtrl::updataDetailsWithMetadata(const MediaMetaDataPtr& record) {
  // Comes before the null check: callers pass null just to take the mask away while the fields
  // keep their contents.
  removeMaskEffect();
  if (!record) return;
  filling_ = true;
  cbxGenre_->setEditText(getLocalizedGenre(record->genre));
  tfReleaseDate_->setText(record->releaseDate);
  if (auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(record)) {
    const bool tv = video->mediaType == 10;
    // The same exchange of show and title for TV as with the item's ID3 record;
    // collectDetailsWithMetadata() reverses it.
    tfName_->setText(tv ? video->tvname : video->title);
    tfSeason_->setText(video->season);
    tfEpisode_->setText(video->episode);
    tfEpisodeName_->setText(tv ? video->title : video->tvname);
    tfActors_->setTokens(video->actors);
    tfDirectors_->setTokens(video->directors);
    tfScreenwriters_->setTokens(video->screenWriters);
    tfTagline_->setText(video->tagLine);
    // Cut to the 250 characters that the field's formatter allows, since a searched overview can
    // be longer.
    tfDescription_->setStringValue(video->overview.left(250));
    tfVideoComment_->setStringValue(video->comment.left(250));
    // The record holds the rating as text and the menu works with tags. A rating that the current
    // menu lacks selects the first entry.
    if (!pdbContentRating_->selectItemWithTag(
            MediaMetaRating::movieRatingFromStr(video->contentRating)))
      pdbContentRating_->selectItemAtIndex(0);
    pdbDefinition_->selectItemWithTag(video->hdVideo);
    imageView_->setImagePath(video->banner);
  } else if (auto audio = std::dynamic_pointer_cast<AudioMediaMetaData>(record)) {
    tfName_->setText(audio->title);
    tfArtist_->setText(audio->artist);
    tfAlbum_->setText(audio->album);
    tfAlbumArtist_->setText(audio->albumArtist);
    tfYear_->setText(numberText(audio->year));
    tfTrackNumber_->setText(numberText(audio->trackNumber));
    tfTrackCount_->setText(numberText(audio->trackCount));
    tfDiscNumber_->setText(numberText(audio->discNumber));
    tfDiscCount_->setText(numberText(audio->discCount));
    tfAudioComment_->setText(audio->comment.left(250));
    const int rating = audio->rating.toInt();
    ratingIndicator_->setIntValue(rating);
    // setRating() runs outside the fill, so a rating that differs from the last one counts as a
    // change. After a file is loaded mediaFileLoadFinish() takes that mark back.
    filling_ = false;
    setRating(rating);
    filling_ = true;
    if (audio->bitrate >= 1) {
      // Kept as a number for collectDetailsWithIMMediaItem(), because the label holds text with
      // its unit.
      audioBitRate_ = audio->bitrate;
      lblBitRate_->setText(QStringLiteral("%1kb/s").arg(audio->bitrate));
    } else {
      lblBitRate_->setText(QString());
    }
    imageView_->setImagePath(audio->artworkUrl);
  }
  filling_ = false;
  // Sent after the fields are filled, as generateFileName() builds the name from them.
  sendShowName(generateFileName());
  scrolltoTop();
}

void MetaDataInfoWndCtrl::collectDetailsWithMetadata(const MediaMetaDataPtr& record) {
  if (!record) return;
  // Can write a file, and can give a web address or a null string instead of a file path; the
  // record takes whichever comes.
  const QString imagePath = imageView_->saveImage();
  record->genre = cbxGenre_->currentText();
  record->releaseDate = tfReleaseDate_->text();
  if (auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(record)) {
    video->actors = tfActors_->tokens();
    video->directors = tfDirectors_->tokens();
    video->screenWriters = tfScreenwriters_->tokens();
    video->tagLine = tfTagline_->text();
    video->overview = tfDescription_->stringValue();
    video->comment = tfVideoComment_->stringValue();
    video->banner = imagePath;
    video->artworkPath = imagePath;
    video->hdVideo = pdbDefinition_->selectedTag();
    // Must be set before the names are stored, since the test below depends on the new type and
    // not on the one the file had.
    video->mediaType = mediaMetaTypeForVKind(typeTag());
    video->contentRating = MediaMetaRating::movieRatingToStr(pdbContentRating_->selectedTag());
    video->season = tfSeason_->text();
    video->episode = tfEpisode_->text();
    if (video->mediaType != 10) {
      video->title = tfName_->text();
      video->tvname = tfEpisodeName_->text();
    } else {
      // A TV record keeps the episode name as its title and the show in tvname, the reverse of the
      // fields' order.
      video->title = tfEpisodeName_->text();
      video->tvname = tfName_->text();
    }
  } else if (auto audio = std::dynamic_pointer_cast<AudioMediaMetaData>(record)) {
    audio->title = tfName_->text();
    audio->artist = tfArtist_->text();
    audio->album = tfAlbum_->text();
    audio->albumArtist = tfAlbumArtist_->text();
    // An empty or unreadable number becomes 0, which numberText() shows as empty the next time.
    audio->year = tfYear_->text().toInt();
    audio->trackNumber = tfTrackNumber_->text().toInt();
    audio->trackCount = tfTrackCount_->text().toInt();
    audio->discNumber = tfDiscNumber_->text().toInt();
    audio->discCount = tfDiscCount_->text().toInt();
    audio->comment = tfAudioComment_->text();
    audio->artworkPath = imagePath;
    audio->rating = QString::number(ratingIndicator_->intValue());
  }
}

void MetaDataInfoWndCtrl::collectDetailsWithIMMediaItem() {
  if (!mediaItem_ || !mediaItem_->ID3Info()) return;
  IM_ID3Info& id3 = *mediaItem_->ID3Info();
  const int kind = typeTag();
  id3.videoKind = kind;
  id3.picturePath = imageView_->saveImage();
  // Stored for all kinds first; the TV branch further down exchanges title and show.
  id3.title = tfName_->text();
  id3.releaseDate = tfReleaseDate_->text();
  id3.genre = cbxGenre_->currentText();
  // Video and music fields are kept apart: only those of the selected kind are written, the others
  // stay in the record as they were.
  if (kind != kKindMusic) {
    id3.season = tfSeason_->text().toInt();
    id3.episode = tfEpisode_->text().toInt();
    id3.show = tfEpisodeName_->text();
    id3.actors = tfActors_->tokens();
    id3.directors = tfDirectors_->tokens();
    id3.screenwriters = tfScreenwriters_->tokens();
    id3.tagline = tfTagline_->text();
    id3.description = tfDescription_->stringValue();
    id3.comment = tfVideoComment_->stringValue();
    id3.definition = QString::number(pdbDefinition_->selectedTag());
    id3.contentRating = QString::number(pdbContentRating_->selectedTag());
    if (kind == kKindTVShow) {
      // A TV show gets an album made from show and season, such as "My Show, Season 2". The season
      // is taken as typed, so an empty field leaves its place blank.
      id3.album = QStringLiteral("%1, Season %2").arg(tfName_->text(), tfSeason_->text());
      id3.title = tfEpisodeName_->text();
      id3.show = tfName_->text();
    }
  } else {
    id3.artist = tfArtist_->text();
    id3.album = tfAlbum_->text();
    id3.albumArtist = tfAlbumArtist_->text();
    id3.year = tfYear_->text().toInt();
    id3.trackNumber = tfTrackNumber_->text();
    id3.trackCount = tfTrackCount_->text();
    id3.discNumber = tfDiscNumber_->text();
    id3.discCount = tfDiscCount_->text();
    id3.comment = tfAudioComment_->text();
    id3.rating = ratingIndicator_->intValue();
    // Without a known bit rate the value already in the record stays.
    if (audioBitRate_ >= 1) id3.bitrate = audioBitRate_;
  }
  // Comes after all fields are stored, since it prepares the encoding data from them; the DVD case
  // below then reads that data.
  id3.setDataInfoToEncoding();
  // DVD titles and chapters also carry the metadata in their encoding parameters, so the result is
  // copied there too, if the item has parameters.
  if ((mediaItem_->isDVDTitle() || mediaItem_->isDVDChapter()) && mediaItem_->encodeParam())
    mediaItem_->encodeParam()->metaDataInfo = id3.encodingMetaData();
}

// ============================================================== file mode

void MetaDataInfoWndCtrl::load() {
  // Names on Linux are case-sensitive: SONG.MP3 must be offered as well as
  // song.mp3. The sound files whose tags the service also writes (WAV, AIFF,
  // Opus) are offered beside the list's own types.
  QStringList types = FormatSupportUtil::mediaInfoSupportTypes();
  for (const char* extra : {"wav", "aiff", "opus"})
    if (!types.contains(QLatin1String(extra))) types << QString::fromLatin1(extra);
  QStringList patterns;
  // Each type is listed in small and in capital letters: "mp3" gives "*.mp3 *.MP3".
  for (const QString& ext : types)
    patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
  QFileDialog panel(
      this, QString(), QString(),
      QStringLiteral("%1 (%2)").arg(localized("Media Files"), patterns.join(QLatin1Char(' '))));
  panel.setOption(QFileDialog::HideNameFilterDetails, true);
  panel.setFileMode(QFileDialog::ExistingFile);
  panel.setLabelText(QFileDialog::Accept, localized("Load"));
  panel.setWindowModality(Qt::WindowModal);
  if (panel.exec() != QDialog::Accepted) return;
  const QStringList chosen = panel.selectedFiles();
  if (chosen.isEmpty()) {
    IM_Logger::share().info("no media file selected!!!!!");
    return;
  }
  tfPath_->setText(chosen.last());
  loadMediaMetaDataWithPath(chosen.last());
}

void MetaDataInfoWndCtrl::dropFileRecord() {
  if (!mediaFileItem_) return;
  // Cut off before the item is removed, so that a read or save still running for it cannot report
  // to this window any more.
  mediaFileItem_->setDelegate(nullptr);
  MediaMetaManager::share().removeMediaItem(mediaFileItem_);
  mediaFileItem_.reset();
}

void MetaDataInfoWndCtrl::loadMediaMetaDataWithPath(const QString& path) {
  if (path.isEmpty()) return;
  // A load or save under way owns the current file item and the mask; replacing the item now would
  // lose its answer.
  if (mediaFileStatu_ == kStatusLoading || mediaFileStatu_ == kStatusStarted ||
      mediaFileStatu_ == kStatusSaving)
    return;
  if (style_ == kStyleFile && tfPath_->text() != path) tfPath_->setText(path);
  showSaveStatus(QString());
  // The earlier file is let go even if the new one turns out not to load.
  dropFileRecord();
  mediaFileItem_ = MediaMetaManager::share().loadMediaItem(path);
  if (!mediaFileItem_) {
    IM_Logger::share().error("Failed to load media item");
    setMediaFileStatu(kStatusLoadFailed);
    return;
  }
  mediaFileItem_->setDelegate(this);
  // Set before the read starts, so that an answer arriving during readMetaInfo() is not
  // overwritten by an older status.
  setMediaFileStatu(kStatusLoading);
  if (!mediaFileItem_->readMetaInfo()) {
    IM_Logger::share().error("Failed to load media item");
    setMediaFileStatu(kStatusLoadFailed);
  }
}

void MetaDataInfoWndCtrl::mediaFileDidStart(MediaFileItem* item) {
  (void)item;
  setMediaFileStatu(kStatusStarted);
}

void MetaDataInfoWndCtrl::mediaFileLoadFinish(MediaFileItem* item) {
  // Takes the mask away in any case, also when the file brings no record to show.
  setMediaFileStatu(kStatusLoaded);
  const MediaMetaDataPtr record = item ? item->metaData() : nullptr;
  if (!record) return;
  try {
    const int fileType = item->fileType();
    // Type 1 is audio and type 2 video, as in rebuildTypeMenuForFileType(); other files go to the
    // handler below and leave the fields as they were.
    if (fileType != 1 && fileType != 2) throw std::runtime_error("unsupported file type");
    // The order matters: the menu must offer the kind before it is selected, and typeChanged()
    // must have built the right rating menu before the values go in.
    rebuildTypeMenuForFileType(fileType);
    selectTypeTag(tagForMediaMetaType(record->mediaType, fileType));
    typeChanged();
    // Done before the fill, as it puts the missing name into the record from which the fields are
    // filled.
    if (style_ == kStyleMediaItem) nameBlankRecordAfterItem(*record);
    updataDetailsWithMetadata(record);
    clearSearchList();
    auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(record);
    originImagePath_ = video ? video->banner : QString(QLatin1String(""));
    fileLoaded_ = true;
    // Comes after the fill, which can mark a change through the rating; a file just loaded has no
    // edits.
    setMetaDataChanged(false);
    // Makes the next search a full one, since the results of the earlier file have been cleared.
    lastSearchKeyWord_.clear();
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("Exception raised when load file finished : %1")
                                 .arg(QString::fromUtf8(e.what())));
    setMetaDataChanged(false);
  }
}

void MetaDataInfoWndCtrl::save() {
  if (!mediaFileItem_) return;
  if (mediaFileStatu_ == kStatusLoading || mediaFileStatu_ == kStatusStarted) {
    IM_Logger::share().info("Loading file......");
    return;
  }
  if (mediaFileStatu_ == kStatusSaving) {
    IM_Logger::share().info("Is saving......");
    return;
  }
  // The button is already off in these states; the checks repeat it for calls that come some other
  // way.
  if (mediaFileStatu_ == kStatusIdle || mediaFileStatu_ == kStatusLoadFailed) return;
  const int answer =
      MGMessageBox::question(localized("Do you want to save the change?"), QString(),
                             localized("Yes"), localized("No"), QImage(), frameGeometry());
  // The question box runs its own event loop, so the file item can have been dropped while it was
  // open.
  if (answer != 1 || !mediaFileItem_) return;
  showSaveStatus(QString());
  setMediaFileStatu(kStatusSaving);
  // Writes straight into the record of the file item, the one that saveMetaInfo() stores.
  collectDetailsWithMetadata(mediaFileItem_->metaData());
  if (!mediaFileItem_->saveMetaInfo()) {
    IM_Logger::share().error("Is saving......");
    setMediaFileStatu(kStatusSaveFailed);
  }
}

void MetaDataInfoWndCtrl::mediaFileSaveFinish(MediaFileItem* item) {
  setMediaFileStatu(kStatusSaved);
  // The window stays open after a save: say that it is done.
  const QString path = item ? item->path() : tfPath_->text();
  // A translation may carry the placeholder "%@", which arg() does not know, so it is turned into
  // "%1" first. For "/music/a.mp3" the note names "a.mp3".
  showSaveStatus(localized("The metadata was saved to “%1”.")
                     .replace(QStringLiteral("%@"), QStringLiteral("%1"))
                     .arg(QFileInfo(path).fileName()));
}

void MetaDataInfoWndCtrl::showErrorMessage(int code) {
  MGMessageBox::warning(localized("Error occured"), QString(), errMsg(code), localized("Ok"),
                        QImage(), frameGeometry());
}

void MetaDataInfoWndCtrl::mediaFileDidFailed(MediaFileItem* item, const MediaFileError& error) {
  switch (error.code) {
    case 1:
    case 2:
      // Codes 1 and 2 end a load. Only file mode shows a message, since in media-item mode the
      // user did not pick a file here.
      setMediaFileStatu(kStatusLoadFailed);
      if (style_ == kStyleFile) showErrorMessage(error.code);
      break;
    case 3:
    case 4: {
      setMediaFileStatu(kStatusSaveFailed);
      const MediaMetaDataPtr record = item ? item->metaData() : nullptr;
      // Chosen from the record's own type, so that the text for a failed save speaks of audio or
      // video.
      bAudio_ = std::dynamic_pointer_cast<AudioMediaMetaData>(record) != nullptr;
      showErrorMessage(error.code);
      break;
    }
    case 0:
      // Code 0 means the service is gone and no further answer will come, so the mask goes first
      // and the window closes after the message.
      removeMaskEffect();
      MGMessageBox::warning(errMsg(0), QString(), QString(), localized("Close"), QImage(),
                            frameGeometry());
      closeSheetWindow();
      break;
    default:
      showErrorMessage(error.code);
      break;
  }
}

// ============================================================== media-item mode

void MetaDataInfoWndCtrl::ok() {
  // Leaves pictures sent from here on to pass, see excuteID3PictureDidChange().
  canceled_ = false;
  if (mediaItem_) {
    // From now on windowDidLoad() shows the item's own record instead of reading the file.
    setHasLoadID3Info(*mediaItem_, true);
    collectDetailsWithIMMediaItem();
  }
  // Follows the collecting and comes before the close, while the delegate still has the window
  // open.
  sendShowName(generateFileName());
  closeSheetWindow(QDialog::Accepted);
}

void MetaDataInfoWndCtrl::cancel() {
  // Cancel can be reached from the button, Escape and the close box; the originals are given back
  // once.
  if (canceled_) return;
  sendShowName(originName_);
  sendPicture(originImage_);
  canceled_ = true;
  // A file still being read must not report to a window that is closing.
  dropFileRecord();
  removeMaskEffect();
  // reject() and closeEvent() set closing_ and finish the closing themselves; only the Cancel
  // button needs it done here.
  if (!closing_) closeSheetWindow();
}

void MetaDataInfoWndCtrl::windowWillClose() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MetaDataInfoWndCtrl::reject() {
  // The close box and Escape run Cancel.
  if (!canceled_ && !closing_) {
    // Keeps cancel() from calling closeSheetWindow(), which would end the dialog a second time
    // while this call is doing so.
    closing_ = true;
    cancel();
    closing_ = false;
  }
  windowWillClose();
  QDialog::reject();
}

void MetaDataInfoWndCtrl::closeEvent(QCloseEvent* event) {
  // QDialog::closeEvent() can call reject() in turn; by then canceled_ is set, so the originals
  // are not sent twice.
  if (!canceled_ && !closing_) {
    closing_ = true;
    cancel();
    closing_ = false;
  }
  QDialog::closeEvent(event);
}

// ============================================================== layout

void MetaDataInfoWndCtrl::descriptionFrameDidChange(int delta) {
  // Moves what lies below the description by the change in height. If it grows from 48 to 80,
  // delta is 32: the comment goes from 222 to 254 and the panel from 278 to 310. A negative delta
  // moves it all back.
  lblVideoComment_->move(lblVideoComment_->x(), lblVideoComment_->y() + delta);
  tfVideoComment_->move(tfVideoComment_->x(), tfVideoComment_->y() + delta);
  videoPanel_->resize(videoPanel_->width(), videoPanel_->height() + delta);
  layoutVideoPanel();
}

void MetaDataInfoWndCtrl::commentFrameDidChange(int delta) {
  videoPanel_->resize(videoPanel_->width(), videoPanel_->height() + delta);
  layoutVideoPanel();
}

void MetaDataInfoWndCtrl::layoutVideoPanel() {
  // While the music panel is in front the stack must keep that panel's size; typeChanged() applies
  // the new video size when it returns.
  if (panelStack_->currentWidget() == videoPanel_) panelStack_->resize(videoPanel_->size());
}

bool MetaDataInfoWndCtrl::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  // Installed on the number fields only. The check runs when the field is left or Return is
  // pressed, and the event still goes on to the field.
  if (field && (event->type() == QEvent::FocusOut ||
                (event->type() == QEvent::KeyPress &&
                 (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)))) {
    if (!OnlyNumberFormatter::isPartialStringValid(field->text())) didFailToFormatString(field);
  }
  return QDialog::eventFilter(watched, event);
}

void MetaDataInfoWndCtrl::didFailToFormatString(QLineEdit* field) {
  IM_Logger::share().info("didFailToFormatString");
  MGMessageBox::message(localized("The value “%1” is invalid.")
                            .replace(QStringLiteral("%@"), QStringLiteral("%1"))
                            .arg(field->text()),
                        QString(), localized("Please provide a valid value."), localized("OK"),
                        localized("Discard Change"), QImage(), frameGeometry());
}

// ============================================================== busy mask

bool MetaDataInfoWndCtrl::isMaskShown() const { return maskShown_; }

void MetaDataInfoWndCtrl::addMaskEffectWithTitle(const QString& title) {
  // The mask lives from one showing to the next removal. A second call while it is up keeps the
  // view, changes the title and starts a new time limit.
  if (!maskView_) {
    maskView_ = new SimpleHUDView(this);
    maskView_->setGeometry(0, kTitleBarHeight, kWindowWidth, kWindowHeight - kTitleBarHeight);
    maskView_->setDrawRoundRect(true);
    maskView_->setTitleColor(kLabelColor);
    maskView_->progressIndicator();
    maskView_->lable();
  }
  maskView_->setTitle(title.isNull() ? QString(QLatin1String("")) : title);
  maskView_->raise();
  maskView_->show();
  maskView_->setFocus();
  maskView_->startAnimation();
  maskShown_ = true;
  refreshOKButton();
  // Both showing and removing count up, so a timer acts on its own showing alone. Shown as 5,
  // removed as 6 and shown again as 7: the timer holding 5 does nothing.
  const quint64 serial = ++maskSerial_;
  QTimer::singleShot(kMaskTimeoutMs, this, [this, serial] {
    if (serial == maskSerial_) maskEffectCheck();
  });
}

void MetaDataInfoWndCtrl::maskEffectCheck() {
  // When time runs out only the mask goes. The request itself is not stopped, and the status or
  // searching_ stays until its answer comes.
  if (maskShown_) removeMaskEffect();
}

void MetaDataInfoWndCtrl::removeMaskEffect() {
  if (!maskView_) return;
  maskView_->stopAnimation();
  maskView_->hide();
  maskView_->deleteLater();
  // Cleared at once although the view is deleted later, so that a mask put up right after this
  // gets a view of its own.
  maskView_ = nullptr;
  maskShown_ = false;
  ++maskSerial_;
  // The button depends on maskShown_, so it is worked out again after the mask has gone.
  refreshOKButton();
}

// ============================================================== search

QString MetaDataInfoWndCtrl::langurage() const {
  return MTMetaDataConfig::getMetadataLangurateWithString(pdbLanguage_->titleOfSelectedItem());
}

QString MetaDataInfoWndCtrl::resultTitle(const MediaMetaDataPtr& record) {
  if (!record) return {};
  QString text = record->title;
  if (auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(record);
      video && video->mediaType == 10)
    text = video->tvname;
  // Adds the year, the part before the first hyphen: "Night" released "2010-07-16" gives
  // "Night(2010)".
  if (!record->releaseDate.isEmpty())
    text += QStringLiteral("(%1)").arg(record->releaseDate.section(QLatin1Char('-'), 0, 0));
  return text;
}

void MetaDataInfoWndCtrl::clearSearchList() {
  tableDataSource_.clear();
  // Set to false so that selection changes are ignored until a search has filled the list.
  hasTableDataSource_ = false;
  reloadTable();
}

void MetaDataInfoWndCtrl::reloadTable() {
  // Emptying a table with a selected row would report a selection change and start
  // tableViewSelectionDidChange() halfway through the rebuild.
  const QSignalBlocker block(resultTable_);
  resultTable_->clearContents();
  resultTable_->setRowCount(int(tableDataSource_.size()));
  for (int row = 0; row < tableDataSource_.size(); ++row) {
    auto* cell = new QTableWidgetItem(resultTitle(tableDataSource_[row]));
    cell->setForeground(kResultTextColor);
    resultTable_->setItem(row, 0, cell);
  }
}

void MetaDataInfoWndCtrl::search() {
  IM_Logger::share().info("User click search button");
  try {
    // Leaving the field first lets eventFilter() check a number that is still being typed.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    const QString keyword = tfName_->text();
    if (!isKeywordValid(keyword)) {
      beep();
      tfName_->setFocus();
      return;
    }
    const int selected = resultTable_->currentRow();
    const bool hasSelection = !resultTable_->selectedItems().isEmpty() && selected >= 0 &&
                              selected < tableDataSource_.size();
    // The same kind and name with a row selected means that only the details are wanted again, for
    // example with another episode number. In all other cases the list itself is fetched anew.
    if (pdbType_->titleOfSelectedItem() == lastSearchKind_ && keyword == lastSearchKeyWord_ &&
        hasSelection) {
      IM_Logger::share().info("MediaType and keyword are not change,excute single search");
      singleSearch(false);
    } else {
      IM_Logger::share().info("MediaType change or keyword change,excute full search");
      fullSearch();
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("Exception raised when click search button: %1")
                                 .arg(QString::fromUtf8(e.what())));
  }
}

void MetaDataInfoWndCtrl::fullSearch() {
  if (!mediaMetaSearcher_) {
    IM_Logger::share().error("Media searcher is null......");
    return;
  }
  // One search at a time: its answer fills the shared list, and a second one would compete for it.
  if (searching_) return;
  const QString keyword = tfName_->text();
  const QString language = langurage();
  if (language.isEmpty() || !isKeywordValid(keyword)) return;
  // Noted at the start, so that search() compares with what was asked for, whatever the answer is.
  lastSearchKeyWord_ = keyword;
  lastSearchKind_ = pdbType_->titleOfSelectedItem();
  const int kind = typeTag();
  addMaskEffectWithTitle(kind == kKindMusic ? localized("Searching audio metadata…")
                                            : localized("Searching video metadata…"));
  lastSearchError_.clear();

  // The keyword search runs on a worker with its own handle on the searcher;
  // the window only sees the answer, on the main thread.
  auto promise = std::make_shared<QPromise<SearchAnswer>>();
  auto* watcher = new QFutureWatcher<SearchAnswer>(this);
  searching_ = true;
  // The watcher lives in the main thread, so this runs there and may touch widgets. It is a child
  // of the window: if the window goes first, so does the watcher, and the answer is simply
  // dropped.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    // Must be false before a row is selected below, as singleSearch() returns at once while a
    // search is marked as running.
    searching_ = false;
    const SearchAnswer answer =
        watcher->future().resultCount() ? watcher->future().result() : SearchAnswer();
    tableDataSource_ = answer.records;
    // Opens the way for tableViewSelectionDidChange(), which ignores selections without a list.
    hasTableDataSource_ = true;
    removeMaskEffect();
    reloadTable();
    // If row 0 were still selected from the list before, selecting it again would be no change and
    // its details would not be fetched.
    resultTable_->clearSelection();
    if (tableDataSource_.isEmpty()) {
      updataDetailsWithMetadata(nullptr);
      if (!answer.error.isEmpty())
        showSearchError(answer.error);
      else if (mediaItem_ && mediaItem_->isDVDTitle())
        MGMessageBox::message(localized("Please make sure the Show Name is completely correct. "),
                              QString(), QString(), localized("OK"), QImage(), frameGeometry());
      return;
    }
    // Starts the second step by itself: the selection change leads to singleSearch(), which
    // fetches the details of the first result.
    resultTable_->selectRow(0);
  });
  // Set after the connection, so that a quick answer cannot slip by unnoticed.
  watcher->setFuture(promise->future());
  promise->start();
  const std::shared_ptr<MediaMetaSearcher> searcher = mediaMetaSearcher_;
  // Captures copies and a shared handle on the searcher but never the window, so the work can
  // outlast it.
  QThreadPool::globalInstance()->start([promise, searcher, keyword, language, kind] {
    SearchAnswer answer;
    // The searcher is shared by all requests, so each of them sets its language first.
    searcher->setLanguage(language);
    switch (kind) {
      case kKindMusic:
        answer.records = searcher->searchMusicWithKeyword(keyword);
        break;
      case kKindTVShow:
        answer.records = searcher->searchTVSeriesWithKeyword(keyword);
        break;
      case kKindMovie:
        answer.records = searcher->searchMoviesWithKeyword(keyword);
        break;
      default:
        IM_Logger::share().error("Invalid search type......");
        break;
    }
    // Read in the worker straight after the search. An empty list without an error text means that
    // nothing matched.
    if (answer.records.isEmpty()) answer.error = searcher->lastError();
    promise->addResult(answer);
    promise->finish();
  });
}

void MetaDataInfoWndCtrl::showSearchError(const QString& error) {
  lastSearchError_ = error;
  IM_Logger::share().error(QStringLiteral("Metadata search failed: %1").arg(error));
  MGMessageBox::warning(localized("Error occured"), QString(), error, localized("Ok"), QImage(),
                        frameGeometry());
}

void MetaDataInfoWndCtrl::tableViewSelectionDidChange() {
  if (!hasTableDataSource_) return;
  const QList<QTableWidgetItem*> selected = resultTable_->selectedItems();
  if (selected.isEmpty()) {
    // Null takes the mask away and leaves the fields as they are.
    updataDetailsWithMetadata(nullptr);
    return;
  }
  if (selected.first()->row() >= tableDataSource_.size()) return;
  singleSearch(true);
}

bool MetaDataInfoWndCtrl::runDetailRequest(const MediaMetaDataPtr& record, int kindTag,
                                           const QString& season, const QString& episode) {
  // The request works on a copy on a worker thread; the window waits in a
  // local loop that still paints (the busy mask) but takes no user input,
  // and the copy is taken back when the request returns. The searcher bounds
  // the time of every request.
  const MediaMetaDataPtr work = record->clone();
  // Read here in the main thread, because it comes from a widget that the worker may not touch.
  const QString language = langurage();
  auto promise = std::make_shared<QPromise<bool>>();
  QFutureWatcher<bool> watcher;
  QEventLoop loop;
  connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(promise->future());
  promise->start();
  const std::shared_ptr<MediaMetaSearcher> searcher = mediaMetaSearcher_;
  QThreadPool::globalInstance()->start([promise, searcher, work, kindTag, season, episode,
                                        language] {
    searcher->setLanguage(language);
    bool ok = false;
    // The casts are unchecked: kindTag must fit the real type of the record, music for audio and
    // the other kinds for video. singleSearch() makes sure of this before it calls.
    if (kindTag == kKindMusic)
      ok =
          searcher->requestMusicDetailsMetaDataWithAndFill(static_cast<AudioMediaMetaData&>(*work));
    else if (kindTag == kKindTVShow)
      ok = searcher->requestTVShowDetailsMetaDataWithAndFill(
          static_cast<VideoMediaMetaData&>(*work), season, episode);
    else
      ok =
          searcher->requestMovieDetailsMetaDataWithAndFill(static_cast<VideoMediaMetaData&>(*work));
    promise->addResult(ok);
    promise->finish();
  });
  // Work that is already done needs no waiting. The loop still runs timers and other posted
  // events, so window state can change before the next line.
  if (!watcher.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  const bool ok = watcher.future().resultCount() && watcher.future().result();
  // Copied into the existing object rather than replacing the pointer, so the entry in the result
  // list gets the details as well. This happens after a failed request too.
  if (auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(record))
    *video = static_cast<const VideoMediaMetaData&>(*work);
  else if (auto audio = std::dynamic_pointer_cast<AudioMediaMetaData>(record))
    *audio = static_cast<const AudioMediaMetaData&>(*work);
  return ok;
}

void MetaDataInfoWndCtrl::singleSearch(bool fromList) {
  IM_Logger::share().debug(
      QStringLiteral("Running in %1,'%2'")
          .arg(QStringLiteral("MetaDataInfoWndCtrl"), QStringLiteral("singleSearch:")));
  if (searching_) return;
  const QList<QTableWidgetItem*> selected = resultTable_->selectedItems();
  if (selected.isEmpty()) return;
  const int row = selected.first()->row();
  if (row < 0 || row >= tableDataSource_.size()) return;
  // Held by its own pointer, and season and episode are read now, because the list and the fields
  // can change while the request waits.
  const MediaMetaDataPtr record = tableDataSource_[row];
  const QString season = tfSeason_->text();
  const QString episode = tfEpisode_->text();
  auto video = std::dynamic_pointer_cast<VideoMediaMetaData>(record);
  auto audio = std::dynamic_pointer_cast<AudioMediaMetaData>(record);
  // Stays at -1 when no request fits the record; the record is then shown with what the list
  // already had.
  int request = -1;
  // For a click in the list the record's own media type decides: 0 and 9 are movies and 10 is a TV
  // show.
  if (fromList) {
    if (audio)
      request = kKindMusic;
    else if (video && (video->mediaType == 0 || video->mediaType == 9))
      request = kKindMovie;
    else if (video && video->mediaType == 10)
      request = kKindTVShow;
    else
      IM_Logger::share().error("unsupported media type......");
  } else {
    // For the Search button the chosen kind decides, but only where the record is of the matching
    // class, as runDetailRequest() relies on that.
    const int kind = typeTag();
    if (kind == kKindMusic && audio)
      request = kKindMusic;
    else if (kind == kKindTVShow && video)
      request = kKindTVShow;
    else if (kind == kKindMovie && video)
      request = kKindMovie;
  }
  QString failure;
  if (request >= 0) {
    addMaskEffectWithTitle(request == kKindMusic ? localized("Searching audio metadata…")
                                                 : localized("Searching video metadata…"));
    if (!runDetailRequest(record, request, season, episode))
      failure = mediaMetaSearcher_->lastError();
  }
  updataDetailsWithMetadata(record);
  // The fill does not count as an edit, yet a result taken over from the search is something to
  // save, so the mark is set by hand.
  setMetaDataChanged(true);
  // The record keeps what the list had; say why the details did not come.
  if (!failure.isEmpty()) showSearchError(failure);
}
