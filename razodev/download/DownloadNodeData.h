#pragma once
// What a DownloadNode holds: a finished file (DownloadedItem) or a running
// download of the download engine. The node sorts the children of a
// playlist by their position in it.

class DownloadNodeData {
 public:
  virtual ~DownloadNodeData() = default;
  // Position in its playlist.
  virtual int indexInPlaylist() const = 0;
};
