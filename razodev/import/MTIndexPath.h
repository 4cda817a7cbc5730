#pragma once
// The address of one thing in a sectioned grid: a section header is the path
// of one index (the section), a cell the path of two (section, item).
// Paths order section first; within a section the header comes before its
// cells, and the cells in item order.

#include <QDebug>
#include <QString>
#include <compare>

class MTIndexPath {
 public:
  MTIndexPath() = default;
  static MTIndexPath indexPathForSection(int section) { return MTIndexPath(section, -1, 1); }
  static MTIndexPath indexPathForItem(int section, int item) {
    return MTIndexPath(section, item, 2);
  }

  int length() const { return length_; }  // 0 (empty), 1 or 2
  bool isValid() const { return length_ > 0; }
  bool isSection() const { return length_ == 1; }
  bool isItem() const { return length_ == 2; }
  int section() const { return section_; }
  // The item of a two-index path; -1 for a section path.
  int item() const { return length_ == 2 ? item_ : -1; }

  QString description() const;

  friend bool operator==(const MTIndexPath& a, const MTIndexPath& b) = default;
  friend std::strong_ordering operator<=>(const MTIndexPath& a, const MTIndexPath& b) {
    if (auto c = a.section_ <=> b.section_; c != 0) return c;
    if (auto c = a.length_ <=> b.length_; c != 0) return c;
    return a.item() <=> b.item();
  }

 private:
  MTIndexPath(int section, int item, int length)
      : section_(section), item_(item), length_(length) {}
  int section_ = -1;
  int item_ = -1;
  int length_ = 0;
};

QDebug operator<<(QDebug debug, const MTIndexPath& path);
