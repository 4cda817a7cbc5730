/*
 * Reads and writes the tags of audio and MP4 files through TagLib, translating between its tag
 * classes and the fields of a MediaMetaData record. The format comes from the suffix of the file
 * name; checkWritable() and readTags() then walk the raw structure of MP3, MP4 and FLAC files, so
 * that damaged or oversized tags are refused before TagLib parses them. Each tag family has a read
 * and a write function that tell audio from video records by dynamic_cast. A picture found on
 * reading becomes a file in the artwork folder, while a null picture on writing leaves the
 * embedded ones alone. writeTags() makes no structure check itself, so checkWritable() belongs
 * before it.
 */
#include "TagFiles.h"

#include "IM_Logger.h"
#include "XmlBounds.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/taglib.h>
#if TAGLIB_MAJOR_VERSION >= 2
#include <taglib/mp4itemfactory.h>
#endif
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace tagloom {

namespace {

// Tags larger than this (all pictures and texts together) are refused.
constexpr qint64 kMaxTagBytes = 4 * kMaxPictureBytes;

// Goes through a zero-terminated UTF-8 string, as ts() does the other way, so text after an
// embedded zero character is dropped.
QString qs(const TagLib::String& s) { return QString::fromUtf8(s.toCString(true)); }
TagLib::String ts(const QString& s) {
  return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}
// MP4 item names such as "\251nam" begin with the single byte 0xA9, which is a character in
// Latin-1 but malformed as UTF-8; ts() would therefore spoil them.
TagLib::String key(const char* latin1) { return TagLib::String(latin1, TagLib::String::Latin1); }

// The codes match those of replaceWithEditedCopy(): 1 for a file that is missing or cannot be
// opened, 4 for failed reading or writing work. Code 2 is added here for a format or structure
// that is not accepted.
MediaFileError failure(int code, const QString& message) { return MediaFileError{code, message}; }

// The bytes are read as unsigned, since a plain char above 0x7F may be negative and would smear
// its sign over the higher bytes. The bytes 00 00 01 02 give 258.
quint32 be32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// "3/12" -> 3, 12.
void splitPair(const QString& text, int* first, int* second) {
  // A missing or non-numeric part counts as 0, so "7" gives 7 and 0. Without a slash the second
  // number is overwritten with 0, not kept, which is why readXiph() applies its separate totals
  // afterwards.
  const QStringList parts = text.split(QLatin1Char('/'));
  *first = parts.value(0).trimmed().toInt();
  if (second) *second = parts.size() > 1 ? parts[1].trimmed().toInt() : 0;
}

// The reverse of splitPair(): 3 and 12 give "3/12", 3 and 0 give "3", 0 and 12 give "0/12". With
// neither number known the text is empty, which makes setId3Text() remove the frame.
QString pairText(int first, int second) {
  if (first <= 0 && second <= 0) return QString();
  return second > 0 ? QStringLiteral("%1/%2").arg(first).arg(second) : QString::number(first);
}

// Only four digits at the start count: "2019-05-01" gives 2019, "May 2019" gives 0, the value for
// an unknown year.
int yearOf(const QString& date) {
  static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})"));
  const auto m = re.match(date);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The date an audio record stores: its release date, unless the year field
// says another year.
QString audioDate(const AudioMediaMetaData& a) {
  // With year 2001 and release date "1999-05-01" the answer is "2001", as month and day belong to
  // the other year. With year 1999 or 0 the full date is kept.
  if (a.year > 0 && yearOf(a.releaseDate) != a.year) return QString::number(a.year);
  return a.releaseDate;
}

// Judged by the leading bytes, not by a name or a declared MIME type. An empty answer means
// neither JPEG nor PNG: writeArtwork() then stores nothing, and loadPicture() converts the
// picture.
QString pictureExtension(const QByteArray& data) {
  if (data.startsWith("\xFF\xD8\xFF")) return QStringLiteral("jpg");
  if (data.startsWith("\x89PNG\r\n\x1A\n")) return QStringLiteral("png");
  return QString();
}

// Writes an embedded picture into the artwork folder under a name made of
// its checksum (the same picture is written once); "" on failure.
QString writeArtwork(const QString& folder, const QByteArray& data) {
  const QString ext = pictureExtension(data);
  if (folder.isEmpty() || ext.isEmpty() || data.size() > kMaxPictureBytes) return QString();
  const QString name =
      QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
  const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + ext;
  QFileInfo existing(path);
  // The name already stands for the content, so an equal size is enough to reuse the file. A file
  // of another size, such as one cut short, is written anew.
  if (existing.isFile() && existing.size() == data.size()) return path;
  // QSaveFile writes to a temporary file and renames it in commit(), so nobody can open a
  // half-written picture under the final name. A folder that does not exist makes open() fail and
  // gives "".
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return QString();
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (out.write(data) != data.size() || !out.commit()) return QString();
  return path;
}

// --- Structure checks made before TagLib parses a file ---------------------

struct Mp4Facts {
  bool hasVideo = false;
  // The HD-video byte as stored (TagLib reads it as a yes/no and would
  // turn full HD, 2, into 1); -1 when there is none.
  int hdVideo = -1;
  // The top level: where the movie header ends, where the first media data
  // starts, and whether the file is fragmented.
  qint64 moovEnd = -1, firstMdat = -1;
  // Set by a moof, mvex or sidx atom at the top level, or by an mvex one level down. It stops
  // checkWritable() from offering a prefix.
  bool fragmented = false;
};

// Walks the atom tree of an MP4 file recursively, reading atom headers and a few small fields
// while jumping over the media data. What it learns inside a track or tag list is kept in members
// until that container closes. The counters are not reset, so a scanner serves one scan of one
// file; the file and the facts belong to the caller.
class Mp4Scanner {
 public:
  Mp4Scanner(QFile& file, Mp4Facts* facts) : file_(file), facts_(facts) {}

  // The facts are filled in during the walk, so after a false answer they may be partly set and
  // mean nothing.
  bool scan(QString* why) {
    const qint64 size = file_.size();
    bool moov = false;
    if (!walk(0, size, 0, &moov, why)) return false;
    if (!moov) {
      *why = QStringLiteral("no movie header");
      return false;
    }
    return true;
  }

 private:
  // Reads the atom header at `pos` in a container ending at `end`. The size it gives includes the
  // header itself and has been checked to fit in the container.
  bool header(qint64 pos, qint64 end, qint64* size, QByteArray* type, int* headerLen) {
    char buf[16];
    if (end - pos < 8 || !file_.seek(pos) || file_.read(buf, 8) != 8) return false;
    *type = QByteArray(buf + 4, 4);
    const quint32 small = be32(buf);
    *headerLen = 8;
    // A 32-bit size of 1 announces a 64-bit size in the next eight bytes, and 0 means that the
    // atom reaches to the end of its container.
    if (small == 1) {
      if (end - pos < 16 || file_.read(buf + 8, 8) != 8) return false;
      const quint64 big = (quint64(be32(buf + 8)) << 32) | be32(buf + 12);
      // Compared while still unsigned: a size of 2^63 or more would turn negative in the cast
      // below and slip under the limit.
      if (big > quint64(end - pos)) return false;
      *size = qint64(big);
      *headerLen = 16;
    } else if (small == 0) {
      *size = end - pos;
    } else {
      *size = small;
    }
    // The lower bound also keeps walk() moving: an atom that claimed 0 to 7 bytes would let its
    // loop stand still or step into the middle of a header.
    return *size >= *headerLen && *size <= end - pos;
  }

  // An unreadable number counts as 0, so a track whose sample count cannot be read is not taken
  // for video.
  quint32 readU32(qint64 pos) {
    char buf[4];
    if (!file_.seek(pos) || file_.read(buf, 4) != 4) return 0;
    return be32(buf);
  }

  // Visits the sibling atoms between `pos` and `end` and calls itself for containers. A false
  // answer is passed up through all levels and ends the whole scan, with the reason in *why.
  bool walk(qint64 pos, qint64 end, int depth, bool* moov, QString* why) {
    // Bounds the recursion, and so the stack, for files that nest containers without end.
    if (depth > 12) {
      *why = QStringLiteral("atoms nested too deep");
      return false;
    }
    while (end - pos >= 8) {
      // Counts across all levels of the file, not per container, so the total time stays bounded
      // even for a file packed with eight-byte atoms.
      if (++atoms_ > 200000) {
        *why = QStringLiteral("too many atoms");
        return false;
      }
      qint64 size = 0;
      QByteArray type;
      int hdr = 0;
      if (!header(pos, end, &size, &type, &hdr)) {
        *why = QStringLiteral("atom at %1 runs past its container").arg(pos);
        return false;
      }
      const qint64 body = pos + hdr;
      if (depth == 0 && type == "moov") {
        *moov = true;
        // With several movie headers the end of the last one stays, so checkWritable() asks that
        // the media data start after all of them.
        facts_->moovEnd = pos + size;
      }
      if (depth == 0 && type == "mdat" && facts_->firstMdat < 0) facts_->firstMdat = pos;
      if (depth == 0 && (type == "moof" || type == "mvex" || type == "sidx"))
        facts_->fragmented = true;
      if (depth == 1 && type == "mvex") facts_->fragmented = true;
      // Refused from the size in the header alone, before anything in the list is read.
      if (type == "ilst" && size > kMaxTagBytes) {
        *why = QStringLiteral("tag list too large");
        return false;
      }
      // Children of the tag list are the single items. The extra 1024 bytes leave room for the
      // headers around a picture of exactly the permitted size. The limit covers the whole item,
      // so several pictures in one item count together.
      if (inIlst_ && depth == ilstDepth_ + 1 && size > kMaxPictureBytes + 1024) {
        *why = QStringLiteral("tag item too large");
        return false;
      }
      if (type == "hdlr" && inTrak_) handler_ = QByteArray();
      // The handler type is four characters that stand eight bytes into the body, hence the twelve
      // bytes asked for.
      if (type == "hdlr" && inTrak_ && size >= hdr + 12) {
        char h[4];
        if (file_.seek(body + 8) && file_.read(h, 4) == 4) handler_ = QByteArray(h, 4);
      }
      // Remembered for the level below: the value sits in a "data" atom two levels under the list,
      // and that atom does not say which item it belongs to.
      if (inIlst_ && depth == ilstDepth_ + 1) item_ = type;
      if (type == "data" && inIlst_ && depth == ilstDepth_ + 2 && item_ == "hdvd" &&
          size >= hdr + 9) {
        // One byte as iTunes writes it; a wider big-endian integer (TagLib 2
        // on its own writes two bytes) is read whole.
        const qint64 length = std::min<qint64>(size - hdr - 8, 8);
        // The value follows eight bytes of type and locale in the "data" atom. The condition above
        // asks for at least one value byte, and the cap of 8 fits both this buffer and the 64-bit
        // sum.
        char b[8];
        if (file_.seek(body + 8) && file_.read(b, length) == length) {
          quint64 value = 0;
          // The single byte 02 and the two bytes 00 02 both give 2.
          for (qint64 i = 0; i < length; ++i) value = (value << 8) | quint8(b[i]);
          facts_->hdVideo = int(std::min<quint64>(value, 255));
        }
      }
      // In both forms of the sample size table the number of samples stands eight bytes into the
      // body, after version, flags and one four-byte field.
      if (type == "stsz" && inTrak_ && size >= hdr + 12) samples_ = readU32(body + 8);
      if (type == "stz2" && inTrak_ && size >= hdr + 12) samples_ = readU32(body + 8);
      static const QList<QByteArray> containers = {"moov", "trak", "mdia", "minf", "stbl",
                                                   "udta", "edts", "dinf", "meta", "ilst"};
      // Tag items count as containers whatever they are called, because their names are an open
      // set. Other atoms missing from the list are stepped over by their size, however large they
      // are.
      const bool container = containers.contains(type) || (inIlst_ && depth == ilstDepth_ + 1);
      if (container) {
        const bool trak = type == "trak", ilst = type == "ilst";
        // Each track starts from nothing, so a handler or sample count of the track before cannot
        // make this one look like video.
        if (trak) {
          inTrak_ = true;
          handler_.clear();
          samples_ = 0;
        }
        if (ilst) {
          inIlst_ = true;
          ilstDepth_ = depth;
        }
        // A full box: version and flags before the children (not in the
        // QuickTime form, whose first child follows at once).
        qint64 first = body;
        // Bytes 4 to 7 of the body tell the two forms apart. In the QuickTime form they are the
        // name of the first child, "hdlr"; in the full box they are the size of that child, which
        // follows the four bytes of version and flags.
        if (type == "meta" && size >= hdr + 8) {
          char probe[8];
          if (file_.seek(body) && file_.read(probe, 8) == 8 && QByteArray(probe + 4, 4) != "hdlr")
            first = body + 4;
        }
        // The children are held to the end of this atom, so a size inside it can never reach into
        // its siblings.
        const bool ok = walk(first, pos + size, depth + 1, moov, why);
        if (trak) {
          // A video track of more than one picture; a single still is a cover.
          if (handler_ == "vide" && samples_ > 1) facts_->hasVideo = true;
          inTrak_ = false;
        }
        if (ilst) inIlst_ = false;
        if (!ok) return false;
      }
      // Moves by the size in the header and not by what the children used, so padding inside a
      // container does not put the walk out of step.
      pos += size;
    }
    // A few bytes of padding at the end of a container are harmless.
    return true;
  }

  QFile& file_;
  Mp4Facts* facts_;
  int atoms_ = 0;
  // Tell walk() whether it is inside a track or a tag list. The members below are read only while
  // the matching flag is set.
  bool inTrak_ = false, inIlst_ = false;
  int ilstDepth_ = 0;
  QByteArray handler_, item_;
  quint32 samples_ = 0;
};

// The size of an ID3v2 tag at `pos` (0 when there is none); -1 when damaged.
qint64 id3v2Size(QFile& file, qint64 pos) {
  // A file too short for the ten-byte header counts as having no tag, and so does one that does
  // not begin with "ID3".
  char h[10];
  if (!file.seek(pos) || file.read(h, 10) != 10 || QByteArray(h, 3) != "ID3") return 0;
  qint64 size = 0;
  for (int i = 6; i < 10; ++i) {
    // Each size byte carries seven bits with the top bit clear; a set top bit means damage. The
    // bytes 00 00 02 01 give 2 * 128 + 1 = 257, hence 267 with the header.
    if (quint8(h[i]) & 0x80) return -1;
    size = (size << 7) | quint8(h[i]);
  }
  // Ten bytes for the header, and ten more when flag 0x10 announces a footer.
  return 10 + size + ((quint8(h[5]) & 0x10) ? 10 : 0);
}

// A file without a tag has size 0 and passes; whether it holds any MPEG audio is settled later by
// TagLib's firstFrameOffset().
bool checkId3(QFile& file, QString* why) {
  const qint64 size = id3v2Size(file, 0);
  if (size < 0 || size > file.size()) {
    *why = QStringLiteral("damaged ID3v2 tag");
    return false;
  }
  if (size > kMaxTagBytes) {
    *why = QStringLiteral("ID3v2 tag too large");
    return false;
  }
  return true;
}

// Walks the chain of metadata blocks from the stream marker on, holding each length against the
// end of the file and looking inside picture blocks. An ID3v2 tag in front of the marker is
// skipped.
bool checkFlac(QFile& file, QString* why) {
  qint64 pos = id3v2Size(file, 0);
  const qint64 fileSize = file.size();
  char buf[8];
  if (pos < 0 || pos > fileSize || !file.seek(pos) || file.read(buf, 4) != 4 ||
      QByteArray(buf, 4) != "fLaC") {
    *why = QStringLiteral("not a FLAC stream");
    return false;
  }
  pos += 4;
  qint64 pictures = 0;
  for (int blocks = 0; blocks < 10000; ++blocks) {
    if (!file.seek(pos) || file.read(buf, 4) != 4) break;
    // The four header bytes hold the last-block flag, seven bits of type and 24 bits of length.
    // The bytes 86 00 10 00 mean the last block, type 6, 4096 bytes long.
    const bool last = quint8(buf[0]) & 0x80;
    const int type = quint8(buf[0]) & 0x7F;
    const qint64 length = be32(buf) & 0xFFFFFF;
    if (pos + 4 + length > fileSize) {
      *why = QStringLiteral("metadata block runs past the end");
      return false;
    }
    if (type == 6) {
      // type, MIME length, MIME, description length, description, four
      // numbers, data length, data: every length must fit in the block.
      qint64 at = pos + 4 + 4;
      const qint64 end = pos + 4 + length;
      // Steps over the MIME type and then the description, each a length followed by that many
      // bytes. `at` has 64 bits, so adding a hostile 32-bit length cannot wrap around.
      for (int field = 0; field < 2; ++field) {
        if (at + 4 > end || !file.seek(at) || file.read(buf, 4) != 4) break;
        at += 4 + qint64(be32(buf));
      }
      at += 16;
      // Stays -1 when the length field itself lies outside the block, which counts as damaged.
      // With the MIME type "image/jpeg" and no description the field stands 4 + 4 + 10 + 4 + 16 =
      // 38 bytes into the block's body.
      qint64 data = -1;
      if (at + 4 <= end && file.seek(at) && file.read(buf, 4) == 4) data = be32(buf);
      if (data < 0 || at + 4 + data > end) {
        *why = QStringLiteral("damaged picture block");
        return false;
      }
      // Besides the limit for each picture there is one for their sum, since a file may hold many
      // pictures of permitted size.
      pictures += data;
      if (data > kMaxPictureBytes || pictures > kMaxTagBytes) {
        *why = QStringLiteral("picture too large");
        return false;
      }
    }
    pos += 4 + length;
    if (last) break;
  }
  return true;
}

// Opens the file and runs the check for its format. Code 1 means that it could not be opened, code
// 2 that its structure was refused. `facts` is filled for MP4 and keeps its defaults otherwise;
// `error` must not be null.
bool checkStructure(const QString& path, TagFormat format, Mp4Facts* facts, MediaFileError* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = failure(1, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    return false;
  }
  QString why;
  bool ok = true;
  switch (format) {
    case TagFormat::Mpeg:
      ok = checkId3(file, &why);
      break;
    case TagFormat::Mp4: {
      Mp4Scanner scanner(file, facts);
      ok = scanner.scan(&why);
      break;
    }
    case TagFormat::Flac:
      ok = checkFlac(file, &why);
      break;
    // The Ogg formats, WAV and AIFF have no walk of their own here, so for them opening the file
    // is the whole check.
    default:
      break;
  }
  if (!ok) *error = failure(2, QStringLiteral("%1: %2").arg(path, why));
  return ok;
}

// --- ID3v2 (MP3, WAV, AIFF) -----------------------------------------------

QString id3Text(TagLib::ID3v2::Tag* tag, const char* id) {
  // Takes the first frame when a tag repeats the id.
  const TagLib::ID3v2::FrameList frames = tag->frameList(id);
  return frames.isEmpty() ? QString() : qs(frames.front()->toString());
}

void setId3Text(TagLib::ID3v2::Tag* tag, const char* id, const QString& value) {
  // Removing first makes this a replacement: the tag ends with one frame of this id, or with none
  // when the value is empty.
  tag->removeFrames(id);
  if (value.isEmpty()) return;
  auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
  frame->setText(ts(value));
  // The tag takes ownership of the frame and deletes it later.
  tag->addFrame(frame);
}

// Stars 0-5 and the popularimeter's 0-255 as common players map them.
int starsOfPopularity(int p) {
  if (p <= 0) return 0;
  if (p < 32) return 1;
  if (p < 96) return 2;
  if (p < 160) return 3;
  if (p < 224) return 4;
  return 5;
}
// Each value lies inside the band that starsOfPopularity() maps to the same number of stars, so a
// rating survives writing and reading: 4 stars become 196, which is in 160 to 223 and reads as 4.
// Numbers outside 0 to 5 are clamped.
int popularityOfStars(int s) {
  static const int values[] = {0, 1, 64, 128, 196, 255};
  return values[qBound(0, s, 5)];
}

// Fills the record and returns the bytes of the chosen picture, empty when there is none. The
// picture is not stored here because the artwork folder is known only to readTags().
QByteArray readId3(TagLib::ID3v2::Tag* tag, MediaMetaData& record) {
  record.title = qs(tag->title());
  record.genre = qs(tag->genre());
  record.comment = qs(tag->comment());
  record.releaseDate = id3Text(tag, "TDRC");
  if (auto* audio = dynamic_cast<AudioMediaMetaData*>(&record)) {
    audio->artist = qs(tag->artist());
    audio->album = qs(tag->album());
    audio->albumArtist = id3Text(tag, "TPE2");
    audio->year = yearOf(audio->releaseDate);
    splitPair(id3Text(tag, "TRCK"), &audio->trackNumber, &audio->trackCount);
    splitPair(id3Text(tag, "TPOS"), &audio->discNumber, &audio->discCount);
    const auto popm = tag->frameList("POPM");
    if (!popm.isEmpty())
      if (auto* p = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(popm.front()))
        audio->rating = QString::number(starsOfPopularity(p->rating()));
  }
  QByteArray picture;
  for (auto* frame : tag->frameList("APIC")) {
    auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    // Frames whose content TagLib did not parse as a picture fail the cast and are skipped, as are
    // oversized pictures.
    if (!apic || apic->picture().size() > uint(kMaxPictureBytes)) continue;
    // The first picture is taken provisionally and a front cover replaces it. With back cover,
    // front cover and artist photo in that order, the front cover is returned.
    if (picture.isEmpty() || apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
      picture = QByteArray(apic->picture().data(), int(apic->picture().size()));
  }
  return picture;
}

// Changes the tag in memory; the caller saves it. Frames not named here stay as they are, and an
// empty field of the record removes its frame.
void writeId3(TagLib::ID3v2::Tag* tag, const MediaMetaData& record, const Picture* picture) {
  setId3Text(tag, "TIT2", record.title);
  setId3Text(tag, "TCON", record.genre);
  tag->setComment(ts(record.comment));
  QString date = record.releaseDate;
  if (const auto* audio = dynamic_cast<const AudioMediaMetaData*>(&record)) {
    date = audioDate(*audio);
    setId3Text(tag, "TPE1", audio->artist);
    setId3Text(tag, "TALB", audio->album);
    setId3Text(tag, "TPE2", audio->albumArtist);
    setId3Text(tag, "TRCK", pairText(audio->trackNumber, audio->trackCount));
    setId3Text(tag, "TPOS", pairText(audio->discNumber, audio->discCount));
    TagLib::String email("razodev");
    // A popularimeter frame belongs to an e-mail address, by which a player finds its own rating.
    // The address of the first existing frame is kept, copied out before removeFrames() deletes
    // that frame.
    const auto popm = tag->frameList("POPM");
    if (!popm.isEmpty())
      if (auto* p = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(popm.front()))
        email = p->email();
    tag->removeFrames("POPM");
    // Text that is not a number counts as 0, and 0 stars leave the tag without a rating frame.
    const int stars = audio->rating.trimmed().toInt();
    if (stars > 0) {
      auto* p = new TagLib::ID3v2::PopularimeterFrame();
      p->setEmail(email);
      p->setRating(popularityOfStars(stars));
      tag->addFrame(p);
    }
  }
  setId3Text(tag, "TDRC", date);
  // All embedded pictures give way to one front cover.
  if (picture) {
    tag->removeFrames("APIC");
    auto* apic = new TagLib::ID3v2::AttachedPictureFrame();
    apic->setTextEncoding(TagLib::String::UTF8);
    apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    apic->setMimeType(ts(picture->mime));
    apic->setPicture(TagLib::ByteVector(picture->data.constData(), uint(picture->data.size())));
    tag->addFrame(apic);
  }
}

// The fields every tag has (ID3v1, RIFF INFO, APE), kept in step.
void writeBasic(TagLib::Tag* tag, const MediaMetaData& record) {
  // These tags hold a plain year and track number, so the full date, the totals and the album
  // artist have no place here. Keeping them in step matters for players that read these older tags
  // instead of the ID3v2 tag.
  tag->setTitle(ts(record.title));
  tag->setGenre(ts(record.genre));
  tag->setComment(ts(record.comment));
  if (const auto* audio = dynamic_cast<const AudioMediaMetaData*>(&record)) {
    tag->setArtist(ts(audio->artist));
    tag->setAlbum(ts(audio->album));
    // Uses audioDate() as the main tag does, so both name the same year; 0 clears the field.
    tag->setYear(uint(qMax(0, yearOf(audioDate(*audio)))));
    tag->setTrack(uint(qMax(0, audio->trackNumber)));
  } else {
    tag->setYear(uint(qMax(0, yearOf(record.releaseDate))));
  }
}

void readBasic(TagLib::Tag* tag, MediaMetaData& record) {
  record.title = qs(tag->title());
  record.genre = qs(tag->genre());
  record.comment = qs(tag->comment());
  // A year of 0 means not set and must not show up as the release date "0".
  if (tag->year() > 0) record.releaseDate = QString::number(tag->year());
  if (auto* audio = dynamic_cast<AudioMediaMetaData*>(&record)) {
    audio->artist = qs(tag->artist());
    audio->album = qs(tag->album());
    audio->year = int(tag->year());
    audio->trackNumber = int(tag->track());
  }
}

// --- Xiph comments (FLAC, Ogg Vorbis, Opus) --------------------------------

QString xiphField(TagLib::Ogg::XiphComment* x, const char* name) {
  // The first value is taken when a field is repeated. TagLib keeps the field names in upper case,
  // so callers must pass them that way.
  const auto& map = x->fieldListMap();
  const auto it = map.find(name);
  return it == map.end() || it->second.isEmpty() ? QString() : qs(it->second.front());
}

// An empty value removes the field instead of leaving an empty one behind.
void setXiphField(TagLib::Ogg::XiphComment* x, const char* name, const QString& value) {
  x->removeFields(name);
  if (!value.isEmpty()) x->addField(name, ts(value), true);
}

void readXiph(TagLib::Ogg::XiphComment* x, MediaMetaData& record) {
  record.title = xiphField(x, "TITLE");
  record.genre = xiphField(x, "GENRE");
  record.comment = xiphField(x, "COMMENT");
  // Some files keep their comment under this name; writeXiph() moves it to COMMENT.
  if (record.comment.isEmpty()) record.comment = xiphField(x, "DESCRIPTION");
  record.releaseDate = xiphField(x, "DATE");
  if (auto* audio = dynamic_cast<AudioMediaMetaData*>(&record)) {
    audio->artist = xiphField(x, "ARTIST");
    audio->album = xiphField(x, "ALBUM");
    audio->albumArtist = xiphField(x, "ALBUMARTIST");
    audio->year = yearOf(record.releaseDate);
    splitPair(xiphField(x, "TRACKNUMBER"), &audio->trackNumber, &audio->trackCount);
    // A separate total overrides one written as "3/12"; when it is missing or 0 the 12 found by
    // splitPair() stays. The disc total below works the same way.
    if (const int total = xiphField(x, "TRACKTOTAL").toInt()) audio->trackCount = total;
    splitPair(xiphField(x, "DISCNUMBER"), &audio->discNumber, &audio->discCount);
    if (const int total = xiphField(x, "DISCTOTAL").toInt()) audio->discCount = total;
    const QString rating = xiphField(x, "RATING");
    if (!rating.isEmpty()) audio->rating = QString::number(qBound(0, rating.toInt(), 5));
  }
}

void writeXiph(TagLib::Ogg::XiphComment* x, const MediaMetaData& record) {
  setXiphField(x, "TITLE", record.title);
  setXiphField(x, "GENRE", record.genre);
  setXiphField(x, "COMMENT", record.comment);
  // readXiph() falls back to this field when COMMENT is empty, so leaving it would bring an old
  // text back after the user cleared the comment.
  x->removeFields("DESCRIPTION");
  QString date = record.releaseDate;
  if (const auto* audio = dynamic_cast<const AudioMediaMetaData*>(&record)) {
    date = audioDate(*audio);
    setXiphField(x, "ARTIST", audio->artist);
    setXiphField(x, "ALBUM", audio->album);
    setXiphField(x, "ALBUMARTIST", audio->albumArtist);
    // Number and total go into fields of their own, so a track read as "3/12" is written as 3 and
    // 12. Zero means unknown and removes the field.
    auto number = [](int n) { return n > 0 ? QString::number(n) : QString(); };
    setXiphField(x, "TRACKNUMBER", number(audio->trackNumber));
    setXiphField(x, "TRACKTOTAL", number(audio->trackCount));
    setXiphField(x, "DISCNUMBER", number(audio->discNumber));
    setXiphField(x, "DISCTOTAL", number(audio->discCount));
    const int stars = audio->rating.trimmed().toInt();
    setXiphField(x, "RATING", stars > 0 ? QString::number(qBound(0, stars, 5)) : QString());
  }
  setXiphField(x, "DATE", date);
}

// Chooses as readId3() does: the first picture within the size limit, replaced by a front cover if
// one follows. The result is a copy and does not depend on the list.
QByteArray pictureOf(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  QByteArray chosen;
  for (auto* p : pictures) {
    if (!p || p->data().size() > uint(kMaxPictureBytes)) continue;
    if (chosen.isEmpty() || p->type() == TagLib::FLAC::Picture::FrontCover)
      chosen = QByteArray(p->data().data(), int(p->data().size()));
  }
  return chosen;
}

// Allocates the picture for a FLAC file or a Xiph comment; addPicture() there takes ownership, so
// the caller must not delete it.
TagLib::FLAC::Picture* flacPicture(const Picture& picture) {
  auto* p = new TagLib::FLAC::Picture();
  p->setType(TagLib::FLAC::Picture::FrontCover);
  p->setMimeType(ts(picture.mime));
  p->setData(TagLib::ByteVector(picture.data.constData(), uint(picture.data.size())));
  QBuffer buffer;
  buffer.setData(picture.data);
  QImageReader reader(&buffer);
  // Reads the size from the picture's header without decoding the pixels. If that fails the
  // dimensions stay unset and the picture is stored all the same.
  const QSize size = reader.size();
  if (size.isValid()) {
    p->setWidth(size.width());
    p->setHeight(size.height());
    p->setColorDepth(24);
  }
  return p;
}

// --- MP4 --------------------------------------------------------------------

const char* const kRating = "----:com.apple.iTunes:iTunEXTC";
// These names are free-form MP4 items: a "----" prefix, an owner in reverse domain form and the
// item's own name, joined by colons. TagLib finds them by the whole string.
const char* const kPeople = "----:com.apple.iTunes:iTunMOVI";
const char* const kTagline = "----:com.apple.iTunes:TAGLINE";
const char* const kStars = "----:com.apple.iTunes:RATING";

// A missing item gives an empty text, and so does one without strings.
QString mp4Text(TagLib::MP4::Tag* tag, const char* name) {
  const TagLib::MP4::Item item = tag->item(key(name));
  if (!item.isValid()) return QString();
  const TagLib::StringList list = item.toStringList();
  return list.isEmpty() ? QString() : qs(list.front());
}

void setMp4Text(TagLib::MP4::Tag* tag, const char* name, const QString& value) {
  if (value.isEmpty())
    tag->removeItem(key(name));
  else
    tag->setItem(key(name), TagLib::StringList(ts(value)));
}

// Text that is no unsigned number, such as "" or "-1", removes the item. "0" is stored, but
// readMp4() takes a season or episode of 0 as none.
void setMp4Number(TagLib::MP4::Tag* tag, const char* name, const QString& text) {
  bool ok = false;
  const uint n = text.trimmed().toUInt(&ok);
  if (ok)
    tag->setItem(key(name), TagLib::MP4::Item(n));
  else
    tag->removeItem(key(name));
}

// The iTunes content rating: "mpaa|PG-13|300|" or "us-tv|TV-14|500|".
QString itunesRating(const QString& rating) {
  // The place in the list decides the stored number, 100 for each step: "PG-13" is third and gets
  // 300, "TV-14" is fifth and gets 500. Reordering or inserting entries would change what is
  // written.
  static const QStringList movie = {"G", "PG", "PG-13", "R", "NC-17", "Unrated"};
  static const QStringList tv = {"TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA"};
  for (int i = 0; i < movie.size(); ++i)
    if (rating.compare(movie[i], Qt::CaseInsensitive) == 0)
      return QStringLiteral("mpaa|%1|%2|").arg(movie[i]).arg((i + 1) * 100);
  for (int i = 0; i < tv.size(); ++i)
    if (rating.compare(tv[i], Qt::CaseInsensitive) == 0)
      return QStringLiteral("us-tv|%1|%2|").arg(tv[i]).arg((i + 1) * 100);
  // An unknown rating gives an empty text, which makes setMp4Text() remove the item.
  return QString();
}

// Takes the middle part, so "mpaa|PG-13|300|" gives "PG-13". A text without bars is returned as it
// stands.
QString ratingOfItunes(const QString& stored) {
  const QStringList parts = stored.split(QLatin1Char('|'));
  return parts.size() > 1 ? parts[1].trimmed() : stored.trimmed();
}

// The people of a movie: an XML property list with the arrays "cast",
// "directors" and "screenwriters" of dictionaries holding "name".
QString peoplePlist(const VideoMediaMetaData& v) {
  // No people at all means no document, so that writeMp4() removes the item instead of storing an
  // empty list.
  if (v.actors.isEmpty() && v.directors.isEmpty() && v.screenWriters.isEmpty()) return QString();
  QString xml = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n");
  // Leaves out empty groups and escapes the names, since a raw "&" or "<" would break the XML and
  // with it the whole list for readPeople().
  auto group = [&xml](const char* name, const QStringList& people) {
    if (people.isEmpty()) return;
    xml += QStringLiteral("\t<key>%1</key>\n\t<array>\n").arg(QLatin1String(name));
    for (const QString& p : people)
      xml += QStringLiteral(
                 "\t\t<dict>\n\t\t\t<key>name</key>\n\t\t\t<string>%1</string>\n\t\t</dict>\n")
                 .arg(p.toHtmlEscaped());
    xml += QStringLiteral("\t</array>\n");
  };
  group("cast", v.actors);
  group("directors", v.directors);
  group("screenwriters", v.screenWriters);
  return xml + QStringLiteral("</dict>\n</plist>\n");
}

// Appends to the three lists without clearing them, so it expects a fresh record.
void readPeople(const QString& xml, VideoMediaMetaData& v) {
  if (xml.isEmpty()) return;
  // The list comes inside a file from anywhere: a document shaped to make
  // the reader slow (or to expand entities into names of millions of
  // characters) is refused before it is read, and gives no people.
  QString why;
  qint64 line = 0;
  if (!platform::XmlBounds::checkText(xml, &why, &line)) {
    IM_Logger::share().error(
        QStringLiteral("Tags: the people list of the movie is refused (line %1): %2")
            .arg(line)
            .arg(why));
    return;
  }
  QXmlStreamReader reader(xml);
  QString group, lastKey;
  // Counts open elements: plist is 1, the outer dict 2, an array 3 and a person's dict 4. The
  // group names are thus the keys met at depth 2, and the people's names the strings met at depth
  // 4.
  int depth = 0;
  while (!reader.atEnd() && !reader.hasError()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      const auto name = reader.name();
      if (name == QLatin1String("key") || name == QLatin1String("string")) {
        const QString text = reader.readElementText();
        // readElementText() has already consumed the end tag, so the loop will not see it; without
        // this step the depth would grow with every key and string.
        --depth;
        if (name == QLatin1String("key")) {
          if (depth == 2) group = text;
          lastKey = text;
        } else if (depth == 4 && lastKey == QLatin1String("name") && !text.isEmpty()) {
          if (group == QLatin1String("cast")) v.actors << text;
          if (group == QLatin1String("directors")) v.directors << text;
          if (group == QLatin1String("screenwriters")) v.screenWriters << text;
        }
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
}

// stikOfMediaType() reverses this for 25, 10 and 9. Any stored value other than 0 and 10 reads as
// 9.
int mediaTypeOfStik(int stik) {
  switch (stik) {
    case 0:
      return 25;
    case 10:
      return 10;
    default:
      return 9;
  }
}
int stikOfMediaType(int type) {
  switch (type) {
    case 25:
      return 0;
    case 10:
      return 10;
    case 1:
      return 1;
    default:
      return 9;
  }
}

// Returns the bytes of the cover picture, like readId3(). The same tag fills an audio or a video
// record, depending on the kind that newRecord() made.
QByteArray readMp4(TagLib::MP4::Tag* tag, MediaMetaData& record) {
  record.title = mp4Text(tag, "\251nam");
  record.genre = mp4Text(tag, "\251gen");
  record.comment = mp4Text(tag, "\251cmt");
  record.releaseDate = mp4Text(tag, "\251day");
  if (auto* audio = dynamic_cast<AudioMediaMetaData*>(&record)) {
    audio->artist = mp4Text(tag, "\251ART");
    audio->album = mp4Text(tag, "\251alb");
    audio->albumArtist = mp4Text(tag, "aART");
    audio->year = yearOf(record.releaseDate);
    const auto track = tag->item(key("trkn"));
    if (track.isValid()) {
      audio->trackNumber = track.toIntPair().first;
      audio->trackCount = track.toIntPair().second;
    }
    const auto disc = tag->item(key("disk"));
    if (disc.isValid()) {
      audio->discNumber = disc.toIntPair().first;
      audio->discCount = disc.toIntPair().second;
    }
    const QString stars = mp4Text(tag, kStars);
    if (!stars.isEmpty()) audio->rating = QString::number(qBound(0, stars.toInt(), 5));
  }
  if (auto* video = dynamic_cast<VideoMediaMetaData*>(&record)) {
    const auto stik = tag->item(key("stik"));
    // Must come before the name below: type 10 finds it under "tvsh", other types under "tven", as
    // writeMp4() stores it.
    video->mediaType = stik.isValid() ? mediaTypeOfStik(stik.toByte()) : 9;
    video->tvname = mp4Text(tag, video->mediaType == 10 ? "tvsh" : "tven");
    const auto season = tag->item(key("tvsn"));
    if (season.isValid() && season.toUInt() > 0) video->season = QString::number(season.toUInt());
    const auto episode = tag->item(key("tves"));
    if (episode.isValid() && episode.toUInt() > 0)
      video->episode = QString::number(episode.toUInt());
    const auto hd = tag->item(key("hdvd"));
    // Provisional: readTags() replaces it with the value that Mp4Scanner read from the file when
    // there is one.
    if (hd.isValid()) video->hdVideo = qBound(0, int(hd.toByte()), 2);
    video->contentRating = ratingOfItunes(mp4Text(tag, kRating));
    readPeople(mp4Text(tag, kPeople), *video);
    video->tagLine = mp4Text(tag, kTagline);
    video->overview = mp4Text(tag, "desc");
    // The long description serves as a fallback when the short one is missing.
    if (video->overview.isEmpty()) video->overview = mp4Text(tag, "ldes");
  }
  QByteArray picture;
  const auto covr = tag->item(key("covr"));
  if (covr.isValid()) {
    // MP4 covers carry no front or back mark, so the first one within the size limit is taken.
    for (const auto& art : covr.toCoverArtList()) {
      if (art.data().size() > uint(kMaxPictureBytes)) continue;
      picture = QByteArray(art.data().data(), int(art.data().size()));
      break;
    }
  }
  return picture;
}

void writeMp4(TagLib::MP4::Tag* tag, const MediaMetaData& record, const Picture* picture) {
  setMp4Text(tag, "\251nam", record.title);
  setMp4Text(tag, "\251gen", record.genre);
  // The older numeric genre would otherwise remain beside the new text and could contradict it.
  tag->removeItem(key("gnre"));
  setMp4Text(tag, "\251cmt", record.comment);
  QString date = record.releaseDate;
  if (const auto* audio = dynamic_cast<const AudioMediaMetaData*>(&record)) {
    date = audioDate(*audio);
    setMp4Text(tag, "\251ART", audio->artist);
    setMp4Text(tag, "\251alb", audio->album);
    setMp4Text(tag, "aART", audio->albumArtist);
    // One known number is enough to store the pair, with 0 for the other: track 0 of 12 keeps the
    // 12.
    if (audio->trackNumber > 0 || audio->trackCount > 0)
      tag->setItem(key("trkn"),
                   TagLib::MP4::Item(qMax(0, audio->trackNumber), qMax(0, audio->trackCount)));
    else
      tag->removeItem(key("trkn"));
    if (audio->discNumber > 0 || audio->discCount > 0)
      tag->setItem(key("disk"),
                   TagLib::MP4::Item(qMax(0, audio->discNumber), qMax(0, audio->discCount)));
    else
      tag->removeItem(key("disk"));
    const int stars = audio->rating.trimmed().toInt();
    setMp4Text(tag, kStars, stars > 0 ? QString::number(qBound(0, stars, 5)) : QString());
  }
  setMp4Text(tag, "\251day", date);
  if (const auto* video = dynamic_cast<const VideoMediaMetaData*>(&record)) {
    const bool tv = video->mediaType == 10;
    // A TV episode keeps the show's name; other kinds keep the episode
    // name in the episode identity.
    setMp4Text(tag, "tvsh", tv ? video->tvname : QString());
    // For a TV episode "tven" is left as it is, so an episode identity stored by another program
    // is not lost.
    if (!tv) setMp4Text(tag, "tven", video->tvname);
    setMp4Number(tag, "tvsn", video->season);
    setMp4Number(tag, "tves", video->episode);
    tag->setItem(key("stik"),
                 TagLib::MP4::Item(static_cast<unsigned char>(stikOfMediaType(video->mediaType))));
    tag->setItem(key("hdvd"),
                 TagLib::MP4::Item(static_cast<unsigned char>(qBound(0, video->hdVideo, 2))));
    setMp4Text(tag, kRating, itunesRating(video->contentRating));
    setMp4Text(tag, kPeople, peoplePlist(*video));
    setMp4Text(tag, kTagline, video->tagLine);
    setMp4Text(tag, "desc", video->overview);
    // readMp4() falls back to this item, so an old long description would come back once the
    // overview is cleared.
    tag->removeItem(key("ldes"));
  }
  if (picture) {
    // Whatever is not PNG is labelled JPEG, which holds because loadPicture() delivers just these
    // two kinds.
    const auto format = picture->mime == QLatin1String("image/png") ? TagLib::MP4::CoverArt::PNG
                                                                    : TagLib::MP4::CoverArt::JPEG;
    TagLib::MP4::CoverArtList list;
    list.append(TagLib::MP4::CoverArt(
        format, TagLib::ByteVector(picture->data.constData(), uint(picture->data.size()))));
    tag->setItem(key("covr"), TagLib::MP4::Item(list));
  }
}

// The class chosen here decides which fields the read functions fill, since they test the record
// by dynamic_cast. File type 2 gives a video record, any other number an audio record.
MediaMetaDataPtr newRecord(int fileType) {
  if (fileType == 2) {
    auto video = std::make_shared<VideoMediaMetaData>();
    video->mediaType = 9;
    return video;
  }
  auto audio = std::make_shared<AudioMediaMetaData>();
  audio->mediaType = 1;
  return audio;
}

#if TAGLIB_MAJOR_VERSION >= 2
// The HD-video flag is one byte for iTunes and FFmpeg (0 standard, 1 720p,
// 2 1080p); TagLib 2 on its own writes it as a two-byte integer, which
// they read as 0. TagLib 1 writes the one byte.
class Mp4Items : public TagLib::MP4::ItemFactory {
 public:
  // A function-local static is built once even when several threads ask at the same time, so the
  // handler table filled in the constructor is never filled twice in parallel. It also outlives
  // the files that openMp4() opens with it.
  static Mp4Items& share() {
    static Mp4Items items;
    return items;
  }

 protected:
  Mp4Items() {
    // TagLib fills its table of handlers on the first use: here, once.
    handlerTypeForName(TagLib::ByteVector("hdvd"));
  }
  // Keeps TagLib's table and replaces just the entry for "hdvd", so that other items are parsed
  // and written as usual.
  NameHandlerMap nameHandlerMap() const override {
    return ItemFactory::nameHandlerMap().insert("hdvd", ItemHandlerType::Byte);
  }
};
#endif

std::unique_ptr<TagLib::MP4::File> openMp4(const QByteArray& name, bool readProperties,
                                           TagLib::AudioProperties::ReadStyle style) {
#if TAGLIB_MAJOR_VERSION >= 2
  return std::make_unique<TagLib::MP4::File>(name.constData(), readProperties, style,
                                             &Mp4Items::share());
#else
  return std::make_unique<TagLib::MP4::File>(name.constData(), readProperties, style);
#endif
}

// TagLib gives no properties for a file it could not analyse; the bitrate is then 0.
int bitrateOf(TagLib::File& file) {
  const auto* props = file.audioProperties();
  return props ? props->bitrate() : 0;
}

}  // namespace

// Goes by the suffix alone, in any case of letters. A file whose content does not match its suffix
// is turned down later, by the structure check or by TagLib's isValid().
TagFormat tagFormatForPath(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("mp3")) return TagFormat::Mpeg;
  if (ext == QLatin1String("mp4") || ext == QLatin1String("m4v") || ext == QLatin1String("m4a") ||
      ext == QLatin1String("m4b"))
    return TagFormat::Mp4;
  if (ext == QLatin1String("flac")) return TagFormat::Flac;
  if (ext == QLatin1String("ogg") || ext == QLatin1String("oga")) return TagFormat::OggVorbis;
  if (ext == QLatin1String("opus")) return TagFormat::OggOpus;
  if (ext == QLatin1String("wav")) return TagFormat::Wav;
  if (ext == QLatin1String("aif") || ext == QLatin1String("aiff") || ext == QLatin1String("aifc"))
    return TagFormat::Aiff;
  return TagFormat::None;
}

// Tells whether the tags may be written and, for MP4, how much of the file the edit touches. With
// the movie header ending at 4000 and the media data starting at 5000 the prefix is 5000, which
// suits replaceWithEditedCopy(). A prefix of 0 means the whole file. `error` must not be null,
// while `editablePrefix` may be.
bool checkWritable(const QString& path, MediaFileError* error, qint64* editablePrefix) {
  if (editablePrefix) *editablePrefix = 0;
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) {
    *error = failure(1, QStringLiteral("%1 does not exist").arg(path));
    return false;
  }
  const TagFormat format = tagFormatForPath(path);
  if (format == TagFormat::None) {
    *error = failure(2, QStringLiteral("%1: tags of this format cannot be written").arg(path));
    return false;
  }
  Mp4Facts facts;
  if (!checkStructure(path, format, &facts, error)) return false;
  // An MP4 whose movie header comes before all media data (and that is not
  // fragmented, whose fragments hold offsets of their own): TagLib edits
  // the header only, shifting the media offsets by what the tags grow.
  if (editablePrefix && format == TagFormat::Mp4 && !facts.fragmented && facts.moovEnd > 0 &&
      facts.firstMdat >= facts.moovEnd)
    *editablePrefix = facts.firstMdat;
  return true;
}

// Checks the file, lets TagLib parse it, fills a new record and stores the picture. Returns null
// with code 1 or 2 on failure. `fileType` and `error` may be null; the type stays 0 unless a
// record is returned.
MediaMetaDataPtr readTags(const QString& path, const QString& artworkFolder, int* fileType,
                          MediaFileError* error) {
  MediaFileError ignored;
  if (!error) error = &ignored;
  int typeIgnored = 0;
  if (!fileType) fileType = &typeIgnored;
  *fileType = 0;
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) {
    *error = failure(1, QStringLiteral("%1 does not exist").arg(path));
    return nullptr;
  }
  if (!info.isReadable()) {
    *error = failure(1, QStringLiteral("%1 cannot be read").arg(path));
    return nullptr;
  }
  const TagFormat format = tagFormatForPath(path);
  if (format == TagFormat::None) {
    *error = failure(2, QStringLiteral("%1: not a format whose tags can be read").arg(path));
    return nullptr;
  }
  Mp4Facts facts;
  if (!checkStructure(path, format, &facts, error)) return nullptr;

  const QByteArray name = QFile::encodeName(path);
  const auto style = TagLib::AudioProperties::Fast;
  // An MP4 is video when it has a real video track and its suffix is not m4a or m4b, which stay
  // audio whatever tracks they hold. Everything else is audio.
  const int type = format == TagFormat::Mp4 && facts.hasVideo &&
                           info.suffix().toLower() != QLatin1String("m4a") &&
                           info.suffix().toLower() != QLatin1String("m4b")
                       ? 2
                       : 1;
  MediaMetaDataPtr record = newRecord(type);
  // Holds a copy of its own, because the TagLib file and its buffers are gone at the end of each
  // case below.
  QByteArray picture;
  bool valid = false;
  int bitrate = 0;
  switch (format) {
    case TagFormat::Mpeg: {
      TagLib::MPEG::File file(name.constData(), true, style);
      valid = file.isValid() && file.firstFrameOffset() >= 0;  // some MPEG audio at all
      if (!valid) break;
      // An ID3v2 tag is taken alone; otherwise file.tag() answers from the older tags, which have
      // just the basic fields.
      if (file.hasID3v2Tag())
        picture = readId3(file.ID3v2Tag(), *record);
      else
        readBasic(file.tag(), *record);
      bitrate = bitrateOf(file);
      break;
    }
    case TagFormat::Mp4: {
      const auto mp4 = openMp4(name, true, style);
      TagLib::MP4::File& file = *mp4;
      valid = file.isValid() && file.tag();
      if (!valid) break;
      picture = readMp4(file.tag(), *record);
      // The byte found by the scanner wins over TagLib's reading, which may have reduced 2 to 1.
      if (auto* video = dynamic_cast<VideoMediaMetaData*>(record.get());
          video && facts.hdVideo >= 0)
        video->hdVideo = qBound(0, facts.hdVideo, 2);
      bitrate = bitrateOf(file);
      break;
    }
    case TagFormat::Flac: {
      TagLib::FLAC::File file(name.constData(), true, style);
      valid = file.isValid();
      if (!valid) break;
      if (file.hasXiphComment())
        readXiph(file.xiphComment(), *record);
      else
        readBasic(file.tag(), *record);
      picture = pictureOf(file.pictureList());
      bitrate = bitrateOf(file);
      break;
    }
    case TagFormat::OggVorbis:
    case TagFormat::OggOpus: {
      std::unique_ptr<TagLib::Ogg::File> file;
      if (format == TagFormat::OggVorbis)
        file = std::make_unique<TagLib::Ogg::Vorbis::File>(name.constData(), true, style);
      else
        file = std::make_unique<TagLib::Ogg::Opus::File>(name.constData(), true, style);
      // The common base class offers a general tag, so the cast is needed to reach the Xiph
      // fields; a null result makes the file invalid.
      auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag());
      valid = file->isValid() && comment;
      if (!valid) break;
      readXiph(comment, *record);
      picture = pictureOf(comment->pictureList());
      bitrate = bitrateOf(*file);
      break;
    }
    case TagFormat::Wav: {
      TagLib::RIFF::WAV::File file(name.constData(), true, style);
      valid = file.isValid();
      if (!valid) break;
      // A WAV file with neither tag is still valid and gives a record with empty text fields.
      if (file.hasID3v2Tag())
        picture = readId3(file.ID3v2Tag(), *record);
      else if (file.hasInfoTag())
        readBasic(file.InfoTag(), *record);
      bitrate = bitrateOf(file);
      break;
    }
    case TagFormat::Aiff: {
      TagLib::RIFF::AIFF::File file(name.constData(), true, style);
      valid = file.isValid();
      if (!valid) break;
      if (file.hasID3v2Tag()) picture = readId3(file.tag(), *record);
      bitrate = bitrateOf(file);
      break;
    }
    case TagFormat::None:
      break;
  }
  if (!valid) {
    *error = failure(2, QStringLiteral("%1 is not a valid file of its format").arg(path));
    return nullptr;
  }
  // A picture that cannot be stored is no error: the record is returned with an empty artwork
  // address.
  const QString artwork = picture.isEmpty() ? QString() : writeArtwork(artworkFolder, picture);
  if (auto* video = dynamic_cast<VideoMediaMetaData*>(record.get())) video->banner = artwork;
  if (auto* audio = dynamic_cast<AudioMediaMetaData*>(record.get())) {
    audio->artworkUrl = artwork;
    audio->bitrate = bitrate;
  }
  *fileType = type;
  return record;
}

