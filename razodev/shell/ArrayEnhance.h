#pragma once
// Array helpers over QVariantList.

#include <QVariant>
#include <QVariantList>

#include <functional>

// The first element; an invalid QVariant when the list is empty.
QVariant firstObject(const QVariantList& list);

// A three-way comparison like compare:: negative when a orders before b,
// 0 when equal, positive after.
using VariantComparison = std::function<int(const QVariant& a, const QVariant& b)>;

// The element that sorts first with the comparison (the smallest; the first
// of equal smallest ones); invalid when the list is empty or no comparison is given.
QVariant find(const QVariantList& list, const VariantComparison& compare);

// The string elements trimmed of white space and line breaks, leaving out
// those that become empty; elements that are not strings are kept as they are.
QVariantList trimObject(const QVariantList& list);
