#pragma once
// What the format picker, the list rows and the upload flow read of a
// catalogue entry, from its attribute dictionary.

#include "FormatItem.h"

#include <QString>

// "DisableVideo" as a boolean; true when the attribute is missing.
bool hasDisableVideo(const FormatItem& item);
// The entry's channel count as text: "5.1 Surround", "Stereo", "Mono", else "Unknow" (localised).
QString defaultChannel(const FormatItem& item);
// "defaultAudioBitrate" as an integer (kbps).
int defaultBitRate(const FormatItem& item);
// "sameAsSource" equals 1.
bool isSameAsSource(const FormatItem& item);
// "lossless" equals 1.
bool isLossless(const FormatItem& item);
// "open4K" as a boolean.
bool isOpen4K(const FormatItem& item);
// The entry's patent-risk answer for its "defaultVideoEncoders".
bool exitLegalRisk(const FormatItem& item);
// The name shown for the entry: with c its sub-category and g c's category:
// no g: the title; g 5 (web): c's title; g 7 (video): c's title for the
// same-as-source entry, else c's title + "-" + the localised title; g 8
// (audio): c's title + "-" + "Lossless Quality" (localised) for a lossless
// entry, else c's title + "-" + the localised title; other: the title.
QString displayName(const FormatItem& item);
