/*
 * Builds media items out of a few plain facts and fills the shared format catalogue for the tests
 * that include it. A SourceFacts goes through makeProgram, which lays out the streams, and
 * makeItem joins that program with matching file information into one item. The formats go a
 * separate way: catalogue() registers them under the fixed ids of FormatId, so a test calls it
 * before it relies on one of those ids.
 */
#pragma once
// Media items and catalogue entries built by hand for the media tests.

#include "EncFormatMgr.h"
#include "FormatItem.h"
#include "IM_MediaItem.h"
#include "OVMediaFileInfo.h"
#include "ProgramInfo.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"

#include <QStringList>

#include <memory>

namespace mediatest {

// Latin-1 maps one byte to one character, so a tag must be written at its full four characters:
// the trailing blank in "AAC " is part of the code.
inline uint32_t fourcc(const char* s) { return StringToFourCC(QString::fromLatin1(s)); }

inline const QString kDefaultPath = QStringLiteral("/media/films/clip.mov");

// The defaults describe a one-minute film with picture and sound and no subtitles; a test changes
// just the fields it cares about.
struct SourceFacts {
  QString path = kDefaultPath;
  double length = 60.0;
  bool video = true;
  bool audio = true;
  QStringList subtitles;  // one subtitle stream per entry (its language in words)
};

// A program as the prober describes it: video stream 0 (1920x1080, 29.97 fps,
// 8 Mb/s, H.264), audio streams 1 (48 kHz stereo, 192 kb/s, AAC) and
// 2 (44.1 kHz mono, 64 kb/s, MP3), subtitle streams from id 10.
inline ProgramInfoPtr makeProgram(const SourceFacts& facts) {
  auto p = std::make_shared<ProgramInfo>();
  p->setID(1);
  p->setMediaLength(facts.length);
  if (facts.video) {
    auto v = std::make_shared<IM_VideoStreamInfo>();
    v->setID(0);
    v->setBitRate(8000000);
    v->setFourCC(fourcc("H264"));
    v->setCodecName(QStringLiteral("h264"));
    v->setVideoSrcInfo({1920, 1080, 29.97});
    p->videoStreamInfos().append(v);
  }
  if (facts.audio) {
    auto a = std::make_shared<IM_AudioStreamInfo>();
    a->setID(1);
    a->setBitRate(192000);
    a->setFourCC(fourcc("AAC "));
    a->setCodecName(QStringLiteral("aac"));
    a->setAudioInfo({48000, 2});
    p->audioStreamInfos().append(a);
    auto b = std::make_shared<IM_AudioStreamInfo>();
    b->setID(2);
    b->setBitRate(64000);
    b->setFourCC(fourcc("MP3 "));
    b->setCodecName(QStringLiteral("mp3"));
    b->setAudioInfo({44100, 1});
    p->audioStreamInfos().append(b);
  }
  for (int i = 0; i < facts.subtitles.size(); ++i) {
    auto s = std::make_shared<IM_SubPicStreamInfo>();
    // Ids start at 10, clear of stream ids 0 to 2, so {"English", "French"} become 10 and 11 while
    // their positions in the list are 0 and 1.
    s->setID(10 + i);
    s->setCodecName(QStringLiteral("subrip"));
    s->setTextBased(true);
    s->setLanguageDesc(facts.subtitles.at(i));
    p->subPicStreamInfos().append(s);
  }
  return p;
}

inline IM_MediaItemPtr makeItem(const SourceFacts& facts) {
  auto info = std::make_shared<OVMediaFileInfo>();
  info->setFilePath(facts.path);
  info->setValid(true);
  // The same length goes into the program and the file information, so both sources of the
  // duration agree.
  info->setDuration(facts.length);
  info->setFileSize(1000000);
  return IM_MediaItem::initMediaItemWithProgramInfo(makeProgram(facts), info);
}

// A bare makeItem() lands here, since the overload above needs an argument. Sound cannot be
// switched off through this form; a silent item takes a SourceFacts with audio set to false.
inline IM_MediaItemPtr makeItem(const QString& path = kDefaultPath, double length = 60.0,
                                bool video = true, const QStringList& subtitles = {}) {
  SourceFacts facts;
  facts.path = path;
  facts.length = length;
  facts.video = video;
  facts.subtitles = subtitles;
  return makeItem(facts);
}

// Format ids the tests register.
enum FormatId {
  kFormatVive = 9101,
  kFormatMp4 = 9102,
  kFormatWav = 9103,
  kFormatMov = 9104,
  kFormatDevice = 9105,
  kFormatDeviceEmptyFormal = 9106,
  kFormatOther = 9107,
  kFormatApe = 9108,
  kFormatAiff = 9109,
  kFormatFlac = 9110,
  kFormatMissing = 9199,  // never registered
};

inline FormatItemPtr makeFormat(int id, const QString& title, const QString& ext, int category,
                                bool vrSuffix = false, double base = 0) {
  auto f = std::make_shared<FormatItem>();
  f->setID(id);
  f->setTitle(title);
  f->setFormatExt(ext);
  f->setCategoryid(category);
  f->setShouldAddVRSuffix(vrSuffix);
  f->setBaseEstimateBitrate(base);
  return f;
}

// Loads the shared catalogue (no file) and registers the test formats.
inline EncFormatMgr& catalogue() {
  // A reference to the shared manager, so what is registered below stays visible to later users in
  // the same process.
  EncFormatMgr& m = EncFormatMgr::sharedManager(testsupport::homeDir() + "/no-such/Format.pro",
                                                QString());
  m.registerFormatItem(makeFormat(kFormatVive, "HTC Vive", ".mp4", 1, true, 2000000));
  auto mp4 = makeFormat(kFormatMp4, "MP4 Video", ".mp4", 2, true, 2000000);
  mp4->setFormalTitle("H.264, MP4 Video");
  m.registerFormatItem(mp4);
  m.registerFormatItem(makeFormat(kFormatWav, "WAV", ".wav", 3));
  m.registerFormatItem(makeFormat(kFormatMov, "MOV", ".mov", 2, false, 2000000));
  m.registerFormatItem(makeFormat(kFormatDevice, "Apple TV", ".m4v", 17));
  auto empty = makeFormat(kFormatDeviceEmptyFormal, "iPhone X", ".m4v", 1);
  empty->setFormalTitle(QStringLiteral(""));
  m.registerFormatItem(empty);
  auto other = makeFormat(kFormatOther, "YouTube", ".mp4", 5);
  other->setFormalTitle("Web, YouTube");
  m.registerFormatItem(other);
  m.registerFormatItem(makeFormat(kFormatApe, "APE", ".ape", 3));
  m.registerFormatItem(makeFormat(kFormatAiff, "AIFF", ".aiff", 3));
  m.registerFormatItem(makeFormat(kFormatFlac, "FLAC", ".flac", 3));
  return m;
}

}  // namespace mediatest
