#pragma once
// The conversion-info analytics event of one media item: what the source is
// and what it becomes. It lives with the media items because it reads their
// extensions (output size, automatic encode fields); the rest of the event
// catalogue is DAZGaCollectManager in the shell.

#include "DAZGaCollectManager.h"
#include "IM_MediaItem.h"

// The records of the item, in order ("Page" is "Edit" for an edit list,
// "Convert" otherwise; no record carries a value):
//   Convert_Source_Format            extension of the source path
//   Convert_Source_Video_Resolution  "%dX%d" of the source picture   (source has video)
//   Convert_Source_Audio_Channel     "%d"                             (source has audio)
//   Convert_Source_Audio_SampleRate  "%d"
//   Convert_Source_Audio_BitRate     audio band of the source bit rate
//   Convert_Target_Format            extension of the output name
//   Convert_Target_Video_Resolution  "%d*%d" of the output picture    (output has video)
//   Convert_Target_Video_Encorder    the video codec's four characters
//   Convert_Target_Video_Bitrate     video band of the output bit rate
//   Convert_Target_Audio_Channel     "%d"                             (output has audio)
//   Convert_Target_Audio_SampleRate  "%d"
//   Convert_Target_Audio_BitRate     audio band of the output bit rate
// The output values are those the conversion will use: automatic fields of
// the encode record that Smart-Fit has not fitted yet hold placeholders, so
// they are reported with the source's values, as the engine takes them.
GaEventList convertInfoEvents(const IM_MediaItem& item, bool isEditList);

// Queues the records above with one call, so they enter the waiting list together.
void collectConvertInfo(const IM_MediaItem& item, bool isEditList);
