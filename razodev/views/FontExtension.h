#pragma once
// Fonts made from the font files the application ships (the font extension
// category).
//
// A font file "<name>.<type>" is looked up in the bundle's resources first
// and then in the system's Noto folder (/usr/share/fonts/truetype/noto). Its
// bytes are loaded into this process only (nothing is installed for other
// programs) and the font is made at the size asked, in logical pixels. Fonts
// are cached for the process under "<name>-<size>". A file that cannot be
// found or read gives the application font at that size, with a log line.
// A size that is not a positive number gives the application font's own size.

#include <QFont>
#include <QString>

// "NotoSans-Regular" / "NotoSans-Bold" of type "ttf".
QFont customFontOfSize(qreal size);
QFont customBoldFontOfSize(qreal size);
// Any font file of type "ttf".
QFont customTTFFontWithName(const QString& name, qreal size);
// The font from the file "<name>.<type>" at `size`.
QFont customFontWithName(const QString& name, const QString& type, qreal size);

// The folder searched after the bundle's resources.
QString systemNotoFontFolder();
