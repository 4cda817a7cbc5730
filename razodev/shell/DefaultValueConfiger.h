#pragma once
// The application's defaults table: the one-time reset of old preferences,
// the registered values every page reads, and the default output folders.

#include <QVariantMap>

class DefaultValueConfiger {
 public:
  // One-time reset, then builds and registers the table. Runs first at start.
  static void initDefaultValues();
  // Adds the download keys to the table being built.
  static void adaptToDownloadDefaultValue(QVariantMap& table);
  // Stores (migrating an old setting) and creates the default output folders.
  static void initDefaultProductFolder();

  // The table as initDefaultValues registers it (without registering).
  static QVariantMap buildDefaultValues();

  // Default folders: "<Movies>/Zadovizo Razodev/<leaf>" (leaf Converted,
  // Edited, Downloaded or Burned).
  static QString defaultOutputFolder(const QString& leaf);
};
