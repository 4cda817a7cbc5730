#pragma once
// Plays a short sound of the bundle's resources, such as the end-of-run
// chime "Finished" of type "wav". The file is read into memory and handed to
// the first player program found on PATH (pw-play, paplay, aplay) through a
// private copy, so a resource replaced while it plays changes nothing. With
// no player program (or no resource) nothing plays and nothing fails.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class AlertSoundPlayer {
 public:
  // Plays the resource; false when it was not found or nothing can play it.
  static bool playResource(const QString& name, const QString& type);
  // The player programs tried, in order.
  static QStringList playerPrograms();

  // Tests: receives (resource path, sound data) instead of a player program;
  // an empty function restores the programs.
  using PlayHook = std::function<void(const QString& path, const QByteArray& data)>;
  static void setPlayHook(PlayHook hook);
};
