// The automatic format test: one sample file converted into every format of
// the catalogue (or those meeting the conditions of the information list),
// each output in a folder of its own: <root>/<run>/<top category>/<category>/<format>/.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <exception>

#include "Bundle.h"
#include "ConvertingViewCtrl.h"
#include "EncFormatMgr.h"
#include "FormatItemAutoTest.h"
#include "IM_Logger.h"

namespace {

// A catalogue title as one folder name: no separators, never "." or "..".
QString folderName(const QString& title) {
  QString name = title;
  name.replace(QLatin1Char('/'), QLatin1Char('-'));
  // An embedded null character would end the path early once it reaches the file system as a C
  // string, so it is replaced like a separator.
  name.replace(QChar(0), QLatin1Char('-'));
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    name = QStringLiteral("_");
  return name;
}

// With no conditions in the information list the variant is invalid and the whole catalogue is
// tested. Otherwise the conditions are alternatives: one match is enough. A value that is present
// but yields an empty list selects nothing.
bool isSelected(const FormatItem& format, const QVariant& conditions) {
  if (!conditions.isValid()) return true;
  for (const QVariant& condition : conditions.toList())
    if (meetTestCondition(format, condition.toMap())) return true;
  return false;
}

}  // namespace

void ConvertingViewCtrl::importFullFormatMediaItems(const QList<IM_MediaItemPtr>& items) {
  IM_LogScope scope(__func__);
  try {
    if (items.isEmpty()) return;
    // The test list replaces whatever the list held, without asking.
    const QList<MediaItemViewCtrPtr> old = _mediaNodeArray;
    // The loop walks a copy of the list, whose shared pointers keep each row alive during its own
    // removal. The rows go before the root folder is checked, so a missing root still leaves the
    // list cleared.
    for (const MediaItemViewCtrPtr& row : old) mediaItemWillDelete(row.get(), false);
    const platform::Bundle& bundle = platform::Bundle::main();
    const QString root =
        bundle.objectForInfoDictionaryKey(QStringLiteral("AutoTestRootDir")).toString();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
      IM_Logger::share().info("Auto test root dir is not exist");
      return;
    }
    // Only the last of the given items is the sample; the others are ignored.
    const IM_MediaItemPtr last = items.last();
    if (!last) return;
    const QString run = QDir(root).filePath(folderName(
        last->dstName() + QStringLiteral("(%1)").arg(QDateTime::currentDateTime().toString(
                              QStringLiteral("yyyy-MM-dd HH:mm:ss")))));
    // Pairs of an earlier run are dropped here, once, before the loop records one for each row it
    // adds.
    _autoTestOutputDir.clear();
    const QVariant conditions =
        bundle.objectForInfoDictionaryKey(QStringLiteral("AutoTestConditions"));
    for (const FormatItemPtr& format :
         EncFormatMgr::sharedManager(QString(), QString()).formatItems()) {
      if (!format || !isSelected(*format, conditions)) continue;
      const FormatCategoryPtr category = format->category();
      // The output path needs two category levels above the format, so a format whose category has
      // no parent is passed over.
      const FormatCategoryPtr top = category ? category->category() : nullptr;
      if (!top) continue;
      if (format->iD() < 0) {
        IM_Logger::share().error("%s format id < 0: %s", __func__, qUtf8Printable(format->title()));
        continue;
      }
      // Every format gets an item of its own, since the format is set per row and the output
      // folder is later looked up by the item's identity.
      const IM_MediaItemPtr copy = last->copy();
      const int before = int(_mediaNodeArray.size());
      addMediaFiles({copy});
      // A grown list is the only sign that the row was added. Without this check, last() below
      // could be the previous format's row, which would then get the wrong format, or be called on
      // an empty list.
      if (_mediaNodeArray.size() <= before) {
        IM_Logger::share().error("%s the copy for %s was not added", __func__,
                                 qUtf8Printable(format->title()));
        continue;
      }
      setConverterFormat(_mediaNodeArray.last().get(), format->iD());
      const QString folder = QDir(run).filePath(folderName(top->title()) + QLatin1Char('/') +
                                                folderName(category->title()) + QLatin1Char('/') +
                                                folderName(format->title()));
      // A failure is only logged. The pair is still recorded, so the row keeps pointing at this
      // folder.
      if (!QDir().mkpath(folder))
        IM_Logger::share().error("%s cannot make %s", __func__, qUtf8Printable(folder));
      _autoTestOutputDir.emplace_back(copy, folder);
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error("%s: %s", __func__, e.what());
  }
}

QString ConvertingViewCtrl::autoTestOutputDir(const IM_MediaItemPtr& item) const {
  if (!item) return {};
  // The same item, not merely one at the same address: a weak reference
  // keeps its identity after the item is gone.
  const std::weak_ptr<const IM_MediaItem> wanted = item;
  // Neither pointer ordering before the other means that both share one control block, which a new
  // item at a reused address would not.
  for (const auto& [known, folder] : _autoTestOutputDir)
    if (!known.expired() && !known.owner_before(wanted) && !wanted.owner_before(known))
      return folder;
  return {};
}

QString ConvertingViewCtrl::autoTestOutputPath(const IM_MediaItemPtr& item) const {
  const QString folder = autoTestOutputDir(item);
  // This also covers a null item, for which the lookup gives an empty folder, so the item is not
  // dereferenced below.
  if (folder.isEmpty()) return {};
  return QDir(folder).filePath(item->dstName());
}

void ConvertingViewCtrl::autoTestLog(const QString& text, const QColor& color) {
  (void)text, (void)color;
}
