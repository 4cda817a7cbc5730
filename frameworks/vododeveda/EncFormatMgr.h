#pragma once
// The conversion engine's format catalogue: the formats shipped in the
// resource "Format.pro" plus the user's custom formats.
//
// The catalogue itself (formats, categories, encoder values) grows with the
// conversion engine; at start the application only needs it loaded from the
// two files before the main window is created.

#include <QString>

class EncFormatMgr {
 public:
  // Creates the shared catalogue from the two files on the first call and
  // returns it; later calls return the same catalogue.
  static EncFormatMgr& sharedManager(const QString& formatFile, const QString& customFormatFile);
  // The shared catalogue; nullptr before sharedManager(formatFile, …) ran.
  static EncFormatMgr* sharedManager();

  QString formatFile() const { return formatFile_; }
  QString customFormatFile() const { return customFormatFile_; }
  bool isLoaded() const { return loaded_; }

 private:
  EncFormatMgr(const QString& formatFile, const QString& customFormatFile);
  QString formatFile_;
  QString customFormatFile_;
  bool loaded_ = false;
};
