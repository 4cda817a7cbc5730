#pragma once
// Fixed-layout records exchanged between the application and the engines
// (conversion, effect player, probing). Plain, trivially copyable structs:
// they are copied whole by value, and a window edits a working copy that its
// caller copies back in one step. Wide text is 32-bit characters, always
// zero-terminated inside its field (write it with StringToWChar, which
// truncates). Where a size is part of the contract it is asserted.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---------------------------------------------------------------------------
// Geometry and colour

struct tagRECT {  // crop rectangle: source-video pixels, origin top-left
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct tagFRECT {
  float left;
  float top;
  float right;
  float bottom;
};

struct RGBCOLOR {  // components 0..255
  int32_t r;
  int32_t g;
  int32_t b;
  int32_t a;
};

struct SHADOWPARAM {
  RGBCOLOR color;
  int32_t nOffsetX;
  int32_t nOffsetY;
  int32_t nBlur;
};

// ---------------------------------------------------------------------------
// Picture effects (volume first), rotation

struct tagEffectData {
  int32_t nVolume;            // percent; 100 leaves the sound as it is
  int32_t nBrightness;        // 0 neutral
  int32_t nContrast;          // 0 neutral
  int32_t nSaturation;        // 0 neutral
  uint32_t uReserved;         // carried along by copies
  int32_t bEnhance;           // non-zero: automatic enhancement
  char32_t szEffectGUID[64];  // preset identifier; empty: none
  int32_t nDeinterlaceStyle;  // 0 none, 1 repeat odd, 2 repeat even, 3 odd interpolate, 4 even interpolate
};

struct tagRotationData {  // written by the effect player's rotate and flip operations
  uint32_t uRotateAngle;  // 0, 90, 180 or 270 degrees clockwise
  int32_t nFlip;          // bit 1 horizontal, bit 2 vertical
  uint8_t bChanged;       // non-zero once the user rotated or flipped
};

// ---------------------------------------------------------------------------
// Watermark and external subtitle styling

struct TEXTITEM {
  char32_t szText[1024];
  char32_t szFontName[128];
  RGBCOLOR textColor;
  int32_t nFontStyle;     // bit 1 italic, bit 2 bold
  uint32_t uFontSize;     // points
  int32_t nAlignment;     // 0 left, 1 centre, 2 right
  SHADOWPARAM shadow;
  int32_t bShadow;
  int32_t nOutlineWidth;
  RGBCOLOR outlineColor;
  int32_t bOutline;
  int32_t nLineSpacing;
  int32_t nReserved;
  uint32_t uReserved1;
  uint32_t uReserved2;
};

struct tagWatermarkEffect {
  uint8_t bEnable;             // a watermark is drawn
  uint8_t bUseImage;           // 1 image, 0 text
  char32_t szImagePath[1024];
  TEXTITEM textItem;
  tagFRECT rcImage;            // position and size, fractions of the picture (0..1)
  tagFRECT rcText;
  int32_t nOpacity;            // percent, 100 opaque
};

struct tagExternalSubtitle {
  uint8_t bUseExternal;          // an external subtitle file is burnt in
  char32_t szPath[1024];
  tagFRECT rcPosition;           // fractions of the picture
  int32_t nCodePage;             // text encoding number; -1 automatic
  uint8_t bUseCustomPos;         // rcPosition / fVerticalPosPercent set by the user
  char szCharset[1024];          // IANA name of the file's text encoding ("" automatic)
  char32_t szFontName[1024];
  int32_t nFontSize;             // points
  int32_t nFontStyle;            // bit 1 italic, bit 2 bold
  RGBCOLOR color;
  float fVerticalPosPercent;     // 0.0 top .. 1.0 bottom
  float fFontScale;              // 1.0 unscaled
  int32_t nTransparency;         // 0 opaque .. 100 invisible
  int32_t nReserved;
};

// ---------------------------------------------------------------------------
// Encode parameters

struct tagH264ParamEx {
  uint32_t dwProfile;          // 66 baseline, 77 main, 100 high; 0 encoder default
  uint32_t dwComplexityLevel;  // level times ten (31 = 3.1); 0 encoder default
  int32_t nReserved[6];
};

struct tagVideoParamEx {
  struct {
    tagH264ParamEx m_h264ParamEx;
  } videoEx;
};

struct tagVideoEncParam {
  uint32_t dwFourCC;       // codec ('H264', 'MP4V', 'MP2V', …)
  int32_t nWidth;          // output size in pixels
  int32_t nHeight;
  double dFrameRate;       // frames per second
  int32_t nBitrate;        // bits per second
  int32_t bIsVBR;
  int32_t nMaxBitrate;     // bits per second
  int32_t nResizeStyle;    // 1 keep the picture as it is (needed for a stream copy)
  int32_t nInterpolation;  // 0 none
  int32_t emViewAngel;     // VR view angle: 0 or 360
  int32_t emView3DMode;    // 3D layout: 0 none, 1 left-right, 2 top-bottom
  uint32_t dwNorm;         // 1 PAL, 2 NTSC
  uint32_t dwFormat;
  uint32_t dwAspect;
  int32_t nBitsDepth;
  uint32_t dwCompression;  // picture format FourCC ('YV12')
  tagVideoParamEx VideoParamEx;
};

struct tagAudioEncParam {
  uint32_t dwFourCC;       // codec ('AAC ', 'AC3 ', 'MP3 ', …)
  int32_t nSampleRate;     // Hz
  int32_t nChannels;
  int32_t nBitrate;        // bits per second
  int32_t bIsVBR;
  int32_t nMaxBitrate;
  int32_t nBitsPerSample;
};

// Metadata written into the output. No pointers: the record is stored as raw
// bytes; the cover picture is named by path.
struct tagMetaDataInfo {
  int32_t bValid;                 // non-zero: write these fields
  char32_t szTitle[256];
  char32_t szArtist[256];
  char32_t szAlbum[256];
  char32_t szAlbumArtist[256];
  char32_t szGenre[128];
  char32_t szComment[1024];
  char32_t szDescription[1024];
  char32_t szReleaseDate[64];
  char32_t szTrackNumber[32];
  char32_t szDiscNumber[32];
  char32_t szShow[256];
  int32_t nSeason;
  int32_t nEpisode;
  int32_t nVideoKind;             // 0 home video, 9 movie, 10 TV show, 100 music
  int32_t nYear;
  char32_t szPicturePath[1024];   // cover picture file; "" none
};

// Automatic-field bits of encAutoFlag (the field follows the source and is
// then fitted by Smart-Fit).
enum : int32_t {
  kEncAutoResolution = 2,
  kEncAutoFrameRate = 4,
  kEncAutoVideoBitrate = 8,
  kEncAutoSampleRate = 16,
  kEncAutoChannels = 32,
  kEncAutoAudioBitrate = 64,
};

struct tagEncodeParamFields {
  tagVideoEncParam video;
  tagAudioEncParam audio;
  int32_t bVideoDisable;   // non-zero: no video in the output
  int32_t bAudioDisable;   // non-zero (-1): no audio in the output
  uint32_t dwFourCC;       // container ('MMP4', 'MOV ', 'mpg2', …)
  tagMetaDataInfo metaDataInfo;
  int32_t bUse2Dto3D;
  int32_t type2Dto3D;
  int32_t offset2Dto3D;
  int32_t encAutoFlag;     // kEncAuto* bits
  int32_t bEncodeDVDVideo; // last field covered by whole-record copies
};

// The whole record keeps the size the stored settings have always had.
struct tagEncodeParamEx : tagEncodeParamFields {
  uint8_t reserved[70480 - sizeof(tagEncodeParamFields)];
};

// ---------------------------------------------------------------------------
// Stream facts held by a media item

struct tagVideoInfo {      // first two fields: picture width and height
  int32_t nWidth;
  int32_t nHeight;
  double dFrameRate;
  int32_t nBitrate;        // bits per second, 0 unknown
  uint32_t dwFourCC;
  int32_t nAspectNum;      // display aspect ratio, 0 unknown
  int32_t nAspectDen;
  int32_t nRotation;       // degrees clockwise from the container's display matrix
};

struct tagAudioInfo {
  int32_t nSampleRate;
  int32_t nChannels;
  int32_t nBitrate;
  uint32_t dwFourCC;
  int32_t nBitsPerSample;
};

struct tagVideoDecodeParam {
  int32_t nStreamID;       // stream to decode; -1 the default one
  int32_t nThreads;        // 0 automatic
  int32_t bDeinterlace;
  int32_t nReserved;
};

struct tagAudioDecodeParam {
  int32_t nStreamID;
  int32_t nOutSampleRate;  // 0 the stream's
  int32_t nOutChannels;
  int32_t nReserved;
};

// ---------------------------------------------------------------------------
// The media-information record of one item (source facts and per-item edits)

struct tagMediaInfo {
  char32_t szSrcPath[256];         // source path; the first 1024 bytes of the record
  int32_t nWidth;                  // source picture
  int32_t nHeight;
  double dFrameRate;
  int32_t nLosslessWidth;          // size and rate a stream copy would keep
  int32_t nLosslessHeight;
  double dLosslessFrameRate;
  int32_t nSampleRate;             // source audio
  int32_t nChannels;
  int32_t nAudioBitrate;           // bits per second
  int32_t nVideoBitrate;
  uint32_t dwVideoFourCC;
  uint32_t dwAudioFourCC;
  uint32_t dwContainerFourCC;
  double dDuration;                // seconds
  int64_t nFileSize;               // bytes
  int32_t nVRViewAngle;            // 0 or 360
  int32_t nVR3DLayout;             // 0 none, 1 left-right, 2 top-bottom
  int32_t nCurVideoStreamID;       // the streams chosen for conversion; -1 none
  int32_t nCurAudioStreamID;
  int32_t nCurSubtitleStreamID;
  tagRECT rcCrop;
  tagEffectData effect;
  tagRotationData rotation;
  int32_t nImageResizeModel;       // aspect: 0 full screen, 1 original, 2 16:9, 3 4:3, 4 letterbox, 5 pan&scan
  int32_t nOutputWidth;            // picture size the edits were made for
  int32_t nOutputHeight;
  uint8_t bDecVideoStreamLossless; // the encode record's video part copies the source stream
  uint8_t bDecAudioStreamLossless; // the encode record's audio part copies the source stream
  uint8_t bCanStreamCopy;          // the source's streams can be copied at all
  uint8_t bKeepOriginalAudio;      // 0: the audio is replaced by szReplaceAudioPath
  int32_t nPendingEditCount;       // edits that need decoding (must be 0 for a copy)
  int32_t nHasVideo;               // non-zero when the source has a picture
  int32_t nHasAudio;               // non-zero when the source has sound
  char32_t szReplaceAudioPath[1024];
};

static_assert(std::is_trivially_copyable_v<tagEncodeParamEx>);
static_assert(std::is_trivially_copyable_v<tagMediaInfo>);
static_assert(sizeof(tagRECT) == 16);
static_assert(sizeof(tagFRECT) == 16);
static_assert(sizeof(RGBCOLOR) == 16);
static_assert(sizeof(SHADOWPARAM) == 28);
static_assert(sizeof(TEXTITEM) == 4708);
static_assert(sizeof(tagEffectData) == 284);
static_assert(sizeof(tagWatermarkEffect) == 8844);
static_assert(sizeof(tagExternalSubtitle) == 9284);
static_assert(sizeof(tagEncodeParamEx) == 70480);
static_assert(offsetof(tagEncodeParamFields, video) == 0);
static_assert(offsetof(tagVideoEncParam, nWidth) == 4 && offsetof(tagVideoEncParam, nHeight) == 8);
static_assert(offsetof(tagMediaInfo, nWidth) == 1024);
