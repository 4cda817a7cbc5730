/*
 * Builds the list of conversion formats once, at construction, and then serves lookups and edits
 * on it under a single lock. Built-in entries load first because each custom entry is a copy of
 * the entry that its BaseID names; the recent list holds bare ids that are resolved when read.
 * Helpers ending in Locked expect lock_ to be held, and only the loaders call them without it,
 * while the object is still under construction. Edits write their file with the lock held: a
 * failed write undoes a change to the custom formats, but a change to the recent list stays in
 * memory.
 */
#include "EncFormatMgr.h"

#include "FormatCatalogFile.h"
#include "IM_Logger.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Null until the constructor has returned, so the overload without arguments can read it at any
// time without entering call_once and never sees a half-loaded catalogue.
std::atomic<EncFormatMgr*> g_shared{nullptr};
std::once_flag g_once;

const QString kFormats = QStringLiteral("Formats");
const QString kVersion = QStringLiteral("FormatVersion");

// Moves a damaged file aside as "<path>.corrupt" (".corrupt.N" when taken).
bool keepAside(const QString& path) {
  QString target = path + QStringLiteral(".corrupt");
  // The search for a free name is needed because QFile::rename refuses to replace an existing
  // file. With "x.corrupt" and "x.corrupt.1" present the target becomes "x.corrupt.2", so earlier
  // damaged copies survive.
  for (int n = 1; QFileInfo::exists(target); ++n) target = path + QStringLiteral(".corrupt.%1").arg(n);
  if (QFile::rename(path, target)) {
    IM_Logger::share().error(QStringLiteral("format catalogue: damaged file kept as %1").arg(target));
    return true;
  }
  IM_Logger::share().error(QStringLiteral("format catalogue: damaged file %1 could not be moved aside; "
                                          "it is left untouched").arg(path));
  return false;
}

// Every byte starts as 0, so a field that the conversion from a dictionary does not set reads as 0
// and not as leftover memory.
std::unique_ptr<tagEncodeParamEx> zeroRecord() {
  auto r = std::make_unique<tagEncodeParamEx>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof(tagEncodeParamEx));
  return r;
}

}  // namespace

EncFormatMgr::EncFormatMgr(const QString& formatFile, const QString& customFormatFile)
    : formatFile_(formatFile), customFormatFile_(customFormatFile) {
  // This order matters: loadCustom looks up each BaseID among the built-in entries. When those
  // failed to load, no custom entry finds its base, and they all end up in keptCustomEntries_
  // instead of being lost.
  loadBuiltIn();
  loadCustom();
  loadRecent();
}

EncFormatMgr::~EncFormatMgr() = default;

EncFormatMgr& EncFormatMgr::sharedManager(const QString& formatFile, const QString& customFormatFile) {
  // Callers that arrive together wait here until the first one has finished loading, so the
  // dereference below never meets a null pointer.
  std::call_once(g_once, [&] { g_shared = new EncFormatMgr(formatFile, customFormatFile); });
  return *g_shared.load();
}

EncFormatMgr* EncFormatMgr::sharedManager() { return g_shared.load(); }

std::unique_ptr<EncFormatMgr> EncFormatMgr::loadManager(const QString& formatFile,
                                                        const QString& customFormatFile) {
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<EncFormatMgr>(new EncFormatMgr(formatFile, customFormatFile));
}

QString EncFormatMgr::recentFile() const {
  // An empty result makes loadRecent and saveRecentLocked return early, so a catalogue without a
  // custom file keeps its recent list in memory only.
  if (customFormatFile_.isEmpty()) return {};
  return QFileInfo(customFormatFile_).absolutePath() + QStringLiteral("/RecentFormats.plist");
}

// ---- loading ---------------------------------------------------------------------

void EncFormatMgr::loadBuiltIn() {
  if (formatFile_.isEmpty()) return;
  QString error;
  const auto root = platform::PropertyList::readFile(formatFile_, nullptr, &error);
  if (!root) {
    IM_Logger::share().error(QStringLiteral("format catalogue not readable: %1 (%2)").arg(formatFile_, error));
    return;
  }
  FormatCatalogTree tree;
  QStringList problems;
  // The tree is filled aside and copied into the members only on success, so a failed conversion
  // leaves the catalogue empty, not half filled. Problems are logged in either case, since a
  // usable tree can come with some.
  const bool ok = FormatCatalogFromPlist(*root, &tree, &problems);
  for (const QString& p : problems) IM_Logger::share().error(QStringLiteral("format catalogue: %1").arg(p));
  if (!ok) return;
  categories_ = tree.categories;
  items_ = tree.items;
  loaded_ = true;
}

