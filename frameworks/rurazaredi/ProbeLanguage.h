#pragma once
// Language codes of media streams (ISO 639-1 "en", 639-2/B "fre", 639-2/T
// "fra") as English language names.

#include <QString>

// The code as it should be kept: trimmed, lower case; "" for codes that say
// "no language" ("und", "zxx", "mis", "qaa"…"qtz" stay as they are).
QString ProbeNormalizedLanguageCode(const QString& code);

// "English" for "en", "eng"; "French" for "fr", "fre", "fra"; "" when the
// code is empty, undetermined or unknown.
QString ProbeLanguageName(const QString& code);
