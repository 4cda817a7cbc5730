#pragma once
// What the automatic format test asks of a catalogue entry.

#include <QVariantMap>

#include "FormatItem.h"

// True when, for every key of the condition, the entry's description
// (its attributes) holds an equal text under that key. An empty condition is
// met by every entry.
bool meetTestCondition(const FormatItem& format, const QVariantMap& condition);
