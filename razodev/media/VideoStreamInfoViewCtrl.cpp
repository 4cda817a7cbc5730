/*
 * Lays out a five-row panel through the base class and fills the rows from one stream's figures,
 * each turned into display text first. The order of the labels in the constructor is what the
 * header's indexed accessors rely on, so the two must change together.
 */
#include "VideoStreamInfoViewCtrl.h"

#include "Bundle.h"
#include "GolobFun.h"
#include "MediaInfoFields.h"
#include "VuvavadorFunctions.h"

#include <QLineEdit>

namespace {
QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }
bool printable(unsigned byte) { return byte >= 0x20 && byte <= 0x7E; }
}  // namespace

VideoStreamInfoViewCtrl::VideoStreamInfoViewCtrl(int width)
    : StreamInfoViewCtrl(localized("Video Stream"),
                         {localized("Encoder:"), localized("Bit Rate:"), localized("Resolution:"),
                          localized("Aspect Ratio:"), localized("Frame Rate:")},
                         width, kHeight) {}

QString VideoStreamInfoViewCtrl::encoderText(uint32_t fourCC) {
  bool allPrintable = true;
  // One byte outside 0x20..0x7E, a zero included, is enough to send the code to the byte-by-byte
  // path below.
  for (int shift = 0; shift < 32; shift += 8) allPrintable = allPrintable && printable((fourCC >> shift) & 0xFFu);
  if (allPrintable) return FourCCToString(fourCC);

  QString text;
  for (int i = 0; i < 4; ++i) {
    const unsigned byte = (fourCC >> (8 * i)) & 0xFFu;
    if (byte == 0) {
      // From the lowest byte up, 0, 'a', 0, 'b' gives "a": the first zero is skipped, the second
      // ends the text.
      if (i == 0) continue;  // a zero lowest byte is skipped
      break;
    }
    text.append(printable(byte) ? QChar(char16_t(byte)) : QLatin1Char('?'));
  }
  return text;
}

void VideoStreamInfoViewCtrl::setStreamInfo(const std::shared_ptr<IM_VideoStreamInfo>& stream) {
  if (!stream) return;
  const QString encoder = encoderText(stream->fourCC());
  // An empty encoder text leaves that row as it was.
  if (!encoder.isEmpty()) setMediaInfoValue(encoderValue(), encoder);
  setMediaInfoValue(codeRateValue(), GolobFun::speed(stream->bitRate()));
  const VideoSrcInfo source = stream->videoSrcInfo();
  setMediaInfoValue(resolutionValue(), QString::asprintf("%d X %d", source.width, source.height));
  // 1920 by 1080 gives "1.78 : 1"; a height below 1 gives an empty text instead of a division by
  // zero.
  setMediaInfoValue(aspectRatioValue(),
                    source.height >= 1
                        ? QString::asprintf("%0.2f : 1", double(source.width) / double(source.height))
                        : QString());
  setMediaInfoValue(frameRateValue(), QString::asprintf("%g fps", source.frameRate));
}
