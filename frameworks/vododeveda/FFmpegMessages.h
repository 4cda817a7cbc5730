#pragma once
// Reading what a failed ffmpeg run wrote to its standard error, for the
// reason a task gives the user. ffmpeg's own bookkeeping ("Conversion
// failed!", "Exiting normally, received signal 15.", "Immediate exit
// requested", "Terminating thread with return code …") says nothing about
// the cause and never reaches the user; "[libx264 @ 0x55…]" prefixes lose
// their memory address.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines worth showing, in order, trimmed, without empty ones.
QStringList FFmpegUserLines(const QByteArray& errorTail);

// The last `count` of those lines joined with " | "; "" when none.
QString FFmpegMessageSummary(const QByteArray& errorTail, int count);

// What the messages and the exit status (-1 when it ended by a signal) say
// went wrong, as a sentence; "" when they name no cause we know.
// `outputFolder` tells a denied output from a denied source.
QString FFmpegFailureCause(const QByteArray& errorTail, int exitCode, const QString& outputFolder);
