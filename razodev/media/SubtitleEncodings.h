#pragma once
// The text encodings offered for external subtitle files, and the encoding
// menu of the pull-down buttons that choose one (the preferences' default
// encoding). The subtitle manager builds its menus from the same list.
//
// Encodings are CoreFoundation string-encoding numbers (UTF-8 is 0x08000100,
// Windows Latin 1 is 1280, ...), which is what "SubtitleDefaultEncoding"
// stores; -1 stands for "Automatic": no encoding is named and the subtitle
// reader detects one.

#include "CMMenu.h"

#include <QList>
#include <QString>

#include <memory>

class CMMenuItem;
class MGPullDownButton;
class QMenu;

// The encoding number that means "Automatic".
inline constexpr int kSubtitleEncodingAutomatic = -1;

// The 60 encodings in the order the menus list them (grouped by script).
// Built once per process and shared; it never changes.
const QList<int>& initEncodeList();

// The display name of an encoding ("Unicode (UTF-8)", "Western (Windows
// Latin 1)"); empty for a number outside the list.
QString convertCFEncodingsToLocalNSString(int encoding);

// The IANA character-set name of an encoding ("UTF-8", "windows-1251",
// "x-mac-japanese"); empty for "Automatic" and for a number outside the list.
QString ianaCharSetNameOfEncoding(int encoding);

// The character set the subtitle reader is asked to decode a file with when
// the user chose `encoding`: its IANA name when the reader has a converter
// for it, else empty, which makes the reader detect the encoding as for
// "Automatic" (several legacy Mac OS encodings have no converter).
QString subtitleCharsetOfEncoding(int encoding);

// An encoding menu for pull-down buttons: "Automatic" (tag -1), then one
// entry per number of `encodings`, in order, with the number as its tag, the
// display name as its represented object and the translation of the display
// name as its title. The entry of the encoding stored in
// "SubtitleDefaultEncoding" is marked; "Automatic" when none is (-1, or a
// number outside `encodings`). Choosing an entry marks it
// (clickChangeSubtitleEcodeEx); nothing is stored.
CMMenuPtr subTitleEncodeMenuWithArrayEx(const QList<int>& encodings);

// The same menu as a plain menu for the encoding chooser of the subtitle
// file dialog: checkable actions without a handler, whose data is the
// encoding number (-1 for "Automatic"); the stored encoding, else
// "Automatic", is checked.
std::unique_ptr<QMenu> subTitleEncodeMenuWithArray(const QList<int>& encodings);

// Marks the entry and unmarks every other entry of its menu.
void clickChangeSubtitleEcodeEx(CMMenuItem* item);

// Gives the button the encoding menu of the whole list and shows the marked
// entry (the stored default encoding, else "Automatic") as its selection.
void setSubTitleEncodingsMenuForUserDefaultWithButtonEx(MGPullDownButton* button);
