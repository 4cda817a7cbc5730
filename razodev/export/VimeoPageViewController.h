#pragma once
// The Vimeo page of the export window: title, description, tags, quality
// (slider positions 0, 50 and 100: "Good", "Better", "Best"; the two upper
// ones are HD) and who may view the video ("Anyone" 8686, "People I follow
// on Vimeo" 8787, "Only Me" 8888). An empty or blank title is sent as
// "My Video". Main thread only.

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class ExportPageDelegate;
class LocalizableTextField;
class MGPullDownButton;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

class VimeoPageViewController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kAnyoneTag = 8686;
  static constexpr int kFollowedTag = 8787;
  static constexpr int kOnlyMeTag = 8888;

  explicit VimeoPageViewController(QObject* parent = nullptr);
  ~VimeoPageViewController() override;

  QWidget* view() const { return view_; }
  void setDelegate(ExportPageDelegate* delegate) { _delegate = delegate; }
  ExportPageDelegate* delegate() const { return _delegate; }

  void initUI();
  void setupTheme();
  QVariantMap getUploadParam() const;
  // The slider's position divided by 50 (0, 1 or 2).
  int isUploadVideoQuality() const;
  // True at positions 50 and 100.
  bool isUploadHDVideo() const;
  void enablePage(bool enable) { (void)enable; }
  void setPageEnable(bool enable);
  void finishEdit() {}

  void setPdbVideoPrivate(MGPullDownButton* button);
  MGPullDownButton* pdbVideoPrivate() const { return _pdbVideoPrivate; }

  QLineEdit* titleField() const { return _videoTitleTxtField; }
  QLineEdit* descriptionField() const { return _videoDescriptionTxtField; }
  QLineEdit* tagsField() const { return _videoTagsTxtField; }
  QSlider* qualitySlider() const { return _videoQualitySlider; }

 private:
  void buildView();

  QPointer<QWidget> view_;
  QLabel* _videoTitleLabel = nullptr;
  QLineEdit* _videoTitleTxtField = nullptr;
  QLabel* _videoDescriptionLabel = nullptr;
  QLineEdit* _videoDescriptionTxtField = nullptr;
  QLabel* _videoTagsLabel = nullptr;
  QLineEdit* _videoTagsTxtField = nullptr;
  LocalizableTextField* _videoQualityLabel = nullptr;
  QSlider* _videoQualitySlider = nullptr;
  LocalizableTextField* _qualityGoodLabel = nullptr;
  LocalizableTextField* _qualityBetterLabel = nullptr;
  LocalizableTextField* _qualityBestLabel = nullptr;
  QLabel* _videoPrivateLabel = nullptr;
  MGPullDownButton* _pdbVideoPrivate = nullptr;
  ExportPageDelegate* _delegate = nullptr;
};
