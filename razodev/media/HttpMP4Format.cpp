/*
 * Answers whether a format belongs to the web MP4 group by comparing titles; the lookup by ID
 * resolves format, then category, and passes the category's title to the text version.
 */
#include "HttpMP4Format.h"

#include <QStringList>

#include "EncFormatMgr.h"
#include "FormatCategory.h"
#include "FormatItem.h"

bool currentFormatIsHttpMP4(const QString& formatTitle) {
  static const QStringList kTitles = {QStringLiteral("YouTube"), QStringLiteral("Facebook"),
                                      QStringLiteral("Vimeo"), QStringLiteral("HD MP4"),
                                      QStringLiteral("MP4")};
  return !formatTitle.isEmpty() && kTitles.contains(formatTitle);
}

bool currentFormatIsHttpMP4(int formatID) {
  EncFormatMgr* catalogue = EncFormatMgr::sharedManager();
  if (!catalogue) return false;
  const FormatItemPtr format = catalogue->formatItemForID(formatID);
  // A missing format leaves the category null, which the return line turns into false.
  const FormatCategoryPtr category = format ? format->category() : nullptr;
  return category && currentFormatIsHttpMP4(category->title());
}
