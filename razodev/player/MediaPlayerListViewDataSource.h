#pragma once
// Where a MediaPlayerListView gets its rows. Both operations are asked on
// every reload; the list keeps copies of the titles.

#include <QString>

class MediaPlayerListView;

class MediaPlayerListViewDataSource {
 public:
  virtual ~MediaPlayerListViewDataSource() = default;
  // The number of rows (a negative answer counts as none).
  virtual int numberOfRowsInListView(MediaPlayerListView* listView) = 0;
  // The title of a row; "-" makes it a separator.
  virtual QString listViewObjectValueForRow(MediaPlayerListView* listView, int row) = 0;
};
