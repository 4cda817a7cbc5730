/*
 * Turns rating text into a menu tag and back through one table. The index in the table is the tag,
 * so moving an entry changes both directions and must match the menu.
 */
#include "MediaMetaRating.h"

#include <QStringList>

namespace {

// Menu tag -> text; the index is the tag.
const char* const kRatings[] = {"",     "G",     "PG",   "PG-13", "R",     "NC-17", "Unrated",
                                "TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA"};
constexpr int kRatingCount = int(sizeof(kRatings) / sizeof(kRatings[0]));

}  // namespace

int MediaMetaRating::movieRatingFromStr(const QString& text) {
  QString value = text.trimmed();
  // The iTunes form: "<system>|<rating>|<score>|<annotation>".
  if (value.contains(QLatin1Char('|'))) {
    const QStringList parts = value.split(QLatin1Char('|'));
    // "mpaa|PG-13|300|" splits into "mpaa", "PG-13", "300" and ""; part 1 then gives tag 3.
    value = parts.size() > 1 ? parts[1].trimmed() : QString();
  }
  if (value.isEmpty()) return 0;
  for (int tag = 1; tag < kRatingCount; ++tag)
    if (value.compare(QLatin1String(kRatings[tag]), Qt::CaseInsensitive) == 0) return tag;
  return 0;
}

QString MediaMetaRating::movieRatingToStr(int tag) {
  if (tag <= 0 || tag >= kRatingCount) return QString();
  return QString::fromLatin1(kRatings[tag]);
}
