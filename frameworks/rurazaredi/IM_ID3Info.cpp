/*
 * Copies the editable metadata into a fresh fixed-size record, cutting long texts to their fields,
 * and stores it in encoding_; later edits need another call.
 */
#include "IM_ID3Info.h"

#include "VuvavadorFunctions.h"

namespace {

// "3" and "12" -> "3/12"; a number alone when the count is unknown.
QString numberOf(const QString& number, const QString& count) {
  const QString n = number.trimmed();
  const QString c = count.trimmed();
  // A count without a number is dropped: "" and "12" give "".
  if (n.isEmpty()) return {};
  return c.isEmpty() ? n : n + QLatin1Char('/') + c;
}

}  // namespace

void IM_ID3Info::setDataInfoToEncoding() {
  // Zeroed first, so a field not set below stays empty.
  tagMetaDataInfo m{};
  m.bValid = 1;
  StringToWChar(title, m.szTitle);
  StringToWChar(artist, m.szArtist);
  StringToWChar(album, m.szAlbum);
  StringToWChar(albumArtist, m.szAlbumArtist);
  StringToWChar(genre, m.szGenre);
  StringToWChar(comment, m.szComment);
  // The tagline stands in when there is no description.
  StringToWChar(description.isEmpty() ? tagline : description, m.szDescription);
  StringToWChar(releaseDate, m.szReleaseDate);
  StringToWChar(numberOf(trackNumber, trackCount), m.szTrackNumber);
  StringToWChar(numberOf(discNumber, discCount), m.szDiscNumber);
  StringToWChar(show, m.szShow);
  m.nSeason = season;
  m.nEpisode = episode;
  m.nVideoKind = videoKind;
  m.nYear = year;
  StringToWChar(picturePath, m.szPicturePath);
  encoding_ = m;
}
