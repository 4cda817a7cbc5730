#include "OVHPWebResponseParser.h"

#include <QXmlStreamReader>

#include "OVHPCheckAdsResponseParser.h"
#include "OVHPCheckRemindResponseParser.h"
#include "OVHPCheckServerStatusResponseParser.h"
#include "OVHPCheckSuiteInfoResponseParser.h"
#include "OVHPCheckTipsResponseParser.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPConfig.h"
#include "OVHPDownloadBindAppResponseParser.h"
#include "OVHPDownloadResponseParser.h"
#include "OVHPFTPInformationResponserParser.h"
#include "OVHPInitServerResponseParser.h"
#include "OVHPUpdateFinishResponseParser.h"
#include "OVHPUploadFileResponseParser.h"
#include "OVHPUploadFileStatusResponseParser.h"
#include "OVHPWebCommunicateDelegate.h"
#include "OVHPXMLHelper.h"

namespace {

// The service's own code for an answer the helper cannot read.
constexpr int kUnreadableAnswerCode = 1;

OVHPWebError readError(const QXmlStreamReader& reader) {
  return OVHPWebError::service(
      kUnreadableAnswerCode, QStringLiteral("the answer is not a plain XML document (line %1: %2)")
                                 .arg(reader.lineNumber())
                                 .arg(reader.errorString()));
}

// One open element while reading: its serial number and its text so far.
struct OpenElement {
  int serial = 0;
  QString text;
};

// Reads the whole answer, calling the three functions; false (with the
// reason) when the answer is not well-formed or declares a document type.
template <typename Start, typename End>
bool readAnswer(const QByteArray& data, Start&& start, End&& end, OVHPWebError* error) {
  // The stream reader's own time grows faster than the answer for some
  // shapes (attributes or namespace declarations by the thousand, nesting
  // whose prefixes it cannot resolve): the bounds are checked before it
  // sees a byte.
  QString why;
  qint64 line = 0;
  if (!OVHPXMLHelper::checkBounds(data, &why, &line)) {
    if (error)
      *error = OVHPWebError::service(
          kUnreadableAnswerCode,
          QStringLiteral("the answer is not a plain XML document (line %1: %2)")
              .arg(line)
              .arg(why));
    return false;
  }
  QXmlStreamReader reader(data);
  QList<OpenElement> open;
  int serial = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
        // A document type may declare entities (also external ones): a
        // service answer never needs one.
        if (error)
          *error = OVHPWebError::service(kUnreadableAnswerCode,
                                         QStringLiteral("the answer declares a document type"));
        return false;
      case QXmlStreamReader::EntityReference:
        if (error)
          *error = OVHPWebError::service(kUnreadableAnswerCode,
                                         QStringLiteral("the answer uses an undeclared entity"));
        return false;
      case QXmlStreamReader::StartElement: {
        // No answer nests deeply; a deep one would only cost time and stack.
        if (open.size() >= OVHPXMLHelper::kMaxElementDepth) {
          if (error)
            *error = OVHPWebError::service(kUnreadableAnswerCode,
                                           QStringLiteral("the answer nests %1 (line %2)")
                                               .arg(OVHPXMLHelper::tooDeepMessage())
                                               .arg(reader.lineNumber()));
          return false;
        }
        const int parent = open.isEmpty() ? 0 : open.constLast().serial;
        open.append(OpenElement{++serial, QString()});
        start(reader.name().toString(), reader.attributes(), parent);
        break;
      }
      case QXmlStreamReader::Characters:
        if (!open.isEmpty()) open.last().text += reader.text();
        break;
      case QXmlStreamReader::EndElement: {
        if (open.isEmpty()) break;
        const OpenElement element = open.takeLast();
        const int parent = open.isEmpty() ? 0 : open.constLast().serial;
        end(reader.name().toString(), element.text, parent);
        break;
      }
      default:
        break;
    }
  }
  if (reader.hasError()) {
    if (error) *error = readError(reader);
    return false;
  }
  return true;
}

}  // namespace

OVHPWebResponseParser::OVHPWebResponseParser(OVHPWebCommunicateDelegate* delegate)
    : delegate_(delegate) {}

OVHPWebResponseParser::~OVHPWebResponseParser() = default;

void OVHPWebResponseParser::beginParseWithData(const QByteArray& data, bool hasData) {
  if (!hasData) {
    endParseError();
    return;
  }
  if (parse(data)) didEndDocument();
}

bool OVHPWebResponseParser::parse(const QByteArray& data) {
  OVHPWebError error;
  const bool ok = readAnswer(
      data,
      [this](const QString& name, const QXmlStreamAttributes& attributes, int parent) {
        parentSerial_ = parent;
        didStartElement(name, attributes);
      },
      [this](const QString& name, const QString& text, int parent) {
        parentSerial_ = parent;
        didEndElement(name, text);
      },
      &error);
  parentSerial_ = 0;
  if (!ok) webResponseError_ = error;
  return ok;
}

