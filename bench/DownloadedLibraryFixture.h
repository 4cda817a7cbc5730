#pragma once
// A library of finished downloads as years of use leave it, for the
// benchmarks that open the finished list or the Download page.

namespace bench {

// Writes `rows` Downloaded rows into the library of the current home
// (DataBaseManager's file, made with the store's own schema first): several
// sites, files in the download folder, thumbnails and site icons in the
// library's folders, some converted, some with subtitles, every tenth of
// them in playlists of ten. The store is left closed. False when the file
// could not be written.
bool writeDownloadedLibrary(int rows);

}  // namespace bench
