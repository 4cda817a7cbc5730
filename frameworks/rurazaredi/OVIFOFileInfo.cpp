/*
 * Describes a DVD as an OVIFOFileInfo with one ProgramInfo for each title that can be read.
 * initWithDVDPath resolves the path to a source, opens the disc and walks the titles; addStreams
 * builds a title's streams from the attributes of its title set and its first program chain, and
 * addAudioBitRates then fills in compressed audio rates from the title's own data. That order
 * matters, because the second works on the streams the first appended. What it learns is kept per
 * title set during the walk. Failures come back as an info with an error string that was never
 * marked valid.
 */
#include "OVIFOFileInfo.h"

#include "CodecFourCC.h"
#include "DVDAudioBitRate.h"
#include "DVDReadSupport.h"
#include "DVDTitleStream.h"
#include "IM_Logger.h"
#include "ProbeLanguage.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// The code packs two letters into 16 bits, the first in the high byte: 0x656E is "en". Codes with
// anything but ASCII letters, such as 0, give an empty string instead of a made-up language.
QString languageOf(uint16_t code) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const char a = char(code >> 8);
  const char b = char(code & 0xFF);
  if (!letter(a) || !letter(b)) return QString();
  return ProbeNormalizedLanguageCode(QString::fromLatin1(QByteArray() + a + b));
}

