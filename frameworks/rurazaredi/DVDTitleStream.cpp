/*
 * Presents one DVD title as a run of bytes and feeds it to FFmpeg. open() resolves the source,
 * reads the title and lays its cells end to end as spans; read() maps the position to a span and a
 * disc sector and copies through a small sector cache. openFormatContext() wraps such a stream in
 * an AVIOContext whose callbacks use read() and seek(). Position and cache change without a lock.
 * Once avformat_open_input succeeds, the context's deleter frees the stream.
 */
#include "DVDTitleStream.h"

#include "DVDFunctions.h"
#include "DVDReadSupport.h"
#include "MediaProbe.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kSector = DVD_VIDEO_LB_LEN;
constexpr int kCacheSectors = 64;        // one read from the disc: 128 KiB
constexpr int kIOBufferSize = 64 * 1024;

// The readable part of one cell. In title bytes a span starts where the one before it ends, while
// its sectors may lie anywhere in the title set's files.
struct Span {
  qint64 start = 0;         // byte offset in the title
  uint32_t firstSector = 0;
  uint32_t sectors = 0;
};

}  // namespace

struct DVDTitleStream::Private {
  std::unique_ptr<DVDReadDisc> disc;
  dvd_file_t* file = nullptr;
  DVDReadTitle title;
  QList<Span> spans;
  QList<qint64> chapterOffsets;
  qint64 size = 0;
  qint64 pos = 0;
  QByteArray cache{kCacheSectors * int(kSector), Qt::Uninitialized};
  uint32_t cacheSector = 0;
  int cacheCount = 0;
  QString error;

  ~Private() {
    // This body runs before the members are destroyed, so the file is closed while `disc`, whose
    // reader opened it, still exists.
    if (file) DVDCloseFile(file);
  }

  // The span holding byte `offset` (< size).
  int spanAt(qint64 offset) const {
    // Finds the first span that starts after the offset and steps back one. With spans starting at
    // 0 and 4096, offset 4095 gives 0 and 4096 gives 1.
    const auto it = std::upper_bound(spans.begin(), spans.end(), offset,
                                     [](qint64 o, const Span& s) { return o < s.start; });
    return int(it - spans.begin()) - 1;
  }
};

DVDTitleStream::DVDTitleStream() : d(std::make_unique<Private>()) {}
DVDTitleStream::~DVDTitleStream() = default;

std::unique_ptr<DVDTitleStream> DVDTitleStream::open(const QString& titlePath, QString* error) {
  QString dvdPath;
  int number = 0;
  if (!SplitDVDTitlePath(titlePath, &dvdPath, &number)) {
    if (error) *error = QStringLiteral("\"%1\" names no DVD title.").arg(titlePath);
    return nullptr;
  }
  return open(dvdPath, number, error);
}

