#pragma once
// Turns a media item and its encode record into the argument list of one
// `ffmpeg` run (never a shell command line). Pure: nothing is started here.
//
// Honoured from the item: the selected video and audio streams, trim
// sections (kept ranges joined in order), crop, rotation and flips, aspect
// mode, picture effects (brightness, contrast, saturation, deinterlace),
// volume, watermark (image or text), the chosen inner subtitle or the
// external subtitle with its style (burnt in), replacement audio, metadata,
// chapters, the stream-copy flags of its media information; from the record:
// container, codecs, size, frame rate, bit rates, channels, sample rate,
// H.264 profile and level, VR metadata, disabled streams.

#include "IM_MediaItem.h"

#include <QSize>
#include <QString>
#include <QStringList>

struct ConversionOptions {
  bool accelerateAllowed = false;  // a working hardware encoder may be used
  bool httpMp4Repair = false;      // MP4/MOV with the index first
  bool exportChapters = true;      // chapter markers of DVD titles
  bool keepMetadata = false;       // copy the source's tags
  // Merge segments: every source is encoded to exactly these output
  // parameters (the merge item's record) so the segments join by copying.
  const tagEncodeParamEx* forcedParams = nullptr;
  // The folder for the files the job writes for ffmpeg (subtitle copies,
  // chapter lists); "" puts them straight into the temporary folder.
  QString temporaryFolder;
  // Threads the run's encoders and filters may use; 0 leaves the choice to
  // ffmpeg (every core). Several runs at once get a share each (ThreadBudget)
  // instead of all competing for every core.
  int threads = 0;
};

struct FFmpegJob {
  QStringList arguments;     // after the program name; writes `outputPath`
  QString outputPath;        // the temporary output the arguments write
  QString containerFormat;   // the muxer ("mp4", "matroska", …)
  // DVD titles: ffmpeg reads the title's data from its standard input
  // ("-i pipe:0"), fed from DVDTitleStream starting at `dvdStartOffset`.
  QString dvdTitlePath;
  qint64 dvdStartOffset = 0;
  double expectedDuration = 0;   // seconds of output, for progress
  // Where the output's picture and sound come from, so that the length of a
  // result can be judged against the source's own streams.
  enum Origin : uint8_t { kNotWritten, kFromSource, kGenerated, kFromOtherFile };
  QString sourcePath;            // the source file ("" for a DVD title fed through the input)
  bool trimmed = false;          // parts of the source, not the whole of it
  Origin videoOrigin = kNotWritten;
  Origin audioOrigin = kNotWritten;
  QStringList temporaryFiles;    // to remove after the run (subtitle copies, lists)
  bool usesHardwareEncoder = false;
  bool copiesVideo = false;
  bool copiesAudio = false;
  QString error;                 // non-empty: the item cannot be converted (why)
};

// The job converting `item` into `temporaryOutput`.
FFmpegJob BuildConversionJob(const IM_MediaItem& item, const QString& temporaryOutput,
                             const ConversionOptions& options);

// The bit rates (bits per second) the conversion of `item` will encode its
// picture and its sound at, decided as BuildConversionJob decides them (a
// stream copied keeps the source's rate): 0 for a part the output does not
// have, -1 where no rate is known beforehand (the encoder works by quality,
// the source's rate is unknown, or the item cannot be converted as it is).
struct PlannedBitrates {
  qint64 video = -1;
  qint64 audio = -1;
};
PlannedBitrates PlanOutputBitrates(const IM_MediaItem& item);

// Whether the job BuildConversionJob would make with these options copies
// the source's video and audio streams as they are. Nothing is written or
// logged; a source stream whose bit rate is not recorded may be read to
// learn it when the record holds a chosen rate.
struct PlannedStreamCopies {
  bool video = false;
  bool audio = false;
};
PlannedStreamCopies PlanStreamCopies(const IM_MediaItem& item, const ConversionOptions& options);

// The job joining already-encoded segments (same codecs and parameters) into
// one file without re-encoding; `listFile` is written by the caller from
// ConcatListText().
FFmpegJob BuildConcatJob(const QStringList& segments, const QString& listFile,
                         const QString& temporaryOutput, const tagEncodeParamEx& params);
QString ConcatListText(const QStringList& segments);

// The threads each of `running` conversions started side by side gets on
// `cores` cores: cores / running, at least 1; 0 (ffmpeg's own choice, all
// cores) for a run alone.
int ThreadBudget(int cores, int running);

// Extension (with the dot) that fits the record's container, e.g. ".mp4".
QString ExtensionForContainer(uint32_t containerFourCC);

// The picture effects of an item's effect record (brightness, contrast,
// saturation, enhance, preset) as an FFmpeg filter chain, "" when neutral.
// The preview player applies the same chain so that it shows what the
// conversion makes. Deinterlacing is separate (DeinterlaceFilter).
QString PictureEffectFilters(const tagEffectData& effect);
// The filter chain of a deinterlace style (0 none … 4), "" for none.
QString DeinterlaceFilter(int style);
// Identifiers of the effect presets the engine knows, in browser order.
QStringList EffectPresetGUIDs();

// The picture part of the conversion as one filter graph for a player that
// decodes the source itself (the edit window's output pane). It is built by
// the same code as the conversion's graph, so the preview shows what the
// conversion writes: deinterlace, crop, rotation and flips, picture effects
// and presets, the external subtitle with its style or the chosen inner text
// subtitle, the aspect mode and fitting into the record's size, the image or
// text watermark.
//
// The graph has one input, the decoded source picture as a player gets it:
// every frame on the item's own time line, the file's first time stamp
// taken as 0 (as mpv and ffmpeg hand frames over by default), so no
// seeking, no trim sections, no joining and no section shifts; no hardware
// upload. Subtitles are timed against those stamps. Its input pad is
// labelled "[vin]" and its output pad "[vout]"; an image watermark is read
// by a `movie=` source inside the graph. Inner picture subtitles (a
// subtitle stream laid over the picture) need a second input and are left
// out of the preview. A picture without edits at its own size gives an
// empty graph: the player shows the decoded picture as it is.
//
// ffmpeg takes the text with -filter_complex once "[vin]" (it occurs once,
// as the first statement's input) is replaced by the input stream's label,
// e.g. "[0:v:0]", and "-map [vout]". mpv takes it as its `lavfi` video
// filter: mpv binds the graph's one open input and one open output to the
// filter's pads whatever their labels, so "[vin]" and "[vout]" stay. mpv's
// bracket quoting (`lavfi=[<graph>]`) breaks on an unpaired bracket inside
// an escaped text (a watermark text or a file name), so give mpv the form
// of PreviewGraphMpvFilter(), quoted by length.
struct PreviewFilterGraph {
  QString graph;               // "" for an item without a picture (or nothing to do)
  QSize outputSize;            // the picture size the conversion writes
  QStringList temporaryFiles;  // files written for the graph (subtitle copies); the caller removes them
  QString error;               // non-empty: no graph can be made (why)
};

// The preview graph of `item`; files the graph reads are written into
// `temporaryFolder` ("" for the system's temporary folder).
PreviewFilterGraph BuildPreviewFilterGraph(const IM_MediaItem& item, const QString& temporaryFolder);

// `graph` as one entry of mpv's "vf" option: "lavfi=%<bytes>%<graph>" (the
// length quoting takes any text); "" for an empty graph.
QString PreviewGraphMpvFilter(const QString& graph);
