#pragma once
// Declared for the thumbnail cell; its events go to the cell delegate of the
// base class (MTMediaBrowserViewCellDelegate), so nothing is sent here.

class MTMediaBrowserItemView;

class MTMediaBrowserItemViewDelegate {
 public:
  virtual ~MTMediaBrowserItemViewDelegate() = default;
};
