#pragma once
// What a cell of the media browser reports (the grid that shows it listens).
// Every operation is optional.

class MTMediaBrowserViewCell;

class MTMediaBrowserViewCellDelegate {
 public:
  virtual ~MTMediaBrowserViewCellDelegate() = default;
  // The user turned the check box; state is Qt::CheckState as an int.
  virtual void mediaBrowserViewCellDidChangedCheckboxState(MTMediaBrowserViewCell* cell,
                                                           int state) {
    (void)cell, (void)state;
  }
  virtual void mediaBrowserViewCellDidClickedPlayButton(MTMediaBrowserViewCell* cell) {
    (void)cell;
  }
  virtual void mediaBrowserViewCellDidSelected(MTMediaBrowserViewCell* cell) { (void)cell; }
};
