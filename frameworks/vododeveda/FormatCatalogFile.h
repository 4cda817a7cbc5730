#pragma once
// The files of the format catalogue. All three are XML property lists
// (platform/PropertyList.h), readable by standard plist tools.
//
// ---------------------------------------------------------------------------
// "Format.pro" (resources, read-only): the built-in catalogue.
//
//   FormatVersion  integer   1
//   Categories     array     the top categories (tabs), in tab order
//
// A category (top category or sub-category):
//   Title          string    tab label / sub-category title (titles of the
//                            video and audio sub-categories are the output
//                            extension in upper case: "MP4", "MKV", "MP3")
//   CID            integer   category id (never -1, which is the "Recently" tab).
//                            Top categories: 1 devices, 5 web, 7 video, 8 audio
//   PixID          string    icon base name of the row
//   Defaults       dict      format keys inherited by every format below
//                            (top category, then sub-category, then the
//                            format's own keys; the nearest wins; "Attributes"
//                            dictionaries are merged key by key)
//   Categories     array     of a top category: its sub-categories
//   Formats        array     of a sub-category: its formats, in list order
//
// A format:
//   ID             integer   unique, >= 0 (47 default video, 69 default audio,
//                            84-86 and 100061-100069 the sharing sites)
//   Title          string    row title
//   FormalTitle    string    formal name: the Smart-Fit rule key and, for
//                            devices, the hardware name base (optional)
//   CategoryID     integer   the entry's category id (default: the top CID)
//   FormalCategoryID integer (default: CategoryID)
//   DeviceID       string    device name ("appletv", "thenewappletv", …)
//   PixID          string    row icon (default: the sub-category's PixID)
//   Ext            string    output extension with the dot (".mp4")
//   Container      string    container FourCC text (table below)
//   VideoEncoders  array     video codec FourCC texts, default first; empty or
//                            absent: an audio-only format (no video)
//   AudioEncoders  array     audio codec FourCC texts, default first
//   Width, Height  integer   default picture size
//   FrameRate      real      default frame rate (23.976, 29.97 and 59.94 stand
//                            for the NTSC rates 24000/1001, 30000/1001, 60000/1001)
//   VideoBitrate   integer   kbps
//   Profile, Level integer   H.264 profile (66, 77, 100) and level × 10; 0 automatic
//   SampleRate     integer   Hz
//   Channels       integer   1, 2 or 6
//   AudioBitrate   integer   kbps (lossless codecs: the nominal rate, shown only)
//   AutoFlag       integer   automatic fields: 2 size, 4 frame rate, 8 video bit
//                            rate, 16 sample rate, 32 channels, 64 audio bit rate
//   MaxWidth, MaxHeight, MaxFrameRate, MaxVideoBitrate, MaxAudioBitrate,
//   MaxChannels              limits of the settings window's choices (optional)
//   VR             bool      a VR format (larger custom sizes, never a video copy)
//   VRSuffix       bool      output names get the VR suffixes ("_360", "_LR", …)
//   QuickTime      bool      ProRes / DNxHD / Apple Intermediate format
//   ShowQuickTimeOptions bool the picker skips the codec check for it
//   BaseEstimateBitrate real size-estimate base (default: the video codec's)
//   Attributes     dict      "sameAsSource" (1: keeps the source's values; all
//                            six fields automatic), "lossless" (1), "open4K"
//                            (bool: sizes above 1920*1080 offered); other keys
//                            are free description strings
//
// Container codes: "MMP4" MP4, "M4V " M4V, "M4A " M4A/M4R, "MOV " QuickTime,
// "MKV " Matroska, "MKA " Matroska audio, "AVI ", "WMV "/"WMA " ASF, "WEBM",
// "MPEG" MPEG program stream (.mpg), "DV  ", "FLV ", "3GP ", "TS  " MPEG
// transport stream, "OGV "/"OGG " Ogg, "MP3 ", "AAC " (ADTS), "WAV ", "FLAC",
// "AIFF", "OPUS", "AC3 ", "MP2 ".
// Codec codes: those of CodecFourCC.h ("H264", "HEVC", "MP4V", "MP2V", "MP1V",
// "VP80", "VP90", "AV01", "MJPG", "WMV2", "DVSD", "APCN", "AVDN", "THEO",
// "FLV1", "H263"; "AAC ", "MP3 ", "MP2A", "AC3 ", "EAC3", "FLAC", "VORB",
// "OPUS", "ALAC", "sowt" (PCM little endian), "twos" (PCM big endian), "WMA2").
//
// ---------------------------------------------------------------------------
// "CustomFormat2.pro" (the user's catalogue folder): the custom formats.
//
//   FormatVersion  integer   1
//   Formats        array     in creation order, each:
//     ID           integer   >= 1000000, unique
//     Title        string
//     BaseID       integer   the built-in format it was made from (its
//                            sub-category, extension and encoder choices)
//     Record       dict      the encode settings (keys of
//                            FormatCatalogRecordToDictionary below)
//   A custom format whose base is missing is kept in the file untouched.
//
// "RecentFormats.plist" (beside it): the recently used formats.
//   Recent         array     format ids, newest first, at most 10, no repeats
// ---------------------------------------------------------------------------

#include "FormatCategory.h"
#include "FormatItem.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The parsed built-in catalogue.
struct FormatCatalogTree {
  QList<FormatCategoryPtr> categories;   // top categories
  QList<FormatItemPtr> items;            // every entry, in catalogue order
};

// Builds the catalogue from the property list of "Format.pro". Entries
// without an id or title, with a negative or repeated id are skipped and
// named in `problems`. False (nothing usable) when the root is not a
// dictionary with a "Categories" array.
bool FormatCatalogFromPlist(const QVariant& root, FormatCatalogTree* tree, QStringList* problems);

// The encode settings a custom format stores (all fields up to
// bEncodeDVDVideo except the metadata block), as a dictionary:
//   Container VideoDisable AudioDisable VideoFourCC Width Height FrameRate
//   VideoBitrate VideoVBR VideoMaxBitrate ResizeStyle Interpolation ViewAngle
//   View3DMode Norm VideoFormat Aspect BitsDepth Compression Profile Level
//   AudioFourCC SampleRate Channels AudioBitrate AudioVBR AudioMaxBitrate
//   BitsPerSample Use2Dto3D Type2Dto3D Offset2Dto3D AutoFlag EncodeDVDVideo
// FourCCs are four-letter strings when printable, else integers; bit rates
// in bits per second.
QVariantMap FormatCatalogRecordToDictionary(const tagEncodeParamEx& record);
// Reads it back into a zeroed record; missing keys stay 0.
void FormatCatalogRecordFromDictionary(const QVariantMap& dict, tagEncodeParamEx* record);
