#pragma once
// Moving a file the library made (a thumbnail picture) into one of the
// library's folders without ever replacing a file there: the name is
// claimed by a rename that refuses to replace (renameat2 RENAME_NOREPLACE,
// else link + unlink); when the file's own name is taken, "name(1).ext",
// "name(2).ext", … are tried. Across file systems the file is first copied
// into a hidden temporary file in the folder, which then claims the name.

#include <QString>

// The path the file has now, or a null string (with the reason in `error`)
// when it stays where it was.
QString moveFileIntoFolderWithoutReplacing(const QString& source, const QString& folder,
                                           QString* error = nullptr);