// The range is tested before the conversion because an out-of-range double has no defined int32_t
// value. Unusable input becomes 0, which is treated as an unknown rate.
int32_t clampBits(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  return v >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

// Has to run before describe, which reads the language name back from the stream.
void setLanguage(IM_StreamInfo& s, const QString& code) {
  s.setLanguageCode(code);
  s.setLanguageDesc(ProbeLanguageName(code));
}

void describe(IM_StreamInfo& s, const QString& codec) {
  const QString language = s.languageDesc();
  s.setStreamDescription(language.isEmpty() ? codec : QStringLiteral("%1 (%2)").arg(language, codec));
}

// Values without a purpose of their own give an empty string, so ordinary tracks keep an empty
// stream name.
QString audioPurpose(uint8_t codeExtension) {
  switch (codeExtension) {
    case 2: return QStringLiteral("Visually impaired");
    case 3: return QStringLiteral("Director's comments");
    case 4: return QStringLiteral("Alternate director's comments");
    default: return QString();
  }
}

QString subpicturePurpose(uint8_t codeExtension) {
  switch (codeExtension) {
    case 2: return QStringLiteral("Large");
    case 3: return QStringLiteral("Children");
    case 5: return QStringLiteral("Normal captions");
    case 6: return QStringLiteral("Large captions");
    case 7: return QStringLiteral("Children's captions");
    case 9: return QStringLiteral("Forced");
    case 13: return QStringLiteral("Director's comments");
    case 14: return QStringLiteral("Large director's comments");
    case 15: return QStringLiteral("Director's comments for children");
    default: return QString();
  }
}

// The video, audio and subpicture streams of a title, from its title set's
// attributes and what its first program chain makes available.
void addStreams(ProgramInfo& program, const DVDReadTitleSetInfo& vts, const DVDReadPgc* pgc, double bitrate) {
  // Video: one MPEG stream.
  const DVDReadVideoAttributes& va = vts.video;
  auto video = std::make_shared<IM_VideoStreamInfo>();
  const bool pal = va.videoFormat == 1;
  const bool mpeg1 = va.mpegVersion == 0;
  // The IDs in this function are the stream numbers used inside the DVD's program stream, not
  // positions in a list. addAudioBitRates later looks for audio by them.
  video->setID(0xE0);
  video->setFourCC(mpeg1 ? MakeFourCC("MP1V") : MakeFourCC("MP2V"));
  video->setCodecName(QString::fromLatin1(mpeg1 ? "mpeg1video" : "mpeg2video"));
  VideoSrcInfo src;
  // Masking with 3 keeps the index inside the table. Size 3 is also half as high: 352x240 for NTSC
  // and 352x288 for PAL.
  static const int kWidths[4] = {720, 704, 352, 352};
  src.width = kWidths[va.pictureSize & 3];
  src.height = pal ? 576 : 480;
  if ((va.pictureSize & 3) == 3) src.height /= 2;
  src.frameRate = pal ? 25.0 : 30000.0 / 1001.0;
  video->setVideoSrcInfo(src);
  video->setDefault(true);
  video->setStreamDescription(QStringLiteral("%1, %2, %3")
                                  .arg(mpeg1 ? QStringLiteral("MPEG-1") : QStringLiteral("MPEG-2"),
                                       pal ? QStringLiteral("PAL") : QStringLiteral("NTSC"),
                                       va.aspect == 3 ? QStringLiteral("16:9") : QStringLiteral("4:3")));
  program.videoStreamInfos().append(video);

  // Audio: the streams the chain allows (all declared ones when the chain
  // marks none).
  const int audioCount = int(vts.audio.size());
  bool anyAudioMarked = false;
  // The top bit of a control word marks a stream as available in the chain. Without a chain the
  // loop does not run, nothing is marked, and all declared streams are listed under their own
  // index.
  for (int k = 0; k < audioCount && pgc; ++k) anyAudioMarked |= (pgc->audioControl[k] & 0x8000) != 0;
  double audioBits = 0;
  for (int k = 0; k < audioCount; ++k) {
    int number = k;
    if (anyAudioMarked) {
      if (!(pgc->audioControl[k] & 0x8000)) continue;
      // The stream's number in the data may differ from its position among the attributes. A
      // control word of 0x8100 is available with number 1, so an AC-3 track gets the ID 0x81. pgc
      // cannot be null here, since a mark was found through it.
      number = (pgc->audioControl[k] >> 8) & 0x07;
    }
    const DVDReadAudioAttributes& aa = vts.audio.at(k);
    auto audio = std::make_shared<IM_AudioStreamInfo>();
    AVCodecID codec = AV_CODEC_ID_NONE;
    // Each coding has its own range of IDs, so the same number leads to different ones: number 1
    // is 0x81 for AC-3, 0xA1 for PCM and 0x89 for DTS.
    switch (aa.format) {
      case 0: audio->setID(0x80 + number); codec = AV_CODEC_ID_AC3; break;
      case 2:
      case 3: audio->setID(0xC0 + number); codec = AV_CODEC_ID_MP2; break;
      case 4: audio->setID(0xA0 + number); codec = AV_CODEC_ID_PCM_DVD; break;
      case 6: audio->setID(0x88 + number); codec = AV_CODEC_ID_DTS; break;
      default: audio->setID(0x80 + number); break;  // an unknown coding keeps its place
    }
    audio->setFourCC(FourCCFromCodecID(codec));
    audio->setCodecName(codec == AV_CODEC_ID_NONE ? QString() : QString::fromLatin1(avcodec_get_name(codec)));
    AudioStreamFacts facts;
    facts.channels = aa.channels;
    facts.sampleRate = aa.sampleFrequency == 1 ? 96000 : 48000;
    audio->setAudioInfo(facts);
    if (codec == AV_CODEC_ID_PCM_DVD) {
      static const int kBits[4] = {16, 20, 24, 0};
      // PCM is the one coding whose rate follows from the attributes: 16 bits at 48000 Hz with 2
      // channels give 1536000. The fourth quantization value has no sample size and gives 0. Other
      // codings are left to addAudioBitRates.
      audio->setBitRate(clampBits(double(kBits[aa.quantization & 3]) * facts.sampleRate * facts.channels));
    }
    audioBits += audio->bitRate();
    // The language code is read only when the type says that it holds one.
    if (aa.languageType == 1) setLanguage(*audio, languageOf(aa.languageCode));
    audio->setStreamName(audioPurpose(aa.codeExtension));
    describe(*audio, codec == AV_CODEC_ID_NONE ? QStringLiteral("Unknown") : CodecDisplayName(codec));
    // Tested before the append, so the first listed track becomes the default even if earlier
    // attributes were skipped.
    audio->setDefault(program.audioStreamInfos().count() == 0);
    program.audioStreamInfos().append(audio);
  }
  // A first value that knows only the PCM rates. addAudioBitRates lowers it once it finds rates
  // for the compressed tracks.
  if (bitrate > audioBits) video->setBitRate(clampBits(bitrate - audioBits));

  // Subpictures: run-length pictures.
  const int subpCount = int(vts.subpictures.size());
  bool anySubpMarked = false;
  // The same scheme as for audio with wider words: bit 31 marks the stream, and the number is in
  // the five bits from bit 24. 0x82000000 is number 2, so the ID is 0x22.
  for (int k = 0; k < subpCount && pgc; ++k) anySubpMarked |= (pgc->subpictureControl[k] & 0x80000000u) != 0;
  for (int k = 0; k < subpCount; ++k) {
    int number = k;
    if (anySubpMarked) {
      if (!(pgc->subpictureControl[k] & 0x80000000u)) continue;
      number = (pgc->subpictureControl[k] >> 24) & 0x1F;
    }
    const DVDReadSubpictureAttributes& sa = vts.subpictures.at(k);
    auto sub = std::make_shared<IM_SubPicStreamInfo>();
    sub->setID(0x20 + number);
    sub->setFourCC(FourCCFromCodecID(AV_CODEC_ID_DVD_SUBTITLE));
    sub->setCodecName(QStringLiteral("dvd_subtitle"));
    sub->setTextBased(false);
    if (sa.type == 1) setLanguage(*sub, languageOf(sa.languageCode));
    sub->setStreamName(subpicturePurpose(sa.codeExtension));
    describe(*sub, CodecDisplayName(AV_CODEC_ID_DVD_SUBTITLE));
    program.subPicStreamInfos().append(sub);
  }
}

// What is known of the audio rates of one title set: streams whose first
// frames were looked for, and the rates found.
struct SetAudioRates {
  // Holds searched IDs whether or not a rate was found, so a stream without a result is not
  // searched again for the next title of the set.
  QList<int> looked;
  QHash<int, int> rates;
};

// The rates of the compressed audio streams, which the information files
// do not hold, from their first frames; the picture keeps what is left of
// the title's rate. The titles of a title set share their streams: each
// stream is looked for once per set.
void addAudioBitRates(ProgramInfo& program, const QString& root, int titleNumber, double bitrate,
                      SetAudioRates& set) {
  // Only streams that still lack a rate and were not searched before; when none are left, the
  // title is not opened at all.
  QList<int> wanted;
  for (const auto& a : program.audioStreamInfos().items())
    if (a && a->bitRate() <= 0 && !set.looked.contains(a->ID())) wanted << a->ID();
  if (!wanted.isEmpty()) {
    // Noted before the opening, so a title that cannot be opened counts as searched too.
    set.looked << wanted;
    if (std::unique_ptr<DVDTitleStream> stream = DVDTitleStream::open(root, titleNumber)) {
      constexpr qint64 kLookAhead = 512 * 1024;  // audio packs come every few packs
      const QHash<int, int> found = DVDAudioBitRate::read(*stream, wanted, kLookAhead);
      for (auto it = found.begin(); it != found.end(); ++it) set.rates.insert(it.key(), it.value());
    }
  }
  double audioBits = 0;
  bool changed = false;
  for (const auto& a : program.audioStreamInfos().items()) {
    if (!a) continue;
    // Also applies rates found through an earlier title of the same set, which is why this loop
    // runs even when nothing was wanted.
    if (a->bitRate() <= 0 && set.rates.contains(a->ID())) {
      a->setBitRate(set.rates.value(a->ID()));
      changed = true;
    }
    audioBits += a->bitRate();
  }
  const auto video = program.videoStreamInfos().itemAtIndex(0);
  // The video rate is computed anew from all audio tracks: a title of 6000000 with tracks of
  // 448000 and 192000 leaves 5360000. If no track gained a rate, the value from addStreams stands.
  if (changed && video && bitrate > audioBits) video->setBitRate(clampBits(bitrate - audioBits));
}

}  // namespace

