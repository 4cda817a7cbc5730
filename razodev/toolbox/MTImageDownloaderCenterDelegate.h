#pragma once
// Told how an artwork download of MTImageDownloaderCenter goes. Every
// operation is optional (empty by default) and is called on the main thread.
//
// The centre holds its delegates without owning them. A delegate that goes
// away while one of its downloads runs is forgotten: the destructor below
// detaches it, and nothing is delivered to it afterwards. (Detach before the
// derived parts go if a callback could otherwise reach a half-destroyed
// object; on the main thread it cannot.)

#include <QByteArray>
#include <QString>

class MTImageDownloaderCenterDelegate {
 public:
  virtual ~MTImageDownloaderCenterDelegate();

  // The request for `url` has been sent.
  virtual void imageDownloaderDidStartDownloadImage(const QString& url) { (void)url; }
  // The picture arrived: its bytes (already checked to be a picture) and the
  // address it came from.
  virtual void imageDownloaderDidSuccessDownloadImageData(const QByteArray& data,
                                                          const QString& url) {
    (void)data;
    (void)url;
  }
  // No picture for `url`: not an address, no answer, an answer other than
  // 200, a time-out, a body too large or not a picture.
  virtual void imageDownloaderDidFailedDownloadImage(const QString& url) { (void)url; }
};
