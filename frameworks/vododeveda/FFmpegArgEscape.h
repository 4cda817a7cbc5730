#pragma once
// Quoting for the texts ffmpeg parses itself: option values inside a filter
// description, whole filter descriptions inside a filter graph, lists of
// the concat demuxer, FFMETADATA files and fontconfig patterns. Arguments
// themselves go to the child as a list and need no quoting.

#include <QString>

// A value of one filter option ("name=VALUE") as it must appear in a filter
// graph given with -filter_complex / -vf: both levels of escaping applied,
// so any text (quotes, colons, commas, brackets, backslashes, spaces at the
// ends, non-ASCII) arrives unchanged in the filter.
QString FFmpegArgFilterValue(const QString& value);

// First level only: a value inside one filter's option list.
QString FFmpegArgEscapeOptionValue(const QString& value);
// Second level only: a filter description inside a graph.
QString FFmpegArgEscapeGraph(const QString& description);

// A path in a concat demuxer list: "'…'" with single quotes closed, escaped
// and reopened.
QString FFmpegArgConcatQuote(const QString& path);

// A text in an FFMETADATA file ('=', ';', '#', '\' and line breaks escaped).
QString FFmpegArgMetadataEscape(const QString& text);

// A font family name inside a fontconfig pattern ('-', ':', ',' and '\'
// escaped with a backslash).
QString FFmpegArgFontconfigEscape(const QString& family);
