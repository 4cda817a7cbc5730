/*
 * Plain string helpers, nearly all stateless, plus a small date reader. dateValue runs each
 * expression from patterns() over the text and hands the matches to dateFrom, which puts the
 * captured groups in year, month and day order and asks timeFrom for the time. A match counts only
 * when both the date and the time are valid. The one shared state is the constant list in
 * patterns(), compiled on first use.
 */
#include "StringEnhance.h"

#include <QByteArray>
#include <QRegularExpression>

#include <optional>
#include <utility>
#include <vector>

QString stringWithFourCharCode(uint32_t code) {
  QString text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    // Each byte becomes one character, U+0001 to U+00FF, and a zero byte is skipped wherever it
    // stands. 0x61766331 gives "avc1".
    const char16_t byte = static_cast<char16_t>((code >> shift) & 0xFFu);
    if (byte != 0) text.append(QChar(byte));
  }
  return text;
}

uint32_t fourCharCode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // bytes already gathered. "ab" gives 0x61620000.
    const uint32_t byte = i < bytes.size() ? static_cast<unsigned char>(bytes.at(i)) : 0u;
    code = (code << 8) | byte;
  }
  return code;
}

QString trim(const QString& text) { return text.trimmed(); }

QString trimStart(const QString& text, const QString& prefix) {
  if (prefix.isEmpty() || !text.startsWith(prefix)) return text;
  return text.mid(prefix.size());
}

QString trimEnd(const QString& text, const QString& suffix) {
  if (suffix.isEmpty() || !text.endsWith(suffix)) return text;
  // endsWith has succeeded, so indexOf finds something. "a.b.b" without ".b" is "a", not "a.b".
  return text.left(text.indexOf(suffix));
}

QString trimQuotedString(const QString& text) {
  QString result = text;
  result.remove(QLatin1Char('"'));
  return result;
}

QString splitEnd(const QString& text, const QString& start, const QString& end) {
  if (start.isEmpty() || end.isEmpty()) return text;
  const qsizetype from = text.indexOf(start);
  if (from < 0) return text;
  const qsizetype begin = from + start.size();
  // The search starts behind the start marker, so both markers may be the same: "x|y|z" with "|"
  // twice gives "y".
  const qsizetype to = text.indexOf(end, begin);
  if (to < 0) return text;
  return text.mid(begin, to - begin);
}

QStringList split(const QString& text, const QString& separator) {
  // QString::split would cut between all characters on an empty separator.
  if (separator.isEmpty()) return QStringList{text};
  return text.split(separator);
}

bool isMatch(const QString& text, const QString& pattern) {
  if (pattern.isNull()) return false;
  // anchoredPattern groups the pattern before anchoring it, so "a|b" has to match the whole text
  // in either branch. An empty, non-null pattern gets this far and matches only an empty text.
  const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
  if (!re.isValid()) return false;
  return re.match(text).hasMatch();
}

QString stringReverse(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    const QChar c = text.at(i);
    // Walking backwards meets the low half of a pair first. Both halves are written in their old
    // order and the extra step skips the high one; otherwise the pair would come out as two
    // invalid units.
    if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) {
      result.append(text.at(i - 1));
      result.append(c);
      --i;
    } else {
      result.append(c);
    }
  }
  return result;
}

bool isNullOrEmpty(const QString& text) { return text.isEmpty(); }

bool contains(const QString& text, const QString& needle) {
  // QString::contains finds an empty needle in every text, hence the first test.
  return !needle.isEmpty() && text.contains(needle);
}

bool isVersionAtLeast(int major, int minor, int requiredMajor, int requiredMinor) {
  // The minor number decides only between equal majors: 11.0 is at least 10.7 although 0 is less
  // than 7.
  if (major != requiredMajor) return major > requiredMajor;
  return minor >= requiredMinor;
}

bool isOSOfLionLater() { return true; }

