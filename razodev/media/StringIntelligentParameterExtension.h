#pragma once
// Ranges in the Smart-Fit rule table. A range is written with numbers,
// braces for inclusive ends and parentheses for exclusive ones:
//   "{23.976,60}"  23.976 to 60, both ends inclusive
//   "(0,30}"       0 (exclusive) to 30 (inclusive)
//   "48000"        the single value 48000
//   "30,24"        24 to 30 (the ends are put in order)
//   ""             the single value 0
// Only digits, ".", ",", "(", ")", "{", "}" are allowed between optional
// white space at both ends: "1,2,3", "-5" and "{1, 2}" are no ranges.

#include <QString>

struct ParameterRange {
  double lower = 0;
  double upper = 0;
  bool lowerInclusive = false;
  bool upperInclusive = false;
};

// True when the text is a range, with *range filled; false otherwise, for a
// null text or when range is null (then *range is untouched).
bool parameterRange(const QString& text, ParameterRange* range);
