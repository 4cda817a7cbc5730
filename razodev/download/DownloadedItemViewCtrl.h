#pragma once
// One row of a finished-files list (the download library with display type
// 1, the converted files of the conversion queue with display type 2): the
// thumbnail, the editable file name, the file facts (duration, size, type,
// resolution) or, while the file is being converted, the progress; playlist
// rows carry a collapsible playlist header. The row shows the state of its
// node's DownloadedItem and turns clicks into messages to its delegate (the
// list that owns it). The hover action strip is placed into the row by the
// list (addActionView).
//
// The controller owns its view (view()); the list hosts that view in its
// table. The node owns the controller; the controller refers to the node
// weakly. Main thread only.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "DownloadNode.h"
#include "DownloadRowController.h"
#include "DownloadedActionDelegate.h"

class BackgroundView;
class DownloadedActionViewCtrl;
class DownloadedItemViewCtrlDelegate;
class MGHoverButton;
class MGProgressIndicator;
class MTImageView;
class OVHoverButton;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

class DownloadedItemViewCtrl : public QObject,
                               public DownloadRowController,
                               public DownloadedActionDelegate {
  Q_OBJECT
 public:
  enum DisplayType : unsigned { kDisplayDownloaded = 1, kDisplayConverted = 2 };

  // A row for the node (display type 1); init() without a node.
  explicit DownloadedItemViewCtrl(const DownloadNodePtr& node = nullptr, QObject* parent = nullptr);
  static std::shared_ptr<DownloadedItemViewCtrl> initWithDownloadNode(const DownloadNodePtr& node);
  ~DownloadedItemViewCtrl() override;

  QWidget* view() const { return contentView_; }
  DownloadNodePtr downloadNode() const { return downloadNode_.lock(); }
  void setDownloadNode(const DownloadNodePtr& node) { downloadNode_ = node; }
  DownloadedItemViewCtrlDelegate* delegate() const { return delegate_; }
  void setDelegate(DownloadedItemViewCtrlDelegate* delegate) { delegate_ = delegate; }
  unsigned displayType() const { return displayType_; }
  void setDisplayType(unsigned type);
  bool showPlayButton() const { return showPlayButton_; }
  bool isTaskNeedCancle() const { return isTaskNeedCancle_; }
  void setIsTaskNeedCancle(bool on) { isTaskNeedCancle_ = on; }

  // ---- drawing ----
  void displayViewCtroller(const std::shared_ptr<DownloadNodeData>& data) override;
  void taskProgressChanged(const std::shared_ptr<DownloadNodeData>& data) override;
  void changeView(const DownloadedItemPtr& item);
  bool isDisplayTaskView() const;
  // As taskProgressChanged, with "Waiting for convert..." for an empty state.
  void updateProgress(const DownloadedItemPtr& item);
  void displayWithPlaylistNode();
  void displayViewNormalNode();
  void setPlaylistInfo();
  void resetThumbnailFrame();
  void setInfomationPicture();
  void setHightLightInformationPicture() {}
  void setVideoSource(const QString& path);
  void setLocalFileExistsPicture();
  void setLocalFileUnExistsPicture();
  void setThumbnail(const QImage& picture);
  void setShowFileButtonPoint();
  void showFileRowParts();
  // Start of the fly-to-page animation, in window coordinates.
  QRect getAminStartFrame() const;

  // ---- the list's shared widgets ----
  void addActionView(DownloadedActionViewCtrl* actionView);
  void resetActionView();
  bool hasActionView() const;
  // Moves the list's play button over the row's own (information view only).
  void addPlayBtn(QWidget* button);

  // ---- user actions ----
  void pauseConverter();
  void resumeConverter();
  void delConverter();
  void playVideo();
  void startConverter();
  void startTransfer();
  void addToConverter();
  void addToTransfer();
  void deleteItem();
  void showInFinder();
  void clickDisclosure();
  void downloadedActionChangedWithType(int type) override;
  static bool deleteFileToTrash(const QString& path);

  // ---- title editing ----
  QLineEdit* getTitleTxtField() const { return titleTxtField_; }
  bool isEditingTitle() const { return editingTitle_; }

  // ---- widgets, for the list and for inspection ----
  MGHoverButton* showInFinderButton() const { return showFileButton_; }
  MGHoverButton* startButton() const { return startButton_; }
  OVHoverButton* pauseButton() const { return pauseButton_; }
  MGHoverButton* cancelButton() const { return cancelButton_; }
  OVHoverButton* playButton() const { return playButton_; }
  OVHoverButton* deleteButton() const { return deleteButton_; }
  OVHoverButton* sourceIconButton() const { return sourceIconButton_; }
  QString sourceIconSliceName() const { return sourceIconSlice_; }
  QString pauseButtonSkin() const { return pauseSkin_; }
  bool pauseButtonPauses() const { return pauseActs_; }
  MTImageView* thumbnailView() const { return thumbnailView_; }
  QLabel* timeLabel() const { return timeLabel_; }
  QLabel* sizeLabel() const { return sizeLabel_; }
  QLabel* typeLabel() const { return typeLabel_; }
  QLabel* resolutionLabel() const { return resolutionLabel_; }
  QLabel* resolutionIcon() const { return resolutionIcon_; }
  QLabel* percentLabel() const { return percentLabel_; }
  QLabel* statusLabel() const { return statusLabel_; }
  QLabel* secondStatusLabel() const { return secondStatusLabel_; }
  QLabel* resultLabel() const { return resultLabel_; }
  QLabel* resultIcon() const { return resultIcon_; }
  MGProgressIndicator* progressBar() const { return progressBar_; }
  QWidget* informationView() const { return infoView_; }
  QWidget* conversionView() const { return convertView_; }
  QWidget* shownView() const;
  BackgroundView* playlistBox() const { return playlistBox_; }
  QLabel* playlistCountLabel() const { return playlistCountLabel_; }
  QLabel* taskInfoField() const { return taskInfoField_; }
  bool usesDefaultThumbnail() const { return defaultThumbnail_; }

  static QColor bodyColor() { return QColor(52, 49, 58); }
  static QColor failureColor() { return QColor(255, 113, 0); }
  static QColor successColor() { return QColor(10, 58, 162); }
  static constexpr int kRowHeight = 81;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void awakeFromNib();
  void refreshButtons();
  void displayDownloadedView(const DownloadedItemPtr& item);
  void displayTaskRuningView(const DownloadedItemPtr& item);
  void setSourcePicture(bool exists);
  void beginTitleEditing();
  void endTitleEditing();
  void layoutRow();
  // Puts the thumbnail (and the play button over it) `topInRow` points below
  // the top of the row's last kRowHeight points, whatever the view's height.
  void placeThumbnail(int x, int topInRow, int width, int height);
  DownloadedItemPtr nodeItem() const;
  template <typename Fn>
  void tellDelegate(Fn fn);

  std::weak_ptr<DownloadNode> downloadNode_;
  DownloadedItemViewCtrlDelegate* delegate_ = nullptr;
  QPointer<DownloadedActionViewCtrl> actionView_;
  unsigned displayType_ = kDisplayDownloaded;
  bool showPlayButton_ = true;
  bool defaultThumbnail_ = true;
  int thumbnailTopInRow_ = 5;
  bool isPlaylistParent_ = false;
  bool isTaskNeedCancle_ = true;
  bool editingTitle_ = false;
  bool pauseActs_ = true;
  QString pauseSkin_;
  QString sourceIconSlice_;

  QPointer<QWidget> contentView_;
  QLineEdit* titleTxtField_ = nullptr;
  MGHoverButton* showFileButton_ = nullptr;
  QStackedWidget* box_ = nullptr;
  MTImageView* thumbnailView_ = nullptr;
  OVHoverButton* sourceIconButton_ = nullptr;
  OVHoverButton* playButton_ = nullptr;
  OVHoverButton* deleteButton_ = nullptr;
  BackgroundView* playlistBox_ = nullptr;
  QLabel* playlistNameField_ = nullptr;
  OVHoverButton* disclosureButton_ = nullptr;
  QWidget* animationView_ = nullptr;
  QWidget* separatorLine_ = nullptr;
  BackgroundView* playlistCountBox_ = nullptr;
  QLabel* playlistCountLabel_ = nullptr;
  QPointer<QWidget> playlistInfoBox_;
  QLabel* firstTitleField_ = nullptr;
  QLabel* secondTitleField_ = nullptr;
  QLabel* taskInfoField_ = nullptr;
  QWidget* infoView_ = nullptr;
  MGHoverButton* startButton_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* typeLabel_ = nullptr;
  QLabel* resolutionLabel_ = nullptr;
  QLabel* timeIcon_ = nullptr;
  QLabel* sizeIcon_ = nullptr;
  QLabel* typeIcon_ = nullptr;
  QLabel* resolutionIcon_ = nullptr;
  QWidget* bottomLine_ = nullptr;
  QWidget* convertView_ = nullptr;
  OVHoverButton* pauseButton_ = nullptr;
  MGHoverButton* cancelButton_ = nullptr;
  MGProgressIndicator* progressBar_ = nullptr;
  QLabel* percentLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* secondStatusLabel_ = nullptr;
  QLabel* resultLabel_ = nullptr;
  QLabel* resultIcon_ = nullptr;
};
