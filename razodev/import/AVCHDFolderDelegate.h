#pragma once
// Receiver of an AVCHDFolder's search.

class AVCHDFolder;

class AVCHDFolderDelegate {
 public:
  virtual ~AVCHDFolderDelegate() = default;

  // On the main thread, only when the search found videos.
  virtual void searchLoadDiveceVideo(AVCHDFolder* folder) { (void)folder; }
};
