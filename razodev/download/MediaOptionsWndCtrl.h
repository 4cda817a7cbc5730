#pragma once
// The options window of a pasted page address: the engine analyses the page
// (or the analysis cache answers at once), the window lists the video
// qualities found with their formats and sizes, one audio-only choice and the
// subtitle languages, and answers the user's choice to the download queue.
//
// runModal() answers 1 when the user chose Download (Enter), 0 when the
// window was closed (Esc, the close button; also during the analysis) and
// -1 when the analysis failed or found nothing to download. After 1:
// resolution() (720 with the default box on; -1 for audio only), format(),
// subtitleCode() ("" for none) and curTask() (the analysed task to start;
// null when the choice came from the cache).
//
// Main thread only; the engine's reports are handled after the window's
// event loop took them, and none changes anything once the window closed.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "MediaOptionsWindow.h"
#include "OVMediaDownloadTaskObserver.h"
#include "OVMediaSniffingResult.h"

class QWidget;
class MGAnimationView;
class MGCheckButton;
class MGHoverButton;
class MGPullDownButton;
class QLabel;
class QTableWidget;

class MediaOptionsWndCtrl : public QDialog,
                            public MediaOptionsWindow,
                            public OVMediaDownloadTaskObserver {
  Q_OBJECT
 public:
  explicit MediaOptionsWndCtrl(const std::shared_ptr<OVMediaDownloadTaskDispatcher>& dispatcher,
                               QWidget* parent = nullptr);
  ~MediaOptionsWndCtrl() override;

  // Makes this window the queue's options window.
  static void registerInApplication();

  // ---- MediaOptionsWindow ----
  int runModal(const QString& url, const QString& browser) override {
    return showModalWithURL(url, browser);
  }
  int resolution() const override { return getVideoResolution(); }
  QString format() const override { return getVideoFormat(); }
  QString subtitleCode() const override { return getSubtitleCode(); }
  OVMediaDownloadTaskPtr curTask() const override { return curTask_; }

  int showModalWithURL(const QString& url, const QString& browser);
  int getVideoResolution() const;
  QString getVideoFormat() const;
  QString getSubtitleCode() const;
  OVMediaSniffingResultPtr snifferResult() const { return snifferResult_; }

  // ---- what the window shows (tests, the page sheet) ----
  QStringList resolutionArray() const { return resolutionArray_; }
  int tableViewCheckIndex() const { return tableViewCheckIndex_; }
  int tableViewAudioCheckIndex() const { return tableViewAudioCheckIndex_; }
  bool isAnalysing() const;
  QTableWidget* videoTable() const { return tvVideoSelect_; }
  QTableWidget* audioTable() const { return tblvAudioSelect_; }
  MGCheckButton* subtitleCheck() const { return chkBtnSubtitle_; }
  MGPullDownButton* languageButton() const { return pullBtnLanguage_; }
  MGCheckButton* defaultCheck() const { return chkDefault720P_; }
  MGHoverButton* downloadButton() const { return btnDownload_; }
  QLabel* titleLabel() const { return lblMediaTitle_; }
  QLabel* durationLabel() const { return lblMediaDuration_; }

  // ---- the user's actions ----
  void chooseVideoRow(int row);
  void chooseAudioRow(int row);
  void clickYouTubeAutoMode();
  void clickDownload();
  void closeWindowWithCode(int code);

  // ---- analysis reports ----
  void mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadSniffingDidCanceled(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& task) override;
  void mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& task,
                                      const OVDownloadError& error) override;

  // The text of a four-character format code ("mp4 " -> "mp4").
  static QString formatName(quint32 fourcc);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  struct Row {
    unsigned quality = 0;
    quint32 format = 0;
    qint64 size = 0;
  };
  void setUpControls();
  void layoutControls();
  void asyncSnifferMediaURL();
  void sortResolutionArray(const OVMediaSniffingResultPtr& result);
  void loadMediaFinish(int code);
  void reloadTables();
  void select720PResolution();
  void selectSubtitleCodes();
  QString videoFormatOfRow(int row) const;
  QString formatOfQuality(unsigned quality) const;

  std::weak_ptr<OVMediaDownloadTaskDispatcher> dispatcher_;
  QWidget* titleBarView_ = nullptr;
  QLabel* lblMediaTitle_ = nullptr;
  QLabel* lblMediaDuration_ = nullptr;
  QLabel* imgvDownloadVideo_ = nullptr;
  QLabel* lblDownloadVideo_ = nullptr;
  QTableWidget* tvVideoSelect_ = nullptr;
  QLabel* imgvDownloadAudio_ = nullptr;
  QLabel* lblDownloadAudio_ = nullptr;
  QTableWidget* tblvAudioSelect_ = nullptr;
  QLabel* imgvDownloadSubtitle_ = nullptr;
  QLabel* lblDownloadSubtitile_ = nullptr;
  MGCheckButton* chkBtnSubtitle_ = nullptr;
  QLabel* lblLanguage_ = nullptr;
  MGPullDownButton* pullBtnLanguage_ = nullptr;
  MGAnimationView* indicator_ = nullptr;
  MGCheckButton* chkDefault720P_ = nullptr;
  MGHoverButton* btnDownload_ = nullptr;
  QList<QWidget*> lines_;

  bool isWinClose_ = false;
  bool finished_ = false;
  QString url_;
  QString browser_;
  QStringList resolutionArray_;
  QList<Row> rows_;
  QStringList bitrateArray_;
  QStringList subtitleCodes_;
  int tableViewCheckIndex_ = -1;
  int tableViewAudioCheckIndex_ = -1;
  OVMediaDownloadTaskPtr curTask_;
  OVMediaSniffingResultPtr snifferResult_;
};
