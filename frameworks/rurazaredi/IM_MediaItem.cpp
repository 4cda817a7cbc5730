/*
 * Builds, copies, edits and archives one entry of the media list: a file, a DVD title or a
 * chapter. The factories fill the source facts from probed program and file information, and DVD
 * titles get their chapters as children. Several facts are held twice, in info_ and in the smaller
 * video, audio and decode records, so the setters change them together. Resetting info_ also
 * clears its path, which is why setMediaPath() follows fillSourceFacts(). encodeWithCoder() and
 * decodeWithCoder() must agree on keys, and copyFrom() lists the members by hand.
 */
#include "IM_MediaItem.h"

#include "IM_Logger.h"
#include "OVIFOFileInfo.h"
#include "SubtitleText.h"
#include "VuvavadorFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

// ---- defaults of a new item -------------------------------------------------

void resetMediaInfo(tagMediaInfo& info) {
  // Clearing the raw bytes also clears the padding, which encodeWithCoder() writes out with the
  // rest of the record.
  std::memset(&info, 0, sizeof info);
  // Zero can be a real stream ID, so "none" has to be -1.
  info.nCurVideoStreamID = -1;
  info.nCurAudioStreamID = -1;
  info.nCurSubtitleStreamID = -1;
  // Zero would mean silence here; 100 percent leaves the sound as it is.
  info.effect.nVolume = 100;
  // Zero would mean that the sound is replaced by the file in szReplaceAudioPath.
  info.bKeepOriginalAudio = 1;
}

void resetExternalSubtitle(tagExternalSubtitle& s) {
  std::memset(&s, 0, sizeof s);
  // -1 lets the text encoding be detected; the zeroed record would name code page 0.
  s.nCodePage = -1;
  StringToWChar(QStringLiteral("Sans"), s.szFontName);
  s.nFontSize = 24;
  s.color = RGBCOLOR{255, 255, 255, 255};
  // 1.0 is the bottom of the picture; the zeroed value would put the text at the top.
  s.fVerticalPosPercent = 1.0f;
  s.fFontScale = 1.0f;
}

void resetWatermark(tagWatermarkEffect& w) {
  std::memset(&w, 0, sizeof w);
  StringToWChar(QStringLiteral("Sans"), w.textItem.szFontName);
  w.textItem.textColor = RGBCOLOR{255, 255, 255, 255};
  w.textItem.uFontSize = 24;
  w.textItem.nAlignment = 1;
  // Fractions of the picture, so the place holds for any size: on a 1920 pixel wide picture the
  // image runs from x = 1440 to x = 1824.
  w.rcImage = tagFRECT{0.75f, 0.80f, 0.95f, 0.95f};
  w.rcText = tagFRECT{0.60f, 0.85f, 0.95f, 0.95f};
  w.nOpacity = 100;
}

QColor colorOf(const RGBCOLOR& c) {
  // QColor turns invalid when a component lies outside 0 to 255, so stray values are pulled in:
  // 300 becomes 255 and -5 becomes 0.
  auto clamp = [](int32_t v) { return std::clamp<int>(v, 0, 255); };
  return QColor(clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a));
}

// ---- naming -----------------------------------------------------------------

// Items are made on the loader's threads too: QRegularExpression objects
// are kept per thread, never shared.

// The path of a DVD title without its ":<n>" suffix.
QString withoutTitleSuffix(const QString& path) {
  // The suffix is a colon with one to three digits at the very end: "/films/disc.iso:12" gives
  // "/films/disc.iso". A path without it comes back unchanged.
  static thread_local const QRegularExpression suffix(QStringLiteral(":\\d{1,3}\\z"));
  QString p = path;
  p.remove(suffix);
  return p;
}

QString fileTitle(const QString& path) {
  // Just the last extension goes: "Show.S01.mkv" gives "Show.S01". The title suffix has to go
  // first, or it would count as part of the extension.
  return QFileInfo(withoutTitleSuffix(path)).completeBaseName();
}

// Output titles become file names: no path separators or colons.
QString safeTitle(QString title) {
  // For example, "Film: Part 1/2" becomes "Film- Part 1-2".
  title.replace(QLatin1Char('/'), QLatin1Char('-'));
  title.replace(QLatin1Char(':'), QLatin1Char('-'));
  title.replace(QLatin1Char('\\'), QLatin1Char('-'));
  return title.trimmed();
}

