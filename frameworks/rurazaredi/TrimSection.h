#pragma once
// One kept range of a media item, in seconds. end() == start() + length()
// after every setter.

#include <memory>

class TrimSection {
 public:
  TrimSection(double start, double length) : start_(start), length_(length) {}
  static std::shared_ptr<TrimSection> initWithStart(double start, double length) {
    return std::make_shared<TrimSection>(start, length);
  }
  static std::shared_ptr<TrimSection> trimSectionStart(double start, double length) {
    return initWithStart(start, length);
  }
  std::shared_ptr<TrimSection> copy() const { return std::make_shared<TrimSection>(*this); }

  double start() const { return start_; }
  double length() const { return length_; }
  double end() const { return start_ + length_; }

  void setStart(double start) { start_ = start; }      // keeps the length (the end moves)
  void setLength(double length) { length_ = length; }  // keeps the start
  void setEnd(double end) { length_ = end - start_; }  // keeps the start

 private:
  double start_ = 0;
  double length_ = 0;
};

using TrimSectionPtr = std::shared_ptr<TrimSection>;
