/*
 * Holds the SQL that creates the two tables and the steps that bring an older file up to the same
 * columns. CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a new column belongs
 * both in the create text and in kMigrations.
 */
#include "VDLibrarySchema.h"

namespace VDLibrarySchema {

// Column names are stored in the file, so queries must spell them as here, CovertedPath included.
const char* const kCreateDownloaded =
    "CREATE TABLE IF NOT EXISTS Downloaded(DownloadID int PRIMARY KEY,PageURL varchar,FilePath "
    "varchar,ThumbnailPath varchar,Time BIGINT,Size BIGINT,Status int,Resolution int,AddDate "
    "vachar NOT NULL,CovertedPath varchar,WebIconPath varchar NULL,SubtitlePath varchar NULL,"
    "PlaylistTitle varchar NULL,PlaylistUID varchar NULL,PlaylistIndex int)";

const char* const kCreateDownloading =
    "CREATE TABLE IF NOT EXISTS Downloading(DownloadID int PRIMARY KEY,PageURL varchar,DownURL "
    "varchar,Title varchar,FilePath varchar,ThumbnailPath varchar,WebIconPath varchar,ResumeData "
    "BLOB,Status int,Size BIGINT,DownloadSize BIGINT,AddDate varchar,Resolution int,Cookie varchar "
    "NULL,URLType int,SubtitlePath varchar NULL,OnlyAudio int,GUID varchar)";

// A probe on an empty table succeeds with no rows, so its error and not its row count tells that
// the column is missing. SubtitlePath stands here twice, once for each table, so the column name
// alone does not identify a step.
const Migration kMigrations[] = {
    {"SELECT Cookie From Downloading LIMIT 1;",
     "ALTER TABLE Downloading ADD COLUMN Cookie varchar NULL;", "Cookie"},
    {"SELECT WebIconPath FROM Downloaded LIMIT 1;",
     "ALTER TABLE Downloaded ADD COLUMN WebIconPath varchar NULL;", "WebIconPath"},
    {"SELECT URLType FROM Downloading LIMIT 1;", "ALTER TABLE Downloading ADD COLUMN URLType int;",
     "URLType"},
    {"SELECT SubtitlePath FROM Downloaded LIMIT 1;",
     "ALTER TABLE Downloaded ADD COLUMN SubtitlePath varchar NULL;", "SubtitlePath"},
    {"SELECT SubtitlePath FROM Downloading LIMIT 1;",
     "ALTER TABLE Downloading ADD COLUMN SubtitlePath varchar NULL;", "SubtitlePath"},
    {"SELECT OnlyAudio FROM Downloading LIMIT 1;",
     "ALTER TABLE Downloading ADD COLUMN OnlyAudio int;", "OnlyAudio"},
    {"SELECT GUID FROM Downloading LIMIT 1;", "ALTER TABLE Downloading ADD COLUMN GUID varchar;",
     "GUID"},
    {"SELECT PlaylistTitle FROM Downloaded LIMIT 1;",
     "ALTER TABLE Downloaded ADD COLUMN PlaylistTitle varchar;", "PlaylistTitle"},
    {"SELECT PlaylistUID FROM Downloaded LIMIT 1;",
     "ALTER TABLE Downloaded ADD COLUMN PlaylistUID varchar;", "PlaylistUID"},
    {"SELECT PlaylistIndex FROM Downloaded LIMIT 1;",
     "ALTER TABLE Downloaded ADD COLUMN PlaylistIndex varchar;", "PlaylistIndex"},
};
// Computed here because the header declares the array without a size, which leaves sizeof unusable
// elsewhere.
const std::size_t kMigrationCount = sizeof(kMigrations) / sizeof(kMigrations[0]);

}  // namespace VDLibrarySchema
