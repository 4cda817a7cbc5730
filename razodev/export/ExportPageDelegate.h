#pragma once
// What the service pages of the export window ask of it (the window is the
// delegate of all three), and the keys of the upload parameters the pages
// hand over. Every operation has an empty default.

#include <QImage>

// Keys of a page's upload parameters (getUploadParam), read by the export
// window and the upload bridge.
inline constexpr const char* kUploadVideoTitleKey = "UploadVideoTitleKey";
inline constexpr const char* kUploadVideoDescriptionKey = "UploadVideoDescriptionKey";
inline constexpr const char* kUploadVideoTagsKey = "UploadVideoTagsKey";
inline constexpr const char* kUploadCategoryKey = "UploadCategoryKey";
inline constexpr const char* kUploadVideoPrivateKey = "UploadVideoPrivateKey";
inline constexpr const char* UploadSendTwitterMessageKey = "UploadSendTwitterMessageKey";
inline constexpr const char* UploadSendFacebookMessageKey = "UploadSendFacebookMessageKey";

class ExportPageDelegate {
 public:
  virtual ~ExportPageDelegate() = default;
  // Enables or disables the window's close button.
  virtual void setPageEnable(bool enable) { (void)enable; }
  // The YouTube page's category list is empty: fetch it.
  virtual void requestYoutubeVideoCategory() {}
  // The user asked for the YouTube page's category list again (its list is
  // not empty): refill it and say what it now shows.
  virtual void refreshYoutubeVideoCategory() {}
  // A still of the video at `position` for the YouTube page's thumbnail; a
  // null image leaves the thumbnail as it is.
  virtual QImage thumbnailImageAtPos(int position) {
    (void)position;
    return {};
  }
};
