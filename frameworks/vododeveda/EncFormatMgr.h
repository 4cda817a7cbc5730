#pragma once
// The conversion engine's format catalogue: the formats shipped in the
// resource "Format.pro" plus the user's custom formats.
//
// The catalogue itself (formats, categories, encoder values) grows with the
// conversion engine; at start the application only needs it loaded from the
// two files before the main window is created.

#include "FormatItem.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

class EncFormatMgr {
 public:
  // Creates the shared catalogue from the two files on the first call and
  // returns it; later calls return the same catalogue.
  static EncFormatMgr& sharedManager(const QString& formatFile, const QString& customFormatFile);
  // The shared catalogue; nullptr before sharedManager(formatFile, …) ran.
  static EncFormatMgr* sharedManager();

  // The entry with that id, or with that title; nullptr when none.
  FormatItemPtr formatItemForID(int id) const;
  FormatItemPtr formatItemForTitle(const QString& title) const;
  QList<FormatItemPtr> formatItems() const;
  // Adds (or replaces, by id) an entry of the catalogue.
  void registerFormatItem(const FormatItemPtr& item);

  QString formatFile() const { return formatFile_; }
  QString customFormatFile() const { return customFormatFile_; }
  bool isLoaded() const { return loaded_; }

 private:
  EncFormatMgr(const QString& formatFile, const QString& customFormatFile);
  QString formatFile_;
  QString customFormatFile_;
  bool loaded_ = false;
  mutable QMutex lock_;
  QList<FormatItemPtr> items_;
};