std::unique_ptr<DVDTitleStream> DVDTitleStream::open(const QString& dvdPath, int titleNumber, QString* error) {
  DVDReadSource source;
  QString reason;
  auto fail = [&]() -> std::unique_ptr<DVDTitleStream> {
    if (error) *error = reason;
    return nullptr;
  };
  if (!DVDReadResolveSource(dvdPath, &source, &reason)) return fail();
  std::unique_ptr<DVDTitleStream> stream(new DVDTitleStream);
  Private& p = *stream->d;
  p.disc = DVDReadDisc::open(source, &reason);
  if (!p.disc) return fail();
  if (!p.disc->title(titleNumber, &p.title, &reason)) return fail();
  p.file = DVDOpenFile(p.disc->reader(), p.title.titleSet, DVD_READ_TITLE_VOBS);
  const ssize_t fileBlocks = p.file ? DVDFileSize(p.file) : -1;
  if (fileBlocks <= 0) {
    reason = QStringLiteral("The video files of title %1 cannot be opened.").arg(titleNumber);
    return fail();
  }
  // Sectors past the end of the files are left out, so size() is what can
  // be read.
  QList<int> spanOfCell;
  for (const DVDReadCell& cell : p.title.cells) {
    // Holds the index the next span will get, so a cell skipped below points to the first kept
    // cell after it.
    spanOfCell.append(int(p.spans.size()));
    if (qint64(cell.firstSector) >= fileBlocks) continue;
    uint32_t last = cell.lastSector;
    // With 1000 blocks, a cell of sectors 990 to 1010 ends at 999 and gives 10 sectors.
    if (qint64(last) >= fileBlocks) last = uint32_t(fileBlocks - 1);
    Span span;
    span.start = p.size;
    span.firstSector = cell.firstSector;
    span.sectors = last - cell.firstSector + 1;
    p.spans.append(span);
    p.size += qint64(span.sectors) * kSector;
  }
  for (const int cellIndex : p.title.chapterCells) {
    // An index equal to the number of spans means that no readable cell follows; the chapter then
    // starts at the end of the title.
    const int span = cellIndex < spanOfCell.size() ? spanOfCell.at(cellIndex) : int(p.spans.size());
    p.chapterOffsets.append(span < p.spans.size() ? p.spans.at(span).start : p.size);
  }
  if (p.size == 0) {
    reason = QStringLiteral("Title %1 holds no video data.").arg(titleNumber);
    return fail();
  }
  return stream;
}

int DVDTitleStream::titleNumber() const { return d->title.number; }
double DVDTitleStream::length() const { return d->title.length; }
qint64 DVDTitleStream::size() const { return d->size; }
qint64 DVDTitleStream::pos() const { return d->pos; }
QString DVDTitleStream::errorString() const { return d->error; }

qint64 DVDTitleStream::chapterOffset(int number) const {
  return number >= 1 && number <= d->chapterOffsets.size() ? d->chapterOffsets.at(number - 1) : -1;
}

bool DVDTitleStream::seek(qint64 offset) {
  // The end itself is a valid position, where read() returns 0. The cache is kept, so a seek into
  // cached sectors needs no disc access.
  if (offset < 0 || offset > d->size) return false;
  d->pos = offset;
  return true;
}

qint64 DVDTitleStream::read(char* data, qint64 maxSize) {
  Private& p = *d;
  qint64 done = 0;
  while (done < maxSize && p.pos < p.size) {
    const int s = p.spanAt(p.pos);
    if (s < 0) break;
    const Span& span = p.spans.at(s);
    const qint64 inSpan = p.pos - span.start;
    // For byte 5000 of a span this is its third sector (firstSector + 2), and inSector is 904.
    const uint32_t sector = span.firstSector + uint32_t(inSpan / kSector);
    const qint64 inSector = inSpan % kSector;
    if (p.cacheCount == 0 || sector < p.cacheSector || sector >= p.cacheSector + uint32_t(p.cacheCount)) {
      const uint32_t spanEnd = span.firstSector + span.sectors;  // exclusive
      // Reading stops at the span's end, because the sectors behind it need not come next in play
      // order.
      const int count = int(std::min<uint32_t>(kCacheSectors, spanEnd - sector));
      const ssize_t got = DVDReadBlocks(p.file, int(sector), size_t(count),
                                        reinterpret_cast<unsigned char*>(p.cache.data()));
      if (got <= 0) {
        // The failed read may have overwritten the buffer, so its contents no longer count. Bytes
        // already copied are returned first; the position stays at the failing sector, and the
        // next call tries it again.
        p.cacheCount = 0;
        p.error = QStringLiteral("The DVD cannot be read at sector %1 of title %2.").arg(sector).arg(p.title.number);
        return done > 0 ? done : -1;
      }
      p.cacheSector = sector;
      p.cacheCount = int(got);
    }
    const qint64 cacheOffset = qint64(sector - p.cacheSector) * kSector + inSector;
    const qint64 cacheLeft = qint64(p.cacheCount) * kSector - cacheOffset;
    const qint64 spanLeft = qint64(span.sectors) * kSector - inSpan;
    // One round stops at the caller's limit, the end of the cache or the end of the span,
    // whichever comes first.
    const qint64 n = std::min({maxSize - done, cacheLeft, spanLeft});
    std::memcpy(data + done, p.cache.constData() + cacheOffset, size_t(n));
    done += n;
    p.pos += n;
  }
  return done;
}

