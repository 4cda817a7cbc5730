#include "DVDFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The existing file `name` in `folder`, matched without regard to case;
// "" when there is none. The exact spelling wins when it exists.
QString existingFile(const QString& folder, const QString& name) {
  const QDir dir(folder);
  QString found;
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& e : entries) {
    if (e == name) return dir.filePath(e);
    if (found.isEmpty() && e.compare(name, Qt::CaseInsensitive) == 0) found = e;
  }
  return found.isEmpty() ? QString() : dir.filePath(found);
}

}  // namespace

// Called from loader threads: the expressions are per thread.
QString GetCorrespondingIfoFile(const QString& path) {
  if (path.isEmpty()) return {};
  const QFileInfo fi(path);
  const QString name = fi.fileName();
  static thread_local const QRegularExpression titleSet(
      QStringLiteral("\\AVTS_(\\d\\d)_(\\d)\\.(VOB|BUP|IFO)\\z"),
      QRegularExpression::CaseInsensitiveOption);
  static thread_local const QRegularExpression menu(QStringLiteral("\\AVIDEO_TS\\.(VOB|BUP|IFO)\\z"),
                                       QRegularExpression::CaseInsensitiveOption);
  QString ifoName;
  if (const auto m = titleSet.match(name); m.hasMatch()) {
    const QString set = m.captured(1);
    const QString part = m.captured(2);
    const QString ext = m.captured(3).toUpper();
    if (set == QLatin1String("00")) return {};
    // Only VOB files have parts 1..9; the information file and its backup are part 0.
    if (ext != QLatin1String("VOB") && part != QLatin1String("0")) return {};
    ifoName = QStringLiteral("VTS_%1_0.IFO").arg(set);
  } else if (menu.match(name).hasMatch()) {
    ifoName = QStringLiteral("VIDEO_TS.IFO");
  } else {
    return {};
  }
  return existingFile(fi.absolutePath(), ifoName);
}

bool SplitDVDTitlePath(const QString& path, QString* dvdPath, int* titleNumber) {
  static thread_local const QRegularExpression suffix(QStringLiteral("\\A(.+):(\\d{1,3})\\z"),
                                         QRegularExpression::DotMatchesEverythingOption);
  const auto m = suffix.match(path);
  if (!m.hasMatch()) return false;
  const int n = m.captured(2).toInt();
  if (n < 1) return false;
  if (dvdPath) *dvdPath = m.captured(1);
  if (titleNumber) *titleNumber = n;
  return true;
}
