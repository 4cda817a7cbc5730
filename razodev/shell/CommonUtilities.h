#pragma once
// Free functions the whole application shares: folder creation, processor
// count, information-list lookups, system power events, file digests, window
// fading, thumbnails on a black ground, subtitle languages and button title
// styling.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

class QAbstractButton;
class QWidget;

// A four-character event code such as 'shut'.
constexpr std::uint32_t FourCharEvent(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}
inline constexpr std::uint32_t kAEShutDown = FourCharEvent("shut");
inline constexpr std::uint32_t kAESleep = FourCharEvent("slep");

// True when a folder exists at path or was created with its missing parents;
// false for an empty path, for a path where a file lies and on failure.
bool MakeSureFolderExist(const QString& path);

// The number of logical processors (at least 1); -1 when it cannot be read.
int getCPUNumber();

// The key's value in the main bundle's information list, or in its
// localised information list; invalid for an empty key or a missing entry.
QVariant ValueForKeyInInfoPlist(const QString& key);
QVariant ValueForKeyInLocalizedInfoDictionary(const QString& key);

// Asks the system to power off (kAEShutDown) or to suspend (kAESleep)
// without waiting for it. 0 when the request was handed over, a negative
// status otherwise (-1 unknown event, -2 refused by the system).
int SendAppleEventToSystemProcess(std::uint32_t eventId);

// The MD5 digest of the file as 32 lower-case hexadecimal digits; a null
// string when the file cannot be read or is empty.
QString MD5String(const QString& path);

// Fades hideWindow out and showWindow in over 0.5 seconds. Returns when the
// fade is done (input events wait meanwhile); hideWindow ends hidden at full
// opacity, showWindow shown at full opacity. Either may be null.
void fadeWindow(QWidget* showWindow, QWidget* hideWindow);

// The subtitle language codes offered by the download settings (resource
// "SubtitleLanguagesParam.plist", key "SupportLanguages"); empty when missing.
QStringList externalSubtitleLanguages();

// The file's picture fitted into width x height (108 x 72 when either is 0 or
// less), centred on black. Null when the file is not a picture.
QImage getImageWithPicPath(const QString& path, double width, double height);

// Gives the button's title the colour and the system font at that size.
void setBtnTitleColorWithSize(QAbstractButton* button, const QColor& color, double size);
