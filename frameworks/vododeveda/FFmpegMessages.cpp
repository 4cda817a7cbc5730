/*
 * Turns the raw error output of an ffmpeg run into lines fit for the user, a short summary or a
 * one-sentence cause. Summary and cause both start from the same filtered lines, but the cause
 * also searches the unfiltered text, because the filter drops the lines that tell of a signal. The
 * tests for a cause run in a fixed order and the first match decides the sentence.
 */
#include "FFmpegMessages.h"

#include <QRegularExpression>

#include <initializer_list>

namespace {

// Lines ffmpeg writes about itself, not about the media (lower case).
constexpr const char* kBookkeeping[] = {
    "conversion failed!",
    "exiting normally, received signal",
    "immediate exit requested",
    "received > 3 system signals",
    "terminating thread with return code",
    "exiting with exit code",
    "nothing was written into output file",
    "finishing stream without any data written to it",
};

// The comparison is case-sensitive, so both the argument and the table entries must be lower case.
// A substring is enough, which lets "exiting normally, received signal 15." match without its
// number.
bool isBookkeeping(const QString& lower) {
  for (const char* b : kBookkeeping)
    if (lower.contains(QLatin1String(b))) return true;
  return false;
}

QString withoutAddresses(QString line) {
  static const QRegularExpression address(QStringLiteral("\\s*@\\s*0x[0-9a-fA-F]+"));
  return line.remove(address);
}

// The first user line holding one of `needles` (lower case); "" none.
QString lineWith(const QStringList& lines, std::initializer_list<const char*> needles) {
  // Lines form the outer loop, so the earliest matching line wins, whatever the order of the
  // needles.
  for (const QString& line : lines) {
    const QString lower = line.toLower();
    for (const char* n : needles)
      if (lower.contains(QLatin1String(n))) return line;
  }
  return QString();
}

bool anyContains(const QString& lowerText, std::initializer_list<const char*> needles) {
  for (const char* n : needles)
    if (lowerText.contains(QLatin1String(n))) return true;
  return false;
}

}  // namespace

QStringList FFmpegUserLines(const QByteArray& errorTail) {
  QStringList lines;
  for (const QString& raw : QString::fromLocal8Bit(errorTail).split(QLatin1Char('\n'))) {
    // The first trim drops the "\r" of a Windows line end; the second drops a blank left at the
    // edge when an address is cut out.
    const QString line = withoutAddresses(raw.trimmed()).trimmed();
    if (line.isEmpty() || isBookkeeping(line.toLower())) continue;
    lines << line;
  }
  return lines;
}

QString FFmpegMessageSummary(const QByteArray& errorTail, int count) {
  const QStringList lines = FFmpegUserLines(errorTail);
  // With 5 lines and a count of 2 the cut starts at index 3; with 1 line and a count of 3 the
  // clamp turns -2 into 0.
  return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(QStringLiteral(" | "));
}

QString FFmpegFailureCause(const QByteArray& errorTail, int exitCode, const QString& outputFolder) {
  const QString all = QString::fromLocal8Bit(errorTail).toLower();
  const QStringList lines = FFmpegUserLines(errorTail);

  // Stopped from outside: ffmpeg says so only in its bookkeeping lines, and
  // leaves with status 255 after a signal.
  static const QRegularExpression signalLine(QStringLiteral("received signal (\\d+)"));
  // Searches the whole text, since the matching line is filtered out of `lines`. "Received signal
  // 15" yields "signal 15".
  const QRegularExpressionMatch m = signalLine.match(all);
  if (m.hasMatch())
    return QStringLiteral("ffmpeg was stopped by a signal from outside the application (signal %1).")
        .arg(m.captured(1));
  if (anyContains(all, {"immediate exit requested", "received > 3 system signals"}))
    return QStringLiteral("ffmpeg was stopped by a signal from outside the application.");

  if (const QString line =
          lineWith(lines, {"unknown encoder", "encoder not found", "no such encoder", "unrecognized option 'c:"});
      !line.isEmpty())
    return QStringLiteral("This FFmpeg has no encoder for the chosen format (%1).").arg(line);
  // "Permission denied" counts against the output only if the text also names the output folder;
  // otherwise the later tests go on. Both sides are lower case for that search.
  if (anyContains(all, {"read-only file system"}) ||
      (!outputFolder.isEmpty() && anyContains(all, {"permission denied"}) && all.contains(outputFolder.toLower())))
    return QStringLiteral("The output folder cannot be written: %1").arg(outputFolder);
  if (!lineWith(lines, {"error while opening encoder", "could not open encoder", "error initializing output stream",
                        "error setting option", "incorrect parameters such as"})
           .isEmpty())
    return QStringLiteral("The encoder did not accept the settings of the chosen format.");
  if (!lineWith(lines, {"error initializing filter", "error reinitializing filters", "failed to configure",
                        "error configuring filter", "error initializing complex filters"})
           .isEmpty())
    return QStringLiteral("The picture or sound changes of this item could not be applied.");
  if (!lineWith(lines, {"invalid data found when processing input", "could not find codec parameters",
                        "moov atom not found", "does not contain any stream", "error opening input",
                        "no such file or directory", "end of file"})
           .isEmpty())
    return QStringLiteral("The source cannot be read or decoded.");
  // Comes last so that a message naming a more specific cause wins over the bare exit status.
  if (exitCode == 255)
    return QStringLiteral("ffmpeg was stopped by a signal from outside the application.");
  return QString();
}