FormatItemPtr EncFormatMgr::makeCustomLocked(int id, const QString& title, const FormatItemPtr& base,
                                             const tagEncodeParamEx& record) const {
  // Starts from a copy of the base and overrides what differs. The new entry is not put into any
  // list here; the callers do that.
  auto item = std::make_shared<FormatItem>(*base);
  item->setID(id);
  item->setTitle(title);
  item->setFormalTitle(base->formalTitle().isNull() ? base->title() : base->formalTitle());
  item->setIsCustomFormat(true);
  // The stored base is the built-in entry even when a custom one was copied: a format made from 47
  // and a format made from that one both store 47. loadCustom depends on this, as it rejects a
  // custom entry as a base.
  item->setBaseID(base->isCustomFormat() ? base->baseID() : base->iD());
  // This is a copy of the map, so the edits below leave the base entry's own attributes as they
  // were.
  QVariantMap attributes = base->attributes();
  attributes.insert(QStringLiteral("sameAsSource"), 0);
  attributes.insert(QStringLiteral("lossless"), 0);
  attributes.remove(QStringLiteral("DisableVideo"));
  attributes.remove(QStringLiteral("defaultAudioBitrate"));
  attributes.remove(QStringLiteral("defaultVideoEncoders"));
  item->setAttributes(attributes);
  item->setCustomRecord(record);
  return item;
}

void EncFormatMgr::loadCustom() {
  // A file that does not exist yet is no error: customWritable_ stays true and the first save
  // creates it.
  if (customFormatFile_.isEmpty() || !QFileInfo::exists(customFormatFile_)) return;
  QString error;
  const auto root = platform::PropertyList::readFile(customFormatFile_, nullptr, &error);
  const QVariantMap map = root ? root->toMap() : QVariantMap();
  if (!root || root->typeId() != QMetaType::QVariantMap ||
      map.value(kFormats).typeId() != QMetaType::QVariantList) {
    IM_Logger::share().error(QStringLiteral("custom formats not readable: %1 %2").arg(customFormatFile_, error));
    // When the file cannot be moved, this turns false and later saves are refused, because they
    // would replace the only copy of the user's data.
    customWritable_ = keepAside(customFormatFile_);
    return;
  }
  for (const QVariant& value : map.value(kFormats).toList()) {
    const QVariantMap entry = value.toMap();
    const QVariant idValue = entry.value(QStringLiteral("ID"));
    const int id = idValue.toInt();
    const QString title = entry.value(QStringLiteral("Title")).toString();
    // The default of -1 keeps a missing BaseID from being looked up as 0, which is what toInt
    // gives for a missing value.
    const FormatItemPtr base = findLocked(entry.value(QStringLiteral("BaseID"), -1).toInt());
    // Placed entries join items_ inside this loop, so the last test also catches repeats within
    // the file: of two entries with ID 1000000 the first is placed and the second is kept aside.
    const bool usable = idValue.isValid() && id >= kFirstCustomFormatID && !title.isEmpty() &&
                        entry.value(QStringLiteral("Record")).typeId() == QMetaType::QVariantMap &&
                        base && !base->isCustomFormat() && !findLocked(id);
    if (!usable) {
      IM_Logger::share().error(
          QStringLiteral("custom format \"%1\" (%2) cannot be placed in this catalogue; kept in the file")
              .arg(title).arg(id));
      keptCustomEntries_.append(value);
      continue;
    }
    auto record = zeroRecord();
    FormatCatalogRecordFromDictionary(entry.value(QStringLiteral("Record")).toMap(), record.get());
    // The same shared item goes into the sub-category, customItems_ and items_, so
    // deleteCustomFormatWithId has to take it out of all three.
    FormatItemPtr item = makeCustomLocked(id, title, base, *record);
    if (FormatCategoryPtr sub = base->category()) sub->addFormatItem(item);
    customItems_.append(item);
    items_.append(item);
  }
}