// The name a DVD is known by: its volume label, else the folder holding
// VIDEO_TS (or the image's name).
QString dvdName(const OVIFOFileInfo* ifo, const QString& fallbackPath) {
  if (ifo && !ifo->volumeLabel().trimmed().isEmpty()) return ifo->volumeLabel().trimmed();
  // The disc's own path is preferred; the fallback may still carry a title number.
  QString path = ifo && !ifo->dvdPath().isEmpty() ? ifo->dvdPath() : withoutTitleSuffix(fallbackPath);
  path = QDir::cleanPath(path);
  QFileInfo fi(path);
  const QString ext = fi.suffix().toLower();
  // For a file inside the DVD folder the search goes on from the folder that holds it:
  // "/films/Alien/VIDEO_TS/VTS_01_1.VOB" leads to "/films/Alien/VIDEO_TS" here and to "Alien"
  // below.
  if (ext == QLatin1String("ifo") || ext == QLatin1String("vob") || ext == QLatin1String("bup")) {
    path = fi.absolutePath();
    fi = QFileInfo(path);
  } else if (fi.isFile() || ext == QLatin1String("iso") || ext == QLatin1String("img")) {
    // A name such as ".iso" has no base name and falls through to the whole file name.
    if (!fi.completeBaseName().isEmpty()) return fi.completeBaseName();
  }
  QString name = fi.fileName();
  if (name.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
    name = QFileInfo(fi.absolutePath()).fileName();
  // ".dvdmedia" has nine characters.
  if (name.endsWith(QLatin1String(".dvdmedia"), Qt::CaseInsensitive)) name.chop(9);
  // A root folder has no name of its own, so a fixed one keeps the output title from starting
  // empty.
  return name.isEmpty() ? QStringLiteral("DVD") : name;
}

bool extensionSupportsMetadata(const QString& path) {
  static const QStringList kinds{QStringLiteral("mp4"), QStringLiteral("m4v"),
                                 QStringLiteral("mov"), QStringLiteral("m4a"),
                                 QStringLiteral("m4b"), QStringLiteral("mp3")};
  // The suffix is compared in lower case, so "Song.MP3" counts too.
  return kinds.contains(QFileInfo(withoutTitleSuffix(path)).suffix().toLower());
}

// ---- stream descriptions ----------------------------------------------------

QString languageText(const IM_StreamInfo& s) {
  // A description given by the source wins over its language code.
  if (!s.languageDesc().trimmed().isEmpty()) return s.languageDesc().trimmed();
  const QString code = s.languageCode().trimmed().toLower();
  // These codes stand for no particular language (undetermined, no linguistic content, uncoded,
  // multiple), so callers get an empty text and use a track number instead.
  if (code.isEmpty() || code == QLatin1String("und") || code == QLatin1String("unk") ||
      code == QLatin1String("zxx") || code == QLatin1String("mis") || code == QLatin1String("mul"))
    return {};
  const QLocale::Language lang = QLocale::codeToLanguage(code);
  if (lang != QLocale::AnyLanguage && lang != QLocale::C) return QLocale::languageToString(lang);
  // A code that Qt does not know is shown as the source wrote it.
  return s.languageCode().trimmed();
}

QString audioCodecText(const IM_StreamInfo& s) {
  static const QHash<QString, QString> names{
      {QStringLiteral("aac"), QStringLiteral("AAC")},
      {QStringLiteral("ac3"), QStringLiteral("AC-3")},
      {QStringLiteral("eac3"), QStringLiteral("E-AC-3")},
      {QStringLiteral("dts"), QStringLiteral("DTS")},
      {QStringLiteral("truehd"), QStringLiteral("TrueHD")},
      {QStringLiteral("mp3"), QStringLiteral("MP3")},
      {QStringLiteral("mp2"), QStringLiteral("MP2")},
      {QStringLiteral("mp1"), QStringLiteral("MP1")},
      {QStringLiteral("opus"), QStringLiteral("Opus")},
      {QStringLiteral("vorbis"), QStringLiteral("Vorbis")},
      {QStringLiteral("flac"), QStringLiteral("FLAC")},
      {QStringLiteral("alac"), QStringLiteral("ALAC")},
      {QStringLiteral("wmav1"), QStringLiteral("WMA")},
      {QStringLiteral("wmav2"), QStringLiteral("WMA")},
      {QStringLiteral("wmapro"), QStringLiteral("WMA Pro")},
      {QStringLiteral("pcm_dvd"), QStringLiteral("LPCM")},
      {QStringLiteral("pcm_bluray"), QStringLiteral("LPCM")},
      {QStringLiteral("amr_nb"), QStringLiteral("AMR")},
      {QStringLiteral("amr_wb"), QStringLiteral("AMR-WB")},
  };
  const QString codec = s.codecName().trimmed().toLower();
  if (!codec.isEmpty()) {
    // The table is asked before the "pcm_" prefix, so "pcm_dvd" gives "LPCM" while "pcm_s16le"
    // gives "PCM".
    if (names.contains(codec)) return names.value(codec);
    if (codec.startsWith(QLatin1String("pcm_"))) return QStringLiteral("PCM");
    // An unlisted codec is still shown, by its name in capitals.
    return codec.toUpper();
  }
  // Without a codec name the FourCC is the last resort; when that is 0 too, the text is empty and
  // the caller leaves the part out.
  return s.fourCC() ? FourCCToString(s.fourCC()).trimmed() : QString();
}

QString channelText(int channels) {
  // The choice rests on the count alone, not on a speaker layout: 3 is shown as "2.1" and 6 as
  // "5.1", while 4 and 5 are written as "4 Channels" and "5 Channels". An unknown count of 0 gives
  // no text.
  switch (channels) {
    case 0: return {};
    case 1: return QStringLiteral("Mono");
    case 2: return QStringLiteral("Stereo");
    case 3: return QStringLiteral("2.1");
    case 6: return QStringLiteral("5.1");
    case 7: return QStringLiteral("6.1");
    case 8: return QStringLiteral("7.1");
    default: return QStringLiteral("%1 Channels").arg(channels);
  }
}

QString subtitleFormatText(const IM_SubPicStreamInfo& s) {
  static const QHash<QString, QString> names{
      {QStringLiteral("subrip"), QStringLiteral("SubRip")},
      {QStringLiteral("srt"), QStringLiteral("SubRip")},
      {QStringLiteral("ass"), QStringLiteral("ASS")},
      {QStringLiteral("ssa"), QStringLiteral("SSA")},
      {QStringLiteral("webvtt"), QStringLiteral("WebVTT")},
      {QStringLiteral("mov_text"), QStringLiteral("Timed Text")},
      {QStringLiteral("text"), QStringLiteral("Text")},
      {QStringLiteral("microdvd"), QStringLiteral("MicroDVD")},
      {QStringLiteral("sami"), QStringLiteral("SAMI")},
      {QStringLiteral("dvd_subtitle"), QStringLiteral("DVD")},
      {QStringLiteral("dvb_subtitle"), QStringLiteral("DVB")},
      {QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral("PGS")},
      {QStringLiteral("xsub"), QStringLiteral("XSUB")},
      {QStringLiteral("eia_608"), QStringLiteral("CEA-608")},
  };
  const QString codec = s.codecName().trimmed().toLower();
  // A codec missing from the table is shown by its name in capitals.
  if (!codec.isEmpty()) return names.value(codec, codec.toUpper());
  return s.fourCC() ? FourCCToString(s.fourCC()).trimmed() : QString();
}

// ---- container tags -----------------------------------------------------------

QString tag(const QVariantMap& m, std::initializer_list<const char*> keys) {
  // Keys are tried in the order given and blank values are passed over, so an empty "artist" still
  // lets "author" answer.
  for (const char* k : keys) {
    const QString v = m.value(QString::fromLatin1(k)).toString().trimmed();
    if (!v.isEmpty()) return v;
  }
  return {};
}

// "3/12" -> ("3", "12").
void splitNumber(const QString& text, QString* number, QString* count) {
  const int slash = int(text.indexOf(QLatin1Char('/')));
  // Without a slash the whole text is the number, and *count keeps what it had.
  if (slash < 0) {
    *number = text.trimmed();
    return;
  }
  *number = text.left(slash).trimmed();
  *count = text.mid(slash + 1).trimmed();
}

void fillID3(IM_ID3Info& id3, const QVariantMap& m) {
  // Where several keys are given, the first is the preferred one and the others are spare names
  // for the same fact.
  id3.title = tag(m, {"title"});
  id3.artist = tag(m, {"artist", "author"});
  id3.album = tag(m, {"album"});
  id3.albumArtist = tag(m, {"album_artist", "albumartist"});
  id3.genre = tag(m, {"genre"});
  id3.comment = tag(m, {"comment"});
  id3.description = tag(m, {"description", "synopsis"});
  id3.show = tag(m, {"show"});
  id3.releaseDate = tag(m, {"date", "year", "creation_date"});
  // Four digits at the start are taken as the year, so "2004-05-01" gives 2004. The object is kept
  // per thread, as items are also made on the loader's threads.
  static thread_local const QRegularExpression yearRe(QStringLiteral("\\A\\s*(\\d{4})"));
  // "year" comes first here, whereas the release date prefers "date", which may carry month and
  // day.
  if (const auto ym = yearRe.match(tag(m, {"year", "date"})); ym.hasMatch())
    id3.year = ym.captured(1).toInt();
  splitNumber(tag(m, {"track"}), &id3.trackNumber, &id3.trackCount);
  splitNumber(tag(m, {"disc"}), &id3.discNumber, &id3.discCount);
  // toInt() gives 0 for a missing or malformed text. Testing `ok` keeps the defaults, such as
  // season -1, instead of storing that 0.
  bool ok = false;
  const int season = tag(m, {"season_number"}).toInt(&ok);
  if (ok) id3.season = season;
  const int episode = tag(m, {"episode_sort"}).toInt(&ok);
  if (ok) id3.episode = episode;
  const int kind = tag(m, {"media_type"}).toInt(&ok);
  if (ok) id3.videoKind = kind;
}

// VR facts from the container tags: (view angle, 3D layout).
void vrFromMetadata(const QVariantMap& m, int32_t* angle, int32_t* layout) {
  *angle = 0;
  *layout = 0;
  // The order of the eyes is not kept: "left_right" and "right_left" both give layout 1, and both
  // vertical orders give 2.
  const QString stereo = tag(m, {"stereo_mode", "stereo3d", "stereo_3d"}).toLower();
  if (stereo.contains(QLatin1String("left_right")) || stereo.contains(QLatin1String("right_left")) ||
      stereo.contains(QLatin1String("side_by_side")) || stereo == QLatin1String("sbs") ||
      stereo.startsWith(QLatin1String("block_")) || stereo.startsWith(QLatin1String("col_")))
    *layout = 1;
  else if (stereo.contains(QLatin1String("top_bottom")) ||
           stereo.contains(QLatin1String("bottom_top")) || stereo == QLatin1String("tb") ||
           stereo.contains(QLatin1String("over_under")) || stereo.startsWith(QLatin1String("row_")))
    *layout = 2;
  const QString spherical =
      tag(m, {"spherical", "spherical_projection", "projection", "spherical-video"}).toLower();
  // "rectangular" is compared as a whole word, so "equirectangular" is not excluded and gives 360.
  if (!spherical.isEmpty() && spherical != QLatin1String("0") &&
      spherical != QLatin1String("false") && spherical != QLatin1String("rectangular") &&
      spherical != QLatin1String("flat"))
    *angle = 360;
}

}  // namespace

