/*
 * Runs a loopback HTTP server that answers requests with canned XML, picked by the request kind
 * that kindOf() reads from the target. The constructor starts the server with a handler that
 * forwards to Impl::answer(), which records the request, looks up the fault and the body for its
 * kind and builds the response from them. Tests set answers and faults and read the request log
 * while the handler works on the server's thread, so one mutex guards all three. The static
 * builders make the default bodies and can also supply variants for setAnswer().
 */
#include "FakePlatformService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUrlQuery>

namespace testsupport {

namespace {

// Escapes the angle brackets, the ampersand and the double quote, which covers element text and
// the double-quoted attributes used below: "?a=1&b=2" goes out as "?a=1&amp;b=2". A single quote
// stays as it is.
QByteArray xmlText(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// The inner text goes in as it stands, so callers escape their values with xmlText() first;
// escaping here would turn their elements into plain text.
QByteArray document(const QByteArray& root, const QByteArray& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + inner + "</" + root + ">\n";
}

HttpResponse ok(const QByteArray& body) {
  HttpResponse r;
  r.headers.insert("Content-Type", "text/xml; charset=UTF-8");
  r.body = body;
  return r;
}

HttpResponse errorPage(int status, const QByteArray& reason) {
  HttpResponse r;
  r.status = status;
  r.reason = reason;
  r.headers.insert("Content-Type", "text/html");
  r.body = "<html><body><h1>" + QByteArray::number(status) + " " + reason + "</h1></body></html>";
  return r;
}

// Every answer of the service's form, with wrong types where asked:
// "status" "abc", negative sizes and times.
QMap<QString, QByteArray> builtInAnswers(const QString& base) {
  QMap<QString, QByteArray> a;
  a.insert(QStringLiteral("init"),
           FakePlatformService::initAnswer(QStringLiteral("fake-session-1"), QString()));
  a.insert(QStringLiteral("status"), FakePlatformService::statusAnswer(QStringLiteral("1")));
  a.insert(QStringLiteral("update"), FakePlatformService::statusAnswer(QStringLiteral("200")));
  a.insert(QStringLiteral("downloader"),
           FakePlatformService::bindAppAnswer(QStringLiteral("3571"), QStringLiteral("4200"),
                                              QStringLiteral("Companion"), QStringLiteral("2.0.1"),
                                              base + QStringLiteral("files/companion.iso"),
                                              QStringLiteral("install")));
  a.insert(QStringLiteral("FtpInfomation"),
           FakePlatformService::ftpAnswer(QStringLiteral("ZmFrZS1mdHAtYWNjb3VudA")));
  a.insert(QStringLiteral("suit"),
           FakePlatformService::suiteAnswer(base + QStringLiteral("pages/suite.html"), 640, 480));
  a.insert(QStringLiteral("remind"),
           FakePlatformService::remindAnswer(base + QStringLiteral("pages/remind.html"),
                                             QStringLiteral("A reminder"), 420, 300));
  a.insert(
      QStringLiteral("newtips"),
      FakePlatformService::tipsAnswer(QStringLiteral("77"), base + QStringLiteral("pages/tip.html"),
                                      QStringLiteral("A tip"), QStringLiteral("3571,3572")));
  // The one key that kindOf() takes from the path and not from "m".
  a.insert(QStringLiteral("ads"),
           FakePlatformService::adsAnswer(QStringLiteral("ad-1"), QStringLiteral("3571"),
                                          base + QStringLiteral("pages/ad.html")));
  a.insert(QStringLiteral("uploadstatus"),
           FakePlatformService::statusAnswer(QStringLiteral("open")));
  a.insert(QStringLiteral("upload"), FakePlatformService::statusAnswer(QStringLiteral("ok")));
  a.insert(QStringLiteral("log"), FakePlatformService::statusAnswer(QStringLiteral("ok")));
  a.insert(QStringLiteral("ticket"), FakePlatformService::statusAnswer(QStringLiteral("200")));
  return a;
}

// Uses the element names a client looks for and spoils the values, so that the client gets as far
// as converting them. Kinds without a branch of their own share the last document.
QByteArray wrongTypesAnswer(const QString& kind) {
  if (kind == u"suit")
    return document("root",
                    "<status>abc</status><RegUser><url>http://127.0.0.1:1/x</url>"
                    "<width>-640</width><height>-1</height></RegUser>");
  // The height is below the range of a 32-bit int, so converting it to one fails outright, while
  // the width of -5 converts and comes out negative.
  if (kind == u"remind")
    return document("root",
                    "<status>abc</status><url>http://127.0.0.1:1/x</url>"
                    "<caption>c</caption><width>-5</width><height>-99999999999</height>");
  if (kind == u"ads")
    return document("root",
                    "<message><product><info title=\"t\" id=\"x\" urltype=\"abc\" "
                    "opentype=\"-1\" usertype=\"1\" duration=\"-10\" before=\"-3\" "
                    "pid=\"3571\"><link href=\"http://127.0.0.1:1/ad\" icon=\"\" "
                    "width=\"-300\" height=\"abc\"/></info></product></message>");
  if (kind == u"newtips") return document("root", "<status>abc</status><tip><id>-1</id></tip>");
  return document("root",
                  "<status>abc</status><status_desc>-1</status_desc>"
                  "<sid>-1</sid><item data=\"\"/>");
}

// Made once, when the fault is set: on the server's thread its making
// would hold up the answer's head. Twice the clients' 4 MB limit: a larger
// body only keeps the server's one thread (and the client's network
// thread) pushing bytes nobody reads while the next requests wait.
const QByteArray& hugeAnswer() {
  // A local static is initialised once even when two threads arrive together; later calls just
  // return the reference.
  static const QByteArray huge = [] {
    const qsizetype size = 8 * 1024 * 1024;
    QByteArray body = "<?xml version=\"1.0\"?><root><status>1</status><pad>";
    const QByteArray tail = "</pad></root>";
    body.reserve(size);
    // The padding takes what the head and the tail leave, so the body is exactly 8388608 bytes and
    // still ends with its closing tags.
    body.append(size - body.size() - tail.size(), 'x');
    body += tail;
    return body;
  }();
  return huge;
}

}  // namespace

// State shared by the server's handler and the tests' calls. lock guards answers, faults and
// requests; base is written once, in the constructor.
struct FakePlatformService::Impl {
  mutable QMutex lock;
  QMap<QString, QByteArray> answers;
  QMap<QString, Fault> faults;
  QList<HttpRequest> requests;
  std::unique_ptr<LoopbackHttpServer> server;
  QString base;