void EncFormatMgr::loadRecent() {
  const QString path = recentFile();
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  const auto root = platform::PropertyList::readFile(path);
  const QVariant list = root ? root->toMap().value(QStringLiteral("Recent")) : QVariant();
  if (list.typeId() != QMetaType::QVariantList) {
    recentWritable_ = keepAside(path);
    return;
  }
  for (const QVariant& v : list.toList()) {
    const int id = v.toInt();
    // Ids are not checked against the catalogue here. Unknown ones stay in the list, recently()
    // skips them, and the next change in setRecentlyFormatForID drops them. Of repeated ids the
    // first, most recent one counts.
    if (v.isValid() && !recentIds_.contains(id) && recentIds_.size() < kMaxRecentFormats) recentIds_.append(id);
  }
}

// ---- saving ----------------------------------------------------------------------

bool EncFormatMgr::saveCustomLocked(QString* error) const {
  if (customFormatFile_.isEmpty()) return true;  // a catalogue without a user file keeps them in memory
  if (!customWritable_) {
    if (error) *error = QStringLiteral("the damaged custom format file could not be moved aside");
    return false;
  }
  QVariantList formats;
  for (const FormatItemPtr& item : customItems_) {
    QVariantMap entry;
    entry.insert(QStringLiteral("ID"), item->iD());
    entry.insert(QStringLiteral("Title"), item->title());
    entry.insert(QStringLiteral("BaseID"), item->baseID());
    if (const tagEncodeParamEx* record = item->customRecord())
      entry.insert(QStringLiteral("Record"), FormatCatalogRecordToDictionary(*record));
    formats.append(entry);
  }
  // The file is rewritten as a whole, so entries that could not be placed must be added again or
  // this save would erase them. They move behind the placed ones.
  formats += keptCustomEntries_;
  QVariantMap root;
  root.insert(kVersion, 1);
  root.insert(kFormats, formats);
  // The folder may not exist before the first save. If it cannot be created, the write below fails
  // and reports the error.
  QDir().mkpath(QFileInfo(customFormatFile_).absolutePath());
  return platform::PropertyList::writeFile(customFormatFile_, root, platform::PropertyList::Format::Xml, error);
}

bool EncFormatMgr::saveRecentLocked() const {
  const QString path = recentFile();
  // Having nowhere to store the list counts as success; the list then lives in memory for this
  // session.
  if (path.isEmpty() || !recentWritable_) return true;
  QVariantList ids;
  for (int id : recentIds_) ids.append(id);
  QVariantMap root;
  root.insert(QStringLiteral("Recent"), ids);
  QString error;
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (platform::PropertyList::writeFile(path, root, platform::PropertyList::Format::Xml, &error)) return true;
  IM_Logger::share().error(QStringLiteral("recent formats not saved: %1 (%2)").arg(path, error));
  return false;
}

// ---- lookups ---------------------------------------------------------------------

FormatItemPtr EncFormatMgr::findLocked(int id) const {
  // The caller must hold lock_. QMutex is not recursive, so code already under the lock has to use
  // this and not formatItemForID, which would deadlock.
  for (const auto& item : items_)
    if (item->iD() == id) return item;
  return nullptr;
}

FormatItemPtr EncFormatMgr::formatItemForID(int id) const {
  QMutexLocker l(&lock_);
  return findLocked(id);
}

FormatItemPtr EncFormatMgr::formatItemForTitle(const QString& title) const {
  QMutexLocker l(&lock_);
  // Titles are not kept unique, so the earliest entry in items_ wins when several share one.
  for (const auto& item : items_)
    if (item->title() == title) return item;
  return nullptr;
}

QList<FormatItemPtr> EncFormatMgr::formatItems() const {
  QMutexLocker l(&lock_);
  return items_;
}

FormatItemPtr EncFormatMgr::defaultFormatItem() const {
  QMutexLocker l(&lock_);
  if (FormatItemPtr item = findLocked(kDefaultVideoFormatID)) return item;
  // value(0) gives a null pointer for an empty list, where indexing would be out of range.
  return items_.value(0);
}

QList<FormatCategoryPtr> EncFormatMgr::formatCategorys() const {
  QMutexLocker l(&lock_);
  return categories_;
}

// ---- recent list -------------------------------------------------------------------

QList<FormatItemPtr> EncFormatMgr::recently() const {
  QMutexLocker l(&lock_);
  QList<FormatItemPtr> out;
  for (int id : recentIds_)
    if (FormatItemPtr item = findLocked(id)) out.append(item);
  return out;
}

