/*
 * Turns a list of kept sections into consecutive parts on one virtual time line, converts times
 * both ways, and writes the address that plays those parts. Both ways of building go through
 * fromSections(), which clips and filters the sections and has finish() lay them end to end; the
 * conversions and playUrl() only read the result. List order is kept, so a later part may lie
 * earlier in the item.
 */
#include "TrimTimeLine.h"

#include "IM_MediaItem.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString seconds(double s) { return QString::number(std::max(0.0, s), 'f', 6); }

}  // namespace

TrimTimeLine::TrimTimeLine(const IM_MediaItem& item, bool trims) {
  QList<QPair<double, double>> sections;
  if (trims)
    for (const TrimSectionPtr& s : item.trimSections())
      if (s) sections.append({s->start(), s->length()});
  *this = fromSections(sections, item.length());
}

TrimTimeLine TrimTimeLine::fromSections(const QList<QPair<double, double>>& startAndLength, double length) {
  TrimTimeLine line;
  // A negative, infinite or NaN length becomes 0, which means unknown in every test below.
  line.realLength_ = std::isfinite(length) && length > 0 ? length : 0;
  for (const auto& [start0, length0] : startAndLength) {
    if (!std::isfinite(start0) || !std::isfinite(length0)) continue;
    double start = std::max(0.0, start0);
    // The end counts from the unclipped start: a section from -2 of length 5 keeps 0 to 3, not 0
    // to 5.
    double end = start0 + length0;
    if (line.realLength_ > 0) end = std::min(end, line.realLength_);
    // This also drops sections wholly past the end, whose difference is negative after clipping.
    if (end - start < kMinPartLength) continue;
    Part p;
    p.realStart = start;
    p.length = end - start;
    line.parts_.append(p);
  }
  if (line.parts_.isEmpty()) {
    // With an unknown length the list stays empty, and the conversions then hand times through
    // unchanged.
    if (line.realLength_ > 0) line.parts_.append(Part{0, line.realLength_, 0});
    line.finish(true);
    return line;
  }
  const bool whole = line.parts_.size() == 1 && line.realLength_ > 0 &&
                     line.parts_.first().realStart < kMinPartLength &&
                     line.parts_.first().realEnd() > line.realLength_ - kMinPartLength;
  if (whole) line.parts_ = {Part{0, line.realLength_, 0}};
  line.finish(whole);
  return line;
}

void TrimTimeLine::finish(bool whole) {
  whole_ = whole;
  double v = 0;
  for (Part& p : parts_) {
    p.virtualStart = v;
    v += p.length;
  }
}

double TrimTimeLine::virtualLength() const {
  if (parts_.isEmpty()) return realLength_;
  return parts_.last().virtualEnd();
}

int TrimTimeLine::partOfReal(double real) const {
  // The end is exclusive, and where sections overlap the first in the list wins.
  for (int i = 0; i < parts_.size(); ++i)
    if (real >= parts_[i].realStart && real < parts_[i].realEnd()) return i;
  return -1;
}

double TrimTimeLine::realToVirtual(double real) const {
  if (!std::isfinite(real)) return 0;
  if (parts_.isEmpty()) return std::max(0.0, real);
  if (const int i = partOfReal(real); i >= 0) return parts_[i].virtualStart + (real - parts_[i].realStart);
  // Between parts: where playing would go on, the next part in time.
  int next = -1;
  // Parts may be out of time order, so all are searched: with 20..25 listed before 5..8, real 10
  // gives virtual 0.
  for (int i = 0; i < parts_.size(); ++i)
    if (parts_[i].realStart > real && (next < 0 || parts_[i].realStart < parts_[next].realStart)) next = i;
  return next >= 0 ? parts_[next].virtualStart : virtualLength();
}

double TrimTimeLine::virtualToReal(double virtualTime) const {
  if (!std::isfinite(virtualTime) || virtualTime <= 0)
    return parts_.isEmpty() ? 0 : parts_.first().realStart;
  if (parts_.isEmpty()) return virtualTime;
  for (int i = 0; i < parts_.size(); ++i) {
    const Part& p = parts_[i];
    // A decoded time a hair before a seam is the picture after it.
    const double end = i + 1 < parts_.size() ? p.virtualEnd() - kSeam : p.virtualEnd();
    // After a first part of 3 seconds, 2.9996 falls to the second part; max() turns the -0.0004
    // into 0.
    if (virtualTime < end) return p.realStart + std::max(0.0, virtualTime - p.virtualStart);
  }
  return parts_.last().realEnd();
}

QString TrimTimeLine::edlValue(const QString& text) {
  // The length counts UTF-8 bytes, not characters: "a;é" becomes "%4%a;é".
  return QStringLiteral("%%1%").arg(text.toUtf8().size()) + text;
}

QString TrimTimeLine::playUrl(const QString& mediaUrl, double offset, double firstTimestamp) const {
  if (!std::isfinite(offset) || offset < 0) offset = 0;
  if (whole_ && offset < kMinPartLength) return mediaUrl;
  // Added only after the whole-item test, so a nonzero first time stamp does not force an EDL.
  // Offset 60, stamp 1.5 and a part at 10 give start 71.5.
  if (std::isfinite(firstTimestamp) && firstTimestamp > 0) offset += firstTimestamp;
  QStringList segments;
  if (parts_.isEmpty()) {
    // Whole, of unknown length, from an offset: to the end of the media.
    segments << edlValue(mediaUrl) + QStringLiteral(",start=") + seconds(offset);
  } else {
    for (const Part& p : parts_)
      segments << edlValue(mediaUrl) + QStringLiteral(",start=") + seconds(offset + p.realStart) +
                      QStringLiteral(",length=") + seconds(p.length);
  }
  return QStringLiteral("edl://!no_chapters;") + segments.join(QLatin1Char(';'));
}
