/*
 * Runs the ffmpeg program with -encoders, keeps the names it prints as a set and answers codec
 * questions from that set. encoders() and isKnown() go through load(), which reads the list when
 * there is none yet or when the program path has changed; the other questions reach it through
 * hasEncoder(). forget() drops the stored state, so the next question starts the program again.
 */
#include "FFmpegEncoderList.h"

#include <QElapsedTimer>
#include <QList>

#include "EncoderTable.h"
#include "FormatItem.h"
#include "IM_Logger.h"
#include "Process.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

namespace {

constexpr int kListTimeoutMs = 15000;

// The ProRes, DNxHD and Apple Intermediate codes a QuickTime format may use.
enum class QuickTimeCodec { None, ProRes, DNxHD, Intermediate };

// Case does not matter, so "APCN" and "apcn" both give ProRes by their first three letters. A code
// that matches nothing, the empty one included, gives None.
QuickTimeCodec quickTimeCodecOf(const QString& code) {
  const QString lower = code.toLower();
  if (lower.startsWith(QLatin1String("apc")) || lower == QLatin1String("ap4h") || lower == QLatin1String("ap4x"))
    return QuickTimeCodec::ProRes;
  if (lower == QLatin1String("avdn") || lower == QLatin1String("avdh")) return QuickTimeCodec::DNxHD;
  if (lower == QLatin1String("icod") || lower == QLatin1String("aic ") || lower == QLatin1String("aic"))
    return QuickTimeCodec::Intermediate;
  return QuickTimeCodec::None;
}

}  // namespace

FFmpegEncoderList& FFmpegEncoderList::shared() {
  static FFmpegEncoderList list;
  return list;
}

QSet<QString> FFmpegEncoderList::parseEncoders(const QByteArray& output) {
  QSet<QString> names;
  bool inTable = false;
  const QList<QByteArray> lines = output.split('\n');
  for (QByteArray line : lines) {
    line = line.trimmed();
    // The legend above the separator has to be left out: a line such as "V..... = Video" has six
    // flag letters too and would add "=" as an encoder.
    if (!inTable) {
      if (line.startsWith("------")) inTable = true;
      continue;
    }
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 2) continue;
    const QByteArray& flags = fields.at(0);
    if (flags.size() != 6 || !(flags.at(0) == 'V' || flags.at(0) == 'A' || flags.at(0) == 'S')) continue;
    names.insert(QString::fromLatin1(fields.at(1)));
  }
  return names;
}

void FFmpegEncoderList::load() {
  const QString program = Vododeveda::ffmpegProgram();
  if (loaded_ && program == program_) return;
  // Set before the program runs, so a failed run counts as read too: the next question gets the
  // empty set at once and does not wait up to 15 seconds again.
  loaded_ = true;
  known_ = false;
  program_ = program;
  encoders_.clear();
  QElapsedTimer timer;
  timer.start();
  const platform::Process::Result r =
      platform::Process::run(program, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")}, kListTimeoutMs);
  if (!r.succeeded()) {
    IM_Logger::share().error(QStringLiteral("The encoders of %1 could not be listed: %2")
                                 .arg(program, r.errorText.isEmpty() ? QString::fromLocal8Bit(r.standardError.trimmed())
                                                                     : r.errorText));
    return;
  }
  encoders_ = parseEncoders(r.standardOutput);
  // A run that succeeds but yields no names leaves the list unknown, as a failure does.
  known_ = !encoders_.isEmpty();
  IM_Logger::share().info("%s lists %lld encoders (%lld ms)", qUtf8Printable(program),
                          static_cast<long long>(encoders_.size()), static_cast<long long>(timer.elapsed()));
}

QSet<QString> FFmpegEncoderList::encoders() {
  load();
  return encoders_;
}

bool FFmpegEncoderList::isKnown() {
  load();
  return known_;
}

int FFmpegEncoderList::checkCodec(const FormatItem& item) {
  if (!item.isQuickTimeFormat()) return kCodecAvailable;
  const tagEncodeParamEx* custom = item.customRecord();
  const QString code = custom ? FourCCToString(custom->video.dwFourCC) : item.getVideoEncList().value(0);
  switch (quickTimeCodecOf(code)) {
    case QuickTimeCodec::ProRes:
      // After a failed listing the set is empty, so ProRes and DNxHD formats are answered as
      // missing; isKnown() tells that case apart.
      return hasEncoder(QStringLiteral("prores")) || hasEncoder(QStringLiteral("prores_ks")) ||
                     hasEncoder(QStringLiteral("prores_aw"))
                 ? kCodecAvailable
                 : kCodecProResMissing;
    case QuickTimeCodec::DNxHD:
      return hasEncoder(QStringLiteral("dnxhd")) ? kCodecAvailable : kCodecDNxHDMissing;
    case QuickTimeCodec::Intermediate:
      return kCodecIntermediateMissing;
    case QuickTimeCodec::None:
      break;
  }
  return kCodecAvailable;
}

QStringList FFmpegEncoderList::videoEncodersForCode(const QString& code, QStringList* wanted) {
  // Catalogue texts write the code with a dot now and then ("H.265").
  QString text = code.trimmed();
  text.remove(QLatin1Char('.'));
  QStringList names;
  // "H.265" is "H265" by now and fits the four characters; a shorter code is filled up with
  // blanks. An empty or longer one asks for no encoder.
  if (!text.isEmpty() && text.size() <= 4)
    names = SoftwareVideoEncodersFor(StringToFourCC(text.leftJustified(4, QLatin1Char(' '))));
  if (wanted) *wanted = names;
  QStringList found;
  for (const QString& name : names)
    if (hasEncoder(name)) found << name;
  return found;
}

void FFmpegEncoderList::forget() {
  loaded_ = false;
  known_ = false;
  program_.clear();
  encoders_.clear();
}