// ---- construction -----------------------------------------------------------

IM_MediaItem::IM_MediaItem()
    : encodeParam_(std::make_unique<tagEncodeParamEx>()), id3_(std::make_shared<IM_ID3Info>()) {
  // The record starts as zeros, padding and reserved bytes included, since it is later copied
  // whole with memcpy.
  std::memset(encodeParam_.get(), 0, sizeof(tagEncodeParamEx));
  resetMediaInfo(info_);
  resetExternalSubtitle(externalSubtitle_);
  resetWatermark(watermark_);
  // -1 selects the default stream until a source is filled in.
  videoDecode_.nStreamID = -1;
  audioDecode_.nStreamID = -1;
}

IM_MediaItem::~IM_MediaItem() = default;

IM_MediaItemPtr IM_MediaItem::initWithMediaInfo(const tagMediaInfo* info, int mediaType) {
  auto item = std::make_shared<IM_MediaItem>();
  // Without a record the item keeps the defaults set by the constructor.
  if (info) std::memcpy(&item->info_, info, sizeof(tagMediaInfo));
  item->mediaType_ = mediaType;
  // The path is read back from the record, whose field holds at most 255 characters and the
  // terminator. Passing the field's size bounds the read.
  item->mediaPath_ = WCharToString(item->info_.szSrcPath, std::size(item->info_.szSrcPath));
  item->length_ = std::max(0.0, item->info_.dDuration);
  item->displayName_ = fileTitle(item->mediaPath_);
  item->dstTitle_ = safeTitle(item->displayName_);
  item->supportMetadata_ = mediaType == kMediaTypeFile && extensionSupportsMetadata(item->mediaPath_);
  // The title suffix is removed because "disc.iso:3" does not exist on disk, while "disc.iso" may.
  const QFileInfo fi(withoutTitleSuffix(item->mediaPath_));
  if (!item->mediaPath_.isEmpty() && fi.exists())
    item->createAt_ = fi.birthTime().isValid() ? fi.birthTime() : fi.lastModified();
  // The smaller stream records repeat facts of info_. program_ is not set here, so the track lists
  // stay empty.
  item->videoInfo_.nWidth = item->info_.nWidth;
  item->videoInfo_.nHeight = item->info_.nHeight;
  item->videoInfo_.dFrameRate = item->info_.dFrameRate;
  item->videoInfo_.nBitrate = item->info_.nVideoBitrate;
  item->videoInfo_.dwFourCC = item->info_.dwVideoFourCC;
  item->audioInfo_.nSampleRate = item->info_.nSampleRate;
  item->audioInfo_.nChannels = item->info_.nChannels;
  item->audioInfo_.nBitrate = item->info_.nAudioBitrate;
  item->audioInfo_.dwFourCC = item->info_.dwAudioFourCC;
  return item;
}

void IM_MediaItem::fillSourceFacts(const ProgramInfoPtr& program,
                                   const OVMediaFileInfoPtr& fileInfo) {
  program_ = program;
  fileInfo_ = fileInfo;
  // This also clears szSrcPath and earlier edits, so callers must set the path afterwards.
  resetMediaInfo(info_);
  videoInfo_ = tagVideoInfo{};
  audioInfo_ = tagAudioInfo{};

  std::shared_ptr<IM_VideoStreamInfo> video;
  std::shared_ptr<IM_AudioStreamInfo> audio;
  if (program) {
    video = program->videoStreamInfos().itemAtIndex(0);
    // The first audio stream marked as default is chosen; when none is marked, the first one in
    // the list serves.
    for (const auto& a : program->audioStreamInfos().items())
      if (a && a->isDefault()) {
        audio = a;
        break;
      }
    if (!audio) audio = program->audioStreamInfos().itemAtIndex(0);
  }
  const QVariantMap tags = fileInfo ? fileInfo->metadata() : QVariantMap();

  if (video) {
    const VideoSrcInfo v = video->videoSrcInfo();
    info_.nCurVideoStreamID = video->ID();
    // The source, stream-copy and output sizes start out equal; later edits may move the output
    // size away from the source.
    info_.nWidth = info_.nLosslessWidth = info_.nOutputWidth = v.width;
    info_.nHeight = info_.nLosslessHeight = info_.nOutputHeight = v.height;
    info_.dFrameRate = info_.dLosslessFrameRate = v.frameRate;
    info_.nVideoBitrate = video->bitRate();
    info_.dwVideoFourCC = video->fourCC();
    info_.nHasVideo = 1;
    videoInfo_.nWidth = v.width;
    videoInfo_.nHeight = v.height;
    videoInfo_.dFrameRate = v.frameRate;
    videoInfo_.nBitrate = video->bitRate();
    videoInfo_.dwFourCC = video->fourCC();
    // The stream's own rotation wins; a value of 0 falls back to the container's "rotate" tag.
    videoInfo_.nRotation =
        video->rotation() ? video->rotation() : tags.value(QStringLiteral("rotate")).toInt();
    videoDecode_.nStreamID = video->ID();
  } else {
    // An item can be filled again, so a stream ID left from an earlier source has to go.
    videoDecode_.nStreamID = -1;
  }
  if (audio) {
    const AudioStreamFacts a = audio->audioInfo();
    info_.nCurAudioStreamID = audio->ID();
    info_.nSampleRate = a.sampleRate;
    info_.nChannels = a.channels;
    info_.nAudioBitrate = audio->bitRate();
    info_.dwAudioFourCC = audio->fourCC();
    info_.nHasAudio = 1;
    audioInfo_.nSampleRate = a.sampleRate;
    audioInfo_.nChannels = a.channels;
    audioInfo_.nBitrate = audio->bitRate();
    audioInfo_.dwFourCC = audio->fourCC();
    audioDecode_.nStreamID = audio->ID();
  } else {
    audioDecode_.nStreamID = -1;
  }
  // The crop starts as the whole picture; without video it is an empty rectangle, since both sizes
  // are 0.
  info_.rcCrop = tagRECT{0, 0, info_.nWidth, info_.nHeight};
  info_.bCanStreamCopy = 1;
  info_.nPendingEditCount = 0;
  info_.nCurSubtitleStreamID = -1;
  selectedSubtitle_ = -1;
  if (fileInfo) {
    // The file's duration has precedence in info_; the program's length steps in further down when
    // this one is not positive.
    info_.dDuration = fileInfo->duration();
    info_.nFileSize = fileInfo->fileSize();
    const QString ext = QFileInfo(fileInfo->filePath()).suffix();
    info_.dwContainerFourCC = ext.isEmpty() ? 0 : StringToFourCC(ext.toUpper());
    vrFromMetadata(tags, &info_.nVRViewAngle, &info_.nVR3DLayout);
    createAt_ = fileInfo->creationTime();
  }
  if (program && program->mediaLength() > 0 && info_.dDuration <= 0)
    info_.dDuration = program->mediaLength();
  // A new object is made instead of clearing the old one, because a caller may still hold the
  // shared pointer to it.
  id3_ = std::make_shared<IM_ID3Info>();
  fillID3(*id3_, tags);
  // Settings made for an earlier source do not carry over.
  std::memset(encodeParam_.get(), 0, sizeof(tagEncodeParamEx));
}

