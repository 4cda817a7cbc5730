#pragma once
// The Facebook page of the export window: title, description and quality.
// After every edit the title is cut to 100 bytes and the description to
// 5000 bytes of UTF-8, at whole characters. An empty or blank title is sent
// as "My Video". Main thread only.

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class ExportPageDelegate;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

class FacebookViewController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxTitleBytes = 100;
  static constexpr int kMaxDescriptionBytes = 5000;

  explicit FacebookViewController(QObject* parent = nullptr);
  ~FacebookViewController() override;

  QWidget* view() const { return view_; }
  void setDelegate(ExportPageDelegate* delegate) { _delegate = delegate; }
  ExportPageDelegate* delegate() const { return _delegate; }

  void setupTheme();
  QVariantMap getUploadParam() const;
  int isUploadVideoQuality() const;
  void enablePage(bool enable);
  void setPageEnable(bool enable);
  void finishEdit() {}

  // Cuts the field's text to at most `maxBytes` bytes of UTF-8, removing
  // whole characters from the end; nothing for a null field or a negative
  // maximum.
  void validTextFieldLength(QLineEdit* field, int maxBytes);
  // The longest start of `text` that is whole characters within `maxBytes`.
  static QString truncatedToUtf8Bytes(const QString& text, int maxBytes);
  // After an edit of either field.
  void controlTextDidChange();

  QLineEdit* titleField() const { return _edtFacebookTitle; }
  QLineEdit* descriptionField() const { return _edtFacebookDescription; }
  QSlider* qualitySlider() const { return _slideQuality; }

 private:
  void buildView();

  QPointer<QWidget> view_;
  QLineEdit* _edtFacebookTitle = nullptr;
  QLineEdit* _edtFacebookDescription = nullptr;
  QSlider* _slideQuality = nullptr;
  ExportPageDelegate* _delegate = nullptr;
};