  // Called by the server for each request. Fault and body are copied out under one lock, so both
  // belong to the same moment and the tests' calls don't wait while the response is built.
  HttpResponse answer(const HttpRequest& request) {
    const QString kind = kindOf(request);
    QByteArray body;
    Fault fault = Fault::None;
    bool known = false;
    {
      QMutexLocker l(&lock);
      // Recorded before the fault is looked at, so requests that are cut off or left hanging show
      // in the log too.
      requests << request;
      fault = faults.value(kind, Fault::None);
      known = answers.contains(kind);
      body = answers.value(kind);
    }
    // The fault comes before the check for a known kind, so it also works for a kind that has no
    // answer. Hang and NegativeLength carry the stored body; the other faults replace it.
    switch (fault) {
      case Fault::None:
        break;
      case Fault::NotFound:
        return errorPage(404, "Not Found");
      case Fault::ServerError:
        return errorPage(500, "Internal Server Error");
      case Fault::Hang: {
        HttpResponse r = ok(body);
        // 86400000 ms, one day, which outlasts a test run and still fits a 32-bit int.
        r.delayMs = 24 * 3600 * 1000;
        return r;
      }
      case Fault::CutConnection: {
        HttpResponse r;
        r.dropConnection = true;
        return r;
      }
      case Fault::CutMidAnswer: {
        // These 40 bytes stand against 4096 announced, so a client that goes by the length waits
        // for 4056 more, and what it holds stops inside a closing tag.
        HttpResponse r = ok("<?xml version=\"1.0\"?><root><status>1</st");
        r.noContentLength = true;
        r.headers.insert("Content-Length", "4096");
        return r;
      }
      case Fault::HugeAnswer:
        return ok(hugeAnswer());
      case Fault::BrokenXml:
        return ok("<?xml version=\"1.0\"?><root><status>1</status><sid>abc</root>");
      case Fault::DoctypeAnswer:
        // Each entity repeats the one before it 16 times: a is 16 characters, b 256 and c 4096,
        // and c is used twice. The last entity names a local file, so a parser that loads external
        // entities would show its content in the sid.
        return ok(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ENTITY a \"aaaaaaaaaaaaaaaa\">\n"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
            "<!ENTITY file SYSTEM \"file:///etc/passwd\">\n]>\n"
            "<root><status>1</status><sid>&c;&file;</sid><item data=\"&c;\"/></root>");
      case Fault::WrongTypes:
        return ok(wrongTypesAnswer(kind));
      case Fault::NegativeLength: {
        HttpResponse r = ok(body);
        r.noContentLength = true;
        r.headers.insert("Content-Length", "-1");
        return r;
      }
    }
    if (!known) return errorPage(404, "Not Found");
    return ok(body);
  }
};

// The order matters: the port is known once the server exists, and the built-in answers carry it
// in their addresses. The handler holds a plain pointer to Impl, which owns the server.
FakePlatformService::FakePlatformService() : d(std::make_unique<Impl>()) {
  d->server = std::make_unique<LoopbackHttpServer>(
      [impl = d.get()](const HttpRequest& request) { return impl->answer(request); });
  d->base = QStringLiteral("http://127.0.0.1:%1/").arg(d->server->port());
  d->answers = builtInAnswers(d->base);
}

// The server goes before the rest of Impl, because its handler uses the mutex, the maps and the
// log.
FakePlatformService::~FakePlatformService() { d->server.reset(); }

quint16 FakePlatformService::port() const { return d->server->port(); }

QString FakePlatformService::baseURL() const { return d->base; }

// The statistics host is given as host and port, without the scheme and the closing slash that the
// three addresses have.
QVariantMap FakePlatformService::infoPlistEntries() const {
  return {{QStringLiteral("Service URL"), d->base},
          {QStringLiteral("Org Sevice URL"), true},
          {QStringLiteral("Test Service URL"), d->base},
          {QStringLiteral("FTP Service URL"), d->base},
          {QStringLiteral("Statistics Host"), QStringLiteral("127.0.0.1:%1").arg(port())}};
}

// The body is not checked, so it may be broken on purpose. A kind without a built-in answer
// becomes known by being set here.
void FakePlatformService::setAnswer(const QString& kind, const QByteArray& xml) {
  QMutexLocker l(&d->lock);
  d->answers.insert(kind, xml);
}

QByteArray FakePlatformService::answer(const QString& kind) const {
  QMutexLocker l(&d->lock);
  return d->answers.value(kind);
}

// Replaces the whole map, so answers added for further kinds go as well. Faults stay.
void FakePlatformService::resetAnswers() {
  QMutexLocker l(&d->lock);
  d->answers = builtInAnswers(d->base);
}

// A fault has no count: it holds for each request of the kind until it is replaced or removed. The
// huge body is made before the lock is taken, so the handler doesn't wait for it.
void FakePlatformService::setFault(const QString& kind, Fault fault) {
  if (fault == Fault::HugeAnswer) hugeAnswer();
  QMutexLocker l(&d->lock);
  if (fault == Fault::None)
    d->faults.remove(kind);
  else
    d->faults.insert(kind, fault);
}

void FakePlatformService::clearFaults() {
  QMutexLocker l(&d->lock);
  d->faults.clear();
}

QByteArray FakePlatformService::statusAnswer(const QString& status) {
  return document("root", "<status>" + xmlText(status) + "</status><status_desc>" +
                              xmlText(status) + "</status_desc>");
}

QByteArray FakePlatformService::initAnswer(const QString& sid, const QString& downloadURL) {
  QByteArray inner =
      "<status>200</status><status_desc>ok</status_desc><sid>" + xmlText(sid) + "</sid>";
  // Without an address the element is left out altogether, not sent empty.
  if (!downloadURL.isEmpty()) inner += "<download_url>" + xmlText(downloadURL) + "</download_url>";
  return document("platform_init", inner);
}

QByteArray FakePlatformService::bindAppAnswer(const QString& boundPid, const QString& appPid,
                                              const QString& name, const QString& version,
                                              const QString& url, const QString& action) {
  return document("root", "<status>200</status><product><pid>" + xmlText(boundPid) +
                              "</pid><app><pid>" + xmlText(appPid) + "</pid><name>" +
                              xmlText(name) + "</name><version>" + xmlText(version) +
                              "</version><download_url_with_framework>" + xmlText(url) +
                              "</download_url_with_framework><action>" + xmlText(action) +
                              "</action></app></product>");
}

QByteArray FakePlatformService::ftpAnswer(const QString& data) {
  return document("root", "<status>200</status><item data=\"" + xmlText(data) + "\"/>");
}

QByteArray FakePlatformService::suiteAnswer(const QString& url, int width, int height) {
  return document("root", "<RegUser><url>" + xmlText(url) + "</url><width>" +
                              QByteArray::number(width) + "</width><height>" +
                              QByteArray::number(height) + "</height></RegUser>");
}

QByteArray FakePlatformService::remindAnswer(const QString& url, const QString& caption, int width,
                                             int height) {
  // The root differs by answer: "remind" here, "tips_interface" for tips, "platform_init" for init
  // and "root" for the others.
  return document("remind", "<url>" + xmlText(url) + "</url><caption>" + xmlText(caption) +
                                "</caption><width>" + QByteArray::number(width) +
                                "</width><height>" + QByteArray::number(height) + "</height>");
}

QByteArray FakePlatformService::tipsAnswer(const QString& id, const QString& url,
                                           const QString& subject, const QString& productIds) {
  return document("tips_interface",
                  "<tip><id>" + xmlText(id) + "</id><url>" + xmlText(url) + "</url><subject>" +
                      xmlText(subject) +
                      "</subject><update_url></update_url><status>1</status>"
                      "<begin_time>20260101000000</begin_time><end_time>20361231235959</end_time>"
                      "<product_id>" +
                      xmlText(productIds) + "</product_id></tip>");
}

QByteArray FakePlatformService::adsAnswer(const QString& id, const QString& pid,
                                          const QString& href) {
  return document("root", "<message><product><info title=\"An offer\" id=\"" + xmlText(id) +
                              "\" urltype=\"1\" opentype=\"1\" usertype=\"1\" duration=\"15\" "
                              "before=\"5\" pid=\"" +
                              xmlText(pid) + "\"><link href=\"" + xmlText(href) +
                              "\" icon=\"\" width=\"300\" height=\"200\"/></info></product>"
                              "</message>");
}

// "/?m=init&x=1" has its question mark at index 1, which leaves "m=init&x=1" and gives "init";
// "/files/a.iso" has none and gives an empty kind. The ads path is tested first, so an "m" in its
// query has no effect.
QString FakePlatformService::kindOf(const HttpRequest& request) {
  const QByteArray target = request.path;
  const int question = target.indexOf('?');
  const QByteArray path = question < 0 ? target : target.left(question);
  if (path.endsWith("/rest/v2/message/getlist/")) return QStringLiteral("ads");
  if (question < 0) return QString();
  const QUrlQuery query(QString::fromLatin1(target.mid(question + 1)));
  return query.queryItemValue(QStringLiteral("m"), QUrl::FullyDecoded);
}

QList<HttpRequest> FakePlatformService::requests() const {
  QMutexLocker l(&d->lock);
  return d->requests;
}

// Filters the copy that requests() returns, so the lock is not held while the queries are parsed.
QList<HttpRequest> FakePlatformService::requestsOfKind(const QString& kind) const {
  QList<HttpRequest> found;
  for (const HttpRequest& r : requests())
    if (kindOf(r) == kind) found << r;
  return found;
}

int FakePlatformService::requestCount() const {
  QMutexLocker l(&d->lock);
  return d->requests.size();
}

void FakePlatformService::clearRequests() {
  QMutexLocker l(&d->lock);
  d->requests.clear();
}

// Waits on the event loop without the tests' own helpers, so that a bench
// with a main of its own can use the fake too.
bool FakePlatformService::waitForRequests(int n, int timeoutMs) const {
  // The count covers requests of every kind, including those recorded before the call. If n have
  // come already, the event loop is not run at all.
  QDeadlineTimer deadline(timeoutMs);
  while (requestCount() < n) {
    // Counts once more, since a request may have come between the loop's test and the deadline.
    if (deadline.hasExpired()) return requestCount() >= n;
    // processEvents() returns early when nothing is pending; the short sleep below keeps the loop
    // from using a whole core.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace testsupport
