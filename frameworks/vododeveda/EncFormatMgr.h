#pragma once
// The conversion engine's format catalogue: the formats shipped in the
// resource "Format.pro" plus the user's custom formats ("CustomFormat2.pro")
// and the recently used formats ("RecentFormats.plist" beside it). File
// layouts: FormatCatalogFile.h.
//
// A damaged or missing "Format.pro" leaves the catalogue empty (logged). A
// damaged custom file is moved aside as "<name>.corrupt" (".corrupt.1", …
// when one is there) and the catalogue goes on without it; if it cannot be
// moved, custom formats are not saved in this session, so the file is never
// overwritten. Every write is atomic. Thread-safe.

#include "EngineRecords.h"
#include "FormatCategory.h"
#include "FormatItem.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class EncFormatMgr {
 public:
  static constexpr int kDefaultVideoFormatID = 47;
  static constexpr int kDefaultAudioFormatID = 69;
  static constexpr int kFirstCustomFormatID = 1000000;   // above every built-in and sharing-site id
  static constexpr int kMaxRecentFormats = 10;

  // Creates the shared catalogue from the two files on the first call and
  // returns it; later calls (usually with empty paths) return the same one.
  static EncFormatMgr& sharedManager(const QString& formatFile, const QString& customFormatFile);
  // The shared catalogue; nullptr before sharedManager(formatFile, …) ran.
  static EncFormatMgr* sharedManager();
  // A catalogue of its own, not the shared one (tests, a second look at the files).
  static std::unique_ptr<EncFormatMgr> loadManager(const QString& formatFile, const QString& customFormatFile);

  ~EncFormatMgr();

  // The entry with that id, or with exactly that title; nullptr when none.
  FormatItemPtr formatItemForID(int id) const;
  FormatItemPtr formatItemForTitle(const QString& title) const;
  // Every entry: the built-in ones in catalogue order, then the custom ones.
  QList<FormatItemPtr> formatItems() const;
  // Entry 47 (MP4 video); else the first entry; nullptr for an empty catalogue.
  FormatItemPtr defaultFormatItem() const;
  // The top categories in tab order.
  QList<FormatCategoryPtr> formatCategorys() const;

  // Recently used entries, newest first (empty when none).
  QList<FormatItemPtr> recently() const;
  // Puts the entry first in the recent list (at most 10, no repeats) and
  // stores the list; the entry, or nullptr for an unknown id.
  FormatItemPtr setRecentlyFormatForID(int id);
  void deleteRecentlyFormatWithId(int id);

  // A new custom format made from `base` (a built-in entry or a custom one)
  // with the given title and settings: a new id, placed last in the base's
  // sub-category, saved at once. nullptr (logged) when an argument is
  // missing or the custom file cannot be written. `quickTimeProfile` is unused.
  FormatItemPtr addCustomFormatFromItem(const FormatItemPtr& base, const QString& title,
                                        const tagEncodeParamEx* defaultSettings,
                                        const QVariant& quickTimeProfile = QVariant());
  // Removes a custom format from the catalogue, the recent list and the
  // custom file; false for an unknown id, a built-in entry or a failed write.
  bool deleteCustomFormatWithId(int id);

  // Adds (or replaces, by id) an entry of the catalogue (tests).
  void registerFormatItem(const FormatItemPtr& item);

  QString formatFile() const { return formatFile_; }
  QString customFormatFile() const { return customFormatFile_; }
  QString recentFile() const;
  // True when "Format.pro" was read.
  bool isLoaded() const { return loaded_; }

 private:
  EncFormatMgr(const QString& formatFile, const QString& customFormatFile);
  void loadBuiltIn();
  void loadCustom();
  void loadRecent();
  bool saveCustomLocked(QString* error) const;
  bool saveRecentLocked() const;
  FormatItemPtr findLocked(int id) const;
  FormatItemPtr makeCustomLocked(int id, const QString& title, const FormatItemPtr& base,
                                 const tagEncodeParamEx& record) const;

  QString formatFile_;
  QString customFormatFile_;
  bool loaded_ = false;
  bool customWritable_ = true;    // false while a damaged custom file could not be moved aside
  bool recentWritable_ = true;
  mutable QMutex lock_;
  QList<FormatCategoryPtr> categories_;
  QList<FormatItemPtr> items_;
  QList<FormatItemPtr> customItems_;   // in creation order
  QVariantList keptCustomEntries_;     // custom entries this catalogue cannot place, written back as read
  QList<int> recentIds_;
};