IM_MediaItemPtr IM_MediaItem::initMediaItemWithProgramInfo(const ProgramInfoPtr& program,
                                                          const OVMediaFileInfoPtr& fileInfo) {
  auto item = std::make_shared<IM_MediaItem>();
  item->fillSourceFacts(program, fileInfo);
  item->mediaType_ = kMediaTypeFile;
  const QString path = fileInfo ? fileInfo->filePath() : QString();
  // Must follow fillSourceFacts(), which clears the path held in the record.
  item->setMediaPath(path);
  // Here the program's length comes first and the file's duration second, the reverse of
  // info_.dDuration, so the two can differ slightly.
  item->length_ = program && program->mediaLength() > 0 ? program->mediaLength()
                                                        : (fileInfo ? fileInfo->duration() : 0.0);
  item->displayName_ = QFileInfo(path).completeBaseName();
  item->dstTitle_ = safeTitle(item->displayName_);
  item->supportMetadata_ = extensionSupportsMetadata(path);
  return item;
}

IM_MediaItemPtr IM_MediaItem::initDVDItemWithTitleInfo(const ProgramInfoPtr& title,
                                                      const OVMediaFileInfoPtr& fileInfo) {
  auto item = std::make_shared<IM_MediaItem>();
  item->fillSourceFacts(title, fileInfo);
  // Stays null when the source is not described by an OVIFOFileInfo; the path and type below then
  // use their plain fallbacks.
  const auto ifo = std::dynamic_pointer_cast<OVIFOFileInfo>(fileInfo);
  // The program's ID serves as the title number in the path, the display name and the output
  // title.
  const int number = title ? title->ID() : 0;
  item->mediaType_ = ifo && ifo->isISOImage() ? kMediaTypeDVDImage : kMediaTypeDVD;
  item->isDVDTitle_ = true;
  QString path;
  if (ifo)
    path = ifo->titlePath(number);
  else if (fileInfo)
    path = QStringLiteral("%1:%2").arg(fileInfo->filePath()).arg(number);
  item->setMediaPath(path);
  item->begin_ = 0;
  item->length_ = title ? std::max(0.0, title->mediaLength()) : 0.0;
  // Replaces the duration taken from the disc's file information, so that the record describes
  // this title.
  item->info_.dDuration = item->length_;
  // The title's own bytes, not the whole disc's.
  if (title && title->bitrate() > 0 && item->length_ > 0)
    item->info_.nFileSize = qint64(double(title->bitrate()) * item->length_ / 8.0);
  item->info_.dwContainerFourCC = StringToFourCC(QStringLiteral("VOB "));
  item->supportMetadata_ = false;
  item->displayName_ = title && !title->name().trimmed().isEmpty()
                           ? title->name().trimmed()
                           : QStringLiteral("Title %1").arg(number);
  // For title 3 of a disc labelled "ALIEN" this is "ALIEN_Title3".
  item->dstTitle_ =
      safeTitle(QStringLiteral("%1_Title%2").arg(dvdName(ifo.get(), path)).arg(number));

  if (title) {
    // Chapters share the title's facts; copy them before the title has children.
    IM_MediaItem prototype;
    // Each chapter is copied from this childless item. Copying from the title itself would give a
    // chapter deep copies of the chapters added before it.
    prototype.copyFrom(*item);
    const QList<DVDChapterInfo> chapters = title->chapters();
    for (int i = 0; i < chapters.size(); ++i) {
      const DVDChapterInfo& c = chapters.at(i);
      // A chapter without a number of its own is numbered by its place in the list, from 1.
      const int k = c.number > 0 ? c.number : i + 1;
      auto child = std::make_shared<IM_MediaItem>();
      child->copyFrom(prototype);
      child->isDVDTitle_ = false;
      child->isDVDChapter_ = true;
      // A chapter has its own start and length, but its info_ keeps the title's size and duration.
      // Those two belong together: estimateDiskSpaceWithMediaInfo() divides one by the other.
      child->begin_ = std::max(0.0, c.start);
      child->length_ = std::max(0.0, c.length);
      child->displayName_ = QStringLiteral("Chapter %1").arg(k);
      child->dstTitle_ = QStringLiteral("%1_Chapter%2").arg(item->dstTitle_).arg(k);
      item->children_.append(child);
    }
  }
  return item;
}

double IM_MediaItem::estimateDiskSpaceWithMediaInfo(const tagMediaInfo* info, double length) {
  // Written as !(length > 0) so that NaN is refused as well; infinity is caught by isfinite().
  if (!info || !(length > 0) || !std::isfinite(length)) return 0;
  double video = std::max(0, info->nVideoBitrate);
  double audio = std::max(0, info->nAudioBitrate);
  // A stream counts as present by its flag or by its facts, so records without the flags can be
  // estimated too.
  const bool hasVideo = info->nHasVideo != 0 || info->nWidth > 0;
  const bool hasAudio = info->nHasAudio != 0 || info->nSampleRate > 0;
  const bool missing = (hasVideo && video <= 0) || (hasAudio && audio <= 0) ||
                       (video <= 0 && audio <= 0);
  if (missing) {
    // The whole file's rate covers every stream when it is known.
    if (info->nFileSize > 0 && info->dDuration > 0) {
      // A file of 75,000,000 bytes lasting 600 s runs at 1,000,000 bit/s. With audio known as
      // 128,000, video gets the other 872,000.
      const double overall = double(info->nFileSize) * 8.0 / info->dDuration;
      // When the known rates already reach the overall rate there is nothing left to share out,
      // and they stay as they are.
      if (overall > video + audio) {
        // Without a picture the whole rate belongs to the sound.
        video = hasVideo ? std::max(0.0, overall - audio) : 0;
        audio = hasVideo ? audio : overall;
      }
    } else {
      if (hasVideo && video <= 0) {
        // Guesses from the picture: 1920 x 1080 at 25 frames gives 5,184,000 bit/s. When the size
        // is unknown too, 720 x 480 gives 864,000.
        const double fps = info->dFrameRate > 0 ? info->dFrameRate : 25.0;
        const double pixels = info->nWidth > 0 && info->nHeight > 0
                                  ? double(info->nWidth) * info->nHeight
                                  : 720.0 * 480.0;
        video = pixels * fps * 0.1;  // a tenth of a bit per pixel: a typical H.264 rate
      }
      if (hasAudio && audio <= 0) audio = info->nChannels > 2 ? 384000.0 : 128000.0;
    }
  }
  // The result is in units of 1024 x 1024 bytes: 1,000,000 bit/s for 300 s is 37,500,000 bytes,
  // about 35.8.
  return (video + audio) * length / 8.0 / kMegabyte;
}

