#pragma once
// Told when the selected entry of an MSPlayListCategoryView changes
// (optional). The view holds its delegate without owning it; a delegate
// detaches itself (setDelegate(nullptr)) before it is destroyed.

class MSPlayListCategoryViewDelegate {
 public:
  virtual ~MSPlayListCategoryViewDelegate() = default;
  // From the old index (-1 when none was selected) to the new one.
  virtual void selectedDidChangeformIndex(int fromIndex, int toIndex) {
    (void)fromIndex;
    (void)toIndex;
  }
};