namespace {

// Exactly one capturing group; the inner ones do not capture, because dateFrom and timeFrom
// address groups by fixed number.
constexpr const char* kMonth =
    "(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|"
    "sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\\.?";
// Adds four groups: hour, minute, second and the "a" or "p" of am/pm. The whole part is optional,
// so a date without a time still matches.
constexpr const char* kTime =
    "(?:[ T,]+(?:at\\s+)?(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([ap])\\.?m\\.?)?)?";

// Three letters are enough to tell the months apart, so "Sept" and "september" both give 9. The
// result 0 for an unknown name makes the QDate invalid later.
int monthNumber(const QString& name) {
  static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
  const QString head = name.left(3).toLower();
  for (int i = 0; i < 12; ++i)
    if (head == QLatin1String(names[i])) return i + 1;
  return 0;
}

// The time captured from groups first..first+3 (hour, minute, second, am/pm).
std::optional<QTime> timeFrom(const QRegularExpressionMatch& m, int first) {
  // A date written without a time means midnight, which is not a failure.
  if (m.captured(first).isEmpty()) return QTime(0, 0);
  int hour = m.captured(first).toInt();
  const int minute = m.captured(first + 1).toInt();
  const int second = m.captured(first + 2).isEmpty() ? 0 : m.captured(first + 2).toInt();
  const QString half = m.captured(first + 3).toLower();
  if (!half.isEmpty()) {
    // With am/pm the hour must be 1 to 12. 1:45 pm becomes 13:45, 12 am becomes 0 and 12 pm stays
    // 12.
    if (hour < 1 || hour > 12) return std::nullopt;
    if (half == QLatin1String("p") && hour != 12) hour += 12;
    if (half == QLatin1String("a") && hour == 12) hour = 0;
  }
  const QTime time(hour, minute, second);
  // An impossible time such as 25:10 rejects the whole match instead of falling back to the date
  // alone.
  if (!time.isValid()) return std::nullopt;
  return time;
}

// A date expression with the order of its first three groups. Each expression must capture exactly
// three date groups, so that the time starts at group 4.
struct Pattern {
  QRegularExpression re;
  enum Order { YMD, MDY, DMY, MonthDY, DMonthY } order;
};

const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> list = [] {
    const auto opts = QRegularExpression::CaseInsensitiveOption;
    auto make = [&](const QString& date) {
      // The look-behind stops a match from starting inside a number or word, and the look-ahead
      // stops it from ending inside a number: "1/2/20245" is not read as the year 2024.
      return QRegularExpression(QStringLiteral("(?<![\\d\\w])") + date + QString::fromLatin1(kTime) +
                                    QStringLiteral("(?!\\d)"),
                                opts);
    };
    const QString month = QString::fromLatin1(kMonth);
    return std::vector<Pattern>{
        {make(QStringLiteral("(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})")), Pattern::YMD},
        {make(QStringLiteral("(\\d{1,2})/(\\d{1,2})/(\\d{4})")), Pattern::MDY},
        {make(QStringLiteral("(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})")), Pattern::DMY},
        {make(month + QStringLiteral("\\s+(\\d{1,2})(?:st|nd|rd|th)?,?\\s+(\\d{4})")), Pattern::MonthDY},
        {make(QStringLiteral("(\\d{1,2})(?:st|nd|rd|th)?\\s+") + month + QStringLiteral(",?\\s+(\\d{4})")),
         Pattern::DMonthY},
    };
  }();
  return list;
}

std::optional<QDateTime> dateFrom(const QRegularExpressionMatch& m, Pattern::Order order) {
  int year = 0, month = 0, day = 0;
  switch (order) {
    case Pattern::YMD:
      year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
      break;
    case Pattern::MDY:
      month = m.captured(1).toInt(), day = m.captured(2).toInt(), year = m.captured(3).toInt();
      // When both numbers are 12 or less the month comes first: "05/06/2024" is 6 May.
      if (month > 12) std::swap(month, day);  // "31/12/2024" is day first
      break;
    case Pattern::DMY:
      day = m.captured(1).toInt(), month = m.captured(2).toInt(), year = m.captured(3).toInt();
      break;
    case Pattern::MonthDY:
      month = monthNumber(m.captured(1)), day = m.captured(2).toInt(), year = m.captured(3).toInt();
      break;
    case Pattern::DMonthY:
      day = m.captured(1).toInt(), month = monthNumber(m.captured(2)), year = m.captured(3).toInt();
      break;
  }
  // Refuses days the calendar lacks, such as 30 February, and the month 0 of an unknown name.
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  const std::optional<QTime> time = timeFrom(m, 4);
  if (!time) return std::nullopt;
  return QDateTime(date, *time);
}

}  // namespace

QDateTime dateValue(const QString& text) {
  QDateTime best;
  qsizetype bestStart = -1;
  for (const Pattern& pattern : patterns()) {
    auto it = pattern.re.globalMatch(text);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      // Matches are compared by position, so the date furthest along in the text wins whichever
      // pattern finds it.
      if (m.capturedStart() < bestStart) continue;
      // bestStart moves only for a date that could be built; an impossible date later in the text
      // does not displace a valid earlier one.
      if (const auto when = dateFrom(m, pattern.order)) {
        best = *when;
        bestStart = m.capturedStart();
      }
    }
  }
  return best;
}

QString hexString(const QString& text) {
  return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

bool strCompare(const QString& text, const QString& other) {
  // Null and empty differ here: an empty other equals a text of nothing but white space.
  if (other.isNull()) return false;
  return text.trimmed().toLower() == other.trimmed().toLower();
}

bool inCaseCompare(const QString& text, const QString& other) {
  if (other.isNull()) return false;
  return text.compare(other, Qt::CaseInsensitive) == 0;
}

bool hasChineseChar(const QString& text) {
  if (text.isEmpty()) return false;
  // This looks at UTF-16 units, so a character outside the Basic Multilingual Plane, being two
  // surrogates, gives false.
  for (const QChar c : text)
    if (c.unicode() < 0x4E00 || c.unicode() > 0x9FA5) return false;
  return true;
}

QString pathCombine(const QString& text, const QString& component) {
  if (component.isEmpty()) return text;
  if (text.isEmpty()) return component;
  // Slashes at the joint shrink to one: "/a//" and "/b" give "/a/b". At least one character of the
  // base is kept, so the root "/" survives.
  QString base = text;
  while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
  QString tail = component;
  while (tail.startsWith(QLatin1Char('/'))) tail.remove(0, 1);
  // The root already ends in the separator; adding another would give "//b".
  if (base == QLatin1String("/")) return base + tail;
  // A component of slashes alone leaves no tail, and the base comes back without a trailing slash.
  return tail.isEmpty() ? base : base + QLatin1Char('/') + tail;
}

bool startsWith(const QString& text, const QString& prefix) {
  return !prefix.isEmpty() && text.startsWith(prefix, Qt::CaseInsensitive);
}
