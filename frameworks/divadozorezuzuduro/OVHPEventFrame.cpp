/*
 * Turns requests and replies into length-prefixed compact JSON and back, keeping no state between
 * calls. Encoding builds a JSON object and frames it; an empty result means the text was over the
 * limit, which callers must test for. Decoding takes two steps: a frame is first cut from the
 * caller's receive buffer, then its payload is parsed and its shape checked.
 */
#include "OVHPEventFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtEndian>

namespace {
QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Both decoders start here. Valid JSON is not enough, since an array at the top level would parse
// too; error may be null.
std::optional<QJsonObject> object(const QByteArray& payload, QString* error) {
  QJsonParseError pe{};
  const QJsonDocument doc = QJsonDocument::fromJson(payload, &pe);
  if (pe.error != QJsonParseError::NoError) {
    if (error) *error = QStringLiteral("malformed request: %1").arg(pe.errorString());
    return std::nullopt;
  }
  if (!doc.isObject()) {
    if (error) *error = QStringLiteral("malformed request: not a JSON object");
    return std::nullopt;
  }
  return doc.object();
}
}  // namespace

QByteArray OVHPEventFrame::frame(const QByteArray& payload) {
  if (quint64(payload.size()) > kMaxFrameSize) return {};
  QByteArray out(4, Qt::Uninitialized);
  // The size test above guarantees that the length fits 32 bits. A payload of 300 bytes gets the
  // prefix 00 00 01 2C and makes a frame of 304 bytes; the limit counts the payload alone.
  qToBigEndian<quint32>(quint32(payload.size()), out.data());
  out += payload;
  return out;
}

QByteArray OVHPEventFrame::encodeRequest(const Request& request) {
  QJsonArray args;
  for (const QString& a : request.args) args.append(a);
  QJsonObject o;
  o.insert(QStringLiteral("class"), request.className);
  o.insert(QStringLiteral("selector"), request.selector);
  o.insert(QStringLiteral("args"), args);
  o.insert(QStringLiteral("sender"),
           request.sender.isNull() ? QString(QLatin1String("")) : request.sender);
  return frame(compact(o));
}

QByteArray OVHPEventFrame::encodeReply(const Reply& reply) {
  QJsonObject o;
  switch (reply.kind) {
    case Reply::Kind::Text:
      o.insert(QStringLiteral("reply"), reply.text);
      break;
    case Reply::Kind::None:
      // Written as an explicit null, because decodeReply() rejects an object that has neither key.
      o.insert(QStringLiteral("reply"), QJsonValue::Null);
      break;
    case Reply::Kind::Error:
      o.insert(QStringLiteral("error"), reply.text);
      break;
  }
  return frame(compact(o));
}

OVHPEventFrame::Take OVHPEventFrame::take(QByteArray& buffer, QByteArray* payload) {
  if (buffer.size() < 4) return Take::NeedMore;
  const quint32 size = qFromBigEndian<quint32>(buffer.constData());
  // Tested as soon as the four length bytes are in, so an oversized frame is refused before its
  // content is collected.
  if (size > kMaxFrameSize) return Take::TooLarge;
  // The buffer stays untouched until the frame is whole, so the caller can append and ask again.
  // For a length of 300, 303 buffered bytes are too few; with 310 the frame is taken and 6 bytes
  // remain for the next one.
  if (quint64(buffer.size()) < 4 + quint64(size)) return Take::NeedMore;
  *payload = buffer.mid(4, size);
  buffer.remove(0, 4 + size);
  return Take::Frame;
}

std::optional<OVHPEventFrame::Request> OVHPEventFrame::decodeRequest(const QByteArray& payload,
                                                                     QString* error) {
  const std::optional<QJsonObject> o = object(payload, error);
  if (!o) return std::nullopt;
  auto fail = [error](const char* what) -> std::optional<Request> {
    if (error) *error = QStringLiteral("malformed request: %1").arg(QLatin1String(what));
    return std::nullopt;
  };
  const QJsonValue cls = o->value(QStringLiteral("class"));
  const QJsonValue sel = o->value(QStringLiteral("selector"));
  const QJsonValue args = o->value(QStringLiteral("args"));
  const QJsonValue sender = o->value(QStringLiteral("sender"));
  if (!cls.isString()) return fail("\"class\" must be a string");
  if (!sel.isString()) return fail("\"selector\" must be a string");
  // Unlike the class and selector, the arguments and the sender may be missing. Absent arguments
  // become an empty list, since toArray() gives an empty array for an undefined value.
  if (!args.isUndefined() && !args.isArray()) return fail("\"args\" must be an array of strings");
  if (!sender.isUndefined() && !sender.isNull() && !sender.isString())
    return fail("\"sender\" must be a string");
  Request r;
  r.className = cls.toString();
  r.selector = sel.toString();
  for (const QJsonValue& v : args.toArray()) {
    if (!v.isString()) return fail("\"args\" must be an array of strings");
    r.args << v.toString();
  }
  r.sender = sender.isString() ? sender.toString() : QString();
  // A missing, null or empty sender all end as a null text, so receivers see one form of "no
  // sender".
  if (r.sender.isEmpty()) r.sender = QString();
  return r;
}

std::optional<OVHPEventFrame::Reply> OVHPEventFrame::decodeReply(const QByteArray& payload) {
  const std::optional<QJsonObject> o = object(payload, nullptr);
  if (!o) return std::nullopt;
  const QJsonValue error = o->value(QStringLiteral("error"));
  // An error text wins when both keys are present.
  if (error.isString()) return Reply::error(error.toString());
  const QJsonValue reply = o->value(QStringLiteral("reply"));
  if (reply.isString()) return Reply::withText(reply.toString());
  // {"reply": null} means handled without text, while {} is no reply at all and gives nullopt.
  if (reply.isNull() && o->contains(QStringLiteral("reply"))) return Reply::none();
  return std::nullopt;
}
