#include "ExtractArchive.h"

#include <QFileInfo>
#include <QHash>

namespace {

const QHash<QString, ArchiveUnpacker::Kind>& typeDic() {
  static const QHash<QString, ArchiveUnpacker::Kind> table{
      {QStringLiteral("zip"), ArchiveUnpacker::Kind::Zip},
      {QStringLiteral("tar"), ArchiveUnpacker::Kind::Tar},
      {QStringLiteral("gz"), ArchiveUnpacker::Kind::TarGzip},
      {QStringLiteral("tgz"), ArchiveUnpacker::Kind::TarGzip},
      {QStringLiteral("bz2"), ArchiveUnpacker::Kind::TarBzip2},
      {QStringLiteral("tbz"), ArchiveUnpacker::Kind::TarBzip2},
      {QStringLiteral("bz"), ArchiveUnpacker::Kind::TarBzip2}};
  return table;
}

// The last extension of the file name ("" when none).
QString lastExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot <= 0 ? QString() : name.mid(dot + 1);
}

}  // namespace

ExtractArchive::ExtractArchive(const QString& archivePath,
                               std::function<void(ExtractArchive*)> result)
    : ExtractBase(archivePath), result_(std::move(result)) {
  const QString ext = lastExtension(archivePath);
  if (!ext.isEmpty()) setTargetPath(archivePath.left(archivePath.size() - ext.size() - 1));
}

ExtractArchive::~ExtractArchive() = default;

QString ExtractArchive::typeForPath(const QString& path) {
  const QString ext = lastExtension(path);
  return typeDic().contains(ext) ? ext : QString();
}

bool ExtractArchive::extract() {
  const QString ext = lastExtension(archivePath());
  const auto it = typeDic().constFind(ext);
  if (ext.isEmpty() || it == typeDic().constEnd()) return false;
  return startUnpack(it.value());
}

void ExtractArchive::deliverResult() {
  // A copy: the caller may let go of the unpacker while it is called.
  const std::function<void(ExtractArchive*)> result = result_;
  if (result) result(this);
}
