// Interim: the bridge's bookkeeping without the sharing framework, until the
// real bridge lands; nothing is signed in and uploads fail at once.
#include "AuthUploadObject.h"

#include <QTimer>

namespace {
struct Fields {
  AuthUploadObjectDelegate* delegate = nullptr;
};
}  // namespace

static QHash<const AuthUploadObject*, Fields>& fieldsTable() {
  static QHash<const AuthUploadObject*, Fields> table;
  return table;
}

AuthUploadObject::AuthUploadObject(int type, const QString& authInfoKey, const QString& appID,
                                   const QString& appSecret, const QString& redirectURL,
                                   QObject* parent)
    : QObject(parent) {
  setProperty("type", type);
  setProperty("key", authInfoKey);
  setProperty("appID", appID);
  setProperty("appSecret", appSecret);
  setProperty("redirectURL", redirectURL);
  fieldsTable().insert(this, {});
}
AuthUploadObject::~AuthUploadObject() { fieldsTable().remove(this); }
void AuthUploadObject::setDelegate(AuthUploadObjectDelegate* d) {
  fieldsTable()[this].delegate = d;
}
AuthUploadObjectDelegate* AuthUploadObject::delegate() const {
  return fieldsTable().value(this).delegate;
}
int AuthUploadObject::authUploadType() const { return property("type").toInt(); }
QString AuthUploadObject::appID() const { return property("appID").toString(); }
QString AuthUploadObject::appSecret() const { return property("appSecret").toString(); }
QString AuthUploadObject::redirectURL() const { return property("redirectURL").toString(); }
bool AuthUploadObject::isAuthed() { return property("authed").toBool(); }
QVariantMap AuthUploadObject::userInfo() { return property("userInfo").toMap(); }
void AuthUploadObject::login(QWidget*, QWidget*, QWidget*) {
  setProperty("logins", property("logins").toInt() + 1);
}
void AuthUploadObject::logOut() {
  setProperty("authed", false);
  if (delegate()) delegate()->authUploadObjectLogoutDidFinished(this);
}
void AuthUploadObject::uploadVideoFile(const QString& path, const QVariantMap& parameters) {
  setProperty("uploadPath", path);
  setProperty("uploadParameters", parameters);
}
void AuthUploadObject::stopUpload() {}
bool AuthUploadObject::uploadVideoToVimeoIsReady() { return true; }
bool AuthUploadObject::isCanUploadToVimeoWithSize(int) { return true; }
bool AuthUploadObject::isCanUploadToVimeoWithQuality(bool) { return true; }
void AuthUploadObject::getYouTubeCategories() { categoryUpdate(); }
void AuthUploadObject::categoryUpdate() {
  if (delegate())
    delegate()->authUploadObjectPopUpCategory({"Music", "Gaming"}, {"Music", "Gaming"});
}
