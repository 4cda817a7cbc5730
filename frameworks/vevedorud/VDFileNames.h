#pragma once
// File names of downloads: a title made safe as a file name, the hidden
// files that hold partial data, and the claim of a finished file's name by
// a rename that never replaces an existing file.

#include <QString>
#include <functional>

class VDFileNames {
 public:
  // A title as the stem of a file name: no "/", no control characters, no
  // leading dots or spaces, at most kMaxStemBytes bytes of UTF-8, never "."
  // or ".."; `fallback` (made safe the same way, else "Video") when nothing
  // is left.
  static QString safeStem(const QString& title, const QString& fallback = QString());
  static constexpr int kMaxStemBytes = 160;

  // A subtitle's language code as a part of its file name ("en", "pt-BR"):
  // made safe as a title is, with no dots (they part the name), at most
  // kMaxLanguageChars characters; "" when nothing is left.
  static QString safeLanguage(const QString& lang);
  static constexpr int kMaxLanguageChars = 32;
  // A subtitle's extension: one of the subtitle formats, else "vtt".
  static QString subtitleExtension(const QString& ext);

  // A hidden file in `folder` for the partial data of one part of a task:
  // "<folder>/.<stem>.<guid>.<part>.part".
  static QString partPath(const QString& folder, const QString& stem, const QString& guid,
                          const QString& part);
  // Another hidden file of the task: "<folder>/.<stem>.<guid>.<label>.<ext>".
  static QString hiddenPath(const QString& folder, const QString& stem, const QString& guid,
                            const QString& label, const QString& ext);

  // Renames `from` to "<folder>/<stem>.<ext>", or, when that name is taken at
  // that moment, to "<stem> (2).<ext>", "<stem> (3).<ext>", ... Never
  // replaces a file, and never names one outside `folder` (a stem or an
  // extension that is not a plain name is refused with EINVAL). Answers the
  // path taken, or "" with *error set (errno value) when no name could be
  // claimed.
  // `beforeEach`, when given, hears each name just before the rename that
  // tries it (so that the name can be recorded first).
  static QString claim(const QString& from, const QString& folder, const QString& stem,
                       const QString& ext, int* error = nullptr,
                       const std::function<void(const QString& to)>& beforeEach = {});

  // renameat2(RENAME_NOREPLACE), or link()+unlink() where the file system
  // lacks it. False with errno set (EEXIST when `to` exists).
  static bool renameNoReplace(const QString& from, const QString& to);
};
