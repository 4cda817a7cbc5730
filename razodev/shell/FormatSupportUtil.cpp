#include "FormatSupportUtil.h"

namespace {
QStringList listOf(std::initializer_list<const char*> names) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(names.size()));
  for (const char* name : names) list.append(QString::fromLatin1(name));
  return list;
}

bool lowerIn(const QStringList& list, const QString& ext) { return list.contains(ext.toLower()); }
}  // namespace

QStringList FormatSupportUtil::AndroidAudioSupportTypes() {
  return listOf({"mp3", "aac", "ogg", "m4a", "flac", "m4b"});
}

QStringList FormatSupportUtil::AndroidVideoSupportTypes() { return listOf({"mp4", "3gp", "m4v", "m4p"}); }

QStringList FormatSupportUtil::iOSAudioSupportTypes() {
  return listOf({"mp3", "m4a", "m4b", "m4r", "aac", "wav", "aif"});
}

QStringList FormatSupportUtil::iOSVideoSupportTypes() { return listOf({"mp4", "3gp", "m4v", "mov", "m4p"}); }

QStringList FormatSupportUtil::convertAudioSupportTypes() {
  return listOf({"ac3", "mka", "flac", "ogg", "ape", "mp2", "wma", "amr", "mp3", "aac", "m4a", "wav", "aif",
                 "aiff", "m4r", "m4b", "m4p"});
}

QStringList FormatSupportUtil::convertVideoSupportTypes() {
  return listOf({"avi", "flv", "mpg", "3gp", "3g2",  "3gpp", "ts",   "tp",  "trp", "m2ts", "mts", "mkv", "dv",
                 "wmv", "mod", "asf", "dat", "f4v", "vob",  "nsv",  "rmvb", "divx", "m4v", "mov", "mp4", "webm"});
}

QStringList FormatSupportUtil::iTunesSupportTypes() {
  return listOf({"mp2", "mp3", "m4a", "wav", "aif", "aiff", "m4r", "m4b", "3g2", "m4v", "mov", "mp4"});
}

QStringList FormatSupportUtil::supportArtworkTypes() { return listOf({"jpg", "jpeg", "png"}); }

QStringList FormatSupportUtil::mediaInfoSupportTypes() {
  return listOf({"mp3", "aif", "flac", "it", "xm", "s3m", "mod", "mpc", "ogg", "oga", "spx", "tta", "wv", "m4a",
                 "m4r", "m4b", "m4p", "mp4", "m4v", "mov"});
}

bool FormatSupportUtil::isAndroidAudioSupportType(const QString& ext) {
  return lowerIn(AndroidAudioSupportTypes() << QStringLiteral("m4p"), ext);
}

bool FormatSupportUtil::isAndroidVideoSupportType(const QString& ext) {
  return lowerIn(AndroidVideoSupportTypes(), ext);
}

bool FormatSupportUtil::isiOSAudioSupportType(const QString& ext) {
  return lowerIn(iOSAudioSupportTypes() << QStringLiteral("aiff") << QStringLiteral("m4p"), ext);
}

bool FormatSupportUtil::isiOSVideoSupportType(const QString& ext) { return lowerIn(iOSVideoSupportTypes(), ext); }

bool FormatSupportUtil::isCarAudioSupportType(const QString& ext) { return lowerIn(listOf({"mp3", "wav"}), ext); }

bool FormatSupportUtil::isiTunesAudioSupportType(const QString& ext) {
  return lowerIn(listOf({"mp2", "mp3", "m4a", "m4b", "wav", "aif", "aiff", "m4p"}), ext);
}

bool FormatSupportUtil::isiTunesVideoSupportType(const QString& ext) {
  return lowerIn(listOf({"3g2", "3gp", "m4v", "mov", "mp4", "mpg", "m4p"}), ext);
}

bool FormatSupportUtil::isAudiofile(const QString& ext) { return convertAudioSupportTypes().contains(ext); }
