#include "OVHPURLBuilder.h"

#include <QUrl>
#include <initializer_list>

#include "Base64Encode.h"
#include "OVHPComm.h"
#include "OVHPConfig.h"

namespace {

// One part of an address: fixed text (escaped as a whole-address text would
// be), a value (encoded on its own) or text already encoded.
struct Segment {
  enum Kind { Fixed, Value, Encoded };
  QString text;
  Kind kind = Fixed;
};

Segment fixed(const QString& text) { return Segment{text, Segment::Fixed}; }
Segment fixed(const char* text) { return Segment{QString::fromLatin1(text), Segment::Fixed}; }
// A missing value is written "(null)", as a formatted missing text reads.
Segment value(const QString& text) {
  if (text.isNull()) return Segment{QStringLiteral("(null)"), Segment::Fixed};
  return Segment{text, Segment::Value};
}
Segment encoded(const QString& text) { return Segment{text, Segment::Encoded}; }

QString assemble(std::initializer_list<Segment> segments) {
  QString url;
  for (const Segment& segment : segments) {
    QString part;
    switch (segment.kind) {
      case Segment::Fixed:
        part = OVHPURLBuilder::escapeURLString(segment.text);
        break;
      case Segment::Value:
        part = OVHPURLBuilder::encodeValue(segment.text);
        break;
      case Segment::Encoded:
        part = segment.text;
        break;
    }
    if (part.isNull()) return QString();
    url += part;
  }
  return url;
}

QString base64(const QString& text) {
  return Base64Encode::stringByEncodeString(text, QStringConverter::Utf8);
}

bool isLegalInURL(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  switch (c) {
    case u'-':
    case u'.':
    case u'_':
    case u'~':
    case u'!':
    case u'$':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u';':
    case u'=':
    case u':':
    case u'@':
    case u'/':
    case u'?':
      return true;
    default:
      return false;
  }
}

}  // namespace

OVHPURLBuilder& OVHPURLBuilder::Instance() {
  static OVHPURLBuilder* instance = new OVHPURLBuilder;
  return *instance;
}

OVHPURLBuilder::OVHPURLBuilder() : clientID_(OVHPConfig::clientID()) {}

void OVHPURLBuilder::reloadClientIDForTesting() { clientID_ = OVHPConfig::clientID(); }

QString OVHPURLBuilder::escapeURLString(const QString& text) {
  if (text.isNull()) return QString();
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(text.size());
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c > 0x7f) return QString();
    if (isLegalInURL(c)) {
      out += ch;
    } else {
      out += u'%';
      out += QChar::fromLatin1(kHex[(c >> 4) & 0xf]);
      out += QChar::fromLatin1(kHex[c & 0xf]);
    }
  }
  return out;
}

QString OVHPURLBuilder::encodeValue(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString OVHPURLBuilder::updateListPath() {
  return QStringLiteral("index.php?module=client&submod=client&method=updateList");
}
QString OVHPURLBuilder::messageManagePath() {
  return QStringLiteral("index.php?module=client&submod=client&method=messageManage");
}
QString OVHPURLBuilder::customerServicePath() {
  return QStringLiteral("index.php?module=client&submod=client&method=customerService");
}

QString OVHPURLBuilder::initServerURLString() const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("m=init")});
}

QString OVHPURLBuilder::updateURLString(const QString& productId) const {
  const QString home = base64(updateListPath());
  if (productId.isNull())
    return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("home="),
                     fixed(home), fixed("&cls=update&session_id="), value(sessionID_),
                     fixed("&client_sign="), value(clientID_)});
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("home="), fixed(home),
                   fixed("&pid="), value(productId), fixed("&cls=update&session_id="),
                   value(sessionID_), fixed("&client_sign="), value(clientID_)});
}

QString OVHPURLBuilder::updateTaskState(const QString& productId, const QString& versionId) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                   fixed("m=update&type=version&client_sign="), value(clientID_),
                   fixed("&version_id="), value(versionId), fixed("&pid="), value(productId)});
}

QString OVHPURLBuilder::homeURLString() const {
  return assemble(
      {fixed(OVHPConfig::serviceHttpURLIndexPrefix()), fixed("client_sign="), value(clientID_)});
}

QString OVHPURLBuilder::messageURLString() const {
  return assemble({fixed(OVHPConfig::serviceHttpURLIndexPrefix()), fixed("home="),
                   fixed(base64(messageManagePath())), fixed("&cls=message&client_sign="),
                   value(clientID_)});
}

QString OVHPURLBuilder::customerServiceURLString() const {
  return assemble({fixed(OVHPConfig::serviceHttpURLIndexPrefix()), fixed("home="),
                   fixed(base64(customerServicePath())), fixed("&cls=customService&client_sign="),
                   value(clientID_)});
}