// ---- FFmpeg input ------------------------------------------------------

namespace {

int titleRead(void* opaque, uint8_t* buf, int size) {
  auto* stream = static_cast<DVDTitleStream*>(opaque);
  const qint64 n = stream->read(reinterpret_cast<char*>(buf), size);
  if (n < 0) return AVERROR(EIO);
  // FFmpeg expects AVERROR_EOF at the end of input, not a count of 0.
  if (n == 0) return AVERROR_EOF;
  return int(n);
}

int64_t titleSeek(void* opaque, int64_t offset, int whence) {
  auto* stream = static_cast<DVDTitleStream*>(opaque);
  // A size query moves nothing, so it is answered before `whence` is read as a seek origin.
  if (whence & AVSEEK_SIZE) return stream->size();
  whence &= ~AVSEEK_FORCE;
  qint64 target = 0;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = stream->pos() + offset; break;
    case SEEK_END: target = stream->size() + offset; break;
    default: return AVERROR(EINVAL);
  }
  return stream->seek(target) ? target : AVERROR(EINVAL);
}

}  // namespace

void DVDTitleFormatContextDeleter::operator()(AVFormatContext* ctx) const {
  if (!ctx) return;
  // Closing the input clears ctx but leaves a custom I/O context alone, so its pointer is kept
  // first. The stream goes after the close, and io->buffer is freed because FFmpeg may have
  // replaced the buffer first given.
  AVIOContext* io = ctx->pb;
  avformat_close_input(&ctx);
  if (io) {
    delete static_cast<DVDTitleStream*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
}

DVDTitleFormatContextPtr DVDTitleStream::openFormatContext(const QString& titlePath, QString* error) {
  ProbeInstallFFmpegLogging();
  std::unique_ptr<DVDTitleStream> stream = open(titlePath, error);
  if (!stream) return nullptr;
  auto fail = [&](const QString& text) -> DVDTitleFormatContextPtr {
    if (error) *error = text;
    return nullptr;
  };
  const AVInputFormat* mpeg = av_find_input_format("mpeg");
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
  AVIOContext* io = buffer ? avio_alloc_context(buffer, kIOBufferSize, 0, stream.get(), titleRead, nullptr, titleSeek)
                           : nullptr;
  AVFormatContext* ctx = io ? avformat_alloc_context() : nullptr;
  if (!mpeg || !ctx) {
    // Once the I/O context exists the buffer is released through it; before that the buffer is
    // freed directly.
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    } else {
      av_free(buffer);
    }
    avformat_free_context(ctx);
    return fail(QStringLiteral("The DVD title cannot be prepared for decoding."));
  }
  ctx->pb = io;
  ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
  const QByteArray url = titlePath.toUtf8();
  if (avformat_open_input(&ctx, url.constData(), mpeg, nullptr) < 0) {
    // A failed open has already freed ctx but not the custom I/O context. The stream still belongs
    // to the unique_ptr here.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return fail(QStringLiteral("The video of DVD title %1 cannot be read.").arg(stream->titleNumber()));
  }
  // From here the context owns the stream (through its I/O context).
  (void)stream.release();
  DVDTitleFormatContextPtr result(ctx);
  // The unique_ptr is empty by now, so the title number comes through the context, which `result`
  // closes on return.
  if (avformat_find_stream_info(ctx, nullptr) < 0)
    return fail(QStringLiteral("The video of DVD title %1 cannot be read.")
                    .arg(static_cast<DVDTitleStream*>(ctx->pb->opaque)->titleNumber()));
  return result;
}
