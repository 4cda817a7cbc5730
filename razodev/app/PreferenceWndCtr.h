#pragma once
// The Preferences window: general options, conversion options, download
// options and output folders, on four tabs switched by a tool bar with an
// underline. The controls show the stored defaults whenever the window is
// shown; nothing is stored until OK, which writes every tab at once,
// synchronises the defaults and posts "Noticication-Named-Preferences-Update"
// (spelled so; the Convert page and the download queue listen for it).
// Cancel, closing the window and every new showing load the controls from
// the defaults again.
//
// The window is an ordinary (not modal) top-level window; one controller per
// process, kept by the application delegate. Controls carry the object names
// of their outlets without the underscore ("btnPlayAlerSound",
// "chkSameAsSource", "edtConvertSavePath", ...).

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "OVToolBarDelegate.h"

class CMMenuItem;
class FSTabIndicator;
class MGCheckButton;
class MGHoverButton;
class MGPullDownButton;
class OVToolBar;
class OVToolBarItem;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

class PreferenceWndCtr : public QObject, public OVToolBarDelegate {
  Q_OBJECT

 public:
  // Posted (object: the controller) after OK has stored and synchronised.
  static const QString kPreferencesUpdateNotification;

  // Chooses one folder for a Change button: answers the chosen folder, or an
  // empty string when the user cancels. The default runs the desktop's
  // folder dialog; tests put their own in place.
  using FolderChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;
  static void setFolderChooser(FolderChooser chooser);

  // Builds the window and loads every tab from the defaults.
  PreferenceWndCtr();
  ~PreferenceWndCtr() override;

  QWidget* window() const { return window_; }

  // Whether converted files can be added to an iTunes library here: never on
  // this system, so the choice is disabled with its reason shown under it.
  static bool canAddFilesToiTunes();
  // What a Location field shows while it is not being selected from: the
  // whole path when it fits, else its end behind an ellipsis. Its text and
  // tool tip stay the whole path.
  static QString shownFolderText(const QLineEdit* field);
  // Where a Location field draws that text.
  static QRect folderTextRect(const QLineEdit* field);
  // Shows the window (not modal), raised and active.
  void showWindow();

  // Loads all four tabs' controls from the defaults.
  void setupViewDefault();
  void setDefaultGeneral();
  void setDefaultConvert();
  void setDefaultDownload();
  void setDefaultLocation();

  // Buttons of the window.
  void clickBtnOk();
  void clickBtnCancel();
  // Sets the Convert and Download controls to their reset values; nothing
  // is stored.
  void clickBtnReset();
  // "Reset Warnings": the warning list is reset by the next OK.
  void resetWarningChange();
  bool isResetWarning() const { return isResetWarning_; }
  // Rebuilds the quality list for the chosen download kind.
  void downloadSelectionDidChange();
  // Location buttons, by tag: Change 1, 3, 5, 7 and Reset 2, 4, 6, 8 for the
  // downloaded, recorded, converted and burned folders.
  void clickLocationBtnChange(int tag);
  void clickLocationBtnReset(int tag);
  // Loads the controls from the defaults again; the window may close.
  bool windowShouldClose();

  // Tool bar.
  bool implementsToolBarShouldSelectItem() const override { return true; }
  bool toolBarShouldSelectItem(OVToolBar* bar, OVToolBarItem* item) override;
  void toolBarItemChanged(OVToolBarItem* item);

  // The folders the Location fields show: the stored folder while it
  // exists, else the default folder of its kind.
  QString defaultDownloadSavePath() const;
  QString defaultRecordSavePath() const;
  QString defaultConvertSavePath() const;
  QString defaultBurnedSavePath() const;
  // The folder rule: the default path, tilde expanded, unless the key holds
  // a value naming an existing folder.
  static QString internalPath(const QString& defaultPath, const QString& userKey);

