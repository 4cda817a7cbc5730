/*
 * Builds a link from a string and an address, then renders it as a character format or as HTML.
 */
#include "AttributedStringHyperlink.h"

namespace {
const QColor kLinkColor(0, 0, 255);
}

QTextCharFormat HyperlinkString::charFormat() const {
  QTextCharFormat format = text.charFormat();
  format.setAnchor(true);
  format.setAnchorHref(link);
  return format;
}

QString HyperlinkString::toHtml() const {
  const QColor color = text.attributes.color.value_or(kLinkColor);
  // The single arg() call fills all places in one pass, so a "%20" in the link is not taken for a
  // placeholder; escaping turns "&" into "&amp;".
  return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:%3\">%4</a>")
      .arg(link.toHtmlEscaped(), color.name(),
           text.attributes.underline ? QStringLiteral("underline") : QStringLiteral("none"),
           text.text.toHtmlEscaped());
}

HyperlinkString hyperlinkFromString(const QString& string, const QUrl& url) {
  HyperlinkString out;
  out.text.text = string;
  out.text.attributes.color = kLinkColor;
  out.text.attributes.underline = true;
  out.link = url.toString(QUrl::FullyEncoded);
  return out;
}
