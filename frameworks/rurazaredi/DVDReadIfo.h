#pragma once
// The parts of DVD-Video information files (VIDEO_TS.IFO, VTS_nn_0.IFO and
// their .BUP copies) that describe titles, chapters, cells and streams,
// parsed from their bytes with every offset and count checked. Damaged
// files give false or leave out what cannot be read; nothing reads outside
// the given bytes.

extern "C" {
#include <dvdread/ifo_types.h>  // dvd_time_t
}

#include <QByteArray>
#include <QList>

#include <cstdint>

struct DVDReadVideoAttributes {
  int mpegVersion = 1;   // 0 MPEG-1, 1 MPEG-2
  int videoFormat = 0;   // 0 NTSC, 1 PAL
  int aspect = 0;        // 0 4:3, 3 16:9
  int pictureSize = 0;   // 0 720, 1 704, 2 352, 3 352 at half height
};

struct DVDReadAudioAttributes {
  int format = 0;        // 0 AC-3, 2 MPEG-1, 3 MPEG-2 ext., 4 LPCM, 6 DTS
  int languageType = 0;  // 1: languageCode holds a language
  int quantization = 0;  // LPCM: 0 16, 1 20, 2 24 bits
  int sampleFrequency = 0;  // 0 48 kHz, 1 96 kHz
  int channels = 1;
  uint16_t languageCode = 0;  // two letters, first in the high byte
  uint8_t codeExtension = 0;
};

struct DVDReadSubpictureAttributes {
  int type = 0;  // 1: languageCode holds a language
  uint16_t languageCode = 0;
  uint8_t codeExtension = 0;
};

struct DVDReadCellPlayback {
  int blockMode = 0;
  int blockType = 0;
  dvd_time_t time{};
  uint32_t firstSector = 0;
  uint32_t lastSector = 0;
};

// A program chain of a title set.
struct DVDReadPgc {
  bool valid = false;  // false when its bytes could not be read
  dvd_time_t time{};
  uint16_t audioControl[8] = {};
  uint32_t subpictureControl[32] = {};
  QList<uint8_t> programMap;  // the first cell (1-based) of each program
  QList<DVDReadCellPlayback> cells;
};

struct DVDReadTitleEntry {
  int angles = 1;
  int chapters = 0;
  int titleSet = 0;
  int titleInSet = 0;
};

struct DVDReadManagerInfo {
  int titleSetCount = 0;
  QList<DVDReadTitleEntry> titles;
};

struct DVDReadPartOfTitle {
  int pgcn = 0;
  int pgn = 0;
};

struct DVDReadTitleSetInfo {
  DVDReadVideoAttributes video;
  QList<DVDReadAudioAttributes> audio;
  QList<DVDReadSubpictureAttributes> subpictures;
  QList<QList<DVDReadPartOfTitle>> titles;  // per title of the set: its chapters
  QList<DVDReadPgc> pgcs;                   // pgcn - 1
};

// VIDEO_TS.IFO: false when the bytes are no manager information or its
// title table cannot be read.
bool DVDReadParseManagerInfo(const QByteArray& data, DVDReadManagerInfo* info);
// VTS_nn_0.IFO: false when the bytes are no title set information or its
// chapter or program chain tables cannot be read. A damaged program chain
// alone is kept as invalid.
bool DVDReadParseTitleSetInfo(const QByteArray& data, DVDReadTitleSetInfo* info);
