/*
 * Escapes text for the parsers inside ffmpeg and fontconfig, each function for one syntax. Filter
 * values pass through two levels, option list and then graph, which share one backslash helper. A
 * text must be escaped once per level, as a second pass would escape the added backslashes too.
 */
#include "FFmpegArgEscape.h"

namespace {

// Backslash before every character of `special`, and before white space at
// either end (the parsers trim it otherwise).
QString backslashEscape(const QString& text, const QString& special) {
  QString out;
  out.reserve(text.size() + 8);
  qsizetype firstNonSpace = 0;
  while (firstNonSpace < text.size() && text.at(firstNonSpace).isSpace()) ++firstNonSpace;
  // For a text of white space alone this ends at -1, so every character counts as an edge and is
  // escaped.
  qsizetype lastNonSpace = text.size() - 1;
  while (lastNonSpace >= 0 && text.at(lastNonSpace).isSpace()) --lastNonSpace;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const bool edgeSpace = c.isSpace() && (i < firstNonSpace || i > lastNonSpace);
    if (special.contains(c) || edgeSpace) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

}  // namespace

QString FFmpegArgEscapeOptionValue(const QString& value) {
  return backslashEscape(value, QStringLiteral("\\':"));
}

QString FFmpegArgEscapeGraph(const QString& description) {
  return backslashEscape(description, QStringLiteral("\\'[],;"));
}

// The order follows the parsers in reverse, as the graph is parsed first: a:b becomes a\:b, then
// a\\:b.
QString FFmpegArgFilterValue(const QString& value) {
  return FFmpegArgEscapeGraph(FFmpegArgEscapeOptionValue(value));
}

QString FFmpegArgConcatQuote(const QString& path) {
  QString out = QStringLiteral("'");
  for (const QChar c : path) {
    // it's becomes 'it'\''s'.
    if (c == QLatin1Char('\'')) out += QStringLiteral("'\\''");
    else out += c;
  }
  out += QLatin1Char('\'');
  return out;
}

QString FFmpegArgMetadataEscape(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c == QLatin1Char('=') || c == QLatin1Char(';') || c == QLatin1Char('#') ||
        c == QLatin1Char('\\') || c == QLatin1Char('\n'))
      out += QLatin1Char('\\');
    // Dropped, so a CR LF pair leaves one escaped line feed.
    if (c == QLatin1Char('\r')) continue;
    out += c;
  }
  return out;
}

QString FFmpegArgFontconfigEscape(const QString& family) {
  QString out;
  for (const QChar c : family) {
    if (c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char(',') ||
        c == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    out += c;
  }
  return out;
}
