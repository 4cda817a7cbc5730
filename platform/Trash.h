#pragma once
// The freedesktop.org trash: moving files and folders into it so that file
// managers can list and restore them.
//
// A trashed item goes to <trash>/files/<name> with a record
// <trash>/info/<name>.trashinfo holding its original path (percent-encoded)
// and the deletion time. Names are never reused: when "clip.mp4" is already
// in the trash the next one becomes "clip 2.mp4", then "clip 3.mp4", and the
// name is claimed by creating its record exclusively, so two processes
// trashing at once cannot take the same one.
//
// Which trash: the home trash ($XDG_DATA_HOME/Trash) for items on the same
// file system as the data folder; for an item on another file system the
// trash at the top of that file system ($topdir/.Trash/$uid when the
// administrator made a sticky, non-link .Trash, else $topdir/.Trash-$uid),
// then the home trash, which only works where a rename does. Items are only
// ever renamed, never copied: when no trash can take the item by a rename
// the call fails and the item stays where it was.

#include <QString>

namespace platform {

class Trash {
 public:
  // Moves the file, link or folder at path into the trash. On success the
  // item's path inside the trash goes to trashedPath (when given). On failure
  // nothing is changed and error (when given) says why.
  static bool moveToTrash(const QString& path, QString* trashedPath = nullptr,
                          QString* error = nullptr);

  // The home trash folder; not created here.
  static QString homeTrash();
};

}  // namespace platform
