/*
 * Turns text from a page into file names and gives finished files a free name without replacing
 * anything. safeStem, safeLanguage and subtitleExtension prepare the pieces of a name; partPath
 * and hiddenPath build the names of working files. claim checks the pieces again and takes the
 * first free name through renameNoReplace, relying on the errno it leaves.
 */
#include "VDFileNames.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>

#include "HeldFile.h"

namespace {

// Makes one line of plain text: "..a/b", a line break and "c." become "a_b c". The result can be
// empty, which callers must handle.
QString clean(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool lastSpace = false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    QChar put = c;
    if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
      put = QLatin1Char(' ');
    else if (u == '/' || u == '\\')
      put = QLatin1Char('_');
    // A run of spaces, including those put in for control characters, becomes a single one.
    if (put.isSpace()) {
      if (lastSpace) continue;
      lastSpace = true;
      put = QLatin1Char(' ');
    } else {
      lastSpace = false;
    }
    out += put;
  }
  // No leading dots (a hidden file, "." or "..") nor spaces, no trailing spaces.
  qsizetype start = 0;
  while (start < out.size() && (out[start] == QLatin1Char('.') || out[start].isSpace())) ++start;
  out = out.mid(start).trimmed();
  // At most kMaxStemBytes bytes of UTF-8, cut between whole characters.
  while (out.toUtf8().size() > VDFileNames::kMaxStemBytes) {
    // A character outside the basic plane takes two units, and both go together; half a pair would
    // not be valid text.
    out.chop(out.size() >= 2 && out.at(out.size() - 1).isLowSurrogate() ? 2 : 1);
  }
  // The cut can leave a space or dot at the end, so trimming comes after it; removing dots can
  // bare another space.
  out = out.trimmed();
  while (out.endsWith(QLatin1Char('.'))) out.chop(1);  // "name." reads badly with an extension
  return out.trimmed();
}

}  // namespace

QString VDFileNames::safeStem(const QString& title, const QString& fallback) {
  QString stem = clean(title);
  if (stem.isEmpty()) stem = clean(fallback);
  // The last resort keeps the stem from being empty, which claim refuses.
  if (stem.isEmpty()) stem = QStringLiteral("Video");
  return stem;
}

QString VDFileNames::safeLanguage(const QString& lang) {
  QString out = clean(lang);
  // "zh.Hans" becomes "zh_Hans", so the language stays a single piece between the dots of the
  // name.
  out.replace(QLatin1Char('.'), QLatin1Char('_'));
  out.truncate(kMaxLanguageChars);
  // truncate counts UTF-16 units and may have split a pair.
  if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  return out.trimmed();
}

QString VDFileNames::subtitleExtension(const QString& ext) {
  static const QStringList kSubtitleExts = {"vtt", "srt", "ass",  "ssa",  "ttml", "dfxp",
                                            "sbv", "lrc", "srv1", "srv2", "srv3", "json3"};
  // Only listed extensions pass: " SRT " gives "srt", anything unknown "vtt".
  const QString lower = ext.trimmed().toLower();
  return kSubtitleExts.contains(lower) ? lower : QStringLiteral("vtt");
}

QString VDFileNames::partPath(const QString& folder, const QString& stem, const QString& guid,
                              const QString& part) {
  return hiddenPath(folder, stem, guid, part, QStringLiteral("part"));
}

QString VDFileNames::hiddenPath(const QString& folder, const QString& stem, const QString& guid,
                                const QString& label, const QString& ext) {
  // Shorter than the stem limit so the hidden name stays under 255 bytes.
  QString shortStem = stem;
  while (shortStem.toUtf8().size() > 64)
    shortStem.chop(
        shortStem.size() >= 2 && shortStem.at(shortStem.size() - 1).isLowSurrogate() ? 2 : 1);
  // The same arguments give the same name, so a later run finds its files again:
  // "/v/.Talk.G.join.mp4" for stem "Talk" and guid "G".
  return folder + QStringLiteral("/.") + shortStem.trimmed() + QLatin1Char('.') + guid +
         QLatin1Char('.') + label + QLatin1Char('.') + ext;
}

bool VDFileNames::renameNoReplace(const QString& from, const QString& to) {
  return platform::renameNoReplace(from, to);
}

QString VDFileNames::claim(const QString& from, const QString& folder, const QString& stem,
                           const QString& ext, int* error,
                           const std::function<void(const QString& to)>& beforeEach) {
  // The name is made here, in the folder: nothing in it may lead elsewhere.
  const auto plain = [](const QString& part) {
    return !part.contains(QLatin1Char('/')) && !part.contains(QChar(0)) &&
           part != QLatin1String(".") && part != QLatin1String("..");
  };
  if (stem.isEmpty() || !plain(stem) || !plain(ext)) {
    if (error) *error = EINVAL;
    return QString();
  }
  const QString suffix = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
  // Tries "Talk", then "Talk (2)", up to "Talk (9999)". The rename itself finds out whether a name
  // is free, leaving no gap between test and use.
  for (int n = 1; n < 10000; ++n) {
    const QString name = n == 1 ? stem : QStringLiteral("%1 (%2)").arg(stem).arg(n);
    const QString to = folder + QLatin1Char('/') + name + suffix;
    if (beforeEach) beforeEach(to);
    if (renameNoReplace(from, to)) return to;
    // Only a taken name is worth another try; any other error ends the search and is handed back.
    if (errno != EEXIST) {
      if (error) *error = errno;
      return QString();
    }
  }
  if (error) *error = EEXIST;
  return QString();
}
