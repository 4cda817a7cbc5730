/*
 * Cleans a stream's language code and looks up its English name through QLocale; the lookup
 * normalizes first, so " ENG " and "eng" both give "English".
 */
#include "ProbeLanguage.h"

#include <QLocale>

QString ProbeNormalizedLanguageCode(const QString& code) {
  const QString c = code.trimmed().toLower();
  if (c == QLatin1String("und") || c == QLatin1String("zxx")) return QString();
  return c;
}

QString ProbeLanguageName(const QString& code) {
  const QString c = ProbeNormalizedLanguageCode(code);
  // Tags with a region, such as "en-us", are too long and get no name.
  if (c.size() < 2 || c.size() > 3) return QString();
  for (const QChar ch : c)
    if (ch < QLatin1Char('a') || ch > QLatin1Char('z')) return QString();
  // Answered here, before the QLocale lookup, because it stands for no single language.
  if (c == QLatin1String("mul")) return QStringLiteral("Multiple languages");
  if (c == QLatin1String("mis")) return QString();
  const QLocale::Language language = QLocale::codeToLanguage(
      c, QLocale::ISO639Part1 | QLocale::ISO639Part2 | QLocale::ISO639Part3);
  if (language == QLocale::AnyLanguage || language == QLocale::C) return QString();
  return QLocale::languageToString(language);
}
