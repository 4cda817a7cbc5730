/*
 * Turns the bytes of a subtitle file into checked text. loadFile() runs the whole path: it reaches
 * and reads the file under a size cap, settles the charset, drops a byte-order mark, decodes
 * through ICU and has detectFormat() count the cues. Each step that fails returns a Result with
 * `error` set and `ok` still false, so the later steps can rely on the earlier ones. Detection
 * decodes strictly to rule charsets out, while the final decoding is lenient and replaces bad
 * bytes. No state is shared between calls except compiled patterns, which each thread has for
 * itself.
 */
#include "SubtitleText.h"

#include "PathProblem.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const QString& charset) {
  const QByteArray name = charset.trimmed().toLatin1();
  // ICU opens its default converter for an empty name, which would pass off an unnamed charset as
  // a known one.
  if (name.isEmpty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name.constData(), &status));
  if (U_FAILURE(status)) return nullptr;
  return c;
}

// Converts with an open converter; strict stops at the first byte sequence
// the charset cannot map.
bool convert(UConverter* cnv, const QByteArray& data, bool strict, QString* out) {
  UErrorCode status = U_ZERO_ERROR;
  // Without this callback ICU puts U+FFFD in place of bad bytes and reports success, so a strict
  // trial could not rule a charset out.
  if (strict) {
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return false;
  }
  if (data.isEmpty()) {
    out->clear();
    return true;
  }
  // Every input byte yields at most two UTF-16 units for the charsets we
  // meet; preflight keeps us right for any other.
  std::vector<UChar> buffer(size_t(data.size()) * 2 + 16);
  status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(cnv, buffer.data(), int32_t(buffer.size()), data.constData(),
                            int32_t(data.size()), &status);
  // On overflow n is the full length needed. The second run gets that plus one unit for the
  // terminator, and a cleared status, since ICU functions do nothing when handed a failure.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    buffer.resize(size_t(n) + 1);
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(cnv);
    n = ucnv_toUChars(cnv, buffer.data(), int32_t(buffer.size()), data.constData(),
                      int32_t(data.size()), &status);
  }
  if (U_FAILURE(status)) return false;
  *out = QString(reinterpret_cast<const QChar*>(buffer.data()), n);
  return true;
}

// True only when the whole input maps, including its last bytes: a character cut off at the end
// fails too. An unknown charset name also gives false.
bool decodeStrict(const QByteArray& data, const char* charset, QString* out) {
  Converter c = openConverter(QString::fromLatin1(charset));
  return c && convert(c.get(), data, true, out);
}

// The size is stored because the UTF-32 marks contain zero bytes, at which a string length would
// stop.
struct Bom {
  const char* bytes;
  int size;
  const char* charset;
};

// Longer marks first: the UTF-32LE mark starts with the UTF-16LE one.
constexpr Bom kBoms[] = {
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
    {"\xEF\xBB\xBF", 3, "UTF-8"},
    {"\xFE\xFF", 2, "UTF-16BE"},
    {"\xFF\xFE", 2, "UTF-16LE"},
};

// The answer points into the static table, so it stays valid and is not to be freed; nullptr when
// no mark is there.
const Bom* findBom(const QByteArray& data) {
  for (const Bom& b : kBoms)
    if (data.size() >= b.size && std::memcmp(data.constData(), b.bytes, size_t(b.size)) == 0)
      return &b;
  return nullptr;
}

// UTF-16 without a mark: text in Latin scripts has a zero in every second byte.
const char* guessUtf16(const QByteArray& data) {
  // Looks at no more than 8192 bytes and rounds down to an even count, so that data[i + 1] stays
  // inside the sample.
  const qsizetype n = std::min<qsizetype>(data.size(), 8192) & ~qsizetype(1);
  if (n < 16) return nullptr;
  qsizetype evenZeros = 0, oddZeros = 0;
  for (qsizetype i = 0; i < n; i += 2) {
    if (data[i] == 0) ++evenZeros;
    if (data[i + 1] == 0) ++oddZeros;
  }
  const qsizetype pairs = n / 2;
  // Over 40% zeros on one side and under 5% on the other. With 100 bytes, so 50 pairs,
  // little-endian needs at least 21 zero high bytes and at most 2 zero low bytes.
  if (oddZeros * 10 > pairs * 4 && evenZeros * 20 < pairs) return "UTF-16LE";
  if (evenZeros * 10 > pairs * 4 && oddZeros * 20 < pairs) return "UTF-16BE";
  return nullptr;
}

