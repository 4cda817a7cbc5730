#pragma once
// Why a path cannot be used, in words for the user, from the errno that
// stat() and open() give for it: a loop of symbolic links, a file where a
// folder should be, a name too long or a denied permission each name their
// own cause instead of passing for a missing file.
//
// `subject` names the thing in the sentence: "file", "source file",
// "output folder"… Sentences start with "The <subject>" and have no final
// full stop, so callers may add the path after a colon.

#include <QString>

struct stat;

// The sentence for errno `err` met while reaching the path (stat(), when
// `opening` is false) or while opening it for reading.
QString PathErrorSentence(int err, const QString& subject, bool opening);

// "" when stat() reaches `path` (its facts in *st when given), else the
// sentence. A symbolic link to nothing is told apart from a missing file.
QString PathReachProblem(const QString& path, const QString& subject, struct stat* st = nullptr);

// "" when stat() reaches `path`; `missing` when nothing is there; otherwise the cause's sentence with the path quoted after
// it, ending in a full stop. For callers that keep their own wording for a
// missing file and want every other cause said as such.
QString PathReachSentence(const QString& path, const QString& subject, const QString& missing,
                          struct stat* st = nullptr);

// "" when `path` opens for reading, else the sentence. Opened without
// blocking, so a pipe or device never holds the caller.
QString PathReadProblem(const QString& path, const QString& subject);
