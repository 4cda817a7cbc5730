#pragma once
// Which output formats are MP4 files meant to be played while they are still
// being fetched over HTTP (the index goes first, the conversion task's
// "HTTP MP4 repair"). The web formats are recognised by their title.

#include <QString>

// True for the titles "YouTube", "Facebook", "Vimeo", "HD MP4" and "MP4"
// (exact, case-sensitive match); false for any other text and for null.
bool currentFormatIsHttpMP4(const QString& formatTitle);
// The same for the title of the category the catalogue files the format
// under; false when the catalogue is not loaded or has no such format.
bool currentFormatIsHttpMP4(int formatID);
