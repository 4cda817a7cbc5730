/*
 * Answers questions about a format item from its attributes, channel count and categories without
 * changing it. Most read one attribute, where a missing key gives 0 or false.
 */
#include "FormatItemFormatSelector.h"

#include "Bundle.h"
#include "FormatCategory.h"

using platform::LocalizedString;

bool hasDisableVideo(const FormatItem& item) {
  const QVariantMap a = item.attributes();
  const auto it = a.find(QStringLiteral("DisableVideo"));
  // Here a missing key counts as true, so an item must carry an explicit false to have video
  // enabled.
  return it == a.end() ? true : it.value().toBool();
}

QString defaultChannel(const FormatItem& item) {
  switch (item.channel()) {
    case 6: return LocalizedString(QStringLiteral("5.1 Surround"));
    case 2: return LocalizedString(QStringLiteral("Stereo"));
    case 1: return LocalizedString(QStringLiteral("Mono"));
    default: return LocalizedString(QStringLiteral("Unknow"));
  }
}

int defaultBitRate(const FormatItem& item) {
  return item.attributes().value(QStringLiteral("defaultAudioBitrate")).toInt();
}

bool isSameAsSource(const FormatItem& item) {
  return item.attributes().value(QStringLiteral("sameAsSource")).toInt() == 1;
}

bool isLossless(const FormatItem& item) {
  return item.attributes().value(QStringLiteral("lossless")).toInt() == 1;
}

bool isOpen4K(const FormatItem& item) { return item.attributes().value(QStringLiteral("open4K")).toBool(); }

bool exitLegalRisk(const FormatItem& item) {
  return item.exitLegalRisk(item.attributes().value(QStringLiteral("defaultVideoEncoders")));
}

QString displayName(const FormatItem& item) {
  const FormatCategoryPtr c = item.category();
  // Without a category or a parent category the item's own title is used, so `c` is set in every
  // case below.
  const FormatCategoryPtr g = c ? c->category() : nullptr;
  if (!g) return item.title();
  const QString dash = QStringLiteral("-");
  switch (g->cID()) {
    case 5:
      return c->title();
    case 7:
      // A category "A" and an item "B" give "A-B", with only the item's part translated; a
      // same-as-source item gives just "A".
      return isSameAsSource(item) ? c->title() : c->title() + dash + LocalizedString(item.title());
    case 8:
      return c->title() + dash +
             (isLossless(item) ? LocalizedString(QStringLiteral("Lossless Quality")) : LocalizedString(item.title()));
    default:
      return item.title();
  }
}
