/*
 * Gives the shared information panel its two captions and fixed height, and fills its value fields
 * from a subtitle stream, with a second choice for each field.
 */
#include "SubtitleStreamInfoViewCtrl.h"

#include "Bundle.h"
#include "MediaInfoFields.h"
#include "VuvavadorFunctions.h"

#include <QLineEdit>

namespace {
QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }
}  // namespace

SubtitleStreamInfoViewCtrl::SubtitleStreamInfoViewCtrl(int width)
    : StreamInfoViewCtrl(localized("Subtitle Stream"), {localized("Encoder:"), localized("Language:")},
                         width, kHeight) {}

void SubtitleStreamInfoViewCtrl::setStreamInfo(const std::shared_ptr<IM_SubPicStreamInfo>& stream) {
  if (!stream) return;
  const QString name = stream->streamName();
  setMediaInfoValue(encodeValue(), !name.isEmpty() ? name : FourCCToString(stream->fourCC()));
  const QString language = stream->languageDesc();
  // A stream that names no language shows its description instead, so the field is empty only when
  // both are.
  setMediaInfoValue(languageValue(), !language.isEmpty() ? language : stream->streamDescription());
}
