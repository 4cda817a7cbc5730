#pragma once
// What a path offered as a DVD source is, by the one rule every window and
// engine uses: a folder is a folder whatever its name (a DVD folder named
// "Movie.iso" is read and sized as a folder); a folder whose name ends in
// ".dvdmedia" is a DVD media bundle; a path that is not a folder and whose
// name ends in ".iso" (in any case) is an ISO image. Links are followed.
//
// Whether a folder or an image is a drive's disc is a question of the drive
// layer (MediaDVDCommon::digMediaTypeWithSourcePath); whether the path still
// exists is left to the caller that reads it.

#include <QString>

enum class DVDSourcePathKind {
  None,    // an empty path
  Folder,  // a folder (links followed), ".dvdmedia" aside
  Bundle,  // a folder named "….dvdmedia" in any case
  Image,   // not a folder, named "….iso" in any case
  Other,   // anything else: a plain file, a device, a path that is not there
};

// The kind of `path`. Thread-safe.
DVDSourcePathKind DVDSourcePathKindOf(const QString& path);

// A folder or a bundle: the kinds whose DVD files lie beneath the path.
inline bool DVDSourcePathKindIsFolder(DVDSourcePathKind kind) {
  return kind == DVDSourcePathKind::Folder || kind == DVDSourcePathKind::Bundle;
}
