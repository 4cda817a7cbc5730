#include "FFmpegCommand.h"

#include "CodecFourCC.h"
#include "DVDFunctions.h"
#include "DVDReadSupport.h"
#include "DVDTitleStream.h"
#include "EncodeParamAuto.h"
#include "EncoderSupport.h"
#include "EncoderTable.h"
#include "FFmpegArgEscape.h"
#include "IM_Logger.h"
#include "IM_ReadLossParams.h"
#include "PathProblem.h"
#include "SubtitleText.h"
#include "VuvavadorFunctions.h"
#include "WatermarkTextFont.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

extern "C" {
#include <libavcodec/codec_desc.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numeric>

// What the command does with the item's records (the meanings this engine
// gives the values the editing windows store):
//
// Trim sections: seconds of the item's own time line (a DVD chapter's time
// line starts at the chapter). One section: the input is sought (-ss/-t
// before -i, accurate for encoding, from the key frame before for a stream
// copy). Several: every section is its own sought input (a DVD title, read
// from a pipe, is split instead and cut with trim/atrim) and the pieces are
// joined in order with the concat filter; this always re-encodes.
//
// Crop (tagRECT): pixels of the stored picture (the item's width and
// height), cut before anything else. FFmpeg turns pictures with a display
// rotation upright before the filters, so the rectangle is turned with them.
//
// Rotation (tagRotationData): the picture is turned uRotateAngle degrees
// clockwise, then flipped as nFlip says (1 horizontally, 2 vertically) as
// the viewer sees the turned picture.
//
// Aspect mode (nImageResizeModel): 0 "Full Screen" and anything unknown:
// the record's fitting (nResizeStyle) decides; 1 "Original Resolution" and 4
// "Letterbox": the picture keeps its own aspect ratio, black bars fill the
// rest of the frame; 2 "16:9" and 3 "4:3": the picture is shown at that
// aspect ratio, then fitted with bars; 5 "Pan&Scan": the picture keeps its
// aspect ratio and fills the frame, the overflow is cut off.
//
// Fitting (nResizeStyle) into the record's size: 0 stretch to the frame; 1
// keep the picture's aspect ratio inside the frame (black bars); 2 and 3 as
// 1, but the frame itself is shown at 16:9 or 4:3 (anamorphic pixels, as
// DVDs need); on the DVD road the other fittings give a 16:9 frame when the
// aspect mode is "16:9", else a 4:3 one. nInterpolation picks the scaler: 0
// bicubic, 1 bilinear, 2 lanczos, 3 nearest neighbour.
//
// Picture effects (tagEffectData): brightness, contrast and saturation run
// from -100 to 100 with 0 unchanged: brightness b adds b/200 (of the full
// range) to the picture, contrast c and saturation s multiply by 1 + c/100
// and 1 + s/100. Enhance: automatic levels and a light sharpening. The
// effect identifier names one of the presets below. Deinterlace: 1 keeps
// the odd (top) field and repeats its lines, 2 the even (bottom) field; 3
// and 4 interpolate the missing lines (yadif), starting with the odd or
// the even field.
//
// Watermark: rectangle fractions of the output picture; an image is scaled
// into the rectangle; text is drawn at the rectangle's top with its
// alignment, a margin inside the rectangle's edges, in the font file
// fontconfig picks for its family and style, at its font size in pixels of
// the picture the edits were made for (scaled to the output's height, see
// WatermarkTextFont.h); opacity in percent.
//
// External subtitles: size in points of a 720-line picture (scaled with the
// picture), transparency 0 (opaque) to 100, vertical position 0.0 (top) to
// 1.0 (bottom) when set by the user, else the bottom margin of the style.
//
// VR: Matroska gets its stereo_mode stream value and the facts as tags;
// FFmpeg 5.1's MP4 muxer cannot write spherical boxes from the command
// line, so every container also gets them as metadata tags
// (spherical=equirectangular, stereo3d=left_right|top_bottom; MP4/MOV with
// use_metadata_tags), which this system's probe reads back.

namespace {

// Video encoders that take no bit rate: their formats have a rate of their
// own or they encode by quality alone.
bool IsFixedRateVideoEncoder(const QString& enc) {
  static const QStringList kNoRate{QStringLiteral("prores_ks"), QStringLiteral("dnxhd"), QStringLiteral("dvvideo"),
                                   QStringLiteral("gif")};
  return kNoRate.contains(enc);
}

// Encoders left to their own constant-quality default without a rate.
bool IsQualityDefaultVideoEncoder(const QString& enc) {
  static const QStringList kQualityDefault{QStringLiteral("libx264"), QStringLiteral("libx265"),
                                           QStringLiteral("h264_vaapi"), QStringLiteral("hevc_vaapi"),
                                           QStringLiteral("libsvtav1")};
  return kQualityDefault.contains(enc);
}

// Bits per sample of a PCM encoder ("pcm_s24le": 24); 0 for any other.
int PcmBitsOfEncoder(const QString& enc) {
  if (!enc.startsWith(QLatin1String("pcm_"))) return 0;
  if (enc == QLatin1String("pcm_alaw") || enc == QLatin1String("pcm_mulaw")) return 8;
  static const QRegularExpression kBits(QStringLiteral("^pcm_[suf](8|16|24|32|64)"));
  const QRegularExpressionMatch m = kBits.match(enc);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

constexpr double kTimeEpsilon = 1e-6;

// DV holds each picture together with the sound of its time: a picture the
// sound does not reach (a source whose sound stops early, a frame a rate
// change adds at the end) cannot be written. ffmpeg 7 then fails at the
// end; ffmpeg 5 drops the rest of the picture and still ends with status 0.
// The sound going to DV is padded with silence this far past the planned
// length; the DV muxer leaves out what is left over.
constexpr double kDvSoundMargin = 0.5;

// ---------------------------------------------------------------------------
// Small texts

QString num(double v, int decimals = 6) {
  if (!std::isfinite(v)) v = 0;
  QString s = QString::number(v, 'f', decimals);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

QString rateText(double fps) {
  static const struct {
    double value;
    const char* text;
  } kRates[] = {{24000.0 / 1001, "24000/1001"}, {30000.0 / 1001, "30000/1001"},
                {60000.0 / 1001, "60000/1001"}, {15000.0 / 1001, "15000/1001"},
                {48000.0 / 1001, "48000/1001"}, {120000.0 / 1001, "120000/1001"}};
  for (const auto& r : kRates)
    if (std::abs(fps - r.value) < 0.006) return QString::fromLatin1(r.text);
  return num(fps, 4);
}

// The rates MPEG-1 and MPEG-2 video allow; the nearest is taken.
double snapMpegRate(double fps) {
  static const double kRates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  double best = 25;
  for (double r : kRates)
    if (std::abs(r - fps) < std::abs(best - fps)) best = r;
  return best;
}

int even(double v) { return std::max(2, int(std::floor(v / 2.0)) * 2); }

QString opt(const QString& name, const QString& value) {
  return name + QLatin1Char('=') + FFmpegArgFilterValue(value);
}

QString hexId(int id) { return QStringLiteral("i:0x%1").arg(QString::number(id, 16)); }

// FFmpeg's MPEG-PS demuxer names DVD streams by their start code: video
// 0xE0 and MPEG audio 0xC0… are 0x1E0 and 0x1C0…; AC-3 0x80…, DTS 0x88…,
// LPCM 0xA0… and subpictures 0x20… keep the sub-stream id.
QString dvdStreamSpec(int id) {
  if ((id >= 0xE0 && id <= 0xEF) || (id >= 0xC0 && id <= 0xDF)) id += 0x100;
  return hexId(id);
}

struct Rational {
  qint64 num = 1;
  qint64 den = 1;
};

Rational reduced(qint64 n, qint64 d) {
  if (n <= 0 || d <= 0) return {1, 1};
  const qint64 g = std::gcd(n, d);
  return {n / g, d / g};
}

// ---------------------------------------------------------------------------
// Temporary files written for ffmpeg (subtitle copies, chapter lists)

bool writeTemporary(const QString& folder, const QString& suffix, const QByteArray& data, FFmpegJob& job,
                    QString* path) {
  QTemporaryFile f(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/razodev-ffmpeg-XXXXXX") + suffix
                                    : folder + QStringLiteral("/XXXXXX") + suffix);
  f.setAutoRemove(false);
  if (!f.open()) return false;
  const bool ok = f.write(data) == data.size() && f.flush();
  const QString name = f.fileName();
  f.close();
  job.temporaryFiles << name;
  if (!ok) return false;
  *path = name;
  return true;
}

// ---------------------------------------------------------------------------
// Picture effects shared with the preview

struct EffectPreset {
  const char* guid;
  const char* name;
  const char* filters;
};

// The presets of the effect browser ("VideoEffect.xml" lists them with these
// identifiers and its own captions and thumbnails).
constexpr EffectPreset kEffectPresets[] = {
    {"{6A1F4C2E-0B7D-4E51-9C3A-1D2E3F405161}", "Gray", "hue=s=0"},
    {"{7B2E5D3F-1C8E-4F62-8D4B-2E3F40516272}", "Sepia",
     "colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131"},
    {"{8C3F6E40-2D9F-4073-9E5C-3F4051627383}", "Negative", "negate"},
    {"{9D407F51-3EA0-4184-AF6D-405162738494}", "Sharpen", "unsharp=5:5:1.2:5:5:0"},
    {"{AE518062-4FB1-4295-B07E-5162738495A5}", "Blur", "boxblur=4:1"},
    {"{BF629173-50C2-43A6-818F-62738495A6B6}", "Emboss",
     "convolution=-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2"},
    {"{C073A284-61D3-44B7-9290-738495A6B7C7}", "Old Film",
     "colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131,noise=alls=18:allf=t,vignette"},
    {"{D184B395-72E4-45C8-A3A1-8495A6B7C8D8}", "Edge", "edgedetect=mode=colormix"},
    {"{E295C4A6-83F5-46D9-B4B2-95A6B7C8D9E9}", "Mirror", "hflip"},
};

QString presetFilters(const QString& guid) {
  const QString g = guid.trimmed();
  if (g.isEmpty()) return {};
  for (const auto& p : kEffectPresets)
    if (g.compare(QLatin1String(p.guid), Qt::CaseInsensitive) == 0) return QString::fromLatin1(p.filters);
  return {};
}

QString deinterlaceFilter(int style) {
  switch (style) {
    case 1: return QStringLiteral("field=type=top,scale=w=iw:h=ih*2:flags=neighbor,setsar=sar/2");
    case 2: return QStringLiteral("field=type=bottom,scale=w=iw:h=ih*2:flags=neighbor,setsar=sar/2");
    case 3: return QStringLiteral("yadif=mode=send_frame:parity=tff:deint=all");
    case 4: return QStringLiteral("yadif=mode=send_frame:parity=bff:deint=all");
    default: return {};
  }
}

// ---------------------------------------------------------------------------
// Geometry

struct SourcePicture {
  int storedWidth = 0;   // as the decoder delivers it
  int storedHeight = 0;
  int displayRotation = 0;  // clockwise, applied by ffmpeg before the filters
  // The stream names no colour matrix and is an HD picture, which players
  // show as BT.709.
  bool untaggedHD = false;
  Rational displayAspect{0, 0};  // known from outside the stream (DVD titles); 0 unknown
};

// The display aspect the information file of a DVD title gives its picture:
// 16:9 or 4:3; {0, 0} when it cannot be read.
Rational dvdTitleAspect(const QString& dvdPath, int titleNumber) {
  DVDReadSource source;
  QString error;
  if (!DVDReadResolveSource(dvdPath, &source, &error)) return {0, 0};
  const std::unique_ptr<DVDReadDisc> disc = DVDReadDisc::open(source, &error);
  DVDReadTitle title;
  if (!disc || !disc->title(titleNumber, &title, &error)) return {0, 0};
  const DVDReadTitleSetInfo* set = disc->titleSet(title.titleSet);
  if (!set) return {0, 0};
  return set->video.aspect == 3 ? Rational{16, 9} : Rational{4, 3};
}

struct CropPlan {
  bool whole = true;
  int x = 0, y = 0, width = 0, height = 0;  // in the upright picture
  QString error;
};

CropPlan planCrop(const tagRECT& rc, const SourcePicture& src) {
  CropPlan plan;
  const int W = src.storedWidth;
  const int H = src.storedHeight;
  if (rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0) return plan;  // never set
  if (W > 0 && H > 0 && rc.left <= 0 && rc.top <= 0 && rc.right >= W && rc.bottom >= H) return plan;
  int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  if (W > 0) {
    l = std::clamp(l, 0, W);
    r = std::clamp(r, 0, W);
  }
  if (H > 0) {
    t = std::clamp(t, 0, H);
    b = std::clamp(b, 0, H);
  }
  l = std::max(l, 0);
  t = std::max(t, 0);
  if (r - l < 2 || b - t < 2) {
    plan.error = QStringLiteral("The crop area is empty: choose a larger part of the picture.");
    return plan;
  }
  if (W > 0 && H > 0 && l == 0 && t == 0 && r == W && b == H) return plan;
  plan.whole = false;
  // The rectangle in the upright picture ffmpeg hands to the filters.
  int x = l, y = t, w = r - l, h = b - t;
  switch (src.displayRotation) {
    case 90: x = H - b; y = l; std::swap(w, h); break;
    case 180: x = W - r; y = H - b; break;
    case 270: x = t; y = W - r; std::swap(w, h); break;
    default: break;
  }
  plan.x = std::max(0, x);
  plan.y = std::max(0, y);
  plan.width = even(w);
  plan.height = even(h);
  return plan;
}

QStringList rotationFilters(const tagRotationData& r, bool* quarterTurn) {
  int angle = int(r.uRotateAngle % 360);
  angle = (angle / 90) * 90;
  bool h = (r.nFlip & 1) != 0;
  bool v = (r.nFlip & 2) != 0;
  if (angle == 180) {  // a half turn is both flips
    h = !h;
    v = !v;
    angle = 0;
  }
  QStringList out;
  if (angle == 90) out << QStringLiteral("transpose=clock");
  if (angle == 270) out << QStringLiteral("transpose=cclock");
  if (h) out << QStringLiteral("hflip");
  if (v) out << QStringLiteral("vflip");
  *quarterTurn = angle == 90 || angle == 270;
  return out;
}

QString scalerFlags(int interpolation) {
  switch (interpolation) {
    case 1: return QStringLiteral("bilinear");
    case 2: return QStringLiteral("lanczos");
    case 3: return QStringLiteral("neighbor");
    default: return QStringLiteral("bicubic");
  }
}

enum class Fit { Stretch, Letterbox, Fill };

// ---------------------------------------------------------------------------
// The filter graph

struct Graph {
  QStringList statements;
  int counter = 0;

  QString fresh(const QString& prefix) { return QStringLiteral("[%1%2]").arg(prefix).arg(counter++); }

  // Runs `filters` (one chain) from `in`; answers the output label. An empty
  // chain answers `in`.
  QString chain(const QString& in, const QStringList& filters, const QString& prefix) {
    if (filters.isEmpty()) return in;
    const QString out = fresh(prefix);
    statements << in + filters.join(QLatin1Char(',')) + out;
    return out;
  }
  QString node(const QString& ins, const QString& filter, const QString& prefix) {
    const QString out = fresh(prefix);
    statements << ins + filter + out;
    return out;
  }
  QStringList splitInto(const QString& in, const QString& filter, int n, const QString& prefix) {
    QStringList outs;
    for (int i = 0; i < n; ++i) outs << fresh(prefix);
    statements << in + QStringLiteral("%1=%2").arg(filter).arg(n) + outs.join(QString());
    return outs;
  }
  bool isEmpty() const { return statements.isEmpty(); }
  QString text() const { return statements.join(QLatin1Char(';')); }
};

struct Section {
  double start = 0;
  double length = 0;
};

// ---------------------------------------------------------------------------
// External subtitles

int assPlayResY(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^\\s*PlayResY\\s*:\\s*(\\d+)"),
                                     QRegularExpression::MultilineOption |
                                         QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(text);
  const int v = m.hasMatch() ? m.captured(1).toInt() : 0;
  return v > 0 ? v : 288;
}

QString assColour(int r, int g, int b, int alpha) {
  return QStringLiteral("&H%1%2%3%4")
      .arg(std::clamp(alpha, 0, 255), 2, 16, QLatin1Char('0'))
      .arg(std::clamp(b, 0, 255), 2, 16, QLatin1Char('0'))
      .arg(std::clamp(g, 0, 255), 2, 16, QLatin1Char('0'))
      .arg(std::clamp(r, 0, 255), 2, 16, QLatin1Char('0'))
      .toUpper();
}

QString forceStyle(const tagExternalSubtitle& s, const QString& fontName, int playResY) {
  QStringList parts;
  QString font = fontName;
  font.remove(QLatin1Char(',')).remove(QLatin1Char('\n'));
  if (!font.trimmed().isEmpty()) parts << QStringLiteral("FontName=") + font.trimmed();
  if (s.nFontSize > 0) {
    const double scale = s.fFontScale > 0.01f && std::isfinite(s.fFontScale) ? s.fFontScale : 1.0;
    const int size = std::max(1, int(std::lround(s.nFontSize * scale * playResY / 720.0)));
    parts << QStringLiteral("FontSize=%1").arg(size);
  }
  const double transparency = std::clamp(s.nTransparency, 0, 100) / 100.0;
  const bool colourSet = s.color.r || s.color.g || s.color.b || s.color.a;
  const double colourAlpha = colourSet ? std::clamp(s.color.a, 0, 255) / 255.0 : 1.0;
  const int assAlpha = int(std::lround((1.0 - (1.0 - transparency) * colourAlpha) * 255));
  if (colourSet) parts << QStringLiteral("PrimaryColour=") + assColour(s.color.r, s.color.g, s.color.b, assAlpha);
  else if (assAlpha > 0) parts << QStringLiteral("PrimaryColour=") + assColour(255, 255, 255, assAlpha);
  if (assAlpha > 0) {
    parts << QStringLiteral("OutlineColour=") + assColour(0, 0, 0, assAlpha);
    parts << QStringLiteral("BackColour=") + assColour(0, 0, 0, assAlpha);
  }
  parts << QStringLiteral("Bold=%1").arg((s.nFontStyle & 2) ? -1 : 0);
  parts << QStringLiteral("Italic=%1").arg((s.nFontStyle & 1) ? -1 : 0);
  if (s.bUseCustomPos) {
    // libass reads a forced Alignment with the old SSA numbers (2 bottom
    // centre, 6 top centre), not the numeric-keypad ones of ASS styles.
    const double p = std::isfinite(s.fVerticalPosPercent) ? std::clamp<double>(s.fVerticalPosPercent, 0, 1) : 1.0;
    if (p < 0.5) {
      parts << QStringLiteral("Alignment=6") << QStringLiteral("MarginV=%1").arg(int(std::lround(p * playResY)));
    } else {
      parts << QStringLiteral("Alignment=2")
            << QStringLiteral("MarginV=%1").arg(int(std::lround((1.0 - p) * playResY)));
    }
  }
  return parts.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------
// The builder

class Builder {
 public:
  Builder(const IM_MediaItem& item, const QString& output, const ConversionOptions& options)
      : item_(item), info_(*item.mediaInfo()), options_(options) {
    job_.outputPath = output.isEmpty() ? QString() : QFileInfo(output).absoluteFilePath();
    params_ = options.forcedParams ? *options.forcedParams : *item.encodeParam();
    if (!options.forcedParams) takeEditedTags();
    // Merge segments keep the merge's record as it is, so that they join.
    if (!options.forcedParams) resolveAutomaticFields();
  }

  FFmpegJob build();
  // The rates the job would encode at (see PlanOutputBitrates); nothing is
  // written, opened or logged.
  PlannedBitrates planBitrates();
  // The copy decision alone (see PlanStreamCopies).
  PlannedStreamCopies planCopies();
  // The picture part alone, for a player that decodes the source itself
  // (see BuildPreviewFilterGraph).
  PreviewFilterGraph buildPreview();

 private:
  bool fail(const QString& why) {
    if (job_.error.isEmpty()) job_.error = why;
    return false;
  }

  void resolveAutomaticFields();
  void takeEditedTags();
  bool resolveSource();
  bool resolveSections();
  bool resolveStreams();
  void decideCopies();
  bool resolveVideoOutput();
  bool resolveAudioOutput();
  void addInputs();
  void addOutputOptions();
  QString externalSubtitleFile();
  QString subtitleText_;       // decoded text of the external subtitle
  bool buildGraphs();
  QStringList fitFilters() const;
  bool pictureDims(int* w, int* h) const;
  bool outputDims(int* w, int* h) const;
  void addChapterInput();
  void addMetadata(QStringList& out);
  void addChapters(QStringList& out);
  void addVideoCodecOptions(QStringList& out);
  // The rate given to the video encoder (-b:v); 0 where it decides by
  // quality or its format has a rate of its own.
  qint64 videoTargetBitrate() const;
  // The rate given to the audio encoder (-b:a); 0 for its own choice.
  qint64 audioTargetBitrate() const;
  void addCopiedVideoOptions(QStringList& out) const;
  void addAudioCodecOptions(QStringList& out);

  QString innerVideoSpec(int input) const {
    return QStringLiteral("[%1:%2]").arg(input).arg(videoSpec_);
  }
  // The picture entering the graph for section k: an input stream, or the
  // player's own pad in the preview.
  QString mainVideoLabel(int k) const {
    return preview_ ? QString::fromLatin1(kPreviewInput) : innerVideoSpec(sectionInputs_.at(k));
  }
  QString watermarkMovieFilter();

  static constexpr const char* kPreviewInput = "[vin]";
  static constexpr const char* kPreviewOutput = "[vout]";

  const IM_MediaItem& item_;
  const tagMediaInfo& info_;
  const ConversionOptions& options_;
  tagEncodeParamEx params_{};
  FFmpegJob job_;
  // The preview's graph: one input (the decoded source as a player shows it,
  // on the source's own time line), no sections, no sound, no encoder.
  bool preview_ = false;
  // Only the rates are wanted: no reading ahead in a title, no logging.
  bool plan_ = false;
  bool learnRates_ = false;  // a plan that may read a source to learn its bit rate

  // source
  QString sourcePath_;
  bool pipe_ = false;          // DVD title through standard input
  double pipeSkip_ = 0;        // seconds of the pipe before the item starts
  double titleTimeOfPipe_ = 0; // title time where the pipe starts
  double programStart_ = 0;    // the file's first timestamp
  SourcePicture picture_;
  QString muxer_;
  bool dvdOutput_ = false;
  // DV with a picture: the sound must reach past the picture's end.
  bool soundUnderEveryPicture() const { return muxer_ == QLatin1String("dv") && videoOut_; }

  // time
  QList<Section> sections_;    // empty: the whole item
  bool limitWhole_ = false;    // the whole item still needs a length (DVD chapters)

  // streams
  bool srcVideo_ = false, srcAudio_ = false;
  QString videoSpec_, audioSpec_;
  bool videoOut_ = false, audioOut_ = false;
  bool copyVideo_ = false, copyAudio_ = false;
  QString replacementAudio_;
  std::shared_ptr<IM_SubPicStreamInfo> innerSubtitle_;
  int innerSubtitleIndex_ = -1;
  bool useExternalSubtitle_ = false;
  QString externalSubtitlePath_;
  bool watermarkImage_ = false, watermarkText_ = false;
  bool silentAudio_ = false, blackVideo_ = false;

  // video output
  EncoderChoice videoEncoder_;
  QString audioEncoder_;
  int outWidth_ = 0, outHeight_ = 0;   // 0: the picture's own size
  double outRate_ = 0;                 // 0: the source's
  Rational frameAspect_;               // display aspect of the output frame
  bool frameAspectSet_ = false;
  int outSampleRate_ = 0, outChannels_ = 0;

  // inputs
  QStringList inputArgs_;
  int inputCount_ = 0;
  QList<int> sectionInputs_;    // main source inputs (one per sought section)
  QList<int> replacementInputs_;
  int watermarkInput_ = -1, coverInput_ = -1, chaptersInput_ = -1, silentInput_ = -1, blackInput_ = -1;
  QStringList outputSeek_;     // -ss/-t as output options (pipe input, one section)

  // graph and maps
  Graph graph_;
  QString videoMap_, audioMap_;
};

FFmpegJob Builder::build() {
  job_.arguments << QStringLiteral("-y") << QStringLiteral("-nostdin") << QStringLiteral("-hide_banner")
                 << QStringLiteral("-loglevel") << QStringLiteral("error") << QStringLiteral("-progress")
                 << QStringLiteral("pipe:1") << QStringLiteral("-nostats");
  const bool ok = [&] {
    if (job_.outputPath.isEmpty()) return fail(QStringLiteral("No output file was given."));
    if (!resolveSource()) return false;
    if (!resolveSections()) return false;
    if (!resolveStreams()) return false;
    decideCopies();
    if (!resolveVideoOutput()) return false;
    if (!resolveAudioOutput()) return false;
    addInputs();
    if (!buildGraphs()) return false;
    addOutputOptions();
    return job_.error.isEmpty();
  }();
  if (ok) {
    job_.sourcePath = sourcePath_;
    job_.trimmed = !sections_.isEmpty();
    job_.videoOrigin = !videoOut_ ? FFmpegJob::kNotWritten
                       : blackVideo_ ? FFmpegJob::kGenerated
                                     : FFmpegJob::kFromSource;
    job_.audioOrigin = !audioOut_ ? FFmpegJob::kNotWritten
                       : silentAudio_ ? FFmpegJob::kGenerated
                       : !replacementAudio_.isEmpty() ? FFmpegJob::kFromOtherFile
                                                      : FFmpegJob::kFromSource;
  }
  if (!ok) {
    for (const QString& f : std::as_const(job_.temporaryFiles)) QFile::remove(f);
    job_.temporaryFiles.clear();
    job_.arguments.clear();
    if (job_.error.isEmpty()) job_.error = QStringLiteral("The item cannot be converted.");
    IM_Logger::share().error(QStringLiteral("BuildConversionJob %1: %2").arg(item_.mediaPath(), job_.error));
  }
  return job_;
}

// Automatic fields (encAutoFlag) that the application has not fitted to
// this source hold placeholders (a catalogue entry's 1920x1080 at 5 Mb/s for
// "Same as source"), never values to encode with. They become "not set",
// which the steps below resolve from the source: the picture's own size
// after the edits, the source's frame rate, sample rate and channel count;
// bit rates are left to the encoder's quality mode or follow the source's
// (see addVideoCodecOptions). A part the item copies keeps the stream's own
// parameters.
void Builder::resolveAutomaticFields() {
  const int open = params_.encAutoFlag & ~item_.fittedAutoMask();
  if (open == 0) return;
  tagVideoEncParam& v = params_.video;
  tagAudioEncParam& a = params_.audio;
  if (!info_.bDecVideoStreamLossless) {
    if (IsAutomaticOfMask(open, kEncAutoResolution)) v.nWidth = v.nHeight = 0;
    if (IsAutomaticOfMask(open, kEncAutoFrameRate)) v.dFrameRate = 0;
    if (IsAutomaticOfMask(open, kEncAutoVideoBitrate)) {
      v.nBitrate = 0;
      v.nMaxBitrate = 0;
      v.bIsVBR = 0;
    }
  }
  if (!info_.bDecAudioStreamLossless) {
    if (IsAutomaticOfMask(open, kEncAutoSampleRate)) a.nSampleRate = 0;
    if (IsAutomaticOfMask(open, kEncAutoChannels)) a.nChannels = 0;
    if (IsAutomaticOfMask(open, kEncAutoAudioBitrate)) {
      a.nBitrate = 0;
      a.nMaxBitrate = 0;
    }
  }
}

bool Builder::resolveSource() {
  muxer_ = MuxerForContainer(params_.dwFourCC);
  if (muxer_.isEmpty()) {
    const QString code = FourCCToString(params_.dwFourCC).trimmed();
    if (code.compare(QLatin1String("APE"), Qt::CaseInsensitive) == 0)
      return fail(QStringLiteral("Monkey's Audio (APE) files cannot be written: FFmpeg has no APE encoder. "
                                 "Choose another audio format."));
    return fail(code.isEmpty() ? QStringLiteral("No output format is set for this item.")
                               : QStringLiteral("The output format \"%1\" is not supported.").arg(code));
  }
  job_.containerFormat = muxer_;
  dvdOutput_ = muxer_ == QLatin1String("dvd") || params_.bEncodeDVDVideo != 0;

  const QString path = item_.mediaPath();
  const bool dvd = item_.mediaType() != IM_MediaItem::kMediaTypeFile || item_.isDVDTitle() ||
                   item_.isDVDChapter();
  if (path.trimmed().isEmpty()) return fail(QStringLiteral("The item has no source file."));
  if (dvd) {
    QString dvdPath;
    int title = 0;
    if (!SplitDVDTitlePath(path, &dvdPath, &title))
      return fail(QStringLiteral("The DVD title \"%1\" cannot be read: the title number is missing.").arg(path));
    if (!QFileInfo::exists(dvdPath))
      return fail(QStringLiteral("The DVD \"%1\" cannot be found. Insert the disc or reconnect the drive.")
                      .arg(QDir::toNativeSeparators(dvdPath)));
    pipe_ = true;
    job_.dvdTitlePath = path;
    // The title's shape is in its information file; the program stream fed
    // through the pipe does not always let the decoder see it in time.
    if (!plan_) picture_.displayAspect = dvdTitleAspect(dvdPath, title);
    // The preview's player reads the title itself: no start offset here.
    if (!preview_ && !plan_ && item_.isDVDChapter() && item_.begin() > kTimeEpsilon) {
      // Start the pipe at the chapter's first byte when the chapter is known.
      int number = 0;
      if (const ProgramInfoPtr p = item_.programInfo()) {
        const auto chapters = p->chapters();
        for (int i = 0; i < chapters.size(); ++i)
          if (std::abs(chapters.at(i).start - item_.begin()) < 0.05)
            number = chapters.at(i).number > 0 ? chapters.at(i).number : i + 1;
      }
      qint64 offset = -1;
      if (number > 0) {
        QString why;
        auto stream = DVDTitleStream::open(path, &why);
        if (!stream) return fail(QStringLiteral("The DVD title cannot be read: %1").arg(why));
        offset = stream->chapterOffset(number);
      }
      if (offset > 0) {
        job_.dvdStartOffset = offset;
        titleTimeOfPipe_ = item_.begin();
      } else {
        pipeSkip_ = item_.begin();  // decode from the title's start and drop what comes before
      }
    }
  } else {
    const QFileInfo fi(path);
    // A link loop, a file on the path, a name too long: said as such.
    if (const QString problem = PathReachSentence(
            path, QStringLiteral("source file"),
            QStringLiteral("The source file \"%1\" cannot be found. It may have been moved or deleted.")
                .arg(QDir::toNativeSeparators(path)));
        !problem.isEmpty())
      return fail(problem);
    if (!fi.isFile() && !fi.isSymLink())
      return fail(QStringLiteral("The source \"%1\" is not a file.").arg(QDir::toNativeSeparators(path)));
    sourcePath_ = fi.absoluteFilePath();
    if (sourcePath_ == job_.outputPath)
      return fail(QStringLiteral("The output file would replace its own source. Choose another output folder."));
    if (const ProgramInfoPtr p = item_.programInfo()) programStart_ = std::max(0.0, p->startTime());
  }
  return true;
}

bool Builder::resolveSections() {
  const double length = item_.length();
  const bool hadSections = !item_.trimSections().isEmpty();
  for (const TrimSectionPtr& s : item_.trimSections()) {
    if (!s) continue;
    double start = s->start();
    double end = s->end();
    if (!std::isfinite(start) || !std::isfinite(end)) continue;
    start = std::max(0.0, start);
    if (length > 0) end = std::min(end, length);
    if (end - start > 0.001) sections_ << Section{start, end - start};
  }
  if (hadSections && sections_.isEmpty())
    return fail(QStringLiteral("The trimmed clip is empty: there is nothing to convert. "
                               "Open the trim window and keep at least one part."));
  if (sections_.size() == 1 && length > 0 && sections_.first().start <= kTimeEpsilon &&
      sections_.first().start + sections_.first().length >= length - kTimeEpsilon)
    sections_.clear();
  limitWhole_ = sections_.isEmpty() && item_.isDVDChapter() && length > 0;
  if (limitWhole_) sections_ << Section{0, length};
  double total = 0;
  for (const Section& s : std::as_const(sections_)) total += s.length;
  job_.expectedDuration = sections_.isEmpty() ? std::max(0.0, length) : total;
  return true;
}

bool Builder::resolveStreams() {
  const ProgramInfoPtr program = item_.programInfo();
  const int vid = info_.nCurVideoStreamID;
  const int aid = info_.nCurAudioStreamID;
  srcVideo_ = vid >= 0 || info_.nHasVideo != 0;
  srcAudio_ = aid >= 0 || info_.nHasAudio != 0;
  if (pipe_) {
    videoSpec_ = vid >= 0 ? dvdStreamSpec(vid) : QStringLiteral("v:0");
    audioSpec_ = aid >= 0 ? dvdStreamSpec(aid) : QStringLiteral("a:0");
  } else {
    videoSpec_ = vid >= 0 ? QString::number(vid) : QStringLiteral("v:0");
    audioSpec_ = aid >= 0 ? QString::number(aid) : QStringLiteral("a:0");
  }
  picture_.storedWidth = info_.nWidth;
  picture_.storedHeight = info_.nHeight;
  if (program && vid >= 0)
    if (const auto v = program->videoStreamInfos().itemWithID(vid)) {
      picture_.displayRotation = ((v->rotation() % 360) + 360) % 360;
      if (picture_.storedWidth <= 0) picture_.storedWidth = v->videoSrcInfo().width;
      if (picture_.storedHeight <= 0) picture_.storedHeight = v->videoSrcInfo().height;
      // The guess players make for a picture without a colour matrix.
      picture_.untaggedHD = v->colourTag() == IM_VideoStreamInfo::ColourTag::Untagged &&
                            (picture_.storedWidth >= 1280 || picture_.storedHeight > 576);
    }
  if (picture_.displayRotation % 90 != 0) picture_.displayRotation = 0;

  // Replacement sound: the flag 0 and a file that is there.
  if (info_.bKeepOriginalAudio == 0) {
    const QString path = WCharToString(info_.szReplaceAudioPath, std::size(info_.szReplaceAudioPath));
    if (!path.isEmpty() && QFileInfo(path).isFile())
      replacementAudio_ = QFileInfo(path).absoluteFilePath();
    else if (!path.isEmpty())
      IM_Logger::share().info(QStringLiteral("replacement audio %1 not found; the source's sound is kept").arg(path));
  }

  videoOut_ = params_.bVideoDisable == 0 && srcVideo_;
  audioOut_ = params_.bAudioDisable == 0 && (srcAudio_ || !replacementAudio_.isEmpty());
  // Merge segments must all look alike: missing sound becomes silence and a
  // missing picture black.
  if (options_.forcedParams) {
    if (params_.bAudioDisable == 0 && !audioOut_) silentAudio_ = audioOut_ = true;
    if (params_.bVideoDisable == 0 && !videoOut_ && params_.video.nWidth > 0 && params_.video.nHeight > 0)
      blackVideo_ = videoOut_ = true;
  }
  if (!videoOut_ && !audioOut_ && !preview_) {
    if (params_.bVideoDisable && !srcAudio_)
      return fail(QStringLiteral("The source has no sound, and the chosen format keeps only sound."));
    return fail(QStringLiteral("The source has no picture or sound that the chosen format can keep."));
  }

  if (videoOut_ && !blackVideo_) {
    // Subtitles burnt in: the external file wins over an inner stream.
    externalSubtitlePath_ = item_.externalSubtitlePath();
    useExternalSubtitle_ = item_.useExternalSubtitle() && !externalSubtitlePath_.isEmpty();
    if (item_.useExternalSubtitle() && !externalSubtitlePath_.isEmpty() && !QFileInfo(externalSubtitlePath_).isFile() &&
        item_.externalSubtitleText(externalSubtitlePath_).isEmpty()) {
      const QString missing = QStringLiteral("The subtitle file \"%1\" cannot be found.")
                                  .arg(QDir::toNativeSeparators(externalSubtitlePath_));
      const QString problem = PathReachSentence(externalSubtitlePath_, QStringLiteral("subtitle file"), missing);
      return fail(problem.isEmpty() ? missing : problem);
    }
    if (!useExternalSubtitle_ && item_.indexOfSelectedSubtitle() >= 0 && program) {
      innerSubtitleIndex_ = item_.indexOfSelectedSubtitle();
      innerSubtitle_ = program->subPicStreamInfos().itemAtIndex(innerSubtitleIndex_);
      if (!innerSubtitle_) innerSubtitleIndex_ = -1;
      if (innerSubtitle_ && preview_ && !innerSubtitle_->isTextBased()) {
        // Picture subtitles are a second stream laid over the picture; the
        // preview's graph has the picture as its only input.
        innerSubtitle_.reset();
        innerSubtitleIndex_ = -1;
      }
      if (innerSubtitle_ && pipe_ && innerSubtitle_->isTextBased()) {
        innerSubtitle_.reset();  // a pipe has no file for the subtitle renderer
        innerSubtitleIndex_ = -1;
      }
    }
    const tagWatermarkEffect& w = *const_cast<IM_MediaItem&>(item_).watermarkEffect();
    if (w.bEnable) {
      if (w.bUseImage) {
        const QString image = item_.watermarkImagePath();
        if (!image.isEmpty()) {
          if (!QFileInfo(image).isFile()) {
            const QString missing =
                QStringLiteral("The watermark picture \"%1\" cannot be found.").arg(QDir::toNativeSeparators(image));
            const QString problem = PathReachSentence(image, QStringLiteral("watermark picture"), missing);
            return fail(problem.isEmpty() ? missing : problem);
          }
          watermarkImage_ = true;
        }
      } else {
        watermarkText_ = !item_.watermarkText().isEmpty();
      }
    }
  }
  return true;
}

void Builder::decideCopies() {
  if (options_.forcedParams && (silentAudio_ || blackVideo_)) return;
  // The source's own facts may forbid copying (a stream that cannot be
  // copied at all, or edits that still wait for decoding).
  if (!info_.bCanStreamCopy || info_.nPendingEditCount > 0) return;
  const bool oneRange = sections_.size() <= 1;
  if (videoOut_ && !blackVideo_ && info_.bDecVideoStreamLossless) {
    const tagEffectData& e = info_.effect;
    const tagRotationData& r = info_.rotation;
    const CropPlan crop = planCrop(info_.rcCrop, picture_);
    const bool effects = e.nBrightness || e.nContrast || e.nSaturation || e.bEnhance || e.szEffectGUID[0] ||
                         e.nDeinterlaceStyle;
    const bool edits = !crop.whole || (r.uRotateAngle % 360) != 0 || r.nFlip != 0 || effects ||
                       watermarkImage_ || watermarkText_ || useExternalSubtitle_ || innerSubtitle_ ||
                       params_.bUse2Dto3D || !oneRange ||
                       (info_.nImageResizeModel != 0 && info_.nImageResizeModel != 1);
    const tagVideoEncParam& v = params_.video;
    const bool sameCodec = v.dwFourCC == 0 || info_.dwVideoFourCC == 0 ||
                           EncoderCodecIDForFourCC(v.dwFourCC) == EncoderCodecIDForFourCC(info_.dwVideoFourCC);
    const bool sameSize = (v.nWidth <= 0 || v.nWidth == info_.nWidth) && (v.nHeight <= 0 || v.nHeight == info_.nHeight);
    const double srcRate = info_.dFrameRate;
    const bool sameRate = v.dFrameRate <= 0 || srcRate <= 0 || std::abs(v.dFrameRate - srcRate) < 0.01 ||
                          (info_.dLosslessFrameRate > 0 && std::abs(v.dFrameRate - info_.dLosslessFrameRate) < 0.01);
    const uint32_t codec = info_.dwVideoFourCC ? info_.dwVideoFourCC : v.dwFourCC;
    bool fits = codec != 0 && ContainerAccepts(params_.dwFourCC, codec);
    if (dvdOutput_)
      fits = fits && EncoderCodecIDForFourCC(codec) == AV_CODEC_ID_MPEG2VIDEO && info_.nWidth == 720 &&
             (info_.nHeight == 480 || info_.nHeight == 576);
    // A bit rate the user chose below the stream's (or where the stream's is
    // not known) is kept only by encoding; a merge segment follows the
    // merge's record like any other output.
    const bool keepsBitrate = !ChosenBitrateBelowStream(params_, kEncAutoVideoBitrate, item_, !plan_ || learnRates_);
    copyVideo_ = !edits && sameCodec && sameSize && sameRate && keepsBitrate && fits && v.nResizeStyle <= 1;
    if (!copyVideo_ && !plan_)
      IM_Logger::share().info(QStringLiteral("video stream copy not possible (edits %1, codec %2, size %3, rate %4, "
                                             "bit rate %5, container %6); re-encoding")
                                  .arg(edits).arg(sameCodec).arg(sameSize).arg(sameRate).arg(keepsBitrate).arg(fits));
  }
  if (audioOut_ && !silentAudio_ && info_.bDecAudioStreamLossless && replacementAudio_.isEmpty()) {
    const tagAudioEncParam& a = params_.audio;
    const bool edits = info_.effect.nVolume != 100 || !oneRange;
    const uint32_t codec = info_.dwAudioFourCC ? info_.dwAudioFourCC : a.dwFourCC;
    const bool sameCodec = a.dwFourCC == 0 || info_.dwAudioFourCC == 0 ||
                           EncoderCodecIDForFourCC(a.dwFourCC) == EncoderCodecIDForFourCC(info_.dwAudioFourCC);
    const bool sameFormat = (a.nSampleRate <= 0 || info_.nSampleRate <= 0 || a.nSampleRate == info_.nSampleRate) &&
                            (a.nChannels <= 0 || info_.nChannels <= 0 || a.nChannels == info_.nChannels);
    const bool fits = codec != 0 && ContainerAccepts(params_.dwFourCC, codec);
    const bool keepsBitrate = !ChosenBitrateBelowStream(params_, kEncAutoAudioBitrate, item_, !plan_ || learnRates_);
    copyAudio_ = !edits && sameCodec && sameFormat && keepsBitrate && fits;
    if (!copyAudio_ && !plan_)
      IM_Logger::share().info(QStringLiteral("audio stream copy not possible; re-encoding"));
  }
  job_.copiesVideo = copyVideo_;
  job_.copiesAudio = copyAudio_;
}

bool Builder::resolveVideoOutput() {
  if (!videoOut_ || copyVideo_) return true;
  tagVideoEncParam& v = params_.video;
  uint32_t codec = v.dwFourCC ? v.dwFourCC : info_.dwVideoFourCC;
  if (dvdOutput_ && EncoderCodecIDForFourCC(codec) != AV_CODEC_ID_MPEG2VIDEO) codec = StringToFourCC(QStringLiteral("MP2V"));
  if (codec == 0) return fail(QStringLiteral("No video codec is set for this format."));
  videoEncoder_ = VideoEncoderFor(codec, options_.accelerateAllowed && !dvdOutput_);
  if (videoEncoder_.encoder.isEmpty())
    return fail(QStringLiteral("This system's FFmpeg has no encoder for the video codec \"%1\". "
                               "Choose another format.")
                    .arg(FourCCToString(codec).trimmed()));
  if (!ContainerAccepts(params_.dwFourCC, codec))
    return fail(QStringLiteral("The %1 format cannot hold %2 video. Choose another format.")
                    .arg(FourCCToString(params_.dwFourCC).trimmed(), FourCCToString(codec).trimmed()));
  v.dwFourCC = codec;
  job_.usesHardwareEncoder = videoEncoder_.hardware;

  outWidth_ = std::max(0, v.nWidth);
  outHeight_ = std::max(0, v.nHeight);
  outRate_ = v.dFrameRate > 0 && std::isfinite(v.dFrameRate) ? v.dFrameRate : 0;
  const QString enc = videoEncoder_.encoder;
  if (dvdOutput_) {
    const bool pal = v.dwNorm == 1 || (v.dwNorm != 2 && (outHeight_ == 576 || std::abs(outRate_ - 25) < 0.01));
    outWidth_ = (outWidth_ == 704 || outWidth_ == 352) ? outWidth_ : 720;
    outHeight_ = pal ? (outWidth_ == 352 && outHeight_ == 288 ? 288 : 576)
                     : (outWidth_ == 352 && outHeight_ == 240 ? 240 : 480);
    outRate_ = pal ? 25.0 : 30000.0 / 1001;
    // Fittings 2 and 3 choose a 16:9 or a 4:3 frame. With any other the
    // frame takes the aspect the item's aspect mode shows its picture at
    // when that is 16:9 (a DVD menu drawn pixel for pixel for a wide
    // screen fills the frame instead of being boxed into 4:3), else 4:3.
    const bool wide =
        v.nResizeStyle == 2 || (v.nResizeStyle != 3 && info_.nImageResizeModel == 2);
    frameAspect_ = wide ? Rational{16, 9} : Rational{4, 3};
    frameAspectSet_ = true;
  } else if (enc == QLatin1String("dvvideo")) {
    // DV is PAL (720x576 at 25 frames) or NTSC (720x480 at 29.97): the rate
    // decides, as a 25 or 50 fps picture shown at 29.97 would stutter; the
    // picture height only when the rate belongs to neither.
    const double rate = outRate_ > 0 ? outRate_ : info_.dFrameRate;
    auto near = [rate](double r) { return std::abs(rate - r) < 0.02; };
    const bool palRate = near(25) || near(50);
    const bool ntscRate = near(30000.0 / 1001) || near(60000.0 / 1001) || near(30) || near(60);
    const int height = outHeight_ > 0 ? outHeight_ : info_.nHeight;
    const bool pal = palRate || (!ntscRate && (height == 576 || height == 288));
    outWidth_ = 720;
    outHeight_ = pal ? 576 : 480;
    outRate_ = pal ? 25.0 : 30000.0 / 1001;
    frameAspect_ = v.nResizeStyle == 2 ? Rational{16, 9} : Rational{4, 3};
    frameAspectSet_ = true;
  } else if (enc == QLatin1String("h263")) {
    // H.263 knows five picture sizes; take the one nearest to the record's.
    static const int kSizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    const int wantW = outWidth_ > 0 ? outWidth_ : info_.nWidth;
    int best = 1;
    for (int i = 0; i < 5; ++i)
      if (std::abs(kSizes[i][0] - wantW) < std::abs(kSizes[best][0] - wantW)) best = i;
    outWidth_ = kSizes[best][0];
    outHeight_ = kSizes[best][1];
  }
  if (!frameAspectSet_) {
    if (v.nResizeStyle == 2) frameAspect_ = {16, 9}, frameAspectSet_ = true;
    else if (v.nResizeStyle == 3) frameAspect_ = {4, 3}, frameAspectSet_ = true;
  }
  if (enc == QLatin1String("mpeg2video") || enc == QLatin1String("mpeg1video") || enc == QLatin1String("mpeg2_vaapi")) {
    const double rate = outRate_ > 0 ? outRate_ : info_.dFrameRate;
    outRate_ = snapMpegRate(rate > 0 ? rate : 25.0);
  }
  if (outWidth_ > 0) outWidth_ = even(outWidth_);
  if (outHeight_ > 0) outHeight_ = even(outHeight_);
  return true;
}

bool Builder::resolveAudioOutput() {
  if (!audioOut_ || copyAudio_) return true;
  tagAudioEncParam& a = params_.audio;
  uint32_t codec = a.dwFourCC ? a.dwFourCC : info_.dwAudioFourCC;
  if (dvdOutput_) {
    const AVCodecID id = EncoderCodecIDForFourCC(codec);
    if (id != AV_CODEC_ID_MP2 && id != AV_CODEC_ID_AC3) codec = StringToFourCC(QStringLiteral("MP2A"));
  }
  if (codec == 0) return fail(QStringLiteral("No audio codec is set for this format."));
  const EncoderChoice c = AudioEncoderFor(codec);
  if (c.encoder.isEmpty())
    return fail(QStringLiteral("This system's FFmpeg has no encoder for the audio codec \"%1\". "
                               "Choose another format.")
                    .arg(FourCCToString(codec).trimmed()));
  if (!ContainerAccepts(params_.dwFourCC, codec))
    return fail(QStringLiteral("The %1 format cannot hold %2 audio. Choose another format.")
                    .arg(FourCCToString(params_.dwFourCC).trimmed(), FourCCToString(codec).trimmed()));
  audioEncoder_ = c.encoder;
  // PCM keeps the record's sample size.
  const int bits = a.nBitsPerSample;
  if (audioEncoder_ == QLatin1String("pcm_s16le")) {
    if (bits == 8) audioEncoder_ = QStringLiteral("pcm_u8");
    else if (bits == 24) audioEncoder_ = QStringLiteral("pcm_s24le");
    else if (bits == 32) audioEncoder_ = QStringLiteral("pcm_s32le");
  } else if (audioEncoder_ == QLatin1String("pcm_s16be")) {
    if (bits == 8) audioEncoder_ = QStringLiteral("pcm_s8");
    else if (bits == 24) audioEncoder_ = QStringLiteral("pcm_s24be");
    else if (bits == 32) audioEncoder_ = QStringLiteral("pcm_s32be");
  }
  a.dwFourCC = codec;
  const bool fromReplacement = !replacementAudio_.isEmpty();
  int rate = a.nSampleRate > 0 ? a.nSampleRate : (fromReplacement ? 0 : info_.nSampleRate);
  int channels = a.nChannels > 0 ? a.nChannels : (fromReplacement ? 0 : info_.nChannels);
  if (dvdOutput_) rate = 48000;
  if (silentAudio_) {
    if (rate <= 0) rate = 48000;
    if (channels <= 0) channels = 2;
  }
  // 'CAAE' (Apple TV formats) is stereo AAC.
  if (codec == StringToFourCC(QStringLiteral("CAAE")) && (channels <= 0 || channels > 2)) channels = 2;
  if (dvdOutput_ && (channels <= 0 || channels > 2) && audioEncoder_ == QLatin1String("mp2")) channels = 2;
  outSampleRate_ = rate > 0 ? EncoderSampleRateFor(audioEncoder_, rate) : 0;
  // Flash Video carries MP3 and PCM only at 44.1, 22.05 or 11.025 kHz.
  if (muxer_ == QLatin1String("flv") && audioEncoder_ != QLatin1String("aac")) {
    const int r = outSampleRate_ > 0 ? outSampleRate_ : 44100;
    outSampleRate_ = r >= 33075 ? 44100 : (r >= 16537 ? 22050 : 11025);
  }
  outChannels_ = channels > 0 ? EncoderChannelsFor(audioEncoder_, channels) : 0;
  if (channels <= 0) {
    // The source's count may be more than the encoder takes.
    const int limited = EncoderChannelsFor(audioEncoder_, 8);
    if (limited > 0 && limited < 8) outChannels_ = std::min(limited, 2);
  }
  if (rate <= 0) {
    // An encoder with a fixed list needs one of its rates; the source's is unknown.
    const int probe = EncoderSampleRateFor(audioEncoder_, 48000);
    if (probe != 48000 || audioEncoder_ == QLatin1String("libopencore_amrnb")) outSampleRate_ = probe;
  }
  return true;
}

void Builder::addInputs() {
  auto add = [&](const QStringList& opts, const QString& path) {
    inputArgs_ << opts << QStringLiteral("-i") << path;
    return inputCount_++;
  };
  // The main source.
  if (pipe_) {
    sectionInputs_ << add({QStringLiteral("-fflags"), QStringLiteral("+genpts"), QStringLiteral("-probesize"),
                           QStringLiteral("50000000"), QStringLiteral("-analyzeduration"),
                           QStringLiteral("20000000"), QStringLiteral("-f"), QStringLiteral("mpeg")},
                          QStringLiteral("pipe:0"));
    if (sections_.size() == 1) {
      const Section& s = sections_.first();
      outputSeek_ << QStringLiteral("-ss") << num(s.start + pipeSkip_) << QStringLiteral("-t") << num(s.length);
    } else if (sections_.isEmpty() && pipeSkip_ > 0) {
      outputSeek_ << QStringLiteral("-ss") << num(pipeSkip_);
    }
  } else if (sections_.isEmpty()) {
    sectionInputs_ << add({}, sourcePath_);
  } else {
    for (const Section& s : std::as_const(sections_))
      sectionInputs_ << add({QStringLiteral("-ss"), num(s.start), QStringLiteral("-t"), num(s.length)}, sourcePath_);
  }
  if (audioOut_ && !replacementAudio_.isEmpty()) {
    if (sections_.isEmpty()) {
      QStringList opts;
      if (item_.length() > 0) opts << QStringLiteral("-t") << num(item_.length());
      replacementInputs_ << add(opts, replacementAudio_);
    } else {
      for (const Section& s : std::as_const(sections_))
        replacementInputs_ << add({QStringLiteral("-ss"), num(s.start), QStringLiteral("-t"), num(s.length)},
                                  replacementAudio_);
    }
  }
  if (watermarkImage_) {
    const QString image = QFileInfo(item_.watermarkImagePath()).absoluteFilePath();
    const QString ext = QFileInfo(image).suffix().toLower();
    QStringList opts;
    static const QStringList kStill{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff")};
    // A picture, not a numbered sequence, whatever its name holds ("%").
    if (kStill.contains(ext))
      opts << QStringLiteral("-f") << QStringLiteral("image2") << QStringLiteral("-pattern_type") << QStringLiteral("none");
    else if (ext == QLatin1String("gif") || ext == QLatin1String("ico"))
      opts << QStringLiteral("-f") << ext;
    watermarkInput_ = add(opts, image);
  }
  if (silentAudio_) {
    const QString layout = outChannels_ == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");
    const double margin = soundUnderEveryPicture() ? kDvSoundMargin : 0;
    silentInput_ = add({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"),
                        num(std::max(0.04, job_.expectedDuration) + margin)},
                       QStringLiteral("anullsrc=r=%1:cl=%2").arg(outSampleRate_ > 0 ? outSampleRate_ : 48000).arg(layout));
  }
  if (blackVideo_) {
    blackInput_ = add({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"),
                       num(std::max(0.04, job_.expectedDuration))},
                      QStringLiteral("color=c=black:s=%1x%2:r=%3")
                          .arg(outWidth_)
                          .arg(outHeight_)
                          .arg(rateText(outRate_ > 0 ? outRate_ : 25.0)));
  }
  // Cover picture (MP4, M4A/M4V, MOV, MP3).
  const tagMetaDataInfo& m = params_.metaDataInfo;
  if (m.bValid && (muxer_ == QLatin1String("mp4") || muxer_ == QLatin1String("ipod") ||
                   muxer_ == QLatin1String("mov") || muxer_ == QLatin1String("mp3"))) {
    const QString cover = WCharToString(m.szPicturePath, std::size(m.szPicturePath));
    if (!cover.isEmpty() && QFileInfo(cover).isFile()) {
      const QString ext = QFileInfo(cover).suffix().toLower();
      QStringList opts;
      if (ext == QLatin1String("png") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ||
          ext == QLatin1String("bmp"))
        opts << QStringLiteral("-f") << QStringLiteral("image2") << QStringLiteral("-pattern_type") << QStringLiteral("none");
      coverInput_ = add(opts, QFileInfo(cover).absoluteFilePath());
    } else if (!cover.isEmpty()) {
      IM_Logger::share().info(QStringLiteral("cover picture %1 not found; written without it").arg(cover));
    }
  }
}

QString Builder::externalSubtitleFile() {
  const QString path = externalSubtitlePath_;
  QString text = item_.externalSubtitleText(path);
  QString charset = item_.externalSubtitleCharset(path);
  if (text.isEmpty()) {
    const tagExternalSubtitle& rec = *const_cast<IM_MediaItem&>(item_).externalSubtitle();
    const QString wanted = QString::fromLatin1(rec.szCharset, int(qstrnlen(rec.szCharset, sizeof rec.szCharset)));
    const SubtitleText::Result r = SubtitleText::loadFile(path, wanted);
    if (!r.ok) {
      fail(QStringLiteral("The subtitle file \"%1\" cannot be read: %2").arg(QDir::toNativeSeparators(path), r.error));
      return {};
    }
    text = r.text;
    charset = r.charset;
  }
  const QString standard = SubtitleText::standardCharsetName(charset);
  const bool utf8 = standard.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
                    standard.compare(QLatin1String("US-ASCII"), Qt::CaseInsensitive) == 0;
  subtitleText_ = text;
  if (utf8 && QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
  // Write the decoded text as UTF-8 for the subtitle renderer.
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty() || suffix.size() > 5 || !suffix.contains(QRegularExpression(QStringLiteral("^[a-z0-9]+$"))))
    suffix = QStringLiteral("srt");
  QString copy;
  if (!writeTemporary(options_.temporaryFolder, QStringLiteral(".") + suffix, text.toUtf8(), job_, &copy)) {
    fail(QStringLiteral("A temporary copy of the subtitle file could not be written (%1).")
             .arg(options_.temporaryFolder.isEmpty() ? QDir::tempPath() : options_.temporaryFolder));
    return {};
  }
  return copy;
}

bool Builder::pictureDims(int* w, int* h) const {
  int W = picture_.storedWidth, H = picture_.storedHeight;
  if (W <= 0 || H <= 0) return false;
  if (picture_.displayRotation == 90 || picture_.displayRotation == 270) std::swap(W, H);
  const CropPlan crop = planCrop(info_.rcCrop, picture_);
  if (!crop.whole) {
    W = crop.width;
    H = crop.height;
  }
  bool quarter = false;
  rotationFilters(info_.rotation, &quarter);
  if (quarter) std::swap(W, H);
  *w = W;
  *h = H;
  return true;
}

// The size of the finished picture (after fitting), when it can be known.
bool Builder::outputDims(int* w, int* h) const {
  int pw = 0, ph = 0;
  const bool known = pictureDims(&pw, &ph);
  if (outWidth_ > 0 && outHeight_ > 0) {
    *w = outWidth_;
    *h = outHeight_;
    return true;
  }
  if (!known) return false;
  if (outWidth_ > 0) {
    *w = outWidth_;
    *h = even(double(outWidth_) * ph / pw);
  } else if (outHeight_ > 0) {
    *h = outHeight_;
    *w = even(double(outHeight_) * pw / ph);
  } else {
    *w = even(pw);
    *h = even(ph);
  }
  return true;
}

QStringList Builder::fitFilters() const {
  const tagVideoEncParam& v = params_.video;
  const int mode = info_.nImageResizeModel;
  QString P = QStringLiteral("dar");
  if (mode == 2) P = QStringLiteral("16/9");
  if (mode == 3) P = QStringLiteral("4/3");
  Fit fit = Fit::Letterbox;
  if (mode == 5) fit = Fit::Fill;
  else if (mode < 1 || mode > 4) fit = v.nResizeStyle == 0 ? Fit::Stretch : Fit::Letterbox;
  const QString flags = scalerFlags(v.nInterpolation);

  int W = outWidth_, H = outHeight_;
  QStringList f;
  if (W <= 0 && H <= 0) {
    int pw = 0, ph = 0;
    const bool known = pictureDims(&pw, &ph);
    if (frameAspectSet_ && known) {
      W = even(pw);
      H = even(ph);
    } else {
      // The picture keeps its own size; only the aspect mode may change how
      // it is shown, and encoders of 4:2:0 pictures need even sizes.
      if (mode == 2 || mode == 3) f << QStringLiteral("setdar=") + P;
      if (!known || pw % 2 || ph % 2)
        f << QStringLiteral("scale=") + opt(QStringLiteral("w"), QStringLiteral("trunc(iw/2)*2")) +
                 QLatin1Char(':') + opt(QStringLiteral("h"), QStringLiteral("trunc(ih/2)*2"));
      return f;
    }
  }
  if (W <= 0 || H <= 0) {
    // One side given: the other follows the picture's aspect ratio.
    f << QStringLiteral("scale=w=%1:h=%2:flags=%3").arg(W > 0 ? W : -2).arg(H > 0 ? H : -2).arg(flags);
    return f;
  }
  if (!frameAspectSet_ && fit != Fit::Stretch && mode != 2 && mode != 3) {
    // A frame of the picture's own size keeps the shape of its pixels: an
    // anamorphic picture stays anamorphic instead of being boxed into square
    // pixels of the stored size.
    int pw = 0, ph = 0;
    if (pictureDims(&pw, &ph) && pw == W && ph == H) return f;
  }
  const Rational D = frameAspectSet_ ? frameAspect_ : reduced(W, H);
  const Rational sar = reduced(D.num * H, D.den * W);
  const QString d = QStringLiteral("(%1/%2)").arg(D.num).arg(D.den);
  const QString p = QStringLiteral("(%1)").arg(P);
  const QString setsar = QStringLiteral("setsar=%1/%2").arg(sar.num).arg(sar.den);
  auto evenOf = [](const QString& e, int limit) {
    return QStringLiteral("max(2,min(%1,trunc((%2)/2+0.5)*2))").arg(limit).arg(e);
  };
  switch (fit) {
    case Fit::Stretch:
      f << QStringLiteral("scale=w=%1:h=%2:flags=%3").arg(W).arg(H).arg(flags) << setsar;
      break;
    case Fit::Letterbox: {
      const QString w = evenOf(QStringLiteral("if(gt(%1,%2),%3,%3*%1/%2)").arg(p, d).arg(W), W);
      const QString h = evenOf(QStringLiteral("if(gt(%1,%2),%3*%2/%1,%3)").arg(p, d).arg(H), H);
      f << QStringLiteral("scale=") + opt(QStringLiteral("w"), w) + QLatin1Char(':') + opt(QStringLiteral("h"), h) +
               QStringLiteral(":flags=") + flags;
      f << QStringLiteral("pad=w=%1:h=%2:").arg(W).arg(H) + opt(QStringLiteral("x"), QStringLiteral("(ow-iw)/2")) +
               QLatin1Char(':') + opt(QStringLiteral("y"), QStringLiteral("(oh-ih)/2")) + QStringLiteral(":color=black");
      f << setsar;
      break;
    }
    case Fit::Fill: {
      const QString w = evenOf(QStringLiteral("if(gt(%1,%2),%3*%1/%2,%3)").arg(p, d).arg(W), 65536);
      const QString h = evenOf(QStringLiteral("if(gt(%1,%2),%3,%3*%2/%1)").arg(p, d).arg(H), 65536);
      f << QStringLiteral("scale=") + opt(QStringLiteral("w"), w) + QLatin1Char(':') + opt(QStringLiteral("h"), h) +
               QStringLiteral(":flags=") + flags;
      f << QStringLiteral("crop=w=%1:h=%2").arg(W).arg(H) << setsar;
      break;
    }
  }
  return f;
}

// The preview reads the watermark picture inside the graph: a `movie`
// source with the demuxer that reads exactly this one file (never a
// numbered sequence, whatever its name holds), as the conversion's input
// does.
QString Builder::watermarkMovieFilter() {
  const QString image = QFileInfo(item_.watermarkImagePath()).absoluteFilePath();
  const QString ext = QFileInfo(image).suffix().toLower();
  QString format;
  if (ext == QLatin1String("png")) format = QStringLiteral("png_pipe");
  else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) format = QStringLiteral("jpeg_pipe");
  else if (ext == QLatin1String("bmp")) format = QStringLiteral("bmp_pipe");
  else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) format = QStringLiteral("tiff_pipe");
  else if (ext == QLatin1String("gif") || ext == QLatin1String("ico")) format = ext;
  QString movie = QStringLiteral("movie=") + opt(QStringLiteral("filename"), image);
  if (!format.isEmpty()) movie += QStringLiteral(":format_name=") + format;
  return movie;
}

PreviewFilterGraph Builder::buildPreview() {
  preview_ = true;
  PreviewFilterGraph out;
  const bool ok = [&] {
    if (!resolveSource()) return false;
    if (!resolveStreams()) return false;
    audioOut_ = false;
    if (!videoOut_ || blackVideo_) return true;  // no picture: nothing to filter
    if (!resolveVideoOutput()) return false;
    if (!buildGraphs()) return false;
    int w = 0, h = 0;
    if (outputDims(&w, &h)) out.outputSize = QSize(w, h);
    return job_.error.isEmpty();
  }();
  if (!ok) {
    for (const QString& f : std::as_const(job_.temporaryFiles)) QFile::remove(f);
    job_.temporaryFiles.clear();
    out.error = job_.error.isEmpty() ? QStringLiteral("The preview of the edits cannot be made.") : job_.error;
    IM_Logger::share().error(QStringLiteral("BuildPreviewFilterGraph %1: %2").arg(item_.mediaPath(), out.error));
    out.outputSize = QSize();
    return out;
  }
  out.graph = graph_.text();
  out.temporaryFiles = job_.temporaryFiles;
  return out;
}

void Builder::addChapterInput() {
  // DVD chapters as markers: an FFMETADATA list on the item's own time line.
  if (preview_ || options_.forcedParams || !options_.exportChapters || !pipe_ || !item_.isDVDTitle()) return;
  static const QStringList kChapterMuxers{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("ipod"),
                                          QStringLiteral("matroska"), QStringLiteral("webm")};
  if (!kChapterMuxers.contains(muxer_)) return;
  const ProgramInfoPtr program = item_.programInfo();
  if (!program || program->chapters().size() < 2) return;
  const double total = job_.expectedDuration;
  QList<double> starts;
  for (const DVDChapterInfo& c : program->chapters()) {
    const double t = c.start;
    double mapped = -1;
    if (sections_.isEmpty()) {
      mapped = t;
    } else {
      double acc = 0;
      for (const Section& s : std::as_const(sections_)) {
        if (t < s.start) {
          mapped = acc;
          break;
        }
        if (t < s.start + s.length) {
          mapped = acc + (t - s.start);
          break;
        }
        acc += s.length;
      }
    }
    if (mapped < 0 || (total > 0 && mapped >= total - 0.5)) continue;
    if (!starts.isEmpty() && mapped - starts.last() < 0.5) continue;
    starts << mapped;
  }
  if (starts.size() < 2) return;
  QByteArray text = ";FFMETADATA1\n";
  for (int i = 0; i < starts.size(); ++i) {
    const qint64 start = qint64(std::llround(starts.at(i) * 1000));
    const qint64 end = i + 1 < starts.size() ? qint64(std::llround(starts.at(i + 1) * 1000))
                                             : qint64(std::llround(std::max(total, starts.at(i) + 1) * 1000));
    text += "[CHAPTER]\nTIMEBASE=1/1000\n";
    text += "START=" + QByteArray::number(start) + "\nEND=" + QByteArray::number(end) + "\n";
    text += "title=" + FFmpegArgMetadataEscape(QStringLiteral("Chapter %1").arg(i + 1)).toUtf8() + "\n";
  }
  QString path;
  if (!writeTemporary(options_.temporaryFolder, QStringLiteral(".ffmeta"), text, job_, &path)) {
    IM_Logger::share().error(QStringLiteral("chapter list could not be written; converting without chapters"));
    return;
  }
  inputArgs_ << QStringLiteral("-f") << QStringLiteral("ffmetadata") << QStringLiteral("-i") << path;
  chaptersInput_ = inputCount_++;
}

bool Builder::buildGraphs() {
  addChapterInput();
  const bool multi = sections_.size() > 1;
  const bool videoInGraph = videoOut_ && !copyVideo_ && !blackVideo_;
  const bool audioInGraph = audioOut_ && !copyAudio_ && !silentAudio_;
  const int n = multi ? int(sections_.size()) : 1;
  const bool pipeMulti = pipe_ && multi;

  auto trimText = [&](const char* filter, int k) {
    const Section& s = sections_.at(k);
    return QStringLiteral("%1=start=%2:end=%3").arg(QLatin1String(filter), num(s.start + pipeSkip_),
                                                   num(s.start + pipeSkip_ + s.length));
  };
  auto setptsShift = [](const char* filter, double by) {
    return by >= 0 ? QStringLiteral("%1=PTS+%2/TB").arg(QLatin1String(filter), num(by))
                   : QStringLiteral("%1=PTS-%2/TB").arg(QLatin1String(filter), num(-by));
  };

  QStringList videoSections, audioSections;
  if (videoInGraph) {
    const tagEffectData& e = info_.effect;
    const CropPlan crop = planCrop(info_.rcCrop, picture_);
    if (!crop.error.isEmpty()) return fail(crop.error);
    bool quarter = false;
    const QStringList rotation = rotationFilters(info_.rotation, &quarter);
    const QString effects = PictureEffectFilters(e);

    QString externalFile;
    if (useExternalSubtitle_) {
      externalFile = externalSubtitleFile();
      if (externalFile.isEmpty()) return false;
    }
    const bool innerPicture = innerSubtitle_ && !innerSubtitle_->isTextBased();
    const bool innerText = innerSubtitle_ && innerSubtitle_->isTextBased();
    const QString subSpec = innerSubtitle_ ? (pipe_ ? dvdStreamSpec(innerSubtitle_->ID())
                                                    : QStringLiteral("s:%1").arg(innerSubtitleIndex_))
                                           : QString();

    QStringList vins, sins;
    if (pipeMulti) {
      vins = graph_.splitInto(innerVideoSpec(0), QStringLiteral("split"), n, QStringLiteral("vs"));
      if (innerPicture)
        sins = graph_.splitInto(QStringLiteral("[0:%1]").arg(subSpec), QStringLiteral("split"), n, QStringLiteral("ss"));
    } else {
      for (int k = 0; k < n; ++k) {
        vins << mainVideoLabel(k);
        if (innerPicture) sins << QStringLiteral("[%1:%2]").arg(sectionInputs_.at(k)).arg(subSpec);
      }
    }
    for (int k = 0; k < n; ++k) {
      const bool sought = !pipe_ && !sections_.isEmpty();
      const double sectionStart = sought ? sections_.at(k).start : 0;
      const double externalShift = pipe_ ? titleTimeOfPipe_ : sectionStart;
      const double innerShift = sectionStart + programStart_;
      QString cur = vins.at(k);
      QStringList f;
      if (pipeMulti) f << trimText("trim", k);
      // An HD picture without a colour matrix is shown by players (and by
      // the edit window's preview) as BT.709, while FFmpeg's filters would
      // turn it into RGB as BT.601: an effect worked in RGB (a preset) then
      // gives other colours in the file than on the screen. Naming the
      // matrix players assume keeps the two the same, and the file says it.
      if (picture_.untaggedHD) f << QStringLiteral("setparams=colorspace=bt709");
      if (picture_.displayAspect.num > 0)
        f << QStringLiteral("setdar=%1/%2")
                 .arg(picture_.displayAspect.num)
                 .arg(picture_.displayAspect.den);
      const QString deinterlace = deinterlaceFilter(e.nDeinterlaceStyle);
      if (!deinterlace.isEmpty()) f << deinterlace;
      if (innerPicture) {
        cur = graph_.chain(cur, f, QStringLiteral("v"));
        f.clear();
        cur = graph_.node(cur + sins.at(k), QStringLiteral("overlay=eof_action=pass"), QStringLiteral("v"));
      }
      if (innerText) {
        if (std::abs(innerShift) > kTimeEpsilon) f << setptsShift("setpts", innerShift);
        f << QStringLiteral("subtitles=") + opt(QStringLiteral("filename"), sourcePath_) +
                 QStringLiteral(":si=%1").arg(innerSubtitleIndex_);
        if (std::abs(innerShift) > kTimeEpsilon) f << setptsShift("setpts", -innerShift);
      }
      if (!crop.whole)
        f << QStringLiteral("crop=w=%1:h=%2:x=%3:y=%4").arg(crop.width).arg(crop.height).arg(crop.x).arg(crop.y);
      f << rotation;
      if (!effects.isEmpty()) f << effects;
      if (!externalFile.isEmpty()) {
        const tagExternalSubtitle& rec = *const_cast<IM_MediaItem&>(item_).externalSubtitle();
        const int playResY = assPlayResY(subtitleText_);
        if (std::abs(externalShift) > kTimeEpsilon) f << setptsShift("setpts", externalShift);
        QString sub = QStringLiteral("subtitles=") + opt(QStringLiteral("filename"), externalFile) +
                      QStringLiteral(":charenc=UTF-8");
        const QString style = forceStyle(rec, item_.externalSubtitleFontName(), playResY);
        if (!style.isEmpty()) sub += QLatin1Char(':') + opt(QStringLiteral("force_style"), style);
        f << sub;
        if (std::abs(externalShift) > kTimeEpsilon) f << setptsShift("setpts", -externalShift);
      }
      if (multi) f << QStringLiteral("setpts=PTS-STARTPTS");
      videoSections << graph_.chain(cur, f, QStringLiteral("v"));
    }
  }
  if (audioInGraph) {
    QStringList ains;
    const bool replaced = !replacementAudio_.isEmpty();
    if (replaced) {
      for (int k = 0; k < n; ++k) ains << QStringLiteral("[%1:a:0]").arg(replacementInputs_.at(k));
    } else if (pipeMulti) {
      ains = graph_.splitInto(QStringLiteral("[0:%1]").arg(audioSpec_), QStringLiteral("asplit"), n, QStringLiteral("as"));
    } else {
      for (int k = 0; k < n; ++k) ains << QStringLiteral("[%1:%2]").arg(sectionInputs_.at(k)).arg(audioSpec_);
    }
    for (int k = 0; k < n; ++k) {
      QStringList f;
      if (pipeMulti && !replaced) f << trimText("atrim", k);
      if (multi) f << QStringLiteral("asetpts=PTS-STARTPTS");
      audioSections << graph_.chain(ains.at(k), f, QStringLiteral("a"));
    }
  }

  QString video = videoSections.value(0), audio = audioSections.value(0);
  if (multi && (videoInGraph || audioInGraph)) {
    QString ins;
    for (int k = 0; k < n; ++k) {
      if (videoInGraph) ins += videoSections.at(k);
      if (audioInGraph) ins += audioSections.at(k);
    }
    const QString outs = QString(videoInGraph ? QStringLiteral("[vcat]") : QString()) +
                         (audioInGraph ? QStringLiteral("[acat]") : QString());
    graph_.statements << ins + QStringLiteral("concat=n=%1:v=%2:a=%3").arg(n).arg(videoInGraph ? 1 : 0).arg(audioInGraph ? 1 : 0) + outs;
    video = QStringLiteral("[vcat]");
    audio = QStringLiteral("[acat]");
  }

  if (videoInGraph) {
    QStringList post = fitFilters();
    video = graph_.chain(video, post, QStringLiteral("v"));
    if (params_.bUse2Dto3D) {
      // A second view shifted by the depth offset, then packed as the type says.
      const int offset = std::clamp(params_.offset2Dto3D > 0 ? even(params_.offset2Dto3D) : 8, 2, 64);
      const QStringList views = graph_.splitInto(video, QStringLiteral("split"), 2, QStringLiteral("v"));
      const QString right = graph_.chain(views.at(1),
                                         {QStringLiteral("crop=") + opt(QStringLiteral("w"), QStringLiteral("iw-%1").arg(offset)) +
                                              QStringLiteral(":h=ih:x=%1:y=0").arg(offset),
                                          QStringLiteral("pad=") + opt(QStringLiteral("w"), QStringLiteral("iw+%1").arg(offset)) +
                                              QStringLiteral(":h=ih:x=0:y=0")},
                                         QStringLiteral("v"));
      if (params_.type2Dto3D == 2)
        video = graph_.node(views.at(0) + right, QStringLiteral("vstack,scale=w=iw:h=ih/2"), QStringLiteral("v"));
      else if (params_.type2Dto3D == 1)
        video = graph_.node(views.at(0) + right, QStringLiteral("hstack,scale=w=iw/2:h=ih"), QStringLiteral("v"));
      else
        video = graph_.node(views.at(0) + right, QStringLiteral("hstack,stereo3d=in=sbsl:out=arcd"), QStringLiteral("v"));
    }
    const tagWatermarkEffect& w = *const_cast<IM_MediaItem&>(item_).watermarkEffect();
    const int opacity = std::clamp(w.nOpacity, 0, 100);
    if (watermarkImage_ && opacity > 0) {
      const tagFRECT r = w.rcImage;
      const double l = std::clamp<double>(r.left, 0, 1), t = std::clamp<double>(r.top, 0, 1);
      const double rw = std::clamp<double>(r.right - r.left, 0.001, 1), rh = std::clamp<double>(r.bottom - r.top, 0.001, 1);
      int W = 0, H = 0;
      if (outputDims(&W, &H)) {
        const int ww = std::max(1, int(std::lround(rw * W)));
        const int wh = std::max(1, int(std::lround(rh * H)));
        QStringList mark{QStringLiteral("format=rgba"),
                         QStringLiteral("scale=w=%1:h=%2:flags=bicubic").arg(ww).arg(wh)};
        if (opacity < 100) mark << QStringLiteral("colorchannelmixer=aa=%1").arg(num(opacity / 100.0, 3));
        QString markIn;
        if (preview_) markIn = graph_.chain(QString(), QStringList{watermarkMovieFilter()} + mark, QStringLiteral("w"));
        else markIn = graph_.chain(QStringLiteral("[%1:v:0]").arg(watermarkInput_), mark, QStringLiteral("w"));
        video = graph_.node(video + markIn,
                            QStringLiteral("overlay=x=%1:y=%2:eof_action=repeat")
                                .arg(int(std::lround(l * W)))
                                .arg(int(std::lround(t * H))),
                            QStringLiteral("v"));
      } else {
        IM_Logger::share().error(QStringLiteral("watermark left out: the picture size is unknown"));
      }
    }
    if (watermarkText_ && opacity > 0) {
      const TEXTITEM& ti = w.textItem;
      const tagFRECT r = w.rcText;
      const double l = std::clamp<double>(r.left, 0, 1), t = std::clamp<double>(r.top, 0, 1);
      const double rr = std::clamp<double>(r.right, 0, 1);

      // The file fontconfig picks for the family and style (drawtext's own
      // lookup takes a family name only, without a style); the family name
      // when none is found or the face is not the file's first.
      QString family = item_.watermarkTextFontName().trimmed();
      if (family.isEmpty()) family = QStringLiteral("Sans");
      const WatermarkFontFile file = WatermarkTextFontFile(family, ti.nFontStyle);
      const QString font = !file.path.isEmpty() && file.index == 0 ? opt(QStringLiteral("fontfile"), file.path)
                                                                   : opt(QStringLiteral("font"), family);
      int H = 0, W = 0;
      if (!outputDims(&W, &H)) H = 0;
      // Inside its frame, a margin from the frame's edges.
      const int fontSize = WatermarkTextPixelSize(item_, H);
      const int margin = WatermarkTextMargin(fontSize);
      QString x = QStringLiteral("w*%1+%2").arg(num(l)).arg(margin);
      if (ti.nAlignment == 1) x = QStringLiteral("w*%1-text_w/2").arg(num((l + rr) / 2));
      else if (ti.nAlignment == 2) x = QStringLiteral("w*%1-text_w-%2").arg(num(rr)).arg(margin);
      const bool colourSet = ti.textColor.r || ti.textColor.g || ti.textColor.b || ti.textColor.a;
      const double alpha = (colourSet ? std::clamp(ti.textColor.a, 0, 255) / 255.0 : 1.0) * opacity / 100.0;
      auto colour = [](const RGBCOLOR& c, double a) {
        return QStringLiteral("0x%1%2%3@%4")
            .arg(std::clamp(c.r, 0, 255), 2, 16, QLatin1Char('0'))
            .arg(std::clamp(c.g, 0, 255), 2, 16, QLatin1Char('0'))
            .arg(std::clamp(c.b, 0, 255), 2, 16, QLatin1Char('0'))
            .arg(num(a, 3));
      };
      QString draw = QStringLiteral("drawtext=expansion=none:") + opt(QStringLiteral("text"), item_.watermarkText()) +
                     QLatin1Char(':') + font +
                     QStringLiteral(":fontsize=%1").arg(fontSize) +
                     QStringLiteral(":fontcolor=") + colour(colourSet ? ti.textColor : RGBCOLOR{255, 255, 255, 255}, alpha) +
                     QLatin1Char(':') + opt(QStringLiteral("x"), x) + QLatin1Char(':') +
                     opt(QStringLiteral("y"), QStringLiteral("h*%1+%2").arg(num(t)).arg(margin));
      if (ti.bOutline && ti.nOutlineWidth > 0)
        draw += QStringLiteral(":borderw=%1:bordercolor=").arg(std::min(ti.nOutlineWidth, 50)) + colour(ti.outlineColor, alpha);
      if (ti.bShadow)
        draw += QStringLiteral(":shadowx=%1:shadowy=%2:shadowcolor=")
                    .arg(std::clamp(ti.shadow.nOffsetX, -50, 50))
                    .arg(std::clamp(ti.shadow.nOffsetY, -50, 50)) +
                colour(ti.shadow.color, alpha * (ti.shadow.color.a ? ti.shadow.color.a / 255.0 : 1.0));
      video = graph_.chain(video, {draw}, QStringLiteral("v"));
    }
    if (videoEncoder_.hardware)
      video = graph_.chain(video, {QStringLiteral("format=nv12"), QStringLiteral("hwupload")}, QStringLiteral("v"));
    if (preview_) {
      // The player's output pad; a graph that changes nothing stays empty.
      if (video == QLatin1String(kPreviewInput)) {
        graph_.statements.clear();
      } else {
        QString& last = graph_.statements.last();
        Q_ASSERT(last.endsWith(video));
        last = last.left(last.size() - video.size()) + QLatin1String(kPreviewOutput);
      }
    }
  }
  if (audioInGraph) {
    QStringList post;
    const int volume = info_.effect.nVolume;
    if (volume != 100) post << QStringLiteral("volume=%1").arg(num(std::max(0, volume) / 100.0, 4));
    if (soundUnderEveryPicture())
      post << (job_.expectedDuration > 0
                   ? QStringLiteral("apad=whole_dur=%1").arg(num(job_.expectedDuration + kDvSoundMargin))
                   : QStringLiteral("apad=pad_dur=%1").arg(num(kDvSoundMargin)));
    audio = graph_.chain(audio, post, QStringLiteral("a"));
  }

  auto mapOf = [](const QString& label) {
    // An input stream's label maps as "file:stream"; a graph output with brackets.
    if (label.size() > 2 && label.at(1).isDigit()) return label.mid(1, label.size() - 2);
    return label;
  };
  if (videoOut_) {
    if (blackVideo_) videoMap_ = QStringLiteral("%1:v:0").arg(blackInput_);
    else if (copyVideo_) videoMap_ = QStringLiteral("%1:%2").arg(sectionInputs_.first()).arg(videoSpec_);
    else videoMap_ = mapOf(video);
  }
  if (audioOut_) {
    if (silentAudio_) audioMap_ = QStringLiteral("%1:a:0").arg(silentInput_);
    else if (copyAudio_) audioMap_ = QStringLiteral("%1:%2").arg(sectionInputs_.first()).arg(audioSpec_);
    else audioMap_ = mapOf(audio);
  }
  return true;
}

qint64 Builder::videoTargetBitrate() const {
  const tagVideoEncParam& v = params_.video;
  const QString enc = videoEncoder_.encoder;
  const qint64 bitrate = v.nBitrate > 0 ? v.nBitrate : 0;
  if (dvdOutput_) return std::clamp<qint64>(bitrate > 0 ? bitrate : 5000000, 1000000, 9800000);
  if (IsFixedRateVideoEncoder(enc)) return 0;
  if (bitrate > 0) return bitrate;
  if (IsQualityDefaultVideoEncoder(enc) || enc == QLatin1String("libvpx-vp9") ||
      enc == QLatin1String("libaom-av1") || enc == QLatin1String("mjpeg"))
    return 0;
  // Neither a rate nor a quality mode: the source's rate, else a guess from
  // the picture's size and rate.
  if (info_.nVideoBitrate > 0) return info_.nVideoBitrate;
  const double rate = outRate_ > 0 ? outRate_ : info_.dFrameRate;
  int pw = outWidth_, ph = outHeight_;
  if (pw <= 0 || ph <= 0) {
    if (!pictureDims(&pw, &ph)) pw = ph = 0;
  }
  return pw > 0 && ph > 0
             ? std::clamp<qint64>(qint64(double(pw) * ph * (rate > 0 ? rate : 25) * 0.12), 256000, 50000000)
             : 2000000;
}

qint64 Builder::audioTargetBitrate() const {
  if (!EncoderTakesBitrate(audioEncoder_) || audioEncoder_ == QLatin1String("libopencore_amrnb")) return 0;
  qint64 b = params_.audio.nBitrate > 0 ? params_.audio.nBitrate : 0;
  if (audioEncoder_ == QLatin1String("mp2")) b = b > 0 ? std::min<qint64>(b, 384000) : (dvdOutput_ ? 224000 : 0);
  if (audioEncoder_ == QLatin1String("ac3") && b > 0) b = std::min<qint64>(b, 640000);
  if (dvdOutput_ && audioEncoder_ == QLatin1String("ac3")) b = std::min<qint64>(b > 0 ? b : 192000, 448000);
  return b;
}

PlannedBitrates Builder::planBitrates() {
  plan_ = true;
  PlannedBitrates out;
  if (!resolveSource() || !resolveSections() || !resolveStreams()) return out;
  decideCopies();
  if (!resolveVideoOutput() || !resolveAudioOutput()) return out;
  if (!videoOut_) {
    out.video = 0;
  } else if (copyVideo_) {
    out.video = info_.nVideoBitrate > 0 ? info_.nVideoBitrate : -1;
  } else {
    const qint64 target = videoTargetBitrate();
    out.video = target > 0 ? target : -1;
  }
  if (!audioOut_) {
    out.audio = 0;
  } else if (copyAudio_) {
    out.audio = info_.nAudioBitrate > 0 ? info_.nAudioBitrate : -1;
  } else if (const int bits = PcmBitsOfEncoder(audioEncoder_); bits > 0) {
    // PCM: every sample as it is.
    const int rate = outSampleRate_ > 0 ? outSampleRate_ : info_.nSampleRate;
    const int channels = outChannels_ > 0 ? outChannels_ : info_.nChannels;
    out.audio = rate > 0 && channels > 0 ? qint64(rate) * channels * bits : -1;
  } else {
    const qint64 target = audioTargetBitrate();
    out.audio = target > 0 ? target : -1;
  }
  return out;
}

PlannedStreamCopies Builder::planCopies() {
  plan_ = true;
  learnRates_ = true;
  if (!resolveSource() || !resolveSections() || !resolveStreams()) return {};
  decideCopies();
  return {copyVideo_, copyAudio_};
}

void Builder::addVideoCodecOptions(QStringList& out) {
  if (!videoOut_) return;
  if (copyVideo_) {
    out << QStringLiteral("-c:v") << QStringLiteral("copy");
    addCopiedVideoOptions(out);
    return;
  }
  const tagVideoEncParam& v = params_.video;
  const QString enc = videoEncoder_.encoder;
  out << QStringLiteral("-c:v") << enc;
  const qint64 bitrate = v.nBitrate > 0 ? v.nBitrate : 0;
  const qint64 target = videoTargetBitrate();

  if (dvdOutput_) {
    const qint64 b = target;
    const qint64 maxRate = std::clamp<qint64>(std::max<qint64>(v.nMaxBitrate, b), b, 9800000);
    out << QStringLiteral("-b:v") << QString::number(b) << QStringLiteral("-maxrate") << QString::number(maxRate)
        << QStringLiteral("-minrate") << QStringLiteral("0") << QStringLiteral("-bufsize") << QStringLiteral("1835008")
        << QStringLiteral("-g") << (outHeight_ == 576 || outHeight_ == 288 ? QStringLiteral("15") : QStringLiteral("18"))
        << QStringLiteral("-bf") << QStringLiteral("2") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
        << QStringLiteral("-aspect") << QStringLiteral("%1:%2").arg(frameAspect_.num).arg(frameAspect_.den);
  } else {
    if (IsFixedRateVideoEncoder(enc)) {
      // Fixed-rate or quality-only codecs.
    } else if (bitrate > 0) {
      out << QStringLiteral("-b:v") << QString::number(bitrate);
      if (v.bIsVBR && v.nMaxBitrate > bitrate)
        out << QStringLiteral("-maxrate") << QString::number(v.nMaxBitrate) << QStringLiteral("-bufsize")
            << QString::number(qint64(v.nMaxBitrate) * 2);
    } else if (IsQualityDefaultVideoEncoder(enc)) {
      // The encoder's own constant-quality default.
    } else if (enc == QLatin1String("libvpx-vp9") || enc == QLatin1String("libaom-av1")) {
      out << QStringLiteral("-crf") << QStringLiteral("32") << QStringLiteral("-b:v") << QStringLiteral("0");
    } else if (enc == QLatin1String("mjpeg")) {
      out << QStringLiteral("-q:v") << QStringLiteral("3");
    } else {
      out << QStringLiteral("-b:v") << QString::number(target);
      if (enc == QLatin1String("libvpx")) out << QStringLiteral("-crf") << QStringLiteral("10");
    }
    const uint32_t profile = v.VideoParamEx.videoEx.m_h264ParamEx.dwProfile;
    const uint32_t level = v.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel;
    if (enc == QLatin1String("libx264") || enc == QLatin1String("h264_vaapi")) {
      const bool hw = enc == QLatin1String("h264_vaapi");
      if (profile == 66) out << QStringLiteral("-profile:v") << (hw ? QStringLiteral("constrained_baseline") : QStringLiteral("baseline"));
      else if (profile == 77) out << QStringLiteral("-profile:v") << QStringLiteral("main");
      else if (profile == 100) out << QStringLiteral("-profile:v") << QStringLiteral("high");
      if (level >= 10 && level <= 62) out << QStringLiteral("-level:v") << QStringLiteral("%1.%2").arg(level / 10).arg(level % 10);
    } else if (enc == QLatin1String("libx265")) {
      // MP4 players of Apple's kind want HEVC tagged 'hvc1'.
      if (muxer_ == QLatin1String("mp4") || muxer_ == QLatin1String("mov") || muxer_ == QLatin1String("ipod"))
        out << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    } else if (enc == QLatin1String("prores_ks")) {
      const QString code = FourCCToString(v.dwFourCC).toLower();
      int p = 2;
      if (code == QLatin1String("apco")) p = 0;
      else if (code == QLatin1String("apcs")) p = 1;
      else if (code == QLatin1String("apch")) p = 3;
      else if (code == QLatin1String("ap4h")) p = 4;
      out << QStringLiteral("-profile:v") << QString::number(p);
    } else if (enc == QLatin1String("dnxhd")) {
      out << QStringLiteral("-profile:v") << QStringLiteral("dnxhr_hq");
    } else if (enc == QLatin1String("libxvid") && muxer_ == QLatin1String("avi")) {
      out << QStringLiteral("-tag:v") << QStringLiteral("XVID");
    }
    QString pix;
    static const QStringList k420{QStringLiteral("libx264"), QStringLiteral("libx265"), QStringLiteral("libvpx"),
                                  QStringLiteral("libvpx-vp9"), QStringLiteral("libaom-av1"), QStringLiteral("libsvtav1"),
                                  QStringLiteral("mpeg4"), QStringLiteral("libxvid"), QStringLiteral("mpeg2video"),
                                  QStringLiteral("mpeg1video"), QStringLiteral("h263"), QStringLiteral("flv"),
                                  QStringLiteral("wmv1"), QStringLiteral("wmv2"), QStringLiteral("msmpeg4"),
                                  QStringLiteral("msmpeg4v2"), QStringLiteral("libtheora")};
    if (k420.contains(enc)) pix = QStringLiteral("yuv420p");
    else if (enc == QLatin1String("mjpeg")) pix = QStringLiteral("yuvj420p");
    else if (enc == QLatin1String("prores_ks")) pix = FourCCToString(v.dwFourCC).toLower() == QLatin1String("ap4h")
                                                         ? QStringLiteral("yuva444p10le") : QStringLiteral("yuv422p10le");
    else if (enc == QLatin1String("dnxhd")) pix = QStringLiteral("yuv422p");
    else if (enc == QLatin1String("dvvideo")) pix = outHeight_ == 576 ? QStringLiteral("yuv420p") : QStringLiteral("yuv411p");
    if (!pix.isEmpty()) out << QStringLiteral("-pix_fmt") << pix;
    if (frameAspectSet_ && (enc == QLatin1String("dvvideo") || enc == QLatin1String("mpeg2video")))
      out << QStringLiteral("-aspect") << QStringLiteral("%1:%2").arg(frameAspect_.num).arg(frameAspect_.den);
  }
  if (outRate_ > 0) out << QStringLiteral("-r") << rateText(outRate_);
}

// A copied H.264 or HEVC stream taken from an MP4-like source holds its
// pictures with length prefixes and its parameter sets in the header. AVI,
// the MPEG streams and raw files need them with start codes in the stream
// itself (Annex B); players other than FFmpeg's read nothing else. A stream
// that already has start codes passes the filter unchanged.
void Builder::addCopiedVideoOptions(QStringList& out) const {
  const ProgramInfoPtr program = item_.programInfo();
  AVCodecID codec = EncoderCodecIDForFourCC(info_.dwVideoFourCC);
  if (program)
    if (const auto v = program->videoStreamInfos().itemWithID(info_.nCurVideoStreamID))
      if (!v->codecName().isEmpty())
        if (const AVCodecDescriptor* d =
                avcodec_descriptor_get_by_name(v->codecName().toLatin1().constData()))
          codec = d->id;
  static const QStringList kAnnexBMuxers{QStringLiteral("avi"),  QStringLiteral("mpegts"),
                                         QStringLiteral("mpeg"), QStringLiteral("vob"),
                                         QStringLiteral("dvd"),  QStringLiteral("svcd"),
                                         QStringLiteral("h264"), QStringLiteral("hevc")};
  const bool avi = muxer_ == QLatin1String("avi");
  if (kAnnexBMuxers.contains(muxer_)) {
    if (codec == AV_CODEC_ID_H264) {
      out << QStringLiteral("-bsf:v") << QStringLiteral("h264_mp4toannexb");
      if (avi) out << QStringLiteral("-tag:v") << QStringLiteral("H264");
    } else if (codec == AV_CODEC_ID_HEVC) {
      out << QStringLiteral("-bsf:v") << QStringLiteral("hevc_mp4toannexb");
      if (avi) out << QStringLiteral("-tag:v") << QStringLiteral("HEVC");
    }
  }
  // Players of Apple's kind read HEVC in MP4 and QuickTime only when it is
  // tagged 'hvc1' (FFmpeg copies it as 'hev1').
  if (codec == AV_CODEC_ID_HEVC && (muxer_ == QLatin1String("mp4") || muxer_ == QLatin1String("mov") ||
                                    muxer_ == QLatin1String("ipod")))
    out << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
  // AVI states one frame rate for the stream; without it the muxer takes the
  // source's time base (twice the rate for most MP4 H.264 streams).
  if (avi) {
    const double rate = info_.dLosslessFrameRate > 0 ? info_.dLosslessFrameRate : info_.dFrameRate;
    if (rate > 0 && std::isfinite(rate)) out << QStringLiteral("-r") << rateText(rate);
  }
}

void Builder::addAudioCodecOptions(QStringList& out) {
  if (!audioOut_) return;
  if (copyAudio_) {
    out << QStringLiteral("-c:a") << QStringLiteral("copy");
    return;
  }
  out << QStringLiteral("-c:a") << audioEncoder_;
  if (const qint64 b = audioTargetBitrate(); b > 0) out << QStringLiteral("-b:a") << QString::number(b);
  if (outSampleRate_ > 0) out << QStringLiteral("-ar") << QString::number(outSampleRate_);
  if (outChannels_ > 0) out << QStringLiteral("-ac") << QString::number(outChannels_);
}

// The tags the metadata editor gave the item live in its ID3 information;
// only a DVD item's record gets a copy of them. A record without tags of its
// own takes them from there, built afresh from the fields: the cover picture
// may have been chosen after the editor last built its block.
void Builder::takeEditedTags() {
  if (params_.metaDataInfo.bValid) return;
  const IM_ID3InfoPtr id3 = item_.ID3Info();
  if (!id3 || !id3->hasLoadID3Info) return;
  IM_ID3Info edited = *id3;
  edited.setDataInfoToEncoding();
  params_.metaDataInfo = edited.encodingMetaData();
}

void Builder::addMetadata(QStringList& out) {
  out << QStringLiteral("-map_metadata")
      << (options_.keepMetadata && !options_.forcedParams ? QString::number(sectionInputs_.value(0, 0))
                                                          : QStringLiteral("-1"));
  const bool mp4Family = muxer_ == QLatin1String("mp4") || muxer_ == QLatin1String("ipod") ||
                         muxer_ == QLatin1String("mov") || muxer_ == QLatin1String("3gp");
  const tagMetaDataInfo& m = params_.metaDataInfo;
  auto tag = [&](const char* key, const QString& value) {
    if (!value.trimmed().isEmpty()) out << QStringLiteral("-metadata") << QLatin1String(key) + QLatin1Char('=') + value;
  };
  if (m.bValid) {
    tag("title", WCharToString(m.szTitle, std::size(m.szTitle)));
    tag("artist", WCharToString(m.szArtist, std::size(m.szArtist)));
    tag("album", WCharToString(m.szAlbum, std::size(m.szAlbum)));
    tag("album_artist", WCharToString(m.szAlbumArtist, std::size(m.szAlbumArtist)));
    tag("genre", WCharToString(m.szGenre, std::size(m.szGenre)));
    tag("comment", WCharToString(m.szComment, std::size(m.szComment)));
    tag("description", WCharToString(m.szDescription, std::size(m.szDescription)));
    QString date = WCharToString(m.szReleaseDate, std::size(m.szReleaseDate));
    if (date.trimmed().isEmpty() && m.nYear > 0) date = QString::number(m.nYear);
    tag("date", date);
    tag("track", WCharToString(m.szTrackNumber, std::size(m.szTrackNumber)));
    tag("disc", WCharToString(m.szDiscNumber, std::size(m.szDiscNumber)));
    tag("show", WCharToString(m.szShow, std::size(m.szShow)));
    if (m.nSeason > 0) tag("season_number", QString::number(m.nSeason));
    if (m.nEpisode > 0) tag("episode_sort", QString::number(m.nEpisode));
    if (mp4Family && (m.nVideoKind == 0 || m.nVideoKind == 9 || m.nVideoKind == 10 || m.nVideoKind == 100))
      tag("media_type", QString::number(m.nVideoKind == 100 ? 1 : m.nVideoKind));
    // The HD flag of a video, from the size the picture is written at (known
    // when the record sets it or the picture is copied).
    const int w = copyVideo_ ? info_.nWidth : outWidth_;
    const int h = copyVideo_ ? info_.nHeight : outHeight_;
    if (mp4Family && videoOut_ && m.nVideoKind != 100 && w > 0 && h > 0)
      tag("hd_video", QString::number(h >= 1080 || w >= 1920 ? 2 : (h >= 720 || w >= 1280 ? 1 : 0)));
  }
  if (coverInput_ >= 0 && muxer_ == QLatin1String("mp3")) out << QStringLiteral("-id3v2_version") << QStringLiteral("3");

  const tagVideoEncParam& v = params_.video;
  if (videoOut_ && (v.emViewAngel == 360 || v.emView3DMode == 1 || v.emView3DMode == 2)) {
    const QString stereo = v.emView3DMode == 1 ? QStringLiteral("left_right")
                           : v.emView3DMode == 2 ? QStringLiteral("top_bottom") : QStringLiteral("mono");
    if (muxer_ == QLatin1String("matroska") || muxer_ == QLatin1String("webm"))
      out << QStringLiteral("-metadata:s:v:0") << QStringLiteral("stereo_mode=") + stereo;
    // Container tags (the Matroska muxer keeps "stereo_mode" for the stream).
    if (v.emViewAngel == 360) tag("spherical", QStringLiteral("equirectangular"));
    if (v.emView3DMode == 1 || v.emView3DMode == 2) tag("stereo3d", stereo);
  }
}

void Builder::addChapters(QStringList& out) {
  if (chaptersInput_ >= 0) out << QStringLiteral("-map_chapters") << QString::number(chaptersInput_);
  else if (!pipe_ && !options_.forcedParams && options_.exportChapters && sections_.size() <= 1)
    out << QStringLiteral("-map_chapters") << QString::number(sectionInputs_.value(0, 0));
  else
    out << QStringLiteral("-map_chapters") << QStringLiteral("-1");
}

void Builder::addOutputOptions() {
  QStringList& args = job_.arguments;
  const QString threads = options_.threads > 0 ? QString::number(options_.threads) : QString();
  // Global: the filter graph's worker threads.
  if (!threads.isEmpty())
    args << QStringLiteral("-filter_threads") << threads
         << QStringLiteral("-filter_complex_threads") << threads;
  if (videoEncoder_.hardware) args << QStringLiteral("-vaapi_device") << videoEncoder_.device;
  args << inputArgs_;
  if (!graph_.isEmpty()) args << QStringLiteral("-filter_complex") << graph_.text();
  if (videoOut_) args << QStringLiteral("-map") << videoMap_;
  if (audioOut_) args << QStringLiteral("-map") << audioMap_;
  if (coverInput_ >= 0) args << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(coverInput_);
  if (!videoOut_ && coverInput_ < 0) args << QStringLiteral("-vn");
  if (!audioOut_) args << QStringLiteral("-an");
  args << QStringLiteral("-sn") << QStringLiteral("-dn");
  addVideoCodecOptions(args);
  addAudioCodecOptions(args);
  if (coverInput_ >= 0) {
    const int k = videoOut_ ? 1 : 0;
    const QString ext = QFileInfo(WCharToString(params_.metaDataInfo.szPicturePath,
                                                std::size(params_.metaDataInfo.szPicturePath)))
                            .suffix()
                            .toLower();
    const bool keep = ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png");
    args << QStringLiteral("-c:v:%1").arg(k) << (keep ? QStringLiteral("copy") : QStringLiteral("mjpeg"))
         << QStringLiteral("-disposition:v:%1").arg(k) << QStringLiteral("attached_pic");
    if (muxer_ == QLatin1String("mp3"))
      args << QStringLiteral("-metadata:s:v:%1").arg(k) << QStringLiteral("title=Album cover")
           << QStringLiteral("-metadata:s:v:%1").arg(k) << QStringLiteral("comment=Cover (front)");
  }
  args << outputSeek_;
  addMetadata(args);
  addChapters(args);
  const bool mp4Family = muxer_ == QLatin1String("mp4") || muxer_ == QLatin1String("ipod") ||
                         muxer_ == QLatin1String("mov") || muxer_ == QLatin1String("3gp") ||
                         muxer_ == QLatin1String("3g2");
  QStringList movflags;
  if (mp4Family && options_.httpMp4Repair) movflags << QStringLiteral("+faststart");
  if (mp4Family && videoOut_ &&
      (params_.video.emViewAngel == 360 || params_.video.emView3DMode == 1 || params_.video.emView3DMode == 2))
    movflags << QStringLiteral("+use_metadata_tags");
  if (!movflags.isEmpty()) args << QStringLiteral("-movflags") << movflags.join(QString());
  if ((copyVideo_ || copyAudio_) && !mp4Family) args << QStringLiteral("-avoid_negative_ts") << QStringLiteral("make_zero");
  if (dvdOutput_ && muxer_ == QLatin1String("dvd"))
    args << QStringLiteral("-muxrate") << QStringLiteral("10080000") << QStringLiteral("-packetsize") << QStringLiteral("2048");
  args << QStringLiteral("-max_muxing_queue_size") << QStringLiteral("4096");
  // An output option: it limits this output's encoders, not the decoders.
  if (!threads.isEmpty()) args << QStringLiteral("-threads") << threads;
  args << QStringLiteral("-f") << muxer_ << job_.outputPath;
}

}  // namespace

// ---------------------------------------------------------------------------

QString PictureEffectFilters(const tagEffectData& effect) {
  // Deinterlacing is not part of this chain: it runs first, on the source's fields.
  QStringList f;
  QStringList eq;
  const int b = std::clamp(effect.nBrightness, -100, 100);
  const int c = std::clamp(effect.nContrast, -100, 100);
  const int s = std::clamp(effect.nSaturation, -100, 100);
  if (b) eq << QStringLiteral("brightness=%1").arg(num(b / 200.0, 4));
  if (c) eq << QStringLiteral("contrast=%1").arg(num(1.0 + c / 100.0, 4));
  if (s) eq << QStringLiteral("saturation=%1").arg(num(1.0 + s / 100.0, 4));
  if (!eq.isEmpty()) f << QStringLiteral("eq=") + eq.join(QLatin1Char(':'));
  if (effect.bEnhance) f << QStringLiteral("pp=al") << QStringLiteral("unsharp=5:5:0.4:5:5:0");
  const QString preset = presetFilters(WCharToString(effect.szEffectGUID, std::size(effect.szEffectGUID)));
  if (!preset.isEmpty()) f << preset;
  return f.join(QLatin1Char(','));
}

QString DeinterlaceFilter(int style) { return deinterlaceFilter(style); }

QStringList EffectPresetGUIDs() {
  QStringList out;
  for (const auto& p : kEffectPresets) out << QString::fromLatin1(p.guid);
  return out;
}

QString PreviewGraphMpvFilter(const QString& graph) {
  if (graph.isEmpty()) return {};
  return QStringLiteral("lavfi=%%1%").arg(graph.toUtf8().size()) + graph;
}

FFmpegJob BuildConversionJob(const IM_MediaItem& item, const QString& temporaryOutput,
                             const ConversionOptions& options) {
  Builder builder(item, temporaryOutput, options);
  return builder.build();
}

PlannedBitrates PlanOutputBitrates(const IM_MediaItem& item) {
  if (!item.mediaInfo() || !item.encodeParam()) return {};
  const ConversionOptions options;
  Builder builder(item, QString(), options);
  return builder.planBitrates();
}

PlannedStreamCopies PlanStreamCopies(const IM_MediaItem& item, const ConversionOptions& options) {
  if (!item.mediaInfo() || (!item.encodeParam() && !options.forcedParams)) return {};
  Builder builder(item, QString(), options);
  return builder.planCopies();
}

PreviewFilterGraph BuildPreviewFilterGraph(const IM_MediaItem& item, const QString& temporaryFolder) {
  ConversionOptions options;  // no hardware encoder: the graph ends in memory
  options.temporaryFolder = temporaryFolder;
  Builder builder(item, QString(), options);
  return builder.buildPreview();
}

QString ConcatListText(const QStringList& segments) {
  QString text = QStringLiteral("ffconcat version 1.0\n");
  for (const QString& s : segments)
    text += QStringLiteral("file ") + FFmpegArgConcatQuote(QFileInfo(s).absoluteFilePath()) + QLatin1Char('\n');
  return text;
}

FFmpegJob BuildConcatJob(const QStringList& segments, const QString& listFile, const QString& temporaryOutput,
                         const tagEncodeParamEx& params) {
  FFmpegJob job;
  job.outputPath = temporaryOutput.isEmpty() ? QString() : QFileInfo(temporaryOutput).absoluteFilePath();
  job.containerFormat = MuxerForContainer(params.dwFourCC);
  if (segments.isEmpty()) job.error = QStringLiteral("There is nothing to join.");
  for (const QString& s : segments)
    if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
      job.error = QStringLiteral("A file name with a line break cannot be joined.");
  if (job.outputPath.isEmpty()) job.error = QStringLiteral("No output file was given.");
  if (job.containerFormat.isEmpty())
    job.error = QStringLiteral("The output format \"%1\" is not supported.").arg(FourCCToString(params.dwFourCC).trimmed());
  if (!job.error.isEmpty()) return job;
  job.arguments << QStringLiteral("-y") << QStringLiteral("-nostdin") << QStringLiteral("-hide_banner")
                << QStringLiteral("-loglevel") << QStringLiteral("error") << QStringLiteral("-progress")
                << QStringLiteral("pipe:1") << QStringLiteral("-nostats") << QStringLiteral("-f")
                << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0") << QStringLiteral("-i")
                << QFileInfo(listFile).absoluteFilePath() << QStringLiteral("-map") << QStringLiteral("0")
                << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-map_metadata")
                << QStringLiteral("-1");
  const QString& m = job.containerFormat;
  if (m == QLatin1String("mp4") || m == QLatin1String("ipod") || m == QLatin1String("mov"))
    job.arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
  if (m == QLatin1String("dvd"))
    job.arguments << QStringLiteral("-muxrate") << QStringLiteral("10080000") << QStringLiteral("-packetsize")
                  << QStringLiteral("2048");
  job.arguments << QStringLiteral("-f") << job.containerFormat << job.outputPath;
  job.copiesVideo = params.bVideoDisable == 0;
  job.copiesAudio = params.bAudioDisable == 0;
  return job;
}

QString ExtensionForContainer(uint32_t containerFourCC) { return EncoderContainerExtension(containerFourCC); }
int ThreadBudget(int cores, int running) {
  if (running <= 1) return 0;
  return std::max(1, cores / running);
}

