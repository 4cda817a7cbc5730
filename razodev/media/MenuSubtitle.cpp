/*
 * Fills a row's subtitle menu and converts between menu positions and indexes into the external
 * subtitle paths. The fill and both conversions rely on the same count of files in the media's
 * folder, so the separators and the arithmetic must stay in step: an entry added to the menu
 * shifts the offsets too.
 */
#include "MenuSubtitle.h"

#include "Bundle.h"
#include "MediaItemExtended.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenu>

namespace {

QAction* addEntry(QMenu* menu, const QString& title, const QVariant& data, QObject* target,
                  const char* action) {
  QAction* entry = menu->addAction(title);
  entry->setData(data);
  // The slot arrives as a SLOT() string, hence the string-based connect. With a null target or
  // action the entry is added unconnected.
  if (target && action) QObject::connect(entry, SIGNAL(triggered(bool)), target, action);
  return entry;
}

// File names of the paths; a name two or more paths share gets
// " -- <parent folder>" on each of them.
QStringList externalSubtitleTitles(const QStringList& paths) {
  // Counting first lets the earliest of two equal names be marked too: /a/x.srt and /b/x.srt give
  // "x.srt -- a" and "x.srt -- b".
  QHash<QString, int> uses;
  for (const QString& path : paths) ++uses[QFileInfo(path).fileName()];
  QStringList titles;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    QString title = info.fileName();
    if (uses.value(title) > 1) title += QStringLiteral(" -- %1").arg(info.dir().dirName());
    titles << title;
  }
  return titles;
}

}  // namespace

void appendSubtitleList(QMenu* menu, QObject* target, const char* action,
                        const IM_MediaItem& item) {
  if (!menu) return;
  const bool dvd = item.mediaType() == IM_MediaItem::kMediaTypeDVD ||
                   item.mediaType() == IM_MediaItem::kMediaTypeDVDImage;
  const QString noSubtitle = platform::LocalizedString(QStringLiteral("No Subtitle"));
  // A DVD without streams still gets "No Subtitle", alone.
  if (numberOfSubtitles(item) > 0 || dvd) {
    addEntry(menu, noSubtitle, -1, target, action);
    const QStringList descriptions = item.subtitleDescriptions();
    for (int i = 0; i < descriptions.size(); ++i)
      addEntry(menu, descriptions.at(i), i, target, action);
    return;
  }
  if (item.mediaType() != IM_MediaItem::kMediaTypeFile) return;

  const QString loadSubtitle = platform::LocalizedString(QStringLiteral("Load Subtitle"));
  addEntry(menu, noSubtitle, noSubtitle, target, action);
  addEntry(menu, loadSubtitle, loadSubtitle, target, action);
  const QStringList& paths = item.externalSubtitlePathArray();
  if (paths.isEmpty()) return;
  menu->addSeparator();
  const int sameFolder = externalSubtitleCountInTheSameDirOfMedia(item);
  const QStringList titles = externalSubtitleTitles(paths);
  for (int i = 0; i < paths.size(); ++i) {
    if (sameFolder >= 1 && i == sameFolder) menu->addSeparator();
    addEntry(menu, titles.at(i), paths.at(i), target, action);
  }
}

void applyEncSettingOfMediaItem(QMenu* menu, const IM_MediaItem& item) {
  (void)menu;
  (void)item;
}

QImage getImageWithMediaItemAndSize(const QMenu* menu, const QSize& size) {
  (void)menu;
  (void)size;
  return {};
}

int esMenuIndexToDataIndex(int menuIndex, const IM_MediaItem& item) {
  const int c = externalSubtitleCountInTheSameDirOfMedia(item);
  const int m = menuIndex;
  if (c >= 1) {
    if (m <= 0) return m;
    // With c = 2 the files sit at 3 and 4 and, past the separator at 5, from 6 on: 4 gives 1, 6
    // gives 2.
    return m <= c + 3 ? m - 3 : m - 4;
  }
  // Positions 1 and 2 ("Load Subtitle" and the separator) are no file.
  return m > 0 ? m - 3 : m;
}

int esDataIndexToMenuIndex(int dataIndex, const IM_MediaItem& item) {
  if (dataIndex < 0) return dataIndex;
  const int c = externalSubtitleCountInTheSameDirOfMedia(item);
  int m = dataIndex + 3;
  // The second separator exists only if a file follows those of the media's folder: with c = 2 of
  // 3 files, index 2 lands on 6.
  if (c >= 1 && c <= dataIndex && c < item.externalSubtitlePathArray().size()) ++m;
  return m;
}
