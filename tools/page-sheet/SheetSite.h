#pragma once
// A small web site on 127.0.0.1 for the Download page's states: pages that
// yt-dlp's generic extractor reads and the files they point at, with byte
// ranges (206, 416 past the end) and HEAD. Each answer's first 64 KB go at
// once, so an analysis (the page, the media's header) ends quickly; the rest
// goes at a low rate, so transfers keep running while the sheet shoots them.
//
// The server runs on a thread of its own: the engine's helper programs are
// answered even while the main thread waits in a modal window.

#include <QByteArray>
#include <QString>
#include <memory>

class SheetSite {
 public:
  // Listens at once; port() is 0 when it could not.
  explicit SheetSite(qint64 bytesPerSecond = 40 * 1024);
  ~SheetSite();
  SheetSite(const SheetSite&) = delete;
  SheetSite& operator=(const SheetSite&) = delete;

  quint16 port() const;
  // "http://127.0.0.1:<port><path>"
  QString url(const QString& path) const;

  // Serves `body` (or the file's bytes, read now) at `path`; false when the
  // file cannot be read.
  void addText(const QByteArray& path, const QByteArray& body, const QByteArray& type);
  bool addFile(const QByteArray& path, const QString& file, const QByteArray& type);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
