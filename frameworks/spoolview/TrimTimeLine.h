#pragma once
// The time line a media-item player plays: the item's kept trim sections,
// in their list order, back to back on one "virtual" time line from 0 to
// virtualLength(). "Real" times are times in the item (0 .. its length; for
// a DVD chapter, from the chapter's start). Without sections, or outside
// trims play mode, the time line is the whole item and both times agree.
//
// It also writes the libmpv address that plays exactly these parts: the
// media itself when the whole item is played from its start, else an inline
// EDL ("edl://") with one segment per part.

#include <QList>
#include <QString>

class IM_MediaItem;

class TrimTimeLine {
 public:
  struct Part {
    double realStart = 0;     // seconds in the item
    double length = 0;        // seconds
    double virtualStart = 0;  // seconds on the virtual time line
    double realEnd() const { return realStart + length; }
    double virtualEnd() const { return virtualStart + length; }
  };

  // Parts shorter than this are left out (a click on the trim bar can make
  // a section of no length).
  static constexpr double kMinPartLength = 0.001;
  // Times closer than this to the seam of two parts count as the later
  // part (decoded times carry rounding).
  static constexpr double kSeam = 0.0005;

  TrimTimeLine() = default;
  // The item's time line: its sections (trims true) or the whole item.
  // Sections are clipped to 0 .. the item's length when it is known; an
  // item whose sections are all empty is played whole.
  TrimTimeLine(const IM_MediaItem& item, bool trims);
  // A time line from explicit sections over an item of `length` seconds
  // (0: unknown, sections are not clipped at the end).
  static TrimTimeLine fromSections(const QList<QPair<double, double>>& startAndLength, double length);

  const QList<Part>& parts() const { return parts_; }
  // True when the time line is the whole item (one part from 0 to its end).
  bool isWhole() const { return whole_; }
  double realLength() const { return realLength_; }
  double virtualLength() const;

  // A real time on the virtual time line. A time between parts maps to the
  // start of the next part, a time after the last part to the end.
  double realToVirtual(double real) const;
  // A virtual time in the item, clamped to 0 .. virtualLength(). A time on
  // the seam of two parts is the start of the later part.
  double virtualToReal(double virtualTime) const;
  // Index of the part holding this real time, -1 when it lies in none.
  int partOfReal(double real) const;

  // The libmpv address for the media at `mediaUrl` whose item time 0 lies at
  // `offset` seconds into the media (a DVD chapter within its title).
  // `firstTimestamp` is the media's first time stamp: libmpv plays media
  // directly from 0 but takes EDL times as the media's own time stamps.
  QString playUrl(const QString& mediaUrl, double offset = 0, double firstTimestamp = 0) const;
  // One EDL value: text that holds a separator is written with its length.
  static QString edlValue(const QString& text);

 private:
  void finish(bool whole);

  QList<Part> parts_;
  double realLength_ = 0;
  bool whole_ = true;
};
