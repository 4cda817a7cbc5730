/*
 * Fetches a release feed over HTTP, finds its newest version and reports how that compares with
 * the running application. A check begins in startCheck(), from the timer or from the user,
 * continues in onReplyFinished() once the reply ends, and leaves through finish(), which clears
 * the running state, sets the timer again and tells the delegate and then the signal. The stored
 * time of the last check drives the schedule, so it carries on across restarts. Parsing and
 * version comparison keep no state of their own.
 */
#include "Updater.h"

#include "Bundle.h"
#include "UserDefaults.h"
#include "XmlBounds.h"
#include "DateTimeZones.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>

#include <cmath>

namespace platform {

namespace {

const QString kLastCheckTimeKey = QStringLiteral("SULastCheckTime");
const QString kAutomaticChecksKey = QStringLiteral("SUEnableAutomaticChecks");
const QString kIntervalKey = QStringLiteral("SUScheduledCheckInterval");
constexpr double kDefaultInterval = 86400.0;
// Keeps a tiny stored interval from making automatic checks run back to back.
constexpr double kMinimumInterval = 1.0;
// QTimer takes an int of milliseconds; longer waits are split.
constexpr qint64 kMaxTimerStepMs = qint64(24) * 3600 * 1000;

struct FeedItem {
  QString title;
  QString link;
  QString notesLink;
  QString version;
  QString shortVersion;
};

struct Feed {
  QList<FeedItem> items;
  QString channelLink;
  QString error;
};

// Drops a namespace prefix: "sparkle:version" gives "version", and a name without a colon is
// returned whole. The result is a view into the argument's text.
QStringView localName(QStringView qualified) {
  const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
  return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Reads the feed in one pass. Trouble is returned in Feed::error, and items gathered before an XML
// error stay in the list, so callers must test error first.
Feed parseFeed(const QByteArray& data) {
  Feed feed;
  // The feed comes from the network: a document shaped to make the reader
  // slow is refused before it is read.
  QString why;
  qint64 line = 0;
  if (!XmlBounds::check(data, &why, &line)) {
    feed.error = QStringLiteral("The update feed is refused (line %1): %2").arg(line).arg(why);
    return feed;
  }
  QXmlStreamReader xml(data);
  // Feeds are often careless with namespace declarations; prefixes are
  // matched by hand instead.
  xml.setNamespaceProcessing(false);
  bool inItem = false;
  // Counts the open elements below a direct child of the item, that child included; 0 means the
  // next start tag is a direct child. In <item><group><title> the group raises it to 1 and the
  // title to 2, so that title is not taken for the item's own.
  int depthInItem = 0;
  FeedItem item;
  bool sawRoot = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      sawRoot = true;
      const QStringView qname = xml.qualifiedName();
      const QStringView local = localName(qname);
      if (!inItem) {
        if (qname == QLatin1String("item")) {
          inItem = true;
          depthInItem = 0;
          item = FeedItem();
        } else if (qname == QLatin1String("link") && feed.channelLink.isEmpty()) {
          feed.channelLink = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        }
        continue;
      }
      // Only the count changes here; the matching end tags bring it back to 0.
      if (depthInItem > 0) {  // deeper than the item's own children
        ++depthInItem;
        continue;
      }
      if (qname == QLatin1String("enclosure")) {
        for (const QXmlStreamAttribute& a : xml.attributes()) {
          const QStringView an = localName(a.qualifiedName());
          // The attribute only fills a gap, so a version element read earlier is kept. One read
          // later overwrites the attribute, which makes the order of the two irrelevant.
          if (an == QLatin1String("version") && item.version.isEmpty())
            item.version = a.value().toString().trimmed();
          else if (an == QLatin1String("shortVersionString") && item.shortVersion.isEmpty())
            item.shortVersion = a.value().toString().trimmed();
        }
        // The enclosure's end tag is still to come and will lower the count again. The branches
        // that call readElementText() leave the count alone, because that call consumes the end
        // tag itself.
        ++depthInItem;
      } else if (qname == QLatin1String("title")) {
        item.title = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
      } else if (qname == QLatin1String("link")) {
        item.link = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
      } else if (local == QLatin1String("releaseNotesLink")) {
        item.notesLink = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
      } else if (local == QLatin1String("version")) {
        // <sparkle:version> wins over the enclosure's attribute.
        item.version = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
      } else if (local == QLatin1String("shortVersionString")) {
        item.shortVersion = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
      } else {
        ++depthInItem;
      }
    } else if (token == QXmlStreamReader::EndElement && inItem) {
      if (depthInItem > 0) {
        // Closes an element that was counted on its start tag.
        --depthInItem;
      } else if (xml.qualifiedName() == QLatin1String("item")) {
        inItem = false;
        // An item is added only at its own end tag, with or without a version; onReplyFinished()
        // passes over those without one.
        feed.items.append(item);
      }
    }
  }
  if (xml.hasError())
    feed.error = QStringLiteral("The update feed is not valid XML (line %1: %2).")
                     .arg(xml.lineNumber())
                     .arg(xml.errorString());
  else if (!sawRoot)
    feed.error = QStringLiteral("The update feed is empty.");
  return feed;
}

QUrl webAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  return url;
}

