#pragma once
// The MPEG program stream of one DVD title, read with libdvdread from a DVD
// folder, an ISO image or a disc: the title's cells in play order (first
// angle), as one sequence of bytes that can be read and sought. Decoders
// open it as an FFmpeg input with openFormatContext(). One stream belongs to
// one thread at a time.

#include <cstdint>  // FFmpeg's headers need the C constant macros first

extern "C" {
#include <libavformat/avformat.h>
}

#include <QString>

#include <memory>

struct DVDTitleFormatContextDeleter {
  void operator()(AVFormatContext* ctx) const;
};
// An input context over a title; deleting it closes the title too.
using DVDTitleFormatContextPtr = std::unique_ptr<AVFormatContext, DVDTitleFormatContextDeleter>;

class DVDTitleStream {
 public:
  // Opens "<dvd path>:<title number>". nullptr with a reason for the user
  // when there is no such DVD or title.
  static std::unique_ptr<DVDTitleStream> open(const QString& titlePath, QString* error = nullptr);
  static std::unique_ptr<DVDTitleStream> open(const QString& dvdPath, int titleNumber, QString* error = nullptr);

  // The title as FFmpeg input (MPEG program stream demuxer), its streams
  // already analysed. nullptr with a reason on failure.
  static DVDTitleFormatContextPtr openFormatContext(const QString& titlePath, QString* error = nullptr);

  ~DVDTitleStream();
  DVDTitleStream(const DVDTitleStream&) = delete;
  DVDTitleStream& operator=(const DVDTitleStream&) = delete;

  int titleNumber() const;
  double length() const;     // seconds, from the title's information
  qint64 size() const;       // bytes of all its cells
  qint64 pos() const;
  // Byte offset of the start of chapter `number` (1-based); -1 when none.
  qint64 chapterOffset(int number) const;

  // False (position unchanged) outside 0…size().
  bool seek(qint64 offset);
  // Bytes read into data; 0 at the end; -1 when the disc cannot be read.
  qint64 read(char* data, qint64 maxSize);
  QString errorString() const;

 private:
  DVDTitleStream();
  struct Private;
  std::unique_ptr<Private> d;
};
