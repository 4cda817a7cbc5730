#pragma once
// The metadata editor, the modal window titled "Fix Video Metadata" in which
// the user edits the tags of one media file: movie, TV-show and home-video
// tags for video, music tags for audio. Two modes, fixed at creation:
//
// - File mode (style 1): the user picks a file with the "Choose file:" row;
//   the window reads its tags through MediaMetaManager / MediaFileItem and
//   "Save" writes them back into the file (after "Do you want to save the
//   change?").
// - Media-item mode (style 0): the window edits the ID3 information of one
//   conversion item; "OK" copies the fields into it and the conversion
//   writes them into the output later. The file row is hidden.
//
// The window also searches online (MediaMetaSearcher): the keyword search
// runs on a worker thread and hands its results back to the main thread;
// a detail request runs on a worker while the window waits in a local
// event loop that paints the busy mask but takes no user input.
//
// Opening: create it with the style, set the delegate (the sender), the
// origin image and the media item, and run it with runModalCenteredOn().
// Main thread only.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

#include "IM_MediaItem.h"
#include "MGPullDownButton.h"
#include "MTWebImageViewDelegate.h"
#include "MediaFileItem.h"
#include "MediaFileItemDelegate.h"
#include "MediaMetaData.h"

class CustomLevelIndicator;
class DAZBox;
class MaxLengthFormatter;
class MediaMetaSearcher;
class MetaDataInfoWndCtrlDelegate;
class MGComboBox;
class MGHoverButton;
class MGTokenField;
class MTWebImageView;
class OnlyNumberFormatter;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class SimpleHUDView;
class TSTTextGrowth;
class BackgroundView;