QString uchardetGuess(const QByteArray& data) {
  uchardet_t ud = uchardet_new();
  if (!ud) return {};
  QString name;
  // The guess rests on the first 2 MB at most; detectCharset() then tries it strictly on all the
  // data.
  const qsizetype n = std::min<qsizetype>(data.size(), 2 * 1024 * 1024);
  if (uchardet_handle_data(ud, data.constData(), size_t(n)) == 0) {
    uchardet_data_end(ud);
    // The name belongs to the detector, so it is copied before uchardet_delete(). It is empty when
    // the detector has no answer.
    name = QString::fromLatin1(uchardet_get_charset(ud));
  }
  uchardet_delete(ud);
  return name;
}

int countMatches(const QRegularExpression& re, const QString& text, int limit = 1 << 30) {
  int count = 0;
  auto it = re.globalMatch(text);
  while (it.hasNext() && count < limit) {
    it.next();
    ++count;
  }
  return count;
}

}  // namespace

// Also serves as the test for a known charset: "" comes back only when no converter opens.
// Otherwise the IANA name is preferred, then the MIME name, then the name as given.
QString SubtitleText::standardCharsetName(const QString& charset) {
  Converter c = openConverter(charset);
  if (!c) return {};
  UErrorCode status = U_ZERO_ERROR;
  const char* internal = ucnv_getName(c.get(), &status);
  if (U_FAILURE(status) || !internal) return charset;
  status = U_ZERO_ERROR;
  const char* iana = ucnv_getStandardName(internal, "IANA", &status);
  if (U_SUCCESS(status) && iana) return QString::fromLatin1(iana);
  status = U_ZERO_ERROR;
  const char* mime = ucnv_getStandardName(internal, "MIME", &status);
  if (U_SUCCESS(status) && mime) return QString::fromLatin1(mime);
  return charset.trimmed();
}

bool SubtitleText::decode(const QByteArray& data, const QString& charset, QString* text,
                          QString* error) {
  Converter c = openConverter(charset);
  if (!c) {
    if (error) *error = QStringLiteral("the text encoding \"%1\" is not known").arg(charset);
    return false;
  }
  // Decoded into a local string, so *text keeps its old value on failure.
  QString out;
  if (!convert(c.get(), data, false, &out)) {
    if (error) *error = QStringLiteral("the text could not be decoded as %1").arg(charset);
    return false;
  }
  // Removes one leading mark that survived the conversion, whoever calls; loadFile() drops it from
  // the bytes only for matching charsets.
  if (out.startsWith(QChar(0xFEFF))) out.remove(0, 1);
  *text = out;
  return true;
}

