#pragma once
// How a text watermark's letters are chosen and sized, in one place for the
// conversion (which draws them with ffmpeg's drawtext) and the editing
// preview (which measures them to size the watermark's frame): both use
// the same font file and the same size, so that the frame drawn over the
// preview and the letters in the picture agree.
//
// Font: the file fontconfig picks for the family and style (bold, italic),
// the way the desktop picks it. Size: the record's font size is in pixels of
// the picture the edits were made for (the item's nOutputWidth and
// nOutputHeight); a picture of another height gets the size scaled with it,
// so the text keeps its place in its frame (a fraction of the picture).

#include <QString>

#include "IM_MediaItem.h"

struct WatermarkFontFile {
  QString path;   // empty: no font found
  int index = 0;  // face in a collection file
};

// The font file of `family` ("Sans" when empty) with the style bits of the
// records (1 italic, 2 bold). Answers are kept for the life of the process.
// Any thread.
WatermarkFontFile WatermarkTextFontFile(const QString& family, int styleBits);

// The pixel size the item's text watermark is drawn at in a picture of
// `pictureHeight` pixels (24 when the record has no size); 1 to 1000.
int WatermarkTextPixelSize(const IM_MediaItem& item, int pictureHeight);

// The margin (pixels) between a text of `pixelSize` and the edges of its
// frame, on every side: the frame drawn over the preview does not cover
// the letters.
int WatermarkTextMargin(int pixelSize);