QStringList IM_MediaItem::arrayOfSupportedExternalSubtitleExtensions() {
  return SubtitleText::supportedExtensions();
}

IM_MediaItemPtr IM_MediaItem::copy() const {
  // The copy has its own children, trim sections, metadata and encode record, so editing it leaves
  // this item alone.
  auto item = std::make_shared<IM_MediaItem>();
  item->copyFrom(*this);
  return item;
}

void IM_MediaItem::copyFrom(const IM_MediaItem& o) {
  // Copying onto itself would clear the children and trim sections before they could be read.
  if (&o == this) return;
  mediaPath_ = o.mediaPath_;
  mediaType_ = o.mediaType_;
  isGroup_ = o.isGroup_;
  isDVDTitle_ = o.isDVDTitle_;
  isDVDChapter_ = o.isDVDChapter_;
  supportMetadata_ = o.supportMetadata_;
  fileInfo_ = o.fileInfo_;  // facts of the source: shared, never changed
  program_ = o.program_;
  createAt_ = o.createAt_;
  begin_ = o.begin_;
  length_ = o.length_;
  children_.clear();
  // Children are copied recursively through copy(), and null entries are dropped.
  for (const auto& c : o.children_)
    if (c) children_.append(c->copy());
  trimSections_.clear();
  for (const auto& s : o.trimSections_)
    if (s) trimSections_.append(s->copy());
  std::memcpy(&info_, &o.info_, sizeof info_);
  // The contents are copied, not the pointer: both items keep an encode record of their own.
  std::memcpy(encodeParam_.get(), o.encodeParam_.get(), sizeof(tagEncodeParamEx));
  formatId_ = o.formatId_;
  fittedAutoMask_ = o.fittedAutoMask_;
  videoInfo_ = o.videoInfo_;
  audioInfo_ = o.audioInfo_;
  decMode_ = o.decMode_;
  videoDecode_ = o.videoDecode_;
  audioDecode_ = o.audioDecode_;
  dstName_ = o.dstName_;
  dstTitle_ = o.dstTitle_;
  displayName_ = o.displayName_;
  originTitleForVR_ = o.originTitleForVR_;
  selectedSubtitle_ = o.selectedSubtitle_;
  externalSubtitlePaths_ = o.externalSubtitlePaths_;
  externalSubtitlePath_ = o.externalSubtitlePath_;
  externalSubtitleTexts_ = o.externalSubtitleTexts_;
  externalSubtitleCharsets_ = o.externalSubtitleCharsets_;
  std::memcpy(&externalSubtitle_, &o.externalSubtitle_, sizeof externalSubtitle_);
  std::memcpy(&watermark_, &o.watermark_, sizeof watermark_);
  vrModeForPlayer_ = o.vrModeForPlayer_;
  vrProjectForPlayer_ = o.vrProjectForPlayer_;
  image_ = o.image_;
  thumbnailPath_ = o.thumbnailPath_;
  // The metadata object is cloned, because sharing it would let an edit in one item show up in the
  // other.
  id3_ = std::make_shared<IM_ID3Info>(o.id3_ ? *o.id3_ : IM_ID3Info());
  values_ = o.values_;
}

// ---- source -----------------------------------------------------------------

void IM_MediaItem::setMediaPath(const QString& path) {
  // The item keeps the full path while the record's field is cut to 255 characters, so mediaPath_
  // is the one to rely on for long paths.
  mediaPath_ = path;
  StringToWChar(path, info_.szSrcPath);
}

bool IM_MediaItem::hasVideo() const { return info_.nHasVideo != 0; }
bool IM_MediaItem::hasAudio() const { return info_.nHasAudio != 0; }

double IM_MediaItem::trimLength() const {
  // An untrimmed item counts in full. Otherwise the sections are summed, with a negative length
  // taken as 0.
  if (trimSections_.isEmpty()) return length_;
  double sum = 0;
  for (const auto& s : trimSections_)
    if (s) sum += std::max(0.0, s->length());
  return sum;
}

// ---- children -----------------------------------------------------------------

void IM_MediaItem::addChild(const IM_MediaItemPtr& child) {
  // An item that were its own child would make copy() and archiving recurse without end.
  if (!child || child.get() == this) return;
  children_.append(child);
}

bool IM_MediaItem::hasChild(const IM_MediaItemPtr& child) const {
  if (!child) return false;
  // Compares the objects themselves, so a copy of a child is not found.
  for (const auto& c : children_)
    if (c.get() == child.get()) return true;
  return false;
}

// Takes over the parent's encode settings, output size and stream-copy flags, but not its path,
// edits or chosen streams.
void IM_MediaItem::applyEncSettingOfMediaItem(const IM_MediaItem& parent) {
  if (&parent == this) return;
  std::memcpy(encodeParam_.get(), parent.encodeParam_.get(), sizeof(tagEncodeParamEx));
  formatId_ = parent.formatId_;
  fittedAutoMask_ = 0;  // fitted to the other item's source, not to this one
  info_.nOutputWidth = parent.info_.nOutputWidth;
  info_.nOutputHeight = parent.info_.nOutputHeight;
  info_.bDecVideoStreamLossless = parent.info_.bDecVideoStreamLossless;
  info_.bDecAudioStreamLossless = parent.info_.bDecAudioStreamLossless;
  const QString ext = QFileInfo(parent.dstName_).suffix();
  // The item keeps its own title and borrows the parent's extension: title "Disc_Chapter2" and
  // parent "Disc.mp4" give "Disc_Chapter2.mp4". When either is missing, the old name stays.
  if (!ext.isEmpty() && !dstTitle_.isEmpty()) dstName_ = dstTitle_ + QLatin1Char('.') + ext;
}

// ---- trim sections ------------------------------------------------------------

void IM_MediaItem::addTrimSection(const TrimSectionPtr& section) {
  if (section) trimSections_.append(section);
}

void IM_MediaItem::addTrimSections(const QList<TrimSectionPtr>& sections) {
  for (const auto& s : sections) addTrimSection(s);
}

void IM_MediaItem::insertTrimSection(const TrimSectionPtr& section, int index) {
  if (!section) return;
  // An index outside the list is moved to the nearer end: -3 inserts at the front, and one past
  // the size appends.
  trimSections_.insert(std::clamp<qsizetype>(index, 0, trimSections_.size()), section);
}

void IM_MediaItem::removeTrimSection(const TrimSectionPtr& section) {
  for (qsizetype i = 0; i < trimSections_.size(); ++i)
    if (trimSections_[i].get() == section.get()) {
      trimSections_.removeAt(i);
      return;
    }
}

