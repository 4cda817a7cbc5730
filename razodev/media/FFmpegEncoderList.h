#pragma once
// Which encoders the ffmpeg program that runs the conversions has, as its
// "ffmpeg -hide_banner -encoders" lists them. The list is read once per
// process (per program: a different Vododeveda::ffmpegProgram() is read
// anew) and kept; the format picker asks it whether a QuickTime format's
// codec can be written here.
//
// Main thread only.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class FormatItem;

class FFmpegEncoderList {
 public:
  // Answers of checkCodec.
  enum : int {
    kCodecAvailable = 0,
    kCodecProResMissing = 4097,
    kCodecDNxHDMissing = 4098,
    kCodecIntermediateMissing = 4099,
  };

  static FFmpegEncoderList& shared();

  // The encoder names of an "-encoders" listing: every line of the table
  // after the "------" separator whose six flag letters start with V, A or
  // S is "<flags> <name> <description>". Lines before the separator (the
  // legend) and malformed lines are skipped.
  static QSet<QString> parseEncoders(const QByteArray& output);

  // The encoders of the current ffmpeg program; empty (logged) when it could
  // not be run. Read on the first call and kept.
  QSet<QString> encoders();
  bool hasEncoder(const QString& name) { return encoders().contains(name); }
  // Whether the list was read successfully.
  bool isKnown();

  // The codec answer for a QuickTime format: 4097 when the program lists no
  // ProRes encoder ("prores", "prores_ks", "prores_aw"), 4098 when it lists
  // no DNxHD encoder ("dnxhd"), 4099 for Apple Intermediate (ffmpeg has no
  // encoder for it); 0 for every other format. The codec is the format's
  // stored video code for a custom format, else its first video encoder.
  int checkCodec(const FormatItem& item);

  // The encoders that would write the video code ("HEVC", "H.265", "H264",
  // …) on this machine: those of the conversion's own choice that this
  // program lists. Empty when the program has none of them (or the code is
  // unknown). *wanted, when given, gets the encoders looked for.
  QStringList videoEncodersForCode(const QString& code, QStringList* wanted = nullptr);

  // Forgets the list, so the next question runs the program again (tests).
  void forget();

 private:
  FFmpegEncoderList() = default;
  void load();

  bool loaded_ = false;
  bool known_ = false;
  QString program_;
  QSet<QString> encoders_;
};