  // The identifier ("0" to "3") of the tab shown.
  QString selectedTabIdentifier() const;
  OVToolBar* toolBar() const { return toolBar_; }
  FSTabIndicator* tabIndicator() const { return lineTabView_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildWindow();
  QWidget* buildGeneralTab();
  QWidget* buildConvertTab();
  QWidget* buildDownloadTab();
  QWidget* buildLocationTab();
  void storeGeneral();
  void storeConvert();
  void storeDownload();
  void storeLocation();
  void writeResetWarningList();
  void selectSubtitleLanguage();
  void setIgnoresMouseEvents(bool ignores);
  QLineEdit* locationFieldForTag(int tag) const;
  QString locationDefaultForTag(int tag) const;

  QWidget* window_ = nullptr;

  // Window frame.
  QWidget* titleBarView_ = nullptr;
  QLabel* lblWindowTitle_ = nullptr;
  QStackedWidget* tabView_ = nullptr;
  QWidget* toolbarView_ = nullptr;
  OVToolBar* toolBar_ = nullptr;
  QWidget* lineView_ = nullptr;
  FSTabIndicator* lineTabView_ = nullptr;
  QWidget* optBarView_ = nullptr;
  MGHoverButton* btnReset_ = nullptr;
  MGHoverButton* btnCancel_ = nullptr;
  MGHoverButton* btnOK_ = nullptr;

  // General.
  MGCheckButton* btnPlayAlerSound_ = nullptr;
  QLabel* lblCheckUpdate_ = nullptr;
  MGPullDownButton* btnCheckUpdate_ = nullptr;
  QLabel* lblSubtitleDefaultEncoding_ = nullptr;
  MGPullDownButton* btnSubtitleDefaultEncoding_ = nullptr;
  std::weak_ptr<CMMenuItem> defaultEncodingItem_;
  QLabel* lblResetAllWarning_ = nullptr;
  MGHoverButton* btnResetAllWarning_ = nullptr;

  // Convert.
  MGCheckButton* chkSameAsSource_ = nullptr;
  MGCheckButton* chkAddFilesToiTunes_ = nullptr;
  QLabel* lblAddFilesToiTunesNote_ = nullptr;
  MGCheckButton* chkOpenChapterOfDVD_ = nullptr;
  MGCheckButton* chkKeepMediaMetadata_ = nullptr;
  MGCheckButton* chkRemoveSrcFileItem_ = nullptr;
  QLabel* lblExportContext_ = nullptr;
  MGPullDownButton* btnExportContent_ = nullptr;
  QWidget* splitLine1_ = nullptr;
  QLabel* lblConvertTask_ = nullptr;
  MGPullDownButton* btnConvertTask_ = nullptr;

  // Download.
  QLabel* lblSimultaneousTask_ = nullptr;
  MGPullDownButton* btnSimultaneousTask_ = nullptr;
  MGCheckButton* chkYouTubeAutoMode_ = nullptr;
  QLabel* lblDownloadOption_ = nullptr;
  MGPullDownButton* popDownloadOption_ = nullptr;
  QLabel* lblQualityOption_ = nullptr;
  MGPullDownButton* popQualityOption_ = nullptr;
  QLabel* lblSubtitlesOption_ = nullptr;
  MGPullDownButton* popSubtitlesOption_ = nullptr;
  MGCheckButton* chkAutoDownYouTubeCaptions_ = nullptr;
  MGCheckButton* chkAutoResumeUnfinishTask_ = nullptr;
  MGCheckButton* chkAutoMergeSubtitle_ = nullptr;

  // Location.
  QLabel* lblDownloadSavePath_ = nullptr;
  QLineEdit* edtDownloadSavePath_ = nullptr;
  MGHoverButton* btnDownloadChange_ = nullptr;
  MGHoverButton* btnDownloadReset_ = nullptr;
  QLabel* lblRecordSavePath_ = nullptr;
  QLineEdit* edtRecordSavePath_ = nullptr;
  MGHoverButton* btnRecordChange_ = nullptr;
  MGHoverButton* btnRecordReset_ = nullptr;
  QLabel* lblConvertSavePath_ = nullptr;
  QLineEdit* edtConvertSavePath_ = nullptr;
  MGHoverButton* btnConvertChange_ = nullptr;
  MGHoverButton* btnConvertReset_ = nullptr;
  QLabel* lblBurnedSavePath_ = nullptr;
  QLineEdit* edtBurnedSavePath_ = nullptr;
  MGHoverButton* btnBurnedChange_ = nullptr;
  MGHoverButton* btnBurnedReset_ = nullptr;

  bool isResetWarning_ = false;
  bool ignoresMouseEvents_ = false;
};