QString OVHPURLBuilder::checkTipsURLString() const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                   fixed("m=newtips&client_sign="), value(clientID_)});
}

QString OVHPURLBuilder::showCustomServiceURLString(const QString& productId,
                                                   const QString& fileFullName,
                                                   const QString& email) const {
  // The page path is sent as Base64 as a whole, its values as given.
  const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("(null)") : s; };
  const QString path =
      QStringLiteral(
          "index.php?module=client&submod=client&method=addTicket&pid=%1&filename=%2"
          "&email=%3")
          .arg(text(productId), base64(fileFullName), text(email));
  return assemble({fixed(OVHPConfig::serviceHttpURLIndexPrefix()), fixed("home="),
                   fixed(base64(path)), fixed("&cls=service&session_id="), value(sessionID_),
                   fixed("&client_sign="), value(clientID_)});
}

QString OVHPURLBuilder::uploadFileURLString(const QString& ticketId) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                   fixed("m=ticket&type=attachement&ticket_id="), value(ticketId)});
}

QString OVHPURLBuilder::uploadLogURLString(const QString& productId, const QString& versionId,
                                           const QString& email, const QString& title,
                                           const QString& description) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                   fixed("m=log&type=producterror&pid="), value(productId), fixed("&client_sign="),
                   value(clientID_), fixed("&version_id="), value(versionId), fixed("&title="),
                   value(title), fixed("&email="), value(email), fixed("&description="),
                   value(description)});
}

QString OVHPURLBuilder::uploadDataURLString(const QString& productId, const QString& versionId,
                                            const QString& email, const QString& title,
                                            const QString& description) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                   fixed("m=log&type=productoperation&pid="), value(productId),
                   fixed("&client_sign="), value(clientID_), fixed("&version_id="),
                   value(versionId), fixed("&title="), value(title), fixed("&email="), value(email),
                   fixed("&description="), value(description)});
}

QString OVHPURLBuilder::checkRemindURLString(const QString& productId, const QString& versionId,
                                             const QString& installTime,
                                             const QString& email) const {
  const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
  const QString current = now.toString(QStringLiteral("yyyyMMddHHmmss"));
  return assemble(
      {fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("m=remind&product_id="),
       value(productId), fixed("&version_id="), value(versionId), fixed("&client_sign="),
       value(clientID_), fixed("&install_time="), value(installTime), fixed("&current_time="),
       value(current), fixed("&email="), value(email.isNull() ? QStringLiteral("") : email),
       fixed("&interface_version=1.1")});
}

QString OVHPURLBuilder::checkSuiteURLString(const QString& productId) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("m=suit&product_id="),
                   value(productId)});
}

QString OVHPURLBuilder::uploadStatusURLString(const QString& productId,
                                              const QString& versionId) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("m=uploadstatus&pid="),
                   value(productId), fixed("&version_id="), value(versionId),
                   fixed("&client_sign="), value(clientID_)});
}

QString OVHPURLBuilder::uploadZipDataURLString(const QString& productId,
                                               const QString& versionId) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("m=upload&pid="),
                   value(productId), fixed("&version_id="), value(versionId),
                   fixed("&client_sign="), value(clientID_)});
}

QString OVHPURLBuilder::serverStatusURLString() const {
  if (OVHPConfig::testLocalControlServerOpen())
    return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                     fixed("m=status&type=mac&status="),
                     fixed(OVHPConfig::testForceServerOpen() ? "1" : "0")});
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()), fixed("m=status&type=mac")});
}

QString OVHPURLBuilder::testServerStatusURLString(int status) const {
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                   fixed("m=status&type=win&status="), fixed(QString::number(status))});
}

QString OVHPURLBuilder::downloadBindAppURLString(const QString& productIds) const {
  // Several ids stay separated by plain commas.
  Segment ids = value(productIds);
  if (!productIds.isNull()) {
    QStringList parts;
    for (const QString& part : productIds.split(u',')) parts << encodeValue(part);
    ids = encoded(parts.join(u','));
  }
  return assemble({fixed(OVHPConfig::serviceHttpURLInterfacePrefix()),
                   fixed("m=downloader&client_sign="), value(clientID_), fixed("&product_ids="),
                   ids});
}

QString OVHPURLBuilder::ftpAccountURLString(const QString& productId,
                                            const QString& versionId) const {
  return assemble({fixed(OVHPConfig::serviceFTPURLInterfacePrefix()), fixed("m=FtpInfomation&pid="),
                   value(productId), fixed("&vid="), value(versionId)});
}
