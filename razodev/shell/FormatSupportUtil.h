#pragma once
// Fixed lists of file extensions (lower case, no dot) telling which files suit
// a target, and membership tests over them. Each list is built afresh.

#include <QString>
#include <QStringList>

class FormatSupportUtil {
 public:
  static QStringList AndroidAudioSupportTypes();
  static QStringList AndroidVideoSupportTypes();
  static QStringList iOSAudioSupportTypes();
  static QStringList iOSVideoSupportTypes();
  static QStringList convertAudioSupportTypes();
  static QStringList convertVideoSupportTypes();
  static QStringList iTunesSupportTypes();
  static QStringList supportArtworkTypes();
  static QStringList mediaInfoSupportTypes();

  // Membership tests; the extension is lower-cased first.
  static bool isAndroidAudioSupportType(const QString& ext);  // the Android audio list plus m4p
  static bool isAndroidVideoSupportType(const QString& ext);
  static bool isiOSAudioSupportType(const QString& ext);      // the iOS audio list plus aiff, m4p
  static bool isiOSVideoSupportType(const QString& ext);
  static bool isCarAudioSupportType(const QString& ext);      // mp3, wav
  static bool isiTunesAudioSupportType(const QString& ext);
  static bool isiTunesVideoSupportType(const QString& ext);

  // Whether convertAudioSupportTypes() holds ext exactly as given (no lower-casing).
  static bool isAudiofile(const QString& ext);
};