FormatItemPtr EncFormatMgr::setRecentlyFormatForID(int id) {
  QMutexLocker l(&lock_);
  FormatItemPtr item = findLocked(id);
  if (!item) return nullptr;
  // Builds the new order from scratch: with 5, 47, 9 stored, choosing 47 gives 47, 5, 9. When ten
  // are stored and an eleventh is chosen, the oldest falls out.
  QList<int> ids{id};
  for (int other : recentIds_)
    if (other != id && findLocked(other) && ids.size() < kMaxRecentFormats) ids.append(other);
  // Choosing the entry that is already first normally changes nothing and so costs no disk write.
  if (ids != recentIds_) {
    recentIds_ = ids;
    saveRecentLocked();
  }
  return item;
}

void EncFormatMgr::deleteRecentlyFormatWithId(int id) {
  QMutexLocker l(&lock_);
  if (recentIds_.removeAll(id) > 0) saveRecentLocked();
}

// ---- custom formats ----------------------------------------------------------------

FormatItemPtr EncFormatMgr::addCustomFormatFromItem(const FormatItemPtr& base, const QString& title,
                                                    const tagEncodeParamEx* defaultSettings,
                                                    const QVariant& quickTimeProfile) {
  Q_UNUSED(quickTimeProfile);
  // Trimming serves this test only; the title is stored with its spaces.
  if (!base || !defaultSettings || title.trimmed().isEmpty()) {
    IM_Logger::share().error(QStringLiteral("custom format not added: missing base entry, title or settings"));
    return nullptr;
  }
  QMutexLocker l(&lock_);
  FormatItemPtr root = base;
  if (base->isCustomFormat()) {
    // A custom base is replaced by the built-in entry behind it, so the copy takes its attributes
    // and sub-category from there, while the settings still come from defaultSettings.
    root = findLocked(base->baseID());
    if (!root) {
      IM_Logger::share().error(QStringLiteral("custom format not added: the base of \"%1\" is gone").arg(base->title()));
      return nullptr;
    }
  }
  int id = kFirstCustomFormatID;
  for (const auto& item : items_) id = std::max(id, item->iD() + 1);
  // Ids of entries kept aside count too, since they are written back to the same file. With
  // 1000000 and 1000003 in the catalogue and 1000007 kept aside, the new id is 1000008.
  for (const QVariant& kept : keptCustomEntries_) id = std::max(id, kept.toMap().value(QStringLiteral("ID")).toInt() + 1);

  FormatItemPtr item = makeCustomLocked(id, title, root, *defaultSettings);
  // The item must be in customItems_ before the save, which writes that list. The sub-category
  // gets it only after the save succeeds, so a failure has just these two lists to undo.
  customItems_.append(item);
  items_.append(item);
  QString error;
  if (!saveCustomLocked(&error)) {
    customItems_.removeAll(item);
    items_.removeAll(item);
    IM_Logger::share().error(QStringLiteral("custom format \"%1\" not saved: %2").arg(title, error));
    return nullptr;
  }
  if (FormatCategoryPtr sub = root->category()) sub->addFormatItem(item);
  return item;
}

bool EncFormatMgr::deleteCustomFormatWithId(int id) {
  QMutexLocker l(&lock_);
  FormatItemPtr item = findLocked(id);
  if (!item || !item->isCustomFormat()) return false;
  // The position is remembered so that a failed save can put the item back where it was and keep
  // the creation order. items_, the sub-category and the recent list are touched only once the
  // file is written.
  const int index = customItems_.indexOf(item);
  customItems_.removeAll(item);
  QString error;
  if (!saveCustomLocked(&error)) {
    customItems_.insert(index < 0 ? customItems_.size() : index, item);
    IM_Logger::share().error(QStringLiteral("custom format %1 not deleted: %2").arg(id).arg(error));
    return false;
  }
  items_.removeAll(item);
  if (FormatCategoryPtr sub = item->category()) sub->removeFormatItem(item);
  if (recentIds_.removeAll(id) > 0) saveRecentLocked();
  return true;
}

void EncFormatMgr::registerFormatItem(const FormatItemPtr& item) {
  if (!item) return;
  QMutexLocker l(&lock_);
  // Taken by reference so that the assignment replaces the entry in the list and keeps its
  // position. The sub-categories, customItems_ and the files are not touched, so a registered
  // entry is not saved.
  for (auto& existing : items_) {
    if (existing->iD() == item->iD()) {
      existing = item;
      return;
    }
  }
  items_.append(item);
}