void IM_MediaItem::removeAllTrimSections() { trimSections_.clear(); }

double IM_MediaItem::trimBegin() const {
  // This is the start of the first section in list order, which need not be the earliest one.
  return trimSections_.isEmpty() || !trimSections_.first() ? 0.0 : trimSections_.first()->start();
}

// ---- records ------------------------------------------------------------------

void IM_MediaItem::setEncodeParam(const tagEncodeParamEx* param) {
  // The caller may pass this item's own record. There is nothing to copy then, memcpy must not be
  // given overlapping ranges, and the fitted mask stays valid.
  if (param == encodeParam_.get()) return;
  // The mask describes the settings being replaced.
  fittedAutoMask_ = 0;
  if (param)
    std::memcpy(encodeParam_.get(), param, sizeof(tagEncodeParamEx));
  else
    std::memset(encodeParam_.get(), 0, sizeof(tagEncodeParamEx));
}

void IM_MediaItem::setRotation(const tagRotationData* rotation) {
  if (rotation)
    info_.rotation = *rotation;
  else
    info_.rotation = tagRotationData{};
}

void IM_MediaItem::setVideoInfo(const tagVideoInfo* v) { videoInfo_ = v ? *v : tagVideoInfo{}; }
void IM_MediaItem::setAudioInfo(const tagAudioInfo* v) { audioInfo_ = v ? *v : tagAudioInfo{}; }

void IM_MediaItem::setVideoDecodeParam(const tagVideoDecodeParam* v) {
  // Null restores the default stream (-1) and automatic threads (0); a zeroed record would ask for
  // stream 0.
  videoDecode_ = v ? *v : tagVideoDecodeParam{-1, 0, 0, 0};
}

void IM_MediaItem::setAudioDecodeParam(const tagAudioDecodeParam* v) {
  // Null selects the default stream again, with the output rate following the stream's.
  audioDecode_ = v ? *v : tagAudioDecodeParam{-1, 0, 0, 0};
}

// ---- streams --------------------------------------------------------------------

int IM_MediaItem::indexOfSelectedAudioStream() const {
  // The choice is stored as a stream ID, which need not equal the list position, so it is looked
  // up. -1 means no program or no stream with that ID.
  if (!program_) return -1;
  const auto& items = program_->audioStreamInfos().items();
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i] && items[i]->ID() == info_.nCurAudioStreamID) return int(i);
  return -1;
}

void IM_MediaItem::setIndexOfSelectedAudioStream(int index) {
  if (!program_) return;
  const auto stream = program_->audioStreamInfos().itemAtIndex(index);
  // An index that yields no stream leaves the earlier choice untouched.
  if (!stream) return;
  info_.nCurAudioStreamID = stream->ID();
  const AudioStreamFacts a = stream->audioInfo();
  // The source facts, the audio record and the decoder's stream must switch together, or estimates
  // and decoding would describe different tracks.
  info_.nSampleRate = a.sampleRate;
  info_.nChannels = a.channels;
  info_.nAudioBitrate = stream->bitRate();
  info_.dwAudioFourCC = stream->fourCC();
  audioInfo_.nSampleRate = a.sampleRate;
  audioInfo_.nChannels = a.channels;
  audioInfo_.nBitrate = stream->bitRate();
  audioInfo_.dwFourCC = stream->fourCC();
  audioDecode_.nStreamID = stream->ID();
}

QStringList IM_MediaItem::audioTrackDescriptions() const {
  QStringList out;
  if (!program_) return out;
  const auto& items = program_->audioStreamInfos().items();
  for (qsizetype i = 0; i < items.size(); ++i) {
    const auto& s = items[i];
    // A missing stream still gets a line, so that positions in this list match stream indexes.
    if (!s) {
      out << QStringLiteral("Track %1").arg(i + 1);
      continue;
    }
    QStringList parts;
    const QString lang = languageText(*s);
    parts << (lang.isEmpty() ? QStringLiteral("Track %1").arg(i + 1) : lang);
    const QString codec = audioCodecText(*s);
    if (!codec.isEmpty()) parts << codec;
    const QString ch = channelText(s->audioInfo().channels);
    if (!ch.isEmpty()) parts << ch;
    // A full line reads "English - AC-3 - 5.1 (Commentary)"; parts without a text are left out.
    QString text = parts.join(QStringLiteral(" - "));
    const QString name = s->streamName().trimmed();
    // A stream name equal to the language is skipped, which avoids "English (English)".
    if (!name.isEmpty() && name != lang) text += QStringLiteral(" (%1)").arg(name);
    out << text;
  }
  return out;
}

QStringList IM_MediaItem::subtitleDescriptions() const {
  QStringList out;
  if (!program_) return out;
  const auto& items = program_->subPicStreamInfos().items();
  for (qsizetype i = 0; i < items.size(); ++i) {
    const auto& s = items[i];
    // The placeholder keeps the list in step with the stream indexes.
    if (!s) {
      out << QStringLiteral("Subtitle %1").arg(i + 1);
      continue;
    }
    const QString lang = languageText(*s);
    // A full line reads "English (SubRip) - Forced"; without a known language it starts with
    // "Subtitle 1", "Subtitle 2" and so on.
    QString text = lang.isEmpty() ? QStringLiteral("Subtitle %1").arg(i + 1) : lang;
    const QString format = subtitleFormatText(*s);
    if (!format.isEmpty()) text += QStringLiteral(" (%1)").arg(format);
    const QString name = s->streamName().trimmed();
    if (!name.isEmpty() && name != lang) text += QStringLiteral(" - %1").arg(name);
    out << text;
  }
  return out;
}

void IM_MediaItem::setIndexOfSelectedSubtitle(int index) {
  // Any negative index means no subtitle, and both the index and the stream ID are cleared.
  if (index < 0) {
    selectedSubtitle_ = -1;
    info_.nCurSubtitleStreamID = -1;
    return;
  }
  const auto stream = program_ ? program_->subPicStreamInfos().itemAtIndex(index) : nullptr;
  if (!stream) return;  // no such stream: the choice stays
  selectedSubtitle_ = index;
  info_.nCurSubtitleStreamID = stream->ID();
}

// ---- external subtitles -----------------------------------------------------------

QString IM_MediaItem::externalSubtitlePath() const {
  // For a path of 1500 characters the record holds the first 1023, which is exactly a full field,
  // so the long path is returned. If the record's path is cleared instead, the lengths do not fit
  // and the empty text is returned.
  const QString stored = WCharToString(externalSubtitle_.szPath, std::size(externalSubtitle_.szPath));
  // The record holds the path cut to its field; the full path stays with
  // the item as long as the record still names it (a restored record may not).
  if (!externalSubtitlePath_.isEmpty() && externalSubtitlePath_.startsWith(stored) &&
      (stored.size() == externalSubtitlePath_.size() ||
       stored.size() == qsizetype(std::size(externalSubtitle_.szPath)) - 1))
    return externalSubtitlePath_;
  return stored;
}

void IM_MediaItem::setExternalSubtitlePath(const QString& path) {
  externalSubtitlePath_ = path;
  StringToWChar(path, externalSubtitle_.szPath);
  // An empty path ends the choice but leaves the list of known files as it is. The switch for
  // using an external subtitle is not touched here.
  if (!path.isEmpty() && !externalSubtitlePaths_.contains(path)) externalSubtitlePaths_.append(path);
}

