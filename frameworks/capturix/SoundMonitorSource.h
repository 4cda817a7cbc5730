#pragma once
// The sound the machine plays, as a capture source: the monitor of the sound
// server's default output (PulseAudio, or PipeWire's Pulse server). Nothing
// is installed or loaded for it.

#include <QString>

class SoundMonitorSource {
 public:
  // "<default sink>.monitor", or "" (with the reason in *why) when there is
  // no sound server or no output to listen to.
  static QString defaultMonitor(QString* why = nullptr);
};
