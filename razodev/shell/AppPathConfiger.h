#pragma once
// The application's standard folders.

#include <QString>

// User-defaults keys of the GIF maker's folders.
inline const QString KGifPhotoExportDirectoryURL = QStringLiteral("KGifPhotoExportDirectoryURL");
inline const QString KGifPhotoImportDirectoryURL = QStringLiteral("KGifPhotoImportDirectoryURL");

class AppPathConfiger {
 public:
  AppPathConfiger() = delete;

  // The application's own data folder (not created here).
  static QString defaultDAZSupportPath();
  // "Album Artwork" in the temporary folder.
  static QString defaultArtworkDirectory();
  // "Razodev" in the user's Pictures folder.
  static QString defaultPhotoSavePath();
  // The stored export folder of the GIF maker, else "Razodev Photos/GIFS" in
  // the Pictures folder (created when missing).
  static QString gifPhotoExportPath();
  static void setGifPhotoExportPath(const QString& path);
  // The stored import folder of the GIF maker, else the Pictures folder.
  static QString gifPhotoImportPath();
  static void setGifPhotoImportPath(const QString& path);
};
