#pragma once
// Replacing a file by an edited copy without ever leaving it damaged (inside
// the library).
//
// The copy is made beside the file under a hidden name (".<name>.razodev-tags-
// <random>"), as a reflink clone where the file system offers one (FICLONE)
// or else a plain copy, and gets the file's permissions, owner and extended
// attributes. After the edit it is synced and renamed over the file, and the
// folder is synced. Before the copy is made, a journal entry (one small file
// per save in the state folder, locked by the save for as long as it runs)
// records its name, so that a copy left by a killed process is removed by
// sweepLeftoverCopies() at the next start.
// Saving needs free space of one file's size where there is no cloning.

#include <QString>
#include <functional>

#include "MediaFileItemDelegate.h"

namespace tagloom {

// Edits the copy at the given path; false with an error to give up.
using CopyEditor = std::function<bool(const QString& copyPath, MediaFileError* error)>;

// Replaces `path` (after following symbolic links) by its copy edited by
// `edit`. On failure the file is untouched, the copy removed and error
// holds code 1 (missing file), 4 (copy, sync or rename failed) or the
// editor's code.
//
// editablePrefix > 0: the editor changes only the first editablePrefix
// bytes (it may make them longer or shorter); the copy it gets holds just
// those, and the rest of the file is appended after the edit. This spares
// moving the whole file when a header before the media data grows.
bool replaceWithEditedCopy(const QString& path, const CopyEditor& edit, MediaFileError* error,
                           qint64 editablePrefix = 0);

// Removes the copies of saves that have ended, told by the lock on their
// journal entry (wherever they ran); answers how many.
int sweepLeftoverCopies();

// The journal folder (in the XDG state folder).
QString saveJournalFolder();

// For tests: called at each step of a save with the step's name
// ("journal", "before-copy", "mid-copy", "after-copy", "after-tags",
// "before-rename", "after-rename", "done"). nullptr to remove.
void setSaveStepHook(void (*hook)(const char* step));

}  // namespace tagloom
