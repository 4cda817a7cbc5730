#pragma once
// Content ratings between their text and the metadata editor's menu tags:
// 0 "NO rated" (no rating, text ""), 1 "G", 2 "PG", 3 "PG-13", 4 "R",
// 5 "NC-17", 6 "Unrated", 7 "TV-Y", 8 "TV-Y7", 9 "TV-G", 10 "TV-PG",
// 11 "TV-14", 12 "TV-MA".

#include <QString>

class MediaMetaRating {
 public:
  // The tag of a rating text (case-insensitive; also accepts the stored
  // iTunes form "mpaa|PG-13|300|"); 0 for "" or an unknown text.
  static int movieRatingFromStr(const QString& text);
  // The text of a tag; "" for 0 and unknown tags.
  static QString movieRatingToStr(int tag);
};
