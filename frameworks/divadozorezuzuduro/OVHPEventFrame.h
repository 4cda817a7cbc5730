#pragma once
// The frames of the local event channel between the helper program and its
// client applications (both directions use the same frames).
//
// A frame is a 4-byte big-endian length followed by that many bytes of UTF-8
// JSON. A request is {"class": s, "selector": s, "args": [s, ...], "sender":
// bundle id or ""}; a reply is {"reply": s}, {"reply": null} (handled, no
// reply text) or {"error": s} (refused: malformed, too large, unknown class
// or selector, wrong number of arguments). Frames longer than kMaxFrameSize
// bytes of JSON are refused.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class OVHPEventFrame {
 public:
  // Largest JSON text of one frame.
  static constexpr quint32 kMaxFrameSize = 1024 * 1024;

  struct Request {
    QString className;
    QString selector;
    QStringList args;
    QString sender;  // the sending application's bundle id; "" or null: none
    // The sending process as this PID namespace numbers it (SO_PEERCRED),
    // set by the receiving endpoint; 0 when unknown. Never sent.
    qint64 peerPid = 0;
  };

  struct Reply {
    enum class Kind { Text, None, Error };
    Kind kind = Kind::None;
    QString text;  // the reply text, or the error message

    static Reply withText(const QString& text) { return {Kind::Text, text}; }
    static Reply none() { return {Kind::None, QString()}; }
    static Reply error(const QString& message) { return {Kind::Error, message}; }
    // The refusal of a call with more arguments than its selector takes.
    static Reply wrongArity(const QString& selector, int takes, int given) {
      return error(QStringLiteral("wrong arity: ") + arityText(selector, takes, given));
    }
    // "echo: takes 1 argument, not 2".
    static QString arityText(const QString& selector, int takes, int given) {
      return QStringLiteral("%1 takes %2 %3, not %4")
          .arg(selector)
          .arg(takes)
          .arg(takes == 1 ? QStringLiteral("argument") : QStringLiteral("arguments"))
          .arg(given);
    }
    bool isError() const { return kind == Kind::Error; }
    // The reply text; nullopt for no text and for an error.
    std::optional<QString> value() const {
      return kind == Kind::Text ? std::optional<QString>(text) : std::nullopt;
    }
  };

  // The length prefix and the payload. Empty when the payload is too long.
  static QByteArray frame(const QByteArray& payload);
  static QByteArray encodeRequest(const Request& request);
  static QByteArray encodeReply(const Reply& reply);

  enum class Take { Frame, NeedMore, TooLarge };
  // Takes the first complete frame off buffer into *payload. TooLarge when
  // the announced length exceeds kMaxFrameSize (nothing is taken; the stream
  // cannot be followed any further).
  static Take take(QByteArray& buffer, QByteArray* payload);

  // Reads a request payload; nullopt with the reason in *error when it is
  // not valid UTF-8 JSON of the request's shape.
  static std::optional<Request> decodeRequest(const QByteArray& payload, QString* error = nullptr);
  // Reads a reply payload; nullopt when it is no reply.
  static std::optional<Reply> decodeReply(const QByteArray& payload);
};
