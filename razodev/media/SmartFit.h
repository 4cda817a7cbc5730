#pragma once
// Smart-Fit: fits the automatic fields of an item's encode record (the
// resolution, frame rate, bit rates, sample rate and channel count marked in
// encAutoFlag) to what the output format allows. Each automatic field first
// takes the source's value and is then pulled into the limits of the rule
// table, the bundle resource "ParamterRules_Std.plist":
//
//   RuleKeyOfFileFormat   format rule key (autoFormatRuleKey) -> rule name
//   Rules.<name>.Video    "FrameRates", "Resolutions", "BitRates": arrays of entries
//   Rules.<name>.Audio    "SampleRates", "Channels", "BitRates": arrays of entries
//   BitrateControlTable   FourCCTable.<video FourCC> -> codec key;
//                         ResolutionTable.<codec key> -> ["W*H*F;K", …]
//
// An entry is "cond;cond;…;value"; the first entry whose conditions all hold
// (SmartFitPredicate over an EncodeParamWrapper) gives the value. Values:
// a range ("{320,1920}"), a resolution ("{320,1920}*{240,1080}") or, for the
// video bit rate, a base rule "K of W*H*F" (K kbit/s for W×H at F fps).
//
// The operation itself is autoAdjustEncodeParam() of MediaItemExtended.h.
// Main thread only; the table is read once per process.

#include "EncodeParamWrapper.h"
#include "MediaItemExtended.h"
#include "StringIntelligentParameterExtension.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstddef>

// The rule table, loaded from the bundle on first use and kept for the life
// of the process. While the resource is missing or unreadable every call
// tries again and answers an empty table.
QVariantMap smartFitRuleTable();
// Replaces the process's rule table; an empty map makes the next call load
// the bundle resource again.
void setSmartFitRuleTable(const QVariantMap& table);

// The value at a dotted key path ("Rules.MP4.Video") of nested dictionaries;
// invalid when a step is missing or not a dictionary.
QVariant valueForKeyPath(const QVariantMap& root, const QString& keyPath);

// The value of the first entry under `key` of a rule dictionary whose
// conditions all hold for the wrapper's record; null when none. An entry
// with a condition that cannot be read does not match (logged).
QString findRangeForKey(const EncodeParamWrapper& wrapper, const QString& key,
                        const QVariantMap& rules);

// video.nBitrate = w·h·f ÷ (W·H·F) · K · 1000 for the record's w, h, f and the
// base "W*H*F" with value "K" (kbit/s). False, with the reason and the bit
// rate unchanged, for a base of fewer than three parts, a zero base (W·H·F
// of 0) or a result that is no number.
bool adjustVideoBitrateForBaseRule(tagEncodeParamEx* param, const QString& base,
                                   const QString& value, QString* error = nullptr);

// Exchanges `size` bytes of a and b; size must be at least 1.
void swapValue(void* a, void* b, std::size_t size);