// Prepares a picture file for writeTags(). JPEG and PNG bytes are passed on unchanged, so nothing
// is lost by encoding them again; other formats that QImage can load become PNG. All failures have
// code 4.
bool loadPicture(const QString& path, Picture* picture, MediaFileError* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = failure(4, QStringLiteral("cannot read the picture %1").arg(path));
    return false;
  }
  // Tested before readAll(), so a huge file is not pulled into memory.
  if (file.size() > kMaxPictureBytes) {
    *error = failure(4, QStringLiteral("the picture %1 is too large").arg(path));
    return false;
  }
  QByteArray data = file.readAll();
  const QString ext = pictureExtension(data);
  if (!ext.isEmpty()) {
    picture->data = data;
    picture->mime =
        ext == QLatin1String("png") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    return true;
  }
  // Another picture format: stored as PNG.
  QImage image;
  if (!image.loadFromData(data) || image.isNull()) {
    *error = failure(4, QStringLiteral("%1 is not a picture").arg(path));
    return false;
  }
  QBuffer buffer(&picture->data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    *error = failure(4, QStringLiteral("cannot convert the picture %1").arg(path));
    return false;
  }
  picture->mime = QStringLiteral("image/png");
  return true;
}

// Changes the file at `path` in place. The format is a parameter because the copies made by
// replaceWithEditedCopy() end in a marker and random text, from which tagFormatForPath() could not
// tell it. A null `picture` keeps the embedded ones; `error` must not be null.
bool writeTags(const QString& path, TagFormat format, const MediaMetaData& record,
               const Picture* picture, MediaFileError* error) {
  const QByteArray name = QFile::encodeName(path);
  bool opened = false, saved = false;
  switch (format) {
    case TagFormat::Mpeg: {
      // Audio properties are not read, since writing tags does not need them.
      TagLib::MPEG::File file(name.constData(), false);
      opened = file.isValid() && !file.readOnly() && file.firstFrameOffset() >= 0;
      if (!opened) break;
      // Creates the ID3v2 tag when the file has none. The older tags below are updated where they
      // exist but not added.
      writeId3(file.ID3v2Tag(true), record, picture);
      int tags = TagLib::MPEG::File::ID3v2;
      if (file.hasID3v1Tag()) {
        writeBasic(file.ID3v1Tag(), record);
        tags |= TagLib::MPEG::File::ID3v1;
      }
      if (file.hasAPETag()) {
        writeBasic(file.APETag(), record);
        tags |= TagLib::MPEG::File::APE;
      }
      // StripNone keeps tags that the mask does not name, and DoNotDuplicate stops TagLib from
      // making an ID3v1 tag out of the ID3v2 one. Version 2.4 fits the TDRC frame and UTF-8 text
      // that writeId3() uses.
      saved =
          file.save(tags, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
      break;
    }
    case TagFormat::Mp4: {
      const auto mp4 = openMp4(name, false, TagLib::AudioProperties::Average);
      TagLib::MP4::File& file = *mp4;
      opened = file.isValid() && !file.readOnly() && file.tag();
      if (!opened) break;
      writeMp4(file.tag(), record, picture);
      saved = file.save();
      break;
    }
    case TagFormat::Flac: {
      TagLib::FLAC::File file(name.constData(), false);
      opened = file.isValid() && !file.readOnly();
      if (!opened) break;
      writeXiph(file.xiphComment(true), record);
      if (picture) {
        // The old pictures go first, as addPicture() would just add another one beside them.
        file.removePictures();
        file.addPicture(flacPicture(*picture));
      }
      saved = file.save();
      break;
    }
    case TagFormat::OggVorbis:
    case TagFormat::OggOpus: {
      std::unique_ptr<TagLib::Ogg::File> file;
      if (format == TagFormat::OggVorbis)
        file = std::make_unique<TagLib::Ogg::Vorbis::File>(name.constData(), false);
      else
        file = std::make_unique<TagLib::Ogg::Opus::File>(name.constData(), false);
      auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag());
      opened = file->isValid() && !file->readOnly() && comment;
      if (!opened) break;
      writeXiph(comment, record);
      if (picture) {
        comment->removeAllPictures();
        comment->addPicture(flacPicture(*picture));
      }
      saved = file->save();
      break;
    }
    case TagFormat::Wav: {
      TagLib::RIFF::WAV::File file(name.constData(), false);
      opened = file.isValid() && !file.readOnly();
      if (!opened) break;
      // Both WAV tags are written, so programs that know only one of them see the same values;
      // readTags() prefers the ID3v2 tag.
      writeId3(file.ID3v2Tag(), record, picture);
      writeBasic(file.InfoTag(), record);
      saved =
          file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v4);
      break;
    }
    case TagFormat::Aiff: {
      TagLib::RIFF::AIFF::File file(name.constData(), false);
      opened = file.isValid() && !file.readOnly();
      if (!opened) break;
      writeId3(file.tag(), record, picture);
      saved = file.save(TagLib::ID3v2::v4);
      break;
    }
    case TagFormat::None:
      break;
  }
  // `opened` and `saved` are kept apart to tell a file that was turned down untouched, code 2,
  // from a save that failed, code 4.
  if (!opened) {
    // Not a file of its format: it is not written.
    *error = failure(2, QStringLiteral("%1 is not a valid file of its format").arg(path));
    return false;
  }
  if (!saved) {
    *error = failure(4, QStringLiteral("writing the tags into %1 failed").arg(path));
    return false;
  }
  return true;
}

}  // namespace tagloom