QString SubtitleText::detectCharset(const QByteArray& data) {
  if (const Bom* bom = findBom(data)) return QString::fromLatin1(bom->charset);
  // Must come before the UTF-8 trial: zero bytes are valid UTF-8, so English text in UTF-16 would
  // pass as UTF-8 with a NUL beside each letter.
  if (const char* utf16 = guessUtf16(data)) return QString::fromLatin1(utf16);
  QString scratch;
  // Text in an older 8-bit charset seldom forms valid UTF-8 sequences, so a strict pass is strong
  // evidence and goes ahead of the statistical guess.
  if (decodeStrict(data, "UTF-8", &scratch)) return QStringLiteral("UTF-8");

  QString guess = uchardetGuess(data);
  // Latin-1 is what detectors answer for Western text; windows-1252 is its
  // superset and what such files are really written in.
  if (guess.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0 ||
      guess.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
    guess = QStringLiteral("windows-1252");
  if (!guess.isEmpty()) {
    const QString name = standardCharsetName(guess);
    // A guess counts only if ICU knows it and every byte maps. Otherwise the last resort below is
    // returned without a trial.
    if (!name.isEmpty() && decodeStrict(data, name.toLatin1().constData(), &scratch)) return name;
  }
  return QStringLiteral("windows-1252");
}

SubtitleText::Format SubtitleText::detectFormat(const QString& text, int* cueCount) {
  using RE = QRegularExpression;
  // Multiline makes ^ and $ match at each line, which lets one pattern count cues over the whole
  // text.
  const auto opts = RE::MultilineOption;
  const auto ci = RE::MultilineOption | RE::CaseInsensitiveOption;
  int cues = 0;
  Format format = Format::None;

  // Headers are sought only in the first 4096 characters; cues are counted in the full text.
  const QString head = text.left(4096);
  // \A ties the header to the start of the text, after white space at most, and \r? allows for
  // CRLF line ends. Being static thread_local, the patterns are compiled once per thread and not
  // shared between threads.
  static thread_local const RE vttHeader(QStringLiteral("\\A\\s*WEBVTT(?:[ \\t].*)?\\r?$"), opts);
  static thread_local const RE assSection(QStringLiteral("^\\s*\\[Script Info\\]"), ci);
  static thread_local const RE samiTag(QStringLiteral("<SAMI[\\s>]"), ci);

  // The first header found settles the branch. A text with a WEBVTT header and no WebVTT cue ends
  // as None and is not tried as SubRip.
  if (vttHeader.match(head).hasMatch()) {
    static thread_local const RE cue(QStringLiteral("^\\s*(?:\\d+:)?\\d{1,2}:\\d{2}\\.\\d{3}[ \\t]+-->[ \\t]+"
                                       "(?:\\d+:)?\\d{1,2}:\\d{2}\\.\\d{3}"),
                        opts);
    cues = countMatches(cue, text);
    if (cues > 0) format = Format::WebVTT;
  } else if (assSection.match(head).hasMatch()) {
    static thread_local const RE events(QStringLiteral("^\\s*\\[Events\\]"), ci);
    // Nine fields, each followed by a comma, must precede the text: "Dialogue:
    // 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi" counts as a cue. Commas inside the text do no
    // harm.
    static thread_local const RE dialogue(QStringLiteral("^\\s*Dialogue:\\s*[^,\\n]*(?:,[^,\\n]*){8},"), ci);
    static thread_local const RE v4plus(QStringLiteral("^\\s*\\[V4\\+ Styles\\]|^\\s*ScriptType:\\s*v4\\.00\\+"),
                           ci);
    if (events.match(text).hasMatch()) cues = countMatches(dialogue, text);
    // Both share the section layout; a V4+ style section or script type makes it ASS, anything
    // else SSA.
    if (cues > 0) format = v4plus.match(text).hasMatch() ? Format::ASS : Format::SSA;
  } else if (samiTag.match(head).hasMatch()) {
    static thread_local const RE sync(QStringLiteral("<SYNC\\s+Start\\s*=\\s*\"?\\d+"), ci);
    cues = countMatches(sync, text);
    if (cues > 0) format = Format::SAMI;
  } else {
    // Unlike the WebVTT pattern this one requires hours, and it takes a comma or a point before
    // the milliseconds. Only the timing line is matched, so missing cue numbers do not matter.
    static thread_local const RE srt(QStringLiteral("^\\s*\\d{1,3}:\\d{1,2}:\\d{1,2}[,.]\\d{1,3}[ \\t]*-->[ \\t]*"
                                       "\\d{1,3}:\\d{1,2}:\\d{1,2}[,.]\\d{1,3}"),
                        opts);
    // The end frame may be empty, but something visible must follow the braces: "{10}{}Hi" counts,
    // "{10}{20}" alone does not.
    static thread_local const RE microDvd(QStringLiteral("^\\s*\\{\\d+\\}\\{\\d*\\}[^\\n]*\\S"), opts);
    cues = countMatches(srt, text);
    if (cues > 0) {
      format = Format::SubRip;
    } else {
      cues = countMatches(microDvd, text);
      if (cues > 0) format = Format::MicroDVD;
    }
  }
  if (format == Format::None) cues = 0;
  if (cueCount) *cueCount = cues;
  return format;
}

QString SubtitleText::formatName(Format format) {
  switch (format) {
    case Format::SubRip: return QStringLiteral("SubRip");
    case Format::WebVTT: return QStringLiteral("WebVTT");
    case Format::ASS: return QStringLiteral("ASS");
    case Format::SSA: return QStringLiteral("SSA");
    case Format::MicroDVD: return QStringLiteral("MicroDVD");
    case Format::SAMI: return QStringLiteral("SAMI");
    case Format::None: break;
  }
  return {};
}

// For choosing files only; loadFile() goes by the content and does not look at the extension.
QStringList SubtitleText::supportedExtensions() {
  return {QStringLiteral("srt"), QStringLiteral("ass"), QStringLiteral("ssa"),
          QStringLiteral("vtt"), QStringLiteral("sub"), QStringLiteral("smi"),
          QStringLiteral("sami")};
}

SubtitleText::Result SubtitleText::loadFile(const QString& path, const QString& charset) {
  Result r;
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  const QString missing = QStringLiteral("The subtitle file \"%1\" does not exist.").arg(path);
  if (const QString problem = PathReachSentence(path, QStringLiteral("subtitle file"), missing); !problem.isEmpty()) {
    r.error = problem;
    return r;
  }
  // Folders and pipes pass stat() but stop here, with the same sentence as a missing file, before
  // an open that could wait on a pipe.
  if (!QFileInfo(path).isFile()) {
    r.error = missing;
    return r;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    r.error = QStringLiteral("The subtitle file \"%1\" could not be opened: %2")
                  .arg(name, file.errorString());
    return r;
  }
  // Refuses by the reported size before any memory is taken for the content. The check after
  // reading covers a file whose size was reported too small.
  if (file.size() > kMaxFileSize) {
    r.error = QStringLiteral("The subtitle file \"%1\" is too large (%2 MB; at most %3 MB).")
                  .arg(name)
                  .arg(double(file.size()) / (1024.0 * 1024.0), 0, 'f', 1)
                  .arg(kMaxFileSize / (1024 * 1024));
    return r;
  }
  // Read at most one byte beyond the cap, in case the file grows meanwhile.
  const QByteArray data = file.read(kMaxFileSize + 1);
  if (file.error() != QFileDevice::NoError) {
    r.error = QStringLiteral("The subtitle file \"%1\" could not be read: %2")
                  .arg(name, file.errorString());
    return r;
  }
  if (data.size() > kMaxFileSize) {
    r.error = QStringLiteral("The subtitle file \"%1\" is too large.").arg(name);
    return r;
  }
  // Needed before detection, which would call empty data UTF-8 and end in the less helpful message
  // about formats.
  if (data.isEmpty()) {
    r.error = QStringLiteral("The subtitle file \"%1\" is empty.").arg(name);
    return r;
  }

  QString used = charset.trimmed();
  if (used.isEmpty()) {
    used = detectCharset(data);
  } else {
    // A charset named by the caller is used without detection, even when the bytes suggest
    // another; only its name is checked and made standard.
    const QString standard = standardCharsetName(used);
    if (standard.isEmpty()) {
      r.error = QStringLiteral("The subtitle file \"%1\" cannot be read: the text encoding \"%2\" "
                               "is not known.")
                    .arg(name, used);
      return r;
    }
    used = standard;
  }
  // Drop a byte-order mark that belongs to the charset; ICU keeps some.
  QByteArray body = data;
  if (const Bom* bom = findBom(data)) {
    const QString bomCharset = QString::fromLatin1(bom->charset);
    // Any UTF-16 mark matches any UTF-16 charset, and likewise for UTF-32. Under an unrelated
    // charset such as windows-1252 the bytes stay, as they are then ordinary data.
    if (used.compare(bomCharset, Qt::CaseInsensitive) == 0 ||
        (used.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive) &&
         bomCharset.startsWith(QLatin1String("UTF-16"))) ||
        (used.startsWith(QLatin1String("UTF-32"), Qt::CaseInsensitive) &&
         bomCharset.startsWith(QLatin1String("UTF-32")))) {
      // Plain "UTF-16" and "UTF-32" name no byte order, and ICU reads it from the mark. Cutting
      // the mark off would make little-endian text decode as big-endian.
      if (used.compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) != 0 &&
          used.compare(QLatin1String("UTF-32"), Qt::CaseInsensitive) != 0)
        body = data.mid(bom->size);
    }
  }
  QString text, why;
  // Lenient, so a few damaged bytes show up as U+FFFD and do not cost the user the whole file.
  if (!decode(body, used, &text, &why)) {
    r.error = QStringLiteral("The subtitle file \"%1\" cannot be read: %2.").arg(name, why);
    return r;
  }
  int cues = 0;
  const Format format = detectFormat(text, &cues);
  // Any charset can yield some text, so finding at least one cue is the real test that the file
  // holds subtitles.
  if (format == Format::None) {
    r.error = QStringLiteral("The file \"%1\" holds no subtitles in a supported format (SubRip, "
                             "WebVTT, ASS/SSA, MicroDVD or SAMI).")
                  .arg(name);
    return r;
  }
  // Set only here, with all the other results, so a Result that is not ok carries nothing but its
  // error.
  r.ok = true;
  r.text = text;
  r.charset = used;
  r.format = format;
  r.cueCount = cues;
  return r;
}
