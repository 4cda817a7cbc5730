#pragma once
// The bridge between the export window and one service of the sharing
// framework: owns one of its upload objects (SharingUploadObject, made on
// first need), keeps the signed-in account of its service in the upload
// accounts store under the key the window gives it, runs the sign-in page in
// the shared sign-in sheet, starts and stops uploads and brings the upload
// callbacks, which arrive on the script's thread, to the main thread.
//
// The sharing framework and the sign-in page's web view come from the sharing
// module (SharingModule), loaded when a bridge first needs its upload object
// (or its account checked against the service). Without the module no one is
// signed in, a sign-in sheet says so and uploads fail with that reason.
//
// Service types: 0 Facebook, 1 YouTube, 2 Vimeo (3 and 4 are accepted too).
// Main thread only, except stopUpload(), which may run on any thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class AuthUploadObject;
class QWidget;

// What the bridge tells the export window; every call comes on the main
// thread and has an empty default.
class AuthUploadObjectDelegate {
 public:
  virtual ~AuthUploadObjectDelegate() = default;
  // The sign-in sheet was closed by a verification result.
  virtual void authUploadObjectLoginDidFinished(AuthUploadObject* object) { (void)object; }
  virtual void authUploadObjectLogoutDidFinished(AuthUploadObject* object) { (void)object; }
  virtual void authUploadObjectUploadProcessChanged(AuthUploadObject* object, int percent) {
    (void)object, (void)percent;
  }
  virtual void authUploadObjectUploadSuccess(AuthUploadObject* object, const QString& link,
                                             int uploadType) {
    (void)object, (void)link, (void)uploadType;
  }
  virtual void authUploadObjectUploadFailed(AuthUploadObject* object, const QString& errorInfo) {
    (void)object, (void)errorInfo;
  }
  virtual void authUploadObjectUploadAccessTokenExpired(AuthUploadObject* object) { (void)object; }
  // The sign-in sheet has ended (always true).
  virtual void authUploadObjectEnableOperation(bool enable) { (void)enable; }
  // Category names and their terms (the bridge sends one list twice).
  virtual void authUploadObjectPopUpCategory(const QStringList& categories,
                                             const QStringList& terms) {
    (void)categories, (void)terms;
  }
};

class AuthUploadObject : public QObject {
  Q_OBJECT
 public:
  AuthUploadObject(int type, const QString& authInfoKey, const QString& appID,
                   const QString& appSecret, const QString& redirectURL,
                   QObject* parent = nullptr);
  ~AuthUploadObject() override;

  void setDelegate(AuthUploadObjectDelegate* delegate);  // not owned
  AuthUploadObjectDelegate* delegate() const;
  int authUploadType() const;
  QString appID() const;
  QString appSecret() const;
  QString redirectURL() const;

  // True when an account of this service is stored.
  bool isAuthed();
  // The stored account ("name", "access_token", "api_secret", "api_key",
  // "Api_category_key"); empty when signed out.
  QVariantMap userInfo();
  // Opens the sign-in page in `sheet`, window-modal over `modalWindow`, with
  // the web view put into `authWebView`.
  void login(QWidget* sheet, QWidget* modalWindow, QWidget* authWebView);
  void logOut();
  // Keys "UploadVideoTitleKey", "UploadVideoDescriptionKey",
  // "UploadVideoTagsKey", "UploadCategoryKey", "UploadVideoPrivateKey".
  void uploadVideoFile(const QString& path, const QVariantMap& parameters);
  void stopUpload();
  bool uploadVideoToVimeoIsReady();
  // Megabytes; false after telling the user.
  bool isCanUploadToVimeoWithSize(int size);
  bool isCanUploadToVimeoWithQuality(bool hd);
  void getYouTubeCategories();
  void categoryUpdate();

 private:
  struct Impl;
  friend struct Impl;
  std::unique_ptr<Impl> d;
};
