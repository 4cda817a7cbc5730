#pragma once
// Helpers of the application shell and the pages: bundle information,
// opening addresses and files in other applications, menu localisation,
// window centring, attributed texts, collecting media files, free file names,
// temporary folders and a few formatting jobs.

#include "AttributedString.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

class QMenu;
class QWidget;

class CommonFunUI {
 public:
  CommonFunUI() = delete;

  // --- Bundle and language -------------------------------------------------------
  // The localised information value when there is one, else the information list's.
  static QVariant mainBundleInfoForKey(const QString& key);
  static QVariant bundleForKey(const QString& key);
  static QString bundleDisplayName();
  // The bundle's first preferred localisation, lower-cased; null when none.
  static QString localLanguage();
  static bool isCpc();
  // Titles of the menu and its items become their translations; submenus too
  // when needLocalizeSubMenu is set.
  static void localizeMenu(QMenu* menu, bool needLocalizeSubMenu);

  // --- Opening things -------------------------------------------------------------
  static bool openURL(const QString& urlStr);
  static bool openMainBundleURLForKey(const QString& key);
  static void showFileInFinder(const QString& path);
  static void showFileInFinders(const QList<QUrl>& fileUrls);
  static void showDirectoryInFinder(const QString& path);

  // --- Files and folders ----------------------------------------------------------
  static bool createDir(const QString& path);
  // True when nothing is left at the path (files and whole folders are removed).
  static bool deleteFile(const QString& path);
  // The path when free, else "<folder>/<name> <n>.<ext>" for the first free n
  // from 1 to 99999; null when all are taken.
  static QString filePathWithExistFile(const QString& path);
  // "<folder>/<name>.<suffix>" when free, else "<name> <n>.<suffix>" for the
  // first free n; null for an empty name or folder.
  static QString getNoExistsFileName(const QString& name, const QString& folder,
                                     const QString& suffix);
  // The files under the folder (recursively) whose extension is one of types
  // (without regard to case). Each folder's entries are taken from last to
  // first (name order), a subfolder's files where the subfolder is met.
  static QStringList getFilesFromDirectory(const QString& folder, const QStringList& types);
  // For each item in order: a missing one is skipped, a folder sets *hasDir
  // and adds its matching files, a matching file adds itself.
  static QStringList getFilesFromArrayURL(const QList<QUrl>& items, const QStringList& types,
                                          bool* hasDir);
  static QStringList getFilesFromArrayURL(const QStringList& paths, const QStringList& types,
                                          bool* hasDir);
  // A new folder "Razodev/Temporary/<uuid>/" in the user's Music folder.
  static QString temporaryPath();
  // The application's data folder named after the bundle display name (created).
  static QString localTempPath();
  // A new UUID in upper-case text form.
  static QString uuid();

  // --- Windows and text -----------------------------------------------------------
  // The frame that centres window over parent (a missing one counts as empty).
  static QRect centerRectFromWindow(const QWidget* window, const QWidget* parent);
  static QRect centerRectFromWindow(const QRect& window, const QRect& parent);
  static void centerWindow(QWidget* window, const QWidget* parent);
  static void setWinAnimationBehavior(QWidget* window);
  // Nothing for an empty text.
  static std::optional<AttributedString> makeupString(const QString& text,
                                                      const TextAttributes& attributes);
  static AttributedString attributedString(const QString& text, const std::optional<QFont>& font,
                                           const std::optional<QColor>& color,
                                           Qt::Alignment alignment, bool underline);
  // A value in [a, b) in steps of 0.0001; a when both round to the same step.
  static double randomFloatBetween(double a, double b);

  // --- Formatting -----------------------------------------------------------------
  // "%.1f KB|MB|GB" in units of 1024; the localised "0 MB" for 0 or less.
  static QString convertSizeToString(qint64 bytes);
  static int calcBitrate(qint64 size, double duration);
  static QString samsungToSamSung(const QString& text);
  static QString deviceNameWithKey(const QString& key);
  // The part of text between the first left and the first right (without
  // regard to case); null when either is missing or they overlap.
  static QString fetchStr(const QString& text, const QString& left, const QString& right);
  // "PT1H2M3S" -> "01:02:03", "PT2M3S" -> "02:03"; other texts unchanged.
  static QString formatYoutobeDuration(const QString& duration);
  static QString formatYoutobeViews(qint64 views);
};