std::optional<QDomDocument> OVHPWebResponseParser::readDocument(const QByteArray& data,
                                                                OVHPWebError* error) {
  // Built while reading, so that nothing but the careful reader sees the
  // bytes.
  QDomDocument document;
  QList<QDomElement> open;
  const bool ok = readAnswer(
      data,
      [&](const QString& name, const QXmlStreamAttributes& attributes, int) {
        QDomElement element = document.createElement(name);
        for (const QXmlStreamAttribute& attribute : attributes)
          element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        if (open.isEmpty())
          document.appendChild(element);
        else
          open.last().appendChild(element);
        open.append(element);
      },
      [&](const QString&, const QString& text, int) {
        QDomElement element = open.takeLast();
        // The element's own text before its children: what a reader of the
        // text needs (children keep their own).
        if (!text.isEmpty()) element.insertBefore(document.createTextNode(text), QDomNode());
      },
      error);
  if (!ok) return std::nullopt;
  if (document.documentElement().isNull()) {
    if (error)
      *error = OVHPWebError::service(kUnreadableAnswerCode, QStringLiteral("the answer is empty"));
    return std::nullopt;
  }
  return document;
}

void OVHPWebResponseParser::endParseError() {}

void OVHPWebResponseParser::webConnectFail(const OVHPWebError& error) {
  webResponseError_ = error;
  fireWebConnectFail(webResponseError_);
}

void OVHPWebResponseParser::didStartElement(const QString& name,
                                            const QXmlStreamAttributes& attributes) {
  baseDidStartElement(name, attributes);
}

void OVHPWebResponseParser::didEndElement(const QString& name, const QString& text) {
  baseDidEndElement(name, text);
}

void OVHPWebResponseParser::didEndDocument() { baseDidEndDocument(); }

void OVHPWebResponseParser::baseDidStartElement(const QString&, const QXmlStreamAttributes&) {}

void OVHPWebResponseParser::baseDidEndElement(const QString& name, const QString& text) {
  if (name == OVHPConfig::webConnectResponseStatuesCode()) {
    const QString trimmed = text.trimmed();
    // An empty status element says nothing (the status stays as it was).
    if (trimmed.isEmpty()) return;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (ok) {
      statusCode_ = value;
      statusUnreadable_ = false;
    } else {
      statusCode_ = 0;
      statusUnreadable_ = true;
    }
  } else if (name == OVHPConfig::webConnectResponseStatuesDesc()) {
    statusDesc_ = text;
  }
}

void OVHPWebResponseParser::baseDidEndDocument() {
  const bool expected =
      !statusUnreadable_ && (statusCode_ == OVHPConfig::webConnectResponseSuccessCode() ||
                             statusCode_ == OVHPConfig::webConnectResponseSeverOpenCode() ||
                             statusCode_ == OVHPConfig::webConnectResponseSeverCloseCode());
  if (!expected) webResponseError_ = unexpectedStatusError();
}

OVHPWebError OVHPWebResponseParser::unexpectedStatusError() {
  return OVHPWebError::service(kUnexpectedStatusErrorCode,
                               QStringLiteral("the answer has an unexpected status"));
}

// --- Callback senders ---

#define OVHP_FIRE(sender, Type, selector)                                         \
  void OVHPWebResponseParser::sender(const OVHPWebErrorOpt& error) {              \
    if (!delegate_) return;                                                       \
    if (auto* self = dynamic_cast<Type*>(this)) delegate_->selector(self, error); \
  }

void OVHPWebResponseParser::fireWebConnectFail(const OVHPWebErrorOpt& error) {
  if (delegate_) delegate_->webConnectFail(this, error);
}
OVHP_FIRE(fireInitServerDidFinish, OVHPInitServerResponseParser, initServerDidFinish)
OVHP_FIRE(fileCheckUploadStatusDidFinish, OVHPCheckUploadStatusResponseParser,
          checkUploadStatusDidFinish)
OVHP_FIRE(fileUploadFileStatusDidFinish, OVHPUploadFileStatusResponseParser,
          uploadFileStatusDidFinish)
OVHP_FIRE(fireUploadFileDidFinish, OVHPUploadFileResponseParser, uploadFileDidFinish)
OVHP_FIRE(fireDownloadDidFinish, OVHPDownloadResponseParser, downloadDidFinish)
OVHP_FIRE(fireShowTipsDidFinish, OVHPCheckTipsResponseParser, showTipsDidFinish)
OVHP_FIRE(fireUploadFinish, OVHPUpdateFinishResponseParser, uploadFinish)
OVHP_FIRE(fireCheckServerStatusDidFinish, OVHPCheckServerStatusResponseParser,
          checkServerStatusDidFinish)
OVHP_FIRE(fireRemindDidFinish, OVHPCheckRemindResponseParser, checkRemindDidFinish)
OVHP_FIRE(fireAdsDidFinish, OVHPCheckAdsResponseParser, checkAdsDidFinish)
OVHP_FIRE(fileCheckSuiteDidFinish, OVHPCheckSuiteInfoResponseParser, checkSuiteDidFinish)
OVHP_FIRE(fileBindAppParserDidFinish, OVHPDownloadBindAppResponseParser, bindAppParserDidFinish)
OVHP_FIRE(fileFTPInformationParserDidFinish, OVHPFTPInformationResponserParser,
          ftpServerParserDidFinish)

#undef OVHP_FIRE
