#include "SpoolDVDSource.h"

#include "DVDTitleStream.h"
#include "IM_Logger.h"

#include <QUrl>

bool SpoolDVDSource::install(SpoolMpvSession* session) {
  if (!session) return false;
  return session->addStreamProtocol(QString::fromLatin1(kProtocol), [](const QString& url) {
    QString error;
    std::unique_ptr<SpoolStreamSource> source = open(url, &error);
    if (!source) IM_Logger::share().error("spoolview: DVD title %s: %s", qPrintable(url), qPrintable(error));
    return source;
  });
}

QString SpoolDVDSource::url(const QString& dvdPath, int titleNumber) {
  return QString::fromLatin1(kProtocol) + QStringLiteral("://") + QString::number(titleNumber) + QLatin1Char('/') +
         QString::fromLatin1(QUrl::toPercentEncoding(dvdPath));
}

bool SpoolDVDSource::parseUrl(const QString& url, QString* dvdPath, int* titleNumber) {
  const QString prefix = QString::fromLatin1(kProtocol) + QStringLiteral("://");
  if (!url.startsWith(prefix)) return false;
  const QString rest = url.mid(prefix.size());
  const int slash = rest.indexOf(QLatin1Char('/'));
  if (slash <= 0) return false;
  bool ok = false;
  const int title = rest.left(slash).toInt(&ok);
  if (!ok || title < 1) return false;
  const QString path = QUrl::fromPercentEncoding(rest.mid(slash + 1).toLatin1());
  if (path.isEmpty()) return false;
  if (dvdPath) *dvdPath = path;
  if (titleNumber) *titleNumber = title;
  return true;
}

std::unique_ptr<SpoolDVDSource> SpoolDVDSource::open(const QString& url, QString* error) {
  QString path;
  int title = 0;
  if (!parseUrl(url, &path, &title)) {
    if (error) *error = QStringLiteral("not a DVD title address");
    return nullptr;
  }
  std::unique_ptr<DVDTitleStream> stream = DVDTitleStream::open(path, title, error);
  if (!stream) return nullptr;
  return std::unique_ptr<SpoolDVDSource>(new SpoolDVDSource(std::move(stream)));
}

SpoolDVDSource::SpoolDVDSource(std::unique_ptr<DVDTitleStream> stream) : stream_(std::move(stream)) {}
SpoolDVDSource::~SpoolDVDSource() = default;

qint64 SpoolDVDSource::read(char* data, qint64 maxSize) { return stream_->read(data, maxSize); }

qint64 SpoolDVDSource::seek(qint64 offset) { return stream_->seek(offset) ? offset : -1; }

qint64 SpoolDVDSource::size() { return stream_->size(); }
