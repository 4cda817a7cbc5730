#pragma once
// The tag formats behind MediaFileItem (inside the library): which files
// can be read and written, and the TagLib work on one file. Everything here
// runs on any thread and touches only the file it is given.

#include <QByteArray>
#include <QString>

#include "MediaFileItemDelegate.h"
#include "MediaMetaData.h"

namespace tagloom {

// Pictures (embedded or to embed) larger than this are not loaded: a cover
// is a few hundred kilobytes, and a file that claims more (a hostile or
// broken one) must not make us allocate it. Files whose tags hold such a
// picture are refused before TagLib parses them, because TagLib would read
// the whole block into memory.
constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;

enum class TagFormat { None, Mpeg, Mp4, Flac, OggVorbis, OggOpus, Wav, Aiff };

// The format by the file name's extension; None for files the service
// cannot tag (Matroska, AVI, ...).
TagFormat tagFormatForPath(const QString& path);

// Reads the tags of `path`. fileType gets 1 audio / 2 video. On failure
// answers nullptr with error code 1 (missing, unreadable) or 2 (not a file
// of its format, damaged, or holding too much tag data). The embedded
// picture, when there is one, is written into `artworkFolder` (when not
// empty) and named in the record's banner / artworkUrl.
MediaMetaDataPtr readTags(const QString& path, const QString& artworkFolder, int* fileType,
                          MediaFileError* error);

// Checks that `path` is a file of a format the service can write and that
// its structure is sound (the same checks as reading). Error code 1 or 2.
bool checkWritable(const QString& path, MediaFileError* error);

// A picture ready to embed: its bytes and MIME type ("image/jpeg" or
// "image/png"). Pictures in other formats are converted to PNG.
struct Picture {
  QByteArray data;
  QString mime;
};
// Loads the picture at `path` (code 4 when it cannot be read or is not a
// picture, or is larger than kMaxPictureBytes).
bool loadPicture(const QString& path, Picture* picture, MediaFileError* error);

// Writes the record into `path` (a private copy of a file of `format`).
// picture: the picture to embed, or nullptr to keep the file's own. Error
// code 4 when TagLib cannot save.
bool writeTags(const QString& path, TagFormat format, const MediaMetaData& record,
               const Picture* picture, MediaFileError* error);

}  // namespace tagloom
