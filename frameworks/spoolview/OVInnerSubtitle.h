#pragma once
// One subtitle stream inside the opened file, as the player lists it.

#include <QString>

class OVInnerSubtitle {
 public:
  OVInnerSubtitle() = default;
  OVInnerSubtitle(int subtitleId, const QString& subtitleName)
      : subtitleId_(subtitleId), subtitleName_(subtitleName) {}

  // The id setSubtitleStream() takes: 0 for the file's first subtitle
  // stream, 1 for the second, ...
  int subtitleId() const { return subtitleId_; }
  // What a menu shows: the stream's title, else its language, else
  // "Subtitle <n>".
  QString subtitleName() const { return subtitleName_; }

 private:
  int subtitleId_ = -1;
  QString subtitleName_;
};