std::shared_ptr<OVIFOFileInfo> OVIFOFileInfo::initWithDVDPath(const QString& path) {
  auto info = std::make_shared<OVIFOFileInfo>();
  info->setFilePath(path.isEmpty() ? path : QDir::cleanPath(path));
  info->setFormatName(QStringLiteral("dvd"));
  info->setFormatLongName(QStringLiteral("DVD-Video"));

  DVDReadSource source;
  QString error;
  if (!DVDReadResolveSource(path, &source, &error)) {
    info->setErrorString(error);
    return info;
  }
  // Titles name what the user chose, so whatever reads them later reads
  // within the same bound.
  info->setDVDPath(source.chosen);
  info->setDiskDVD(source.isDiskDVD);
  info->setISOImage(source.kind == DVDReadSource::Kind::Image);

  DVDSourceFiles::Failure refusal = DVDSourceFiles::Failure::None;
  // error receives the text and refusal the kind of failure; the branch below needs both to choose
  // its wording.
  std::unique_ptr<DVDReadDisc> disc = DVDReadDisc::open(source, &error, &refusal);
  if (!disc) {
    IM_Logger::share().debug(QStringLiteral("DVD: cannot open %1: %2").arg(source.root, error));
    // A folder whose files were found and held but do not read as a DVD is
    // damaged; a refusal of its files says why itself.
    if (source.kind == DVDReadSource::Kind::Folder && refusal == DVDSourceFiles::Failure::None)
      error = QStringLiteral("The DVD video in \"%1\" is damaged: its information files cannot be read.")
                  .arg(QFileInfo(source.root).fileName().isEmpty() ? source.root : QFileInfo(source.root).fileName());
    info->setErrorString(error);
    return info;
  }

  // The label read from the opened disc wins; the one found while resolving the path fills in when
  // it is empty.
  QString label = disc->volumeLabel();
  if (label.isEmpty()) label = source.volumeLabel;
  info->setVolumeLabel(label);

  double longest = 0;
  int32_t longestBitrate = 0;
  // Keyed by title set number, so titles that share a set share one search. The [] below creates
  // an empty entry on first use.
  QHash<int, SetAudioRates> setAudioRates;
  qint64 titleBytes = 0;
  for (int n = 1; n <= disc->titleCount(); ++n) {
    DVDReadTitle title;
    // A title that cannot be read is logged and left out, and the walk goes on. The program ID
    // stays the title number, so it can differ from the position in the list: if title 2 fails,
    // title 3 comes second.
    if (!disc->title(n, &title, &error)) {
      IM_Logger::share().debug(QStringLiteral("DVD %1: %2").arg(source.root, error));
      continue;
    }
    const DVDReadTitleSetInfo* vts = disc->titleSet(title.titleSet);
    auto program = std::make_shared<ProgramInfo>();
    program->setID(n);
    program->setName(QStringLiteral("Title %1").arg(n));
    program->setMediaLength(title.length);
    program->setStartTime(0);
    program->setChapters(title.chapters);
    program->setTitleSetNumber(title.titleSet);
    program->setAngleCount(title.angleCount);
    // The title's average over all its streams: 4500000000 bytes over 7200 seconds give 5000000
    // bits per second. A title without a length gets 0 instead of a division by zero.
    const double bitrate = title.length > 0 ? double(title.byteSize()) * 8.0 / title.length : 0;
    program->setBitrate(clampBits(bitrate));
    addStreams(*program, *vts, title.firstPgc, bitrate);
    addAudioBitRates(*program, source.chosen, n, bitrate, setAudioRates[title.titleSet]);
    info->programInfos().append(program);
    // A strict comparison, so the first of several equally long titles supplies the rate.
    if (title.length > longest) {
      longest = title.length;
      longestBitrate = program->bitrate();
    }
    // Titles that share video files add their bytes more than once, so this sum serves only as the
    // fallback for a device whose files report no size.
    titleBytes += title.byteSize();
  }

  if (info->programInfos().count() == 0) {
    info->setErrorString(disc->titleCount() == 0
                             ? QStringLiteral("The DVD in \"%1\" holds no titles.").arg(QFileInfo(source.root).fileName())
                             : QStringLiteral("The titles of the DVD in \"%1\" cannot be read.")
                                   .arg(QFileInfo(source.root).fileName()));
    return info;
  }

  // The longest title stands for the whole DVD, not the sum of all titles. The overall bit rate
  // set below comes from that same title, so the two belong together.
  info->setDuration(longest);
  const QFileInfo rootInfo(source.root);
  switch (source.kind) {
    case DVDReadSource::Kind::Image: info->setFileSize(rootInfo.size()); break;
    // The DVD's own files, as they are read: not the rest of the folder.
    case DVDReadSource::Kind::Folder: info->setFileSize(disc->sourceFiles().totalBytes()); break;
    case DVDReadSource::Kind::Device: {
      // Titles may share video files; count each title set's files once.
      qint64 total = 0;
      // A DVD has at most 99 title sets, so a larger count from the disc does not lengthen the
      // loop.
      for (int set = 1; set <= std::min(99, disc->manager().titleSetCount); ++set) {
        dvd_stat_t stat{};
        if (DVDFileStat(disc->reader(), set, DVD_READ_TITLE_VOBS, &stat) == 0 && stat.size > 0) total += stat.size;
      }
      info->setFileSize(total > 0 ? total : titleBytes);
      break;
    }
  }
  info->setBitrate(longestBitrate);
  // The time on a device node says nothing about the disc in the drive, so a device gets no
  // creation time here.
  if (source.kind != DVDReadSource::Kind::Device) info->setCreationTime(rootInfo.lastModified());
  QVariantMap metadata;
  if (!label.isEmpty()) metadata.insert(QStringLiteral("volume_label"), label);
  info->setMetadata(metadata);
  // Reached only when at least one title was read; every earlier return leaves the flag untouched.
  info->setValid(true);
  return info;
}

QString OVIFOFileInfo::titlePath(int titleNumber) const {
  return QStringLiteral("%1:%2").arg(dvdPath_).arg(titleNumber);
}
