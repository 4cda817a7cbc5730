#pragma once
// Media files for tests, generated with the ffmpeg program (lavfi sources)
// and dvdauthor/genisoimage, cached in the build tree (testDataDir()) so
// that only the first test run pays for them. Generation is safe when test
// processes run in parallel: one makes a fixture under a lock, the others
// wait for it; a fixture appears under its name only when complete.

#include <QString>
#include <QStringList>

namespace testsupport {

struct MediaFixture {
  QString name;       // file name in the cache
  QStringList args;   // ffmpeg arguments after "-y -v error", output file appended
};

// Path of a cached fixture made by ffmpeg with the given arguments; "" when
// it could not be made (the reason goes to stderr).
QString ffmpegFixture(const QString& name, const QStringList& args);

// Ready-made fixtures with known facts.
// 2 s 320x240 H.264 at 25 fps + AAC stereo 44.1 kHz, audio language "eng", in MP4.
QString fixtureMp4();
// 3 s 640x360 MPEG-4 part 2 at 30 fps, two audio tracks ("eng" stereo AC-3 48 kHz,
// "fre" mono MP2 48 kHz) and one SubRip subtitle ("spa") in Matroska.
QString fixtureMkv();
// 1.5 s mono 22.05 kHz PCM WAV, 440 Hz sine.
QString fixtureWav();
// 2.5 s stereo MP3 at 44.1 kHz, 128 kb/s.
QString fixtureMp3();
// A DVD-Video folder (the folder holding VIDEO_TS) with one NTSC title of
// 4 s and 2 chapters, one audio stream "en" (AC-3 stereo).
QString fixtureDvdFolder();
// The same DVD as an ISO image (volume label "TESTDVD").
QString fixtureDvdIso();
// A DVD-Video folder with menus and two title sets: a 1 s main menu
// (VIDEO_TS.VOB); title set 1 with a 1 s menu, title 1 (the 4 s title of
// fixtureDvdFolder(), 2 chapters) and title 2 (3 s), its title VOBs in two
// parts (VTS_01_1.VOB and VTS_01_2.VOB); title set 2 with title 3 (3 s).
QString fixtureDvdMenuFolder();

// 2 s mono 22.05 kHz PCM WAV: silence for 1 s, then a 440 Hz sine with peaks of 0.8.
QString fixtureSilenceThenTone();
// 1 s 320x240 H.264 at 25 fps, no audio, pixels 4:3 wide (shown 427x240) and
// turned a quarter clockwise by its display matrix (shown 240x427).
QString fixtureRotatedMp4();
// 1 s 320x240 H.264 at 25 fps without audio, in MP4.
QString fixtureVideoOnlyMp4();

}  // namespace testsupport