// Version text split into numbers and runs of letters; anything else separates.
struct VersionToken {
  bool number;
  QString text;  // digits without leading zeros, or letters
};

// Splits "3.1b2" into 3, 1, "b", 2 and "3.01-RC" into 3, 1, "rc". Text without digits or letters
// gives an empty list.
QList<VersionToken> tokenize(const QString& v) {
  QList<VersionToken> out;
  qsizetype i = 0;
  while (i < v.size()) {
    const QChar c = v[i];
    if (c.isDigit()) {
      qsizetype j = i;
      while (j < v.size() && v[j].isDigit()) ++j;
      // Digits stay text, so a very long build number cannot overflow.
      QString digits = v.mid(i, j - i);
      // Stops before the last digit, so "000" becomes "0" and not an empty string.
      qsizetype z = 0;
      while (z + 1 < digits.size() && digits[z] == QLatin1Char('0')) ++z;
      out.append({true, digits.mid(z)});
      i = j;
    } else if (c.isLetter()) {
      qsizetype j = i;
      while (j < v.size() && v[j].isLetter()) ++j;
      out.append({false, v.mid(i, j - i).toLower()});
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

// Needs digits without leading zeros, as tokenize() delivers them: then the longer text is the
// larger number, and equal lengths compare digit by digit. "10" beats "9" on length alone.
int compareNumbers(const QString& a, const QString& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Sign of what the remaining tokens of the longer version mean for it.
int tailWeight(const QList<VersionToken>& tokens, qsizetype from) {
  for (qsizetype i = from; i < tokens.size(); ++i) {
    if (!tokens[i].number) return -1;                 // a pre-release mark
    if (tokens[i].text != QLatin1String("0")) return 1;  // a further release
  }
  return 0;
}

}  // namespace

// A non-null reply is the mark of a request under way, used by isChecking() and startCheck().
// userInitiated belongs to the current check and is reset by finish().
struct Updater::Impl {
  UpdaterDelegate* delegate = nullptr;
  QNetworkAccessManager* network = nullptr;
  QTimer timer;
  QPointer<QNetworkReply> reply;
  bool userInitiated = false;
  QUrl feedOverride;
};

Updater::Updater(QObject* parent) : QObject(parent), d(new Impl) {
  d->network = new QNetworkAccessManager(this);
  d->timer.setSingleShot(true);
  connect(&d->timer, &QTimer::timeout, this, &Updater::onTimer);
  // Even a check that is already due starts from the event loop, so the creator can still set the
  // delegate and feed address after construction.
  scheduleNextCheck();
}

Updater::~Updater() {
  if (d->reply) {
    // abort() emits finished() at once; disconnecting first keeps the destructor from reporting a
    // result to the delegate.
    d->reply->disconnect(this);
    d->reply->abort();
  }
}

void Updater::setDelegate(UpdaterDelegate* delegate) { d->delegate = delegate; }
UpdaterDelegate* Updater::delegate() const { return d->delegate; }

void Updater::setAutomaticallyChecksForUpdates(bool enabled) {
  UserDefaults::standard().setBool(enabled, kAutomaticChecksKey);
  // Switching off stops the timer. Switching on with an old or missing last check makes one due
  // immediately.
  scheduleNextCheck();
}

bool Updater::automaticallyChecksForUpdates() const {
  return UserDefaults::standard().boolForKey(kAutomaticChecksKey);
}

void Updater::setUpdateCheckInterval(double seconds) {
  // Written as a negation so that NaN is caught along with zero and negative values.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    qWarning("Updater: ignored the update check interval %f", seconds);
    return;
  }
  UserDefaults::standard().setDouble(qMax(seconds, kMinimumInterval), kIntervalKey);
  scheduleNextCheck();
}

double Updater::updateCheckInterval() const {
  const QVariant v = UserDefaults::standard().objectForKey(kIntervalKey);
  bool ok = false;
  const double seconds = v.toDouble(&ok);
  // The stored value is tested again on reading, since it may be missing or not have come through
  // the setter; an unusable one gives the default.
  if (!ok || !(seconds > 0) || !std::isfinite(seconds)) return kDefaultInterval;
  return qMax(seconds, kMinimumInterval);
}

QDateTime Updater::lastUpdateCheckDate() const {
  const QVariant v = UserDefaults::standard().objectForKey(kLastCheckTimeKey);
  QDateTime t = v.toDateTime();
  if (!t.isValid() && v.isValid()) {
    // Tolerate a value written as seconds since the epoch.
    bool ok = false;
    const double secs = v.toDouble(&ok);
    // For example, 1700000000 becomes 1700000000000 ms. Zero, negative or non-numeric values leave
    // the date invalid, which counts as never checked.
    if (ok && secs > 0) t = QDateTime::fromMSecsSinceEpoch(qint64(secs * 1000), kUtcZone);
  }
  return t;
}

QUrl Updater::feedURL() const {
  // Setting an empty URL removes the override and brings the information key back.
  if (!d->feedOverride.isEmpty()) return d->feedOverride;
  return QUrl(Bundle::main().objectForInfoDictionaryKey(QStringLiteral("SUFeedURL")).toString().trimmed());
}

void Updater::setFeedURL(const QUrl& url) { d->feedOverride = url; }

bool Updater::isChecking() const { return !d->reply.isNull(); }

QDateTime Updater::nextScheduledCheck() const {
  if (!automaticallyChecksForUpdates()) return {};
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime last = lastUpdateCheckDate();
  // Never checked, or a last check in the future (the clock was changed): due now.
  if (!last.isValid() || last > now) return now;
  const QDateTime due = last.addMSecs(qint64(updateCheckInterval() * 1000.0));
  // An overdue check is reported as due now, never in the past.
  return due < now ? now : due;
}

void Updater::scheduleNextCheck() {
  d->timer.stop();
  const QDateTime due = nextScheduledCheck();
  if (!due.isValid()) return;
  // With three days to go the timer is set for 24 hours, and onTimer() then calls back here for
  // the rest. 24 hours is 86400000 ms, which fits the int the timer takes.
  const qint64 wait = qBound(qint64(0), QDateTime::currentDateTimeUtc().msecsTo(due), kMaxTimerStepMs);
  d->timer.start(int(wait));
}

void Updater::onTimer() {
  // Worked out afresh, because the switch, the interval or the last check may have changed while
  // the timer ran.
  const QDateTime due = nextScheduledCheck();
  if (!due.isValid()) return;
  if (due > QDateTime::currentDateTimeUtc()) {  // a long wait split into steps
    scheduleNextCheck();
    return;
  }
  startCheck(false);
}

void Updater::checkForUpdates() { startCheck(true); }

void Updater::startCheck(bool userInitiated) {
  if (d->reply) {
    // A user's request upgrades a running automatic check; an automatic one never downgrades the
    // user's.
    d->userInitiated = d->userInitiated || userInitiated;
    return;
  }
  d->timer.stop();
  d->userInitiated = userInitiated;
  // Noted when the check starts, so a feed that keeps failing is not asked
  // again before the next interval.
  UserDefaults::standard().setObject(QDateTime::currentDateTimeUtc(), kLastCheckTimeKey);

  const QUrl feed = feedURL();
  const QUrl web = webAddress(feed.toString());
  if (web.isEmpty()) {
    UpdateCheckResult r;
    r.status = UpdateCheckResult::Status::Failed;
    r.error = feed.isEmpty() ? QStringLiteral("No update feed address is configured.")
                             : QStringLiteral("The update feed address %1 is not a web address.")
                                   .arg(feed.toDisplayString());
    // Reported from the event loop, like every other result.
    QTimer::singleShot(0, this, [this, r] { finish(r); });
    return;
  }

  QNetworkRequest request(web);
  request.setTransferTimeout(kTimeoutMs);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  const Bundle& bundle = Bundle::main();
  const QString agent = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString() +
                        QLatin1Char('/') +
                        bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
  request.setHeader(QNetworkRequest::UserAgentHeader, agent);
  QNetworkReply* reply = d->network->get(request);
  d->reply = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    if (received > kMaxFeedSize) {
      // Marked before abort(), which runs onReplyFinished() synchronously. A timeout ends with the
      // same cancelled error, so this mark is what tells the two apart.
      reply->setProperty("feedTooLarge", true);
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, &Updater::onReplyFinished);
}

void Updater::onReplyFinished() {
  QNetworkReply* reply = d->reply;
  if (!reply) return;
  reply->deleteLater();

  UpdateCheckResult r;
  // Failed holds until the last step, so each early exit needs only its error text.
  r.status = UpdateCheckResult::Status::Failed;
  const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Asks for one byte beyond the limit, so that a body that is too large shows up in the size test
  // below instead of being cut to a length that passes.
  const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->read(kMaxFeedSize + 1) : QByteArray();

  // httpStatus is 0 when no response arrived. The size mark is tested first and the status second,
  // as both say more than the general network error.
  if (reply->error() != QNetworkReply::NoError || httpStatus >= 300) {
    if (reply->property("feedTooLarge").toBool())
      r.error = QStringLiteral("The update feed is too large.");
    else if (httpStatus >= 300)
      r.error = QStringLiteral("The update server answered with HTTP status %1.").arg(httpStatus);
    else if (reply->error() == QNetworkReply::OperationCanceledError)
      r.error = QStringLiteral("The update server did not answer in time.");
    else
      r.error = QStringLiteral("The update feed could not be loaded: %1").arg(reply->errorString());
    finish(r);
    return;
  }
  if (body.size() > kMaxFeedSize) {
    r.error = QStringLiteral("The update feed is too large.");
    finish(r);
    return;
  }

  const Feed feed = parseFeed(body);
  if (!feed.error.isEmpty()) {
    r.error = feed.error;
    finish(r);
    return;
  }
  const FeedItem* newest = nullptr;
  for (const FeedItem& item : feed.items) {
    if (item.version.isEmpty()) continue;
    // Feed order does not matter; among equal versions the first one listed stays.
    if (!newest || compareVersions(item.version, newest->version) > 0) newest = &item;
  }
  if (!newest) {
    r.error = QStringLiteral("The update feed lists no versions.");
    finish(r);
    return;
  }
  r.latestVersion = newest->version;
  r.displayVersion = newest->shortVersion.isEmpty() ? newest->version : newest->shortVersion;
  r.title = newest->title;
  r.pageUrl = webAddress(newest->link);
  // The item's own link is preferred, then its release notes, then the channel's link. If none is
  // a web address, pageUrl stays empty and the result is still valid.
  if (r.pageUrl.isEmpty()) r.pageUrl = webAddress(newest->notesLink);
  if (r.pageUrl.isEmpty()) r.pageUrl = webAddress(feed.channelLink);

  r.currentVersion = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
  if (r.currentVersion.isEmpty()) {
    r.error = QStringLiteral("The version of this application is unknown.");
    finish(r);
    return;
  }
  // A feed whose newest version is older than the running one also counts as up to date.
  r.status = compareVersions(r.latestVersion, r.currentVersion) > 0
                 ? UpdateCheckResult::Status::UpdateAvailable
                 : UpdateCheckResult::Status::UpToDate;
  finish(r);
}

void Updater::finish(UpdateCheckResult result) {
  // Cleared before anyone is told, so a delegate or slot may start a new check from its handler.
  d->reply = nullptr;
  result.userInitiated = d->userInitiated;
  if (result.currentVersion.isEmpty())
    result.currentVersion =
        Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
  d->userInitiated = false;
  if (result.status == UpdateCheckResult::Status::Failed)
    qWarning("Updater: %s", qPrintable(result.error));
  // Comes before the callbacks, since the delegate may delete this object.
  scheduleNextCheck();
  // Notices if the delegate deleted the updater, in which case the signal must not be emitted.
  QPointer<Updater> self(this);
  if (d->delegate) d->delegate->updaterDidFinishUpdateCheck(this, result);
  if (self) emit checkFinished(result);
}

// Compares token by token and lets the first difference decide; if one version runs out, the
// other's tail does. "3.10" beats "3.9" at the second token, while "3.1b2" against "3.1" is
// settled by its tail "b", giving -1.
int Updater::compareVersions(const QString& a, const QString& b) {
  const QList<VersionToken> ta = tokenize(a);
  const QList<VersionToken> tb = tokenize(b);
  const qsizetype n = qMin(ta.size(), tb.size());
  for (qsizetype i = 0; i < n; ++i) {
    const VersionToken& x = ta[i];
    const VersionToken& y = tb[i];
    if (x.number && y.number) {
      if (const int c = compareNumbers(x.text, y.text)) return c;
    } else if (!x.number && !y.number) {
      // Letter runs compare alphabetically, already in lower case: "alpha" < "beta" < "rc".
      if (const int c = x.text.compare(y.text)) return c < 0 ? -1 : 1;
    } else {
      return x.number ? 1 : -1;  // a release is newer than a pre-release of it
    }
  }
  if (ta.size() > n) return tailWeight(ta, n);
  // The tail belongs to b here, so its sign is turned round.
  if (tb.size() > n) return -tailWeight(tb, n);
  return 0;
}

}  // namespace platform