int IM_MediaItem::externalSubtitlePathIndexInArray() const {
  const QString path = externalSubtitlePath();
  // -1 covers both no chosen file and a chosen file that is not in the list.
  return path.isEmpty() ? -1 : int(externalSubtitlePaths_.indexOf(path));
}

void IM_MediaItem::setExternalSubtitlePathIndexInArray(int index) {
  // A negative index drops the choice and turns external subtitles off; a valid one does the
  // opposite. An index past the end changes nothing.
  if (index < 0) {
    setExternalSubtitlePath(QString());
    setUseExternalSubtitle(false);
    return;
  }
  if (index >= externalSubtitlePaths_.size()) return;
  setExternalSubtitlePath(externalSubtitlePaths_.at(index));
  setUseExternalSubtitle(true);
}

bool IM_MediaItem::loadExternalSubtitle(const QString& path, const QString& characterEncoding,
                                        const QString& language, bool reload,
                                        QString* errorString) {
  IM_LogScope scope("IM_MediaItem::loadExternalSubtitle");
  const QString wanted = characterEncoding.trimmed();
  // Text already read is used again when no encoding is asked for or when the wanted one has the
  // same standard name. `reload` forces a new read, for instance after the file has changed.
  if (!reload && externalSubtitleTexts_.contains(path) &&
      (wanted.isEmpty() ||
       externalSubtitleCharsets_.value(path) == SubtitleText::standardCharsetName(wanted))) {
    // Already read with this encoding.
    if (!externalSubtitlePaths_.contains(path)) externalSubtitlePaths_.append(path);
    if (errorString) errorString->clear();
    return true;
  }
  const SubtitleText::Result r = SubtitleText::loadFile(path, wanted);
  // A failed read leaves earlier text, the file list and the record as they were.
  if (!r.ok) {
    IM_Logger::share().error(QStringLiteral("loadExternalSubtitle: %1").arg(r.error));
    if (errorString) *errorString = r.error;
    return false;
  }
  // The language goes into the log line and is not stored.
  IM_Logger::share().info(QStringLiteral("loadExternalSubtitle: %1 (%2, %3, %4 cues%5)")
                              .arg(path, SubtitleText::formatName(r.format), r.charset)
                              .arg(r.cueCount)
                              .arg(language.isEmpty() ? QString() : QStringLiteral(", ") + language));
  // Text and encoding are stored under the same path, as the test at the top compares the two.
  externalSubtitleTexts_.insert(path, r.text);
  externalSubtitleCharsets_.insert(path, r.charset);
  if (!externalSubtitlePaths_.contains(path)) externalSubtitlePaths_.append(path);
  const QByteArray charset = r.charset.toLatin1();
  // Leaves room for the terminator. Clearing the whole field first also removes the rest of a
  // longer earlier name.
  const size_t n = std::min(size_t(charset.size()), sizeof(externalSubtitle_.szCharset) - 1);
  std::memset(externalSubtitle_.szCharset, 0, sizeof(externalSubtitle_.szCharset));
  std::memcpy(externalSubtitle_.szCharset, charset.constData(), n);
  if (errorString) errorString->clear();
  return true;
}

QString IM_MediaItem::externalSubtitleText(const QString& path) const {
  return externalSubtitleTexts_.value(path);
}

QString IM_MediaItem::externalSubtitleCharset(const QString& path) const {
  return externalSubtitleCharsets_.value(path);
}

QString IM_MediaItem::externalSubtitleFontName() const {
  return WCharToString(externalSubtitle_.szFontName, std::size(externalSubtitle_.szFontName));
}

QColor IM_MediaItem::externalSubtitleColor() const {
  const RGBCOLOR& c = externalSubtitle_.color;
  // A record with four zeros counts as "no colour set" and gives an invalid QColor. Opaque black
  // is 0, 0, 0, 255 and passes.
  if (c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0) return {};
  return colorOf(c);
}

// ---- watermark ------------------------------------------------------------------

QString IM_MediaItem::watermarkImagePath() const {
  return WCharToString(watermark_.szImagePath, std::size(watermark_.szImagePath));
}

QString IM_MediaItem::watermarkText() const {
  return WCharToString(watermark_.textItem.szText, std::size(watermark_.textItem.szText));
}

QString IM_MediaItem::watermarkTextFontName() const {
  return WCharToString(watermark_.textItem.szFontName, std::size(watermark_.textItem.szFontName));
}

QColor IM_MediaItem::watermarkTextColor() const { return colorOf(watermark_.textItem.textColor); }

// ---- keyed values -----------------------------------------------------------------

void IM_MediaItem::setValue(const QVariant& value, const QString& key) {
  // An invalid QVariant removes the key, so values_ holds no invalid entries from this setter. An
  // empty string is still a valid value and is stored.
  if (!value.isValid())
    values_.remove(key);
  else
    values_.insert(key, value);
}

// ---- archiving ----------------------------------------------------------------------

namespace {

bool archivableScalar(const QVariant& v) {
  // Lists the plain value types that go into an archive. A value of another type, such as an image
  // or a pointer, is left out by encodeWithCoder() without an error.
  switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
      return true;
    default:
      return false;
  }
}

}  // namespace

QStringList IM_MediaItem::archiveClassHierarchy() const {
  // The first name is the one registerArchiveClass() registers; if they differed, the decoder
  // would not be found for archived items.
  return {QStringLiteral("IM_MediaItem"), QStringLiteral("NSObject")};
}

