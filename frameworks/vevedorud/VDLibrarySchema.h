#pragma once

#include <cstddef>

// The tables of the library file (Library.db), which the download engine and
// the application's library both open: one definition, so that the two never
// make or upgrade the file differently.
namespace VDLibrarySchema {

extern const char* const kCreateDownloaded;
extern const char* const kCreateDownloading;

// A column a later version added: `probe` fails while it is missing, `alter`
// adds it.
struct Migration {
  const char* probe;
  const char* alter;
  const char* column;
};

// In the order the columns were added.
extern const Migration kMigrations[];
extern const std::size_t kMigrationCount;

}  // namespace VDLibrarySchema
