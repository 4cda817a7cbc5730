#pragma once
// The YouTube page of the export window: title, description and tags of the
// video, its category (the list the signed-in account offers), privacy,
// quality and the two "Send Message" check boxes. It turns them into the
// upload parameters and disables its fields while a sign-in sheet is open.
//
// Tags of exactly one character (after trimming) are sent as that character
// followed by "_Razodev". Privacy items: "Public" (tag 8088) and "Private"
// (8089). Main thread only, except setYoutubeVideoCategory(), which holds
// the process-wide lock "setYoutubeVideoCategory" for its whole body.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class ExportPageDelegate;
class MGPullDownButton;
class MaxLengthFormatter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

class YoutubePageViewController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPublicTag = 8088;
  static constexpr int kPrivateTag = 8089;
  static constexpr int kMaxTitleLength = 100;
  static constexpr int kMaxDescriptionLength = 5000;
  static constexpr int kMaxTagsLength = 30;

  explicit YoutubePageViewController(QObject* parent = nullptr);
  ~YoutubePageViewController() override;

  QWidget* view() const { return view_; }
  void setDelegate(ExportPageDelegate* delegate) { delegate_ = delegate; }
  ExportPageDelegate* delegate() const { return delegate_; }

  void setupTheme();
  QVariantMap getUploadParam() const;
  // The quality slider's position (0-2).
  int isUploadVideoQuality() const;
  void enablePage(bool enable);
  // Tells the delegate to enable or disable the window's close button.
  void setPageEnable(bool enable);
  void finishEdit() {}

  bool isVideoCategoryEmpty() const;
  // Fills the category list with the names (a missing name shows its term),
  // each item representing its term; keeps the chosen title when it is still
  // there, else chooses the first item.
  void setYoutubeVideoCategory(const QStringList& names, const QStringList& terms);
  // Asks the delegate for the categories while the list is empty (later, on
  // the main thread).
  void flushVideoCategory(QObject* sender);
  void flushThumbnailAtPos(int position);
  void clickSeekPos(QObject* sender);

  void setPdbCategory(MGPullDownButton* button);
  void setPdbVideoPrivate(MGPullDownButton* button);
  MGPullDownButton* pdbCategory() const { return _pdbCategory; }
  MGPullDownButton* pdbVideoPrivate() const { return _pdbVideoPrivate; }

  QLineEdit* titleField() const { return edtVideoTitle_; }
  QLineEdit* descriptionField() const { return edtVideoDescription_; }
  QLineEdit* tagsField() const { return edtVideoTags_; }
  QCheckBox* twitterCheckBox() const { return chkSendTwitterMsg_; }
  QCheckBox* facebookCheckBox() const { return chkSendFacebookMsg_; }
  QPushButton* refreshCategoryButton() const { return btnRefreshCategory_; }
  QSlider* qualitySlider() const { return sliderQuality_; }
  QLabel* verifyingTip() const { return lblVerifyingInternetConnectionTip_; }
  // A line under the controls that says what the category list shows after
  // the refresh button; hidden with an empty text.
  void setCategoryStatus(const QString& text);
  QLabel* categoryStatus() const { return lblCategoryStatus_; }
  QLabel* thumbnailView() const { return _thumbImage; }

 private:
  void buildView();
  void awakeFromNib();

  QPointer<QWidget> view_;
  QLineEdit* edtVideoTitle_ = nullptr;
  QLineEdit* edtVideoDescription_ = nullptr;
  QLineEdit* edtVideoTags_ = nullptr;
  MGPullDownButton* _pdbCategory = nullptr;
  QCheckBox* chkSendTwitterMsg_ = nullptr;
  QCheckBox* chkSendFacebookMsg_ = nullptr;
  QPushButton* btnRefreshCategory_ = nullptr;
  QSlider* sliderQuality_ = nullptr;
  QLabel* lblQulity_ = nullptr;
  QLabel* lblTitleTip_ = nullptr;
  QLabel* lblDescriptionTip_ = nullptr;
  QLabel* lblTagsTip_ = nullptr;
  QLabel* lblCategoryTip_ = nullptr;
  QLabel* lblVerifyingInternetConnectionTip_ = nullptr;
  QLabel* lblCategoryStatus_ = nullptr;
  QLabel* _videoPrivateLabel = nullptr;
  MGPullDownButton* _pdbVideoPrivate = nullptr;
  QLabel* _thumbImage = nullptr;
  QSlider* _seekSlider = nullptr;
  MaxLengthFormatter* _videoTitleFmt = nullptr;
  MaxLengthFormatter* _videoDescriptionFmt = nullptr;
  MaxLengthFormatter* _videoTagsFmt = nullptr;
  ExportPageDelegate* delegate_ = nullptr;
};
