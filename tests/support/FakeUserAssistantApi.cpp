#include "FakeUserAssistantApi.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <QUrlQuery>
#include <QXmlStreamWriter>

namespace testsupport {

FakeUserAssistantApi::FakeUserAssistantApi(const QString& apiKey, const QString& fingerprint,
                                           std::function<QByteArray(const QByteArray&)> encipher)
    : apiKey_(apiKey), fingerprint_(fingerprint), encipher_(std::move(encipher)) {
  setAccess(QString(), QString(), QString(), QString(), {});
  server_ =
      std::make_unique<LoopbackHttpServer>([this](const HttpRequest& r) { return answer(r); });
}

FakeUserAssistantApi::~FakeUserAssistantApi() { server_.reset(); }

QString FakeUserAssistantApi::rootUrl() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(server_->port());
}

QVariantMap FakeUserAssistantApi::infoPlistEntries() const {
  return {{QStringLiteral("api-root-url"), QStringLiteral("127.0.0.1:%1").arg(server_->port())},
          {QStringLiteral("res-upload-ftp-host"), QStringLiteral("127.0.0.1")}};
}

QString FakeUserAssistantApi::signatureOf(const QMap<QString, QString>& params, const QString& key,
                                          const QString& fingerprint) {
  QString items;
  for (auto it = params.cbegin(); it != params.cend(); ++it)
    items += QStringLiteral("s:%1:\"%2\";s:%3:\"%4\";")
                 .arg(it.key().size())
                 .arg(it.key())
                 .arg(it.value().size())
                 .arg(it.value());
  const QString text =
      key + QStringLiteral("a:%1:{%2}").arg(params.size()).arg(items) + fingerprint;
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

void FakeUserAssistantApi::setAccess(const QString& commonStatus, const QString& ftpHost,
                                     const QString& ftpUser, const QString& ftpPassword,
                                     const QList<QMap<QString, QString>>& infos) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("root"));
  if (!commonStatus.isEmpty()) {
    w.writeStartElement(QStringLiteral("Common"));
    w.writeAttribute(QStringLiteral("status"), commonStatus);
    w.writeEndElement();
  }
  if (!ftpHost.isEmpty()) {
    auto sealed = [&](const QString& v) {
      return QString::fromLatin1(encipher_(v.toUtf8()).toBase64());
    };
    w.writeStartElement(QStringLiteral("ResourceUpload"));
    w.writeTextElement(QStringLiteral("ResourceUploadFtpIP"), sealed(ftpHost));
    w.writeTextElement(QStringLiteral("ResourceUploadFtpUsername"), sealed(ftpUser));
    w.writeTextElement(QStringLiteral("ResourceUploadFtpPassword"), sealed(ftpPassword));
    w.writeEndElement();
  }
  w.writeStartElement(QStringLiteral("infos"));
  for (const auto& info : infos) {
    w.writeStartElement(QStringLiteral("info"));
    for (auto it = info.cbegin(); it != info.cend(); ++it) w.writeTextElement(it.key(), it.value());
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  setRawAccessAnswer(out);
}

void FakeUserAssistantApi::setRawAccessAnswer(const QByteArray& xml) {
  QMutexLocker lock(&mutex_);
  accessAnswer_ = xml;
}

void FakeUserAssistantApi::setRefusedFileType(const QString& fileType) {
  QMutexLocker lock(&mutex_);
  refused_ = fileType;
}

void FakeUserAssistantApi::setFault(Fault fault, int stallMs) {
  QMutexLocker lock(&mutex_);
  fault_ = fault;
  stallMs_ = stallMs;
}

QList<FakeUserAssistantApi::Request> FakeUserAssistantApi::requests() const {
  QMutexLocker lock(&mutex_);
  return requests_;
}

bool FakeUserAssistantApi::waitForRequests(int n, int timeoutMs) const {
  QElapsedTimer t;
  t.start();
  while (requests().size() < n) {
    if (t.elapsed() > timeoutMs) return false;
    QThread::msleep(5);
  }
  return true;
}

HttpResponse FakeUserAssistantApi::answer(const HttpRequest& http) {
  Request r;
  r.method = http.method;
  const QByteArray path = http.path;
  const qsizetype q = path.indexOf('?');
  const QByteArray query = q < 0 ? QByteArray() : path.mid(q + 1);
  for (const QByteArray& pair : query.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype eq = pair.indexOf('=');
    const QString k = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq)));
    const QString v =
        eq < 0 ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
    r.params.insert(k, v);
  }
  QMap<QString, QString> signedPart = r.params;
  signedPart.remove(QStringLiteral("vc"));
  signedPart.remove(QStringLiteral("key"));
  r.vcOk = r.params.value(QStringLiteral("key")) == apiKey_ &&
           r.params.value(QStringLiteral("vc")) == signatureOf(signedPart, apiKey_, fingerprint_);
  r.contentType = http.headers.value("content-type");
  const QByteArray boundaryTag = "boundary=";
  const qsizetype b = r.contentType.indexOf(boundaryTag);
  if (b >= 0) {
    const QByteArray boundary = r.contentType.mid(b + boundaryTag.size());
    const QByteArray open = "\r\n--" + boundary + "\r\n";
    const QByteArray close = "\r\n--" + boundary + "--\r\n";
    const QByteArray nameTag = "filename=\"";
    const qsizetype n = http.body.indexOf(nameTag);
    const qsizetype headEnd = http.body.indexOf("\r\n\r\n", n);
    if (http.body.startsWith(open) && http.body.endsWith(close) && n > 0 && headEnd > n) {
      const qsizetype nameEnd = http.body.indexOf("\"\r\n", n + nameTag.size());
      r.fileName = http.body.mid(n + nameTag.size(), nameEnd - n - nameTag.size());
      r.fileBytes = http.body.mid(headEnd + 4, http.body.size() - close.size() - headEnd - 4);
      r.multipartOk = http.body.contains("Content-Disposition: form-data; name=\"log\"; ") &&
                      http.body.contains("Content-Type: application/octet-stream\r\n\r\n");
    }
  }
  Fault fault;
  int stallMs;
  QByteArray access;
  QString refused;
  {
    QMutexLocker lock(&mutex_);
    requests_.append(r);
    fault = fault_;
    stallMs = stallMs_;
    access = accessAnswer_;
    refused = refused_;
  }
  HttpResponse out;
  out.headers.insert("Content-Type", "text/xml");
  if (!path.startsWith("/interface.php?") || !r.vcOk) {
    out.status = 403;
    out.reason = "Forbidden";
    out.body = "<root><status>403</status></root>";
    return out;
  }
  switch (fault) {
    case Fault::Stall:
      out.delayMs = stallMs;
      break;
    case Fault::HugeAnswer:
      out.body = "<root><status>200</status><pad>" + QByteArray(10 << 20, 'x') + "</pad></root>";
      return out;
    case Fault::BrokenXml:
      out.body = "<root><status>200</status><Common status=\"off\"><infos";
      return out;
    case Fault::None:
      break;
  }
  const QString m = r.params.value(QStringLiteral("m"));
  if (m == QLatin1String("download")) {
    out.body = access;
  } else if (m == QLatin1String("upload")) {
    const bool refuse =
        !refused.isEmpty() && r.params.value(QStringLiteral("file_type")) == refused;
    out.body = refuse ? "<root><status>500</status></root>" : "<root><status>200</status></root>";
  } else {
    out.status = 404;
    out.reason = "Not Found";
  }
  return out;
}

}  // namespace testsupport
