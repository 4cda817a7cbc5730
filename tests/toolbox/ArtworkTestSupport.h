#pragma once
// Pictures, a recording delegate and a fresh downloader for the artwork
// tests.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "LoopbackHttpServer.h"
#include "MTImageDownloaderCenter.h"
#include "TestSupport.h"

namespace artwork {

inline QByteArray pictureBytes(QColor color = Qt::red, QSize size = QSize(24, 16),
                               const char* format = "PNG") {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

inline testsupport::HttpResponse pictureAnswer(int delayMs = 0) {
  testsupport::HttpResponse r;
  r.headers.insert("Content-Type", "image/png");
  r.body = pictureBytes();
  r.delayMs = delayMs;
  return r;
}

struct Recorder : MTImageDownloaderCenterDelegate {
  int started = 0;
  int succeeded = 0;
  int failed = 0;
  QByteArray data;
  void imageDownloaderDidStartDownloadImage(const QString&) override { ++started; }
  void imageDownloaderDidSuccessDownloadImageData(const QByteArray& d, const QString&) override {
    ++succeeded;
    data = d;
  }
  void imageDownloaderDidFailedDownloadImage(const QString&) override { ++failed; }
  bool done() const { return succeeded + failed > 0; }
};

// Puts the shared downloader back to its defaults around each test.
class DownloaderTest : public ::testing::Test {
 protected:
  MTImageDownloaderCenter& center() { return MTImageDownloaderCenter::shareInstance(); }
  void TearDown() override {
    testsupport::waitFor([this] { return center().activeDownloadCount() == 0; }, 20000);
    center().setTimeoutInterval(MTImageDownloaderCenter::kDefaultTimeoutMs);
    center().setMaxConcurrentDownloads(0);
    center().setMaxImageBytes(MTImageDownloaderCenter::kDefaultMaxImageBytes);
  }
};

}  // namespace artwork
