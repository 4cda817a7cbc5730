#pragma once
// Attributed-text additions: a text made into a link.

#include <QString>
#include <QTextCharFormat>
#include <QUrl>

#include "AttributedString.h"

// A text shown as a link: blue, underlined, carrying the address it leads to.
struct HyperlinkString {
  AttributedString text;
  QString link;  // the address in its full form

  // The character format of the whole text, with the link as anchor.
  QTextCharFormat charFormat() const;
  // Rich text: the text as an anchor to the link.
  QString toHtml() const;
};

// The string as a link to the address: link = the address's full text, blue
// foreground and a single underline over the whole length.
HyperlinkString hyperlinkFromString(const QString& string, const QUrl& url);
