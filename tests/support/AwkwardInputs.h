#pragma once
// A corpus of awkward inputs for whatever turns paths into media items:
// empty, cut-off and random files, a folder and a pipe named like videos,
// link loops and dangling links, hostile and non-Latin names, an unreadable
// file, an ISO image without a DVD, DVD folders with a damaged IFO or VOB,
// a plain folder of media files. Every entry is made fresh in the folder
// given (from the cached media fixtures), so a test can check that nothing
// in it changes.

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

struct AwkwardInput {
  enum class Outcome {
    Loads,   // gives at least one item
    Fails,   // gives no item and a reason
    Either,  // depends on how far the reader gets; either answer is fine
  };
  QString label;  // short name for messages
  QString path;
  Outcome outcome = Outcome::Fails;
  bool isFolder = false;  // a folder that is no DVD: never answered as a DVD
  int items = -1;         // for Loads: the exact number of items, when known
};

// Makes the corpus in `folder` (created when missing). Entries that cannot
// be made here are left out and named, with the reason, in *skipped. The
// unreadable file is left out when this process can read it anyway (see
// canReadUnreadableFiles()). Empty when the media fixtures are missing.
QList<AwkwardInput> makeAwkwardInputs(const QString& folder, QStringList* skipped);

// True when this process reads files whose permissions forbid it (root
// with its usual capabilities): chmod 000 then proves nothing.
bool canReadUnreadableFiles();

// Every path under `folder` with its kind, size and modification time, one
// line each in a stable order: compare two listings to find stray or
// changed files.
QStringList folderListing(const QString& folder);

}  // namespace testsupport