// Writes what is needed to show and restore the entry. The encode record, watermark, subtitle
// styling, loaded subtitle texts and ID3 data are not written, nor are the program and file
// information. A new key has to be read in decodeWithCoder() too.
void IM_MediaItem::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObject(mediaPath_, QStringLiteral("mediaPath"));
  coder.encodeInt32(mediaType_, QStringLiteral("mediaType"));
  coder.encodeBool(isGroup_, QStringLiteral("isGroup"));
  coder.encodeBool(isDVDTitle_, QStringLiteral("isDVDTitle"));
  coder.encodeBool(isDVDChapter_, QStringLiteral("isDVDChapter"));
  coder.encodeBool(supportMetadata_, QStringLiteral("supportMetadata"));
  coder.encodeObject(dstTitle_, QStringLiteral("dstTitle"));
  coder.encodeObject(dstName_, QStringLiteral("dstName"));
  coder.encodeObject(displayName_, QStringLiteral("displayName"));
  if (!originTitleForVR_.isEmpty())
    coder.encodeObject(originTitleForVR_, QStringLiteral("originTitleForVR"));
  if (!thumbnailPath_.isEmpty()) coder.encodeObject(thumbnailPath_, QStringLiteral("thumbnailPath"));
  if (createAt_.isValid()) coder.encodeObject(createAt_, QStringLiteral("createAt"));
  coder.encodeInt32(formatId_, QStringLiteral("formatId"));
  coder.encodeDouble(length_, QStringLiteral("length"));
  coder.encodeDouble(begin_, QStringLiteral("begin"));

  // Sections are stored as plain maps of start and length, so they need no archive class of their
  // own.
  QVariantList sections;
  for (const auto& s : trimSections_)
    if (s)
      sections.append(QVariantMap{{QStringLiteral("start"), s->start()},
                                  {QStringLiteral("length"), s->length()}});
  coder.encodeObject(sections, QStringLiteral("trimSections"));

  QVariantList children;
  // Each child is archived as an object and so passes through this method itself, with its own
  // children.
  for (const auto& c : children_)
    if (c) children.append(QVariant::fromValue(platform::CodingPtr(c)));
  if (!children.isEmpty()) coder.encodeObject(children, QStringLiteral("children"));

  // The stream choices are also part of the raw record below. Written separately, they survive
  // when that record has another size and is skipped.
  coder.encodeInt32(info_.nCurVideoStreamID, QStringLiteral("videoStreamID"));
  coder.encodeInt32(info_.nCurAudioStreamID, QStringLiteral("audioStreamID"));
  coder.encodeInt32(info_.nCurSubtitleStreamID, QStringLiteral("subtitleStreamID"));
  coder.encodeInt32(selectedSubtitle_, QStringLiteral("subtitleIndex"));
  coder.encodeBool(useExternalSubtitle(), QStringLiteral("useExternalSubtitle"));
  // The full path is written, not the record's cut one.
  const QString external = externalSubtitlePath();
  if (!external.isEmpty()) coder.encodeObject(external, QStringLiteral("externalSubtitlePath"));
  coder.encodeObject(QVariant(externalSubtitlePaths_), QStringLiteral("externalSubtitlePaths"));

  // The source facts and per-item edits, whole; read back only when the
  // record still has this size.
  coder.encodeObject(QByteArray(reinterpret_cast<const char*>(&info_), sizeof info_),
                     QStringLiteral("mediaInfo"));

  QVariantMap values;
  for (auto it = values_.cbegin(); it != values_.cend(); ++it)
    if (archivableScalar(it.value())) values.insert(it.key(), it.value());
  if (!values.isEmpty()) coder.encodeObject(values, QStringLiteral("values"));
}

platform::CodingPtr IM_MediaItem::decodeWithCoder(platform::KeyedUnarchiver& c) {
  auto item = std::make_shared<IM_MediaItem>();
  const QByteArray raw = c.decodeObject(QStringLiteral("mediaInfo")).toByteArray();
  // A record of another size has another layout, so it is ignored and the defaults stay; the
  // separate keys below still apply.
  if (raw.size() == qsizetype(sizeof(tagMediaInfo))) {
    std::memcpy(&item->info_, raw.constData(), sizeof(tagMediaInfo));
    // The bytes come from outside, so the last character of these texts is forced to zero. Without
    // it a reader could run past the end of the field.
    item->info_.szSrcPath[std::size(item->info_.szSrcPath) - 1] = 0;
    item->info_.szReplaceAudioPath[std::size(item->info_.szReplaceAudioPath) - 1] = 0;
    item->info_.effect.szEffectGUID[std::size(item->info_.effect.szEffectGUID) - 1] = 0;
  }
  // Follows the record copy, since it writes the full path's shortened form into the same record.
  item->setMediaPath(c.decodeString(QStringLiteral("mediaPath")));
  item->mediaType_ = c.decodeInt32(QStringLiteral("mediaType"));
  item->isGroup_ = c.decodeBool(QStringLiteral("isGroup"));
  item->isDVDTitle_ = c.decodeBool(QStringLiteral("isDVDTitle"));
  item->isDVDChapter_ = c.decodeBool(QStringLiteral("isDVDChapter"));
  item->supportMetadata_ = c.decodeBool(QStringLiteral("supportMetadata"));
  item->dstTitle_ = c.decodeString(QStringLiteral("dstTitle"));
  item->dstName_ = c.decodeString(QStringLiteral("dstName"));
  item->displayName_ = c.decodeString(QStringLiteral("displayName"));
  item->originTitleForVR_ = c.decodeString(QStringLiteral("originTitleForVR"));
  item->thumbnailPath_ = c.decodeString(QStringLiteral("thumbnailPath"));
  item->createAt_ = c.decodeObject(QStringLiteral("createAt")).toDateTime();
  item->formatId_ = c.decodeInt32(QStringLiteral("formatId"));
  item->length_ = c.decodeDouble(QStringLiteral("length"));
  item->begin_ = c.decodeDouble(QStringLiteral("begin"));

  for (const QVariant& v : c.decodeObject(QStringLiteral("trimSections")).toList()) {
    const QVariantMap m = v.toMap();
    // An entry lacking either value is skipped instead of becoming a section that starts or ends
    // at 0.
    if (m.contains(QStringLiteral("start")) && m.contains(QStringLiteral("length")))
      item->trimSections_.append(TrimSection::initWithStart(
          m.value(QStringLiteral("start")).toDouble(), m.value(QStringLiteral("length")).toDouble()));
  }
  // An entry that is not an IM_MediaItem fails the cast and is dropped, so no null child gets into
  // the list.
  for (const QVariant& v : c.decodeObject(QStringLiteral("children")).toList())
    if (auto child = std::dynamic_pointer_cast<IM_MediaItem>(v.value<platform::CodingPtr>()))
      item->children_.append(child);

  // The key is tested first, so an archive without it keeps the ID from the record or the default
  // -1.
  if (c.containsValueForKey(QStringLiteral("videoStreamID")))
    item->info_.nCurVideoStreamID = c.decodeInt32(QStringLiteral("videoStreamID"));
  if (c.containsValueForKey(QStringLiteral("audioStreamID")))
    item->info_.nCurAudioStreamID = c.decodeInt32(QStringLiteral("audioStreamID"));
  if (c.containsValueForKey(QStringLiteral("subtitleStreamID")))
    item->info_.nCurSubtitleStreamID = c.decodeInt32(QStringLiteral("subtitleStreamID"));
  item->selectedSubtitle_ = c.containsValueForKey(QStringLiteral("subtitleIndex"))
                                ? c.decodeInt32(QStringLiteral("subtitleIndex"))
                                : -1;
  // Any negative index is brought to the one value that means no subtitle.
  if (item->selectedSubtitle_ < 0) item->selectedSubtitle_ = -1;
  // The list is restored before the chosen path. setExternalSubtitlePath() appends a path it does
  // not find, so the other order would move the chosen file to the front.
  for (const QVariant& v : c.decodeObject(QStringLiteral("externalSubtitlePaths")).toList())
    if (!v.toString().isEmpty() && !item->externalSubtitlePaths_.contains(v.toString()))
      item->externalSubtitlePaths_.append(v.toString());
  item->setExternalSubtitlePath(c.decodeString(QStringLiteral("externalSubtitlePath")));
  // The switch is restored on its own, because setting the path does not change it.
  item->setUseExternalSubtitle(c.decodeBool(QStringLiteral("useExternalSubtitle")));

  const QVariantMap values = c.decodeObject(QStringLiteral("values")).toMap();
  for (auto it = values.cbegin(); it != values.cend(); ++it) item->values_.insert(it.key(), it.value());
  return item;
}

void IM_MediaItem::registerArchiveClass() {
  // Must run before an archive with media items is read, as the unarchiver finds the decoder by
  // this name.
  platform::KeyedUnarchiver::registerClass(QStringLiteral("IM_MediaItem"),
                                           &IM_MediaItem::decodeWithCoder);
}
