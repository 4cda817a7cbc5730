#pragma once
// What a MediaPlayerListView reports. Optional (empty by default). The list
// holds its delegate without owning it; a delegate detaches itself before
// it goes away.

class MediaPlayerListView;

class MediaPlayerListViewDelegate {
 public:
  virtual ~MediaPlayerListViewDelegate() = default;
  // A press on a row that is not a separator; `row` counts every row,
  // separators included. The list is inside its mouse handling: a delegate
  // that closes the list disposes of it with deleteLater().
  virtual void listViewItemDidClicked(MediaPlayerListView* listView, int row) {
    (void)listView;
    (void)row;
  }
};
