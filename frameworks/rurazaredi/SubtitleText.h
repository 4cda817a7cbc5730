#pragma once
// Reading external subtitle files: the text encoding (named, or detected
// from byte-order marks, the bytes themselves and uchardet), the decoding
// (ICU) and a check that the text holds cues of a format we read.

#include <QByteArray>
#include <QString>
#include <QStringList>

class SubtitleText {
 public:
  enum class Format { None, SubRip, WebVTT, ASS, SSA, MicroDVD, SAMI };

  // Files above this size are refused (subtitle files are small; a large file
  // is almost certainly something else).
  static constexpr qint64 kMaxFileSize = 20LL * 1024 * 1024;

  struct Result {
    bool ok = false;
    QString text;       // decoded, without a byte-order mark
    QString charset;    // IANA name of the encoding used
    Format format = Format::None;
    int cueCount = 0;
    QString error;      // why not ok
  };

  // Reads, decodes and checks one file. An empty charset means "detect".
  static Result loadFile(const QString& path, const QString& charset);

  // Decodes bytes with the named charset (IANA or any name ICU knows).
  // Bytes the charset cannot map become U+FFFD. False for an unknown name.
  static bool decode(const QByteArray& data, const QString& charset, QString* text,
                     QString* error = nullptr);
  // Detects the encoding of bytes; answers an IANA name ("UTF-8" for plain
  // ASCII). Never empty: windows-1252 is the last resort.
  static QString detectCharset(const QByteArray& data);
  // The IANA name ICU gives for a charset name; "" when ICU does not know it.
  static QString standardCharsetName(const QString& charset);

  // The subtitle format of decoded text and the number of its cues
  // (Format::None / 0 when it holds none of a supported format).
  static Format detectFormat(const QString& text, int* cueCount = nullptr);
  static QString formatName(Format format);

  // Lower-case extensions of the files we read.
  static QStringList supportedExtensions();
};