class MetaDataInfoWndCtrl : public QDialog,
                            public MediaFileItemDelegate,
                            public MGPullDownButtonDelegate,
                            public MTWebImageViewDelegate {
  Q_OBJECT
  // Read by the conversion list through QObject::property() to find the row
  // of the item the editor works on.
  Q_PROPERTY(IM_MediaItemPtr mediaItem READ mediaItem)

 public:
  enum Style : unsigned { kStyleMediaItem = 0, kStyleFile = 1 };

  // The file state (mediaFileStatu).
  enum MediaFileStatus : unsigned {
    kStatusIdle = 0,
    kStatusLoading = 1,
    kStatusStarted = 2,
    kStatusLoaded = 3,
    kStatusLoadFailed = 4,
    kStatusSaving = 5,
    kStatusSaved = 6,
    kStatusSaveFailed = 7,
  };

  // Tags of the Type pull-down.
  enum Kind : int { kKindHomeVideo = 0, kKindMovie = 9, kKindTVShow = 10, kKindMusic = 100 };

  // The busy mask removes itself this long after it was shown.
  static constexpr int kMaskTimeoutMs = 30000;

  // initFromNibWithStyle: builds the window and the searcher.
  explicit MetaDataInfoWndCtrl(unsigned style, QWidget* parent = nullptr);
  ~MetaDataInfoWndCtrl() override;

  // ---- opening ----
  // The sender: its MetaDataInfoWndCtrlDelegate (dynamic_cast) becomes the
  // delegate; a sender that is not one leaves no delegate. Not owned.
  void setDelegate(QObject* sender);
  void setDelegate(MetaDataInfoWndCtrlDelegate* delegate);
  MetaDataInfoWndCtrlDelegate* delegate() const;
  void setOriginImage(const QImage& image);
  void setOriginImage(const QString& imagePath);  // a picture file; "" none
  QImage originImage() const { return originImage_; }
  void setMediaItem(const IM_MediaItemPtr& item);
  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  // Centres the window on `rect` (screen coordinates; the main window's
  // frame; the zero rectangle: the primary screen), shows it and runs it
  // modal; answers the dialog's result.
  int runModalCenteredOn(const QRect& rect);
  // Stops the modal session and closes the window (OK ends it Accepted).
  void closeSheetWindow(int code = QDialog::Rejected);

  // ---- accessors ----
  unsigned style() const { return style_; }
  unsigned mediaFileStatu() const { return mediaFileStatu_; }
  void setMediaFileStatu(unsigned status);
  bool metaDataChanged() const { return metaDataChanged_; }
  void setMetaDataChanged(bool changed);
  bool fileLoaded() const { return fileLoaded_; }
  MediaFileItemPtr mediaFileItem() const { return mediaFileItem_; }
  const QList<MediaMetaDataPtr>& tableDataSource() const { return tableDataSource_; }
  QString lastSearchKeyWord() const { return lastSearchKeyWord_; }
  QString lastSearchKind() const { return lastSearchKind_; }
  QString originName() const { return originName_; }
  QString originImagePath() const { return originImagePath_; }
  int rating() const { return rating_; }
  void setRating(int rating);
  MediaMetaSearcher* mediaMetaSearcher() const { return mediaMetaSearcher_.get(); }
  // The searcher's reason of the last failed search ("" none), as shown.
  QString lastSearchError() const { return lastSearchError_; }

  // ---- controls (the layout's outlets) ----
  MGHoverButton* btnOK() const { return btnOK_; }
  MGHoverButton* btnCancel() const { return btnCancel_; }
  MGHoverButton* btnSearch() const { return btnSearch_; }
  MGHoverButton* btnChoose() const { return btnChoose_; }
  MGPullDownButton* pdbLanguage() const { return pdbLanguage_; }
  MGPullDownButton* pdbType() const { return pdbType_; }
  MGPullDownButton* pdbDefinition() const { return pdbDefinition_; }
  MGPullDownButton* pdbContentRating() const { return pdbContentRating_; }
  MGComboBox* cbxGenre() const { return cbxGenre_; }
  QLineEdit* pathField() const { return tfPath_; }
  QLineEdit* nameField() const { return tfName_; }
  QLineEdit* seasonField() const { return tfSeason_; }
  QLineEdit* episodeField() const { return tfEpisode_; }
  QLineEdit* episodeNameField() const { return tfEpisodeName_; }
  MGTokenField* actorsField() const { return tfActors_; }
  MGTokenField* directorsField() const { return tfDirectors_; }
  MGTokenField* screenwritersField() const { return tfScreenwriters_; }
  QLineEdit* taglineField() const { return tfTagline_; }
  TSTTextGrowth* descriptionField() const { return tfDescription_; }
  TSTTextGrowth* commentField() const { return tfVideoComment_; }
  QLineEdit* releaseDateField() const { return tfReleaseDate_; }
  QLineEdit* artistField() const { return tfArtist_; }
  QLineEdit* albumField() const { return tfAlbum_; }
  QLineEdit* albumArtistField() const { return tfAlbumArtist_; }
  QLineEdit* yearField() const { return tfYear_; }
  QLineEdit* trackNumberField() const { return tfTrackNumber_; }
  QLineEdit* trackCountField() const { return tfTrackCount_; }
  QLineEdit* discNumberField() const { return tfDiscNumber_; }
  QLineEdit* discCountField() const { return tfDiscCount_; }
  QLineEdit* audioCommentField() const { return tfAudioComment_; }
  QLabel* bitRateLabel() const { return lblBitRate_; }
  // File mode: says that the file was saved, until the next edit or load.
  QLabel* saveStatusLabel() const { return lblSaveStatus_; }
  CustomLevelIndicator* ratingIndicator() const { return ratingIndicator_; }
  MTWebImageView* imageView() const { return imageView_; }
  QTableWidget* resultTable() const { return resultTable_; }
  QWidget* audioPanel() const { return audioPanel_; }
  QWidget* videoPanel() const { return videoPanel_; }
  QWidget* fileRow() const { return fileRow_; }
  SimpleHUDView* maskView() const { return maskView_; }
  QLabel* titleLabel() const { return lblTitle_; }
  // The mask is shown (added and not yet removed).
  bool isMaskShown() const;

  // ---- actions ----
  void save();
  void ok();
  void cancel();
  // Open panel, then loadMediaMetaDataWithPath().
  void load();
  void loadMediaMetaDataWithPath(const QString& path);
  void search();
  void typeChanged();
  void clickRating();
  void languageChanged() {}

  // ---- the search (online) ----
  void fullSearch();
  void singleSearch(bool fromList);
  void clearSearchList();
  // A result row's text: "Title (2004)".
  static QString resultTitle(const MediaMetaDataPtr& record);

  // ---- fields ----
  void updateDetailsWithIMMediaItem();
  void updataDetailsWithMetadata(const MediaMetaDataPtr& record);
  void nameBlankRecordAfterItem(MediaMetaData& record) const;
  void collectDetailsWithMetadata(const MediaMetaDataPtr& record);
  void collectDetailsWithIMMediaItem();
  QString generateFileName();
  void excuteID3PictureDidChange(const QImage& picture);

  // ---- rules ----
  static int mediaMetaTypeForVKind(int tag);
  static int tagForMediaMetaType(int mediaType, int fileType);
  // "A_B_C_Title_3" -> "A B"; "One_Title_2" -> null; "a_b" -> "a b".
  static QString filterDVDTitle(const QString& title);
  static int tagForResolutionString(const QString& resolution, int defaultTag);
  // First component of a "|" list that is not blank, localised; null when
  // there is none.
  static QString getLocalizedGenre(const QString& genre);
  static bool isKeywordValid(const QString& keyword);
  // Beeps (the count is for tests).
  void beep();
  int beepCount() const { return beepCount_; }
  // A whole-number field's formatter refused its text at the end of editing.
  void didFailToFormatString(QLineEdit* field);
  QString errMsg(int code) const;
  static QStringList genreTitles();

  // ---- busy mask ----
  void addMaskEffectWithTitle(const QString& title);
  void removeMaskEffect();
  void maskEffectCheck();

  // ---- MediaFileItemDelegate ----
  void mediaFileDidStart(MediaFileItem* item) override;
  void mediaFileLoadFinish(MediaFileItem* item) override;
  void mediaFileSaveFinish(MediaFileItem* item) override;
  void mediaFileDidFailed(MediaFileItem* item, const MediaFileError& error) override;

  // ---- MGPullDownButtonDelegate ----
  void titleDidChange(const platform::Notification& notification) override;

  // ---- change notices from the artwork view ----
  void imagePathDidChange(const platform::Notification& notification) override;
  void imageDidLoaded(const QImage& image) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildWindow();
  void awakeFromNib();
  void windowDidLoad();
  void buildMenus();
  void refreshContentRatingMenu();
  void rebuildTypeMenuForFileType(int fileType);
  void selectTypeTag(int tag);
  int typeTag() const;
  QString langurage() const;
  void reloadTable();
  void tableViewSelectionDidChange();
  void showErrorMessage(int code);
  void showSearchError(const QString& error);
  void markChanged();
  // Shows `text` beside the buttons ("" hides it).
  void showSaveStatus(const QString& text);
  void descriptionFrameDidChange(int delta);
  void commentFrameDidChange(int delta);
  void layoutVideoPanel();
  void scrolltoTop();
  void sendShowName(const QString& name);
  void sendPicture(const QImage& image);
  bool runDetailRequest(const MediaMetaDataPtr& record, int kindTag, const QString& season,
                        const QString& episode);
  void dropFileRecord();
  void refreshOKButton();
  void windowWillClose();

  // state
  MediaFileItemPtr mediaFileItem_;
  unsigned mediaFileStatu_ = kStatusIdle;
  IM_MediaItemPtr mediaItem_;
  std::shared_ptr<MediaMetaSearcher> mediaMetaSearcher_;
  QPointer<QObject> delegateObject_;
  MetaDataInfoWndCtrlDelegate* delegate_ = nullptr;
  bool delegateIsObject_ = false;
  QString lastSearchKeyWord_, lastSearchKind_;
  QString originName_;
  QImage originImage_;
  bool canceled_ = false;
  unsigned style_ = kStyleFile;
  QList<MediaMetaDataPtr> tableDataSource_;
  bool hasTableDataSource_ = false;
  bool bAudio_ = false;
  QString originImagePath_;
  bool metaDataChanged_ = false;
  bool fileLoaded_ = false;
  int rating_ = 0;
  MaxLengthFormatter* audioCommentFmt_ = nullptr;
  MaxLengthFormatter* videoCommentFmt_ = nullptr;
  MaxLengthFormatter* descriptionFmt_ = nullptr;
  int audioBitRate_ = 0;
  bool initialize_ = false;
  bool windowLoaded_ = false;
  bool filling_ = false;
  bool searching_ = false;
  bool closing_ = false;
  QString lastSearchError_;
  quint64 maskSerial_ = 0;
  int beepCount_ = 0;

  // controls
  BackgroundView* titleBar_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  DAZBox* generalBox_ = nullptr;
  DAZBox* publishBox_ = nullptr;
  QWidget* fileRow_ = nullptr;
  QLabel* lblChooseFile_ = nullptr;
  QLineEdit* tfPath_ = nullptr;
  MGHoverButton* btnChoose_ = nullptr;
  MGPullDownButton* pdbLanguage_ = nullptr;
  MGPullDownButton* pdbType_ = nullptr;
  QLineEdit* tfName_ = nullptr;
  QLabel* lblSeason_ = nullptr;
  QLineEdit* tfSeason_ = nullptr;
  QLabel* lblEpisode_ = nullptr;
  QLineEdit* tfEpisode_ = nullptr;
  MGHoverButton* btnSearch_ = nullptr;
  QScrollArea* scrollView_ = nullptr;
  QStackedWidget* panelStack_ = nullptr;
  QWidget* audioPanel_ = nullptr;
  QWidget* videoPanel_ = nullptr;
  QWidget* videoPublishPanel_ = nullptr;
  QWidget* audioPublishPanel_ = nullptr;
  QStackedWidget* publishStack_ = nullptr;
  QTableWidget* resultTable_ = nullptr;
  MTWebImageView* imageView_ = nullptr;
  QWidget* artworkBox_ = nullptr;
  CustomLevelIndicator* ratingIndicator_ = nullptr;
  MGHoverButton* btnOK_ = nullptr;
  MGHoverButton* btnCancel_ = nullptr;
  QLabel* lblSaveStatus_ = nullptr;
  QWidget* gradientBox_ = nullptr;
  SimpleHUDView* maskView_ = nullptr;
  bool maskShown_ = false;
  // video panel
  QLineEdit* tfEpisodeName_ = nullptr;
  MGTokenField* tfActors_ = nullptr;
  MGTokenField* tfDirectors_ = nullptr;
  MGTokenField* tfScreenwriters_ = nullptr;
  QLineEdit* tfTagline_ = nullptr;
  TSTTextGrowth* tfDescription_ = nullptr;
  QLabel* lblVideoComment_ = nullptr;
  TSTTextGrowth* tfVideoComment_ = nullptr;
  MGPullDownButton* pdbContentRating_ = nullptr;
  MGPullDownButton* pdbDefinition_ = nullptr;
  // publish (shared, moved between the two publish panels)
  QLabel* lblGenre_ = nullptr;
  MGComboBox* cbxGenre_ = nullptr;
  QLabel* lblReleaseDate_ = nullptr;
  QLineEdit* tfReleaseDate_ = nullptr;
  // audio panel
  QLineEdit* tfArtist_ = nullptr;
  QLineEdit* tfAlbum_ = nullptr;
  QLineEdit* tfAlbumArtist_ = nullptr;
  QLineEdit* tfYear_ = nullptr;
  QLineEdit* tfTrackNumber_ = nullptr;
  QLineEdit* tfTrackCount_ = nullptr;
  QLineEdit* tfDiscNumber_ = nullptr;
  QLineEdit* tfDiscCount_ = nullptr;
  QLineEdit* tfAudioComment_ = nullptr;
  QLabel* lblBitRate_ = nullptr;
};
