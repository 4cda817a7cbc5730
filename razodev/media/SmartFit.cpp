/*
 * Fits an item's encoding parameters to a rule table read from a property list.
 * autoAdjustEncodeParam finds the rule for the item's format, adjusts a working copy field by
 * field where the mask allows it, and copies the result back at the end. The steps pick their
 * values through findRangeForKey, which returns the first table entry whose conditions hold. The
 * table is shared by the whole process behind a mutex; callers receive their own map and use it
 * without the lock.
 */
#include "SmartFit.h"

#include "Bundle.h"
#include "EncodeParamAuto.h"
#include "IM_Logger.h"
#include "PropertyList.h"
#include "SmartFitPredicate.h"
#include "StringNumberValues.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// ---- logging ------------------------------------------------------------------
// Most lines go to the engine's log; a few warnings go to the system log.

void infoLog(const QString& text) { IM_Logger::share().info(text); }

// noquote() keeps QDebug from putting quotes around the string and escaping its characters.
void systemLog(const QString& text) { qWarning().noquote() << text; }

QString orNull(const QString& text) { return text.isNull() ? QStringLiteral("(null)") : text; }

// ---- numbers ------------------------------------------------------------------

int saturatedInt(double v) {
  // Converting a double outside int's range is undefined behaviour in C++, so infinities and
  // oversized values are pinned to the nearest limit. NaN fails both comparisons and gives 0.
  if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<int>::max()
                                      : (v < 0 ? std::numeric_limits<int>::min() : 0);
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(v);
}

// A rule value in kbit/s as bits per second: truncate(k) · 1000.
int kilobitsToBits(double kbps) { return saturatedInt(std::trunc(kbps) * 1000.0); }

// Width or height brought to a multiple of 4 (remainder 1 and 2 round down,
// 3 rounds up), never below 4.
int multipleOfFour(int v) {
  // Widened so that 2147483647 + 1 cannot overflow before the cap brings it to 2147483644, itself
  // a multiple of 4. For ordinary sizes, 854 becomes 852 and 855 becomes 856. A negative remainder
  // matches no case, and the floor of 4 takes over.
  long long r = v;
  switch (v % 4) {
    case 1: r -= 1; break;
    case 2: r -= 2; break;
    case 3: r += 1; break;
    default: break;
  }
  if (r < 4) r = 4;
  if (r > std::numeric_limits<int>::max() - 3) r = std::numeric_limits<int>::max() - 3;
  return int(r);
}

// ---- rule table ---------------------------------------------------------------

struct RuleTableState {
  // Must be held for every access to table and loaded.
  QMutex lock;
  QVariantMap table;
  // Stays false after a failed read, so the next request tries the file again.
  bool loaded = false;
};

// Created on first use; C++ makes this initialization thread-safe, so the mutex exists before any
// caller can lock it.
RuleTableState& ruleTableState() {
  static RuleTableState state;
  return state;
}

// Anything but a map becomes an empty map, so a chained value() lookup gives an invalid QVariant
// and needs no check of its own.
QVariantMap mapValue(const QVariant& v) {
  return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

bool isMap(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }

// ---- the steps ----------------------------------------------------------------

QString videoLine(const char* when, const QVariantMap& streams, const tagEncodeParamEx& p) {
  return QString::asprintf("%s视频参数--%s %d*%d, %f fps, %d bps", when,
                           qUtf8Printable(orNull(streams.value(QStringLiteral("Video Encoder Description")).toString())),
                           p.video.nWidth, p.video.nHeight, p.video.dFrameRate, p.video.nBitrate);
}

QString audioLine(const char* when, const QVariantMap& streams, const tagEncodeParamEx& p) {
  return QString::asprintf("%s音频参数--%s %d channels, %d samplerate, %d bps", when,
                           qUtf8Printable(orNull(streams.value(QStringLiteral("Audio Encoder Description")).toString())),
                           p.audio.nChannels, p.audio.nSampleRate, p.audio.nBitrate);
}

// Clamps the rate into the rule's range and keeps it when no entry applies or the entry is not a
// range. With 15 to 30, a rate of 60 becomes 30 and 24 stays.
void adjustFrameRate(tagEncodeParamEx& p, const EncodeParamWrapper& wrapper, const QVariantMap& rule) {
  ParameterRange range;
  if (!parameterRange(findRangeForKey(wrapper, QStringLiteral("FrameRates"), rule), &range)) return;
  if (p.video.dFrameRate > range.upper)
    p.video.dFrameRate = range.upper;
  else if (p.video.dFrameRate < range.lower)
    p.video.dFrameRate = range.lower;
}

void adjustResolution(tagEncodeParamEx& p, const EncodeParamWrapper& wrapper, const QVariantMap& rule) {
  const QString value = findRangeForKey(wrapper, QStringLiteral("Resolutions"), rule);
  // Null means that no entry applied; the size is then left entirely alone, without even the
  // rounding to multiples of four.
  if (value.isNull()) return;
  const QStringList parts = value.split(QLatin1Char('*'));
  ParameterRange rw, rh;
  if (parts.size() != 2 || !parameterRange(parts.at(0), &rw) || !parameterRange(parts.at(1), &rh))
    return;
  const int w = p.video.nWidth;
  const int h = p.video.nHeight;
  if (w <= 0 || h <= 0) {
    // Without a picture size there is no aspect ratio to keep.
    infoLog(QString::asprintf("warning:can not fit resolution (%d,%d), the picture has no size", w, h));
    return;
  }
  const float lw = float(rw.lower), uw = float(rw.upper), lh = float(rh.lower), uh = float(rh.upper);
  // The upper test is "below upper + 1": with an upper end of 1280, 1280 passes and 1281 fails,
  // while 1280.5 lets the rounded value 1281 through.
  auto inside = [&](float x, float y) { return lw <= x && x < uw + 1.0f && lh <= y && y < uh + 1.0f; };
  if (!inside(float(w), float(h))) {
    const float fw = float(w), fh = float(h);
    // Each candidate puts one side on a bound and scales the other by the picture's aspect ratio.
    // For 1920*1080 in an area of 320 to 1280 by 240 to 720 they round to 320*180, 1280*720,
    // 427*240 and 1280*720. The first is too low, and 1280*720 beats 427*240 because it lies
    // nearer to the original size.
    const float candidates[4][2] = {
        {lw, lw * fh / fw}, {uw, uw * fh / fw}, {lh * fw / fh, lh}, {uh * fw / fh, uh}};
    double best = 2147483647.0;
    int bestW = 0, bestH = 0;
    bool found = false;
    for (const auto& c : candidates) {
      const int cw = saturatedInt(std::trunc(double(c[0]) + 0.5));
      const int ch = saturatedInt(std::trunc(double(c[1]) + 0.5));
      // Tested after rounding, because rounding can carry a candidate across a bound and the
      // rounded numbers are the ones stored.
      if (!inside(float(cw), float(ch))) continue;
      const double dx = double(cw) - w, dy = double(ch) - h;
      const double distance = std::sqrt(dx * dx + dy * dy);
      if (distance < best) {
        best = distance;
        bestW = cw;
        bestH = ch;
        found = true;
      }
    }
    // An extreme ratio may leave no candidate: 2000*100 in the area above gives 320*16, 1280*64,
    // 4800*240 and 14400*720, all outside. The size is then kept, apart from the rounding below.
    if (found) {
      p.video.nWidth = bestW;
      p.video.nHeight = bestH;
    } else {
      systemLog(QString::asprintf(
          "warning:can not find suitable point for (%d,%d) in area (%.2f,%.2f)~(%.2f,%.2f)", w, h,
          rw.lower, rh.lower, rw.upper, rh.upper));
    }
  }
  // Also applies to sizes that were inside from the start, and may shift the ratio slightly:
  // 854*480 becomes 852*480.
  p.video.nWidth = multipleOfFour(p.video.nWidth);
  p.video.nHeight = multipleOfFour(p.video.nHeight);
}

// A failure is only logged; the bit rate keeps its value because adjustVideoBitrateForBaseRule
// writes it as its last step.
void applyBaseRule(tagEncodeParamEx& p, const QString& base, const QString& value) {
  QString error;
  if (!adjustVideoBitrateForBaseRule(&p, base, value, &error))
    systemLog(QStringLiteral("adjust video bitrate exception:%1").arg(error));
}

// The base-bit-rate entry of the control table nearest to the picture.
void adjustVideoBitrateByControlTable(tagEncodeParamEx& p, const QVariantMap& root) {
  const QVariant controlValue = root.value(QStringLiteral("BitrateControlTable"));
  if (!isMap(controlValue)) return;
  const QVariantMap control = controlValue.toMap();
  const uint32_t fourcc = p.video.dwFourCC;
  QString fourccText;
  // Reads the code from its highest byte down, so 0x61766331 gives "avc1". A byte outside
  // printable ASCII clears the text, which the length test after the loop then rejects.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t c = uint8_t(fourcc >> shift);
    if (c < 0x20 || c > 0x7E) {
      fourccText.clear();
      break;
    }
    fourccText.append(QLatin1Char(char(c)));
  }
  if (fourcc == 0 || fourccText.size() != 4) {
    infoLog(QStringLiteral("error:can not creat destination video encoder fourcc"));
    return;
  }
  // The lookup has two stages: the FourCC leads to a codec key, and the key leads to a list of
  // entries, so several codes can share one list.
  const QVariant codecKeyValue = valueForKeyPath(control, QStringLiteral("FourCCTable.") + fourccText);
  const QString codecKey = codecKeyValue.typeId() == QMetaType::QString ? codecKeyValue.toString() : QString();
  if (codecKey.isEmpty()) {
    infoLog(QStringLiteral("warning:can not find codec key of fourcc:%1").arg(fourccText));
    return;
  }
  const QVariantList entries =
      valueForKeyPath(control, QStringLiteral("ResolutionTable.") + codecKey).toList();
  if (entries.isEmpty()) {
    infoLog(QStringLiteral("warning:can not find base bitrates of codec key:%1").arg(codecKey));
    return;
  }
  const double w = p.video.nWidth, h = p.video.nHeight, f = p.video.dFrameRate;
  double best = 0;
  QString bestBase, bestValue;
  bool found = false;
  for (const QVariant& entry : entries) {
    const QStringList parts = entry.toString().split(QLatin1Char(';'));
    // An entry has the form "W*H*F;K"; one with another number of parts is skipped and does not
    // end the search.
    if (parts.size() != 2) continue;
    const QStringList base = parts.at(0).split(QLatin1Char('*'));
    if (base.size() != 3) continue;
    const double bw = stringIntValue(base.at(0));
    const double bh = stringIntValue(base.at(1));
    const double bf = std::trunc(stringDoubleValue(base.at(2)));
    // Squared distance over width, height and frame rate; the root is not needed, since only the
    // order counts. For a 1280*720 picture at 30 fps, the base 1280*720*25 scores 25 and
    // 1920*1080*30 scores 409600 + 129600 = 539200, so the first wins.
    const double score = (bw - w) * (bw - w) + (bh - h) * (bh - h) + (bf - f) * (bf - f);
    if (!found || score < best) {
      best = score;
      bestBase = parts.at(0);
      bestValue = parts.at(1);
      found = true;
    }
  }
  if (!found) {
    systemLog(QStringLiteral("error:can not find min distance base bitrate"));
    return;
  }
  applyBaseRule(p, bestBase, bestValue);
}

// The rate has three possible sources: the control table when no entry applies, a clamp when the
// entry is a range, and otherwise a base rule such as "2500 of 1280*720*30".
void adjustVideoBitrate(tagEncodeParamEx& p, const EncodeParamWrapper& wrapper,
                        const QVariantMap& rule, const QVariantMap& root) {
  const QString value = findRangeForKey(wrapper, QStringLiteral("BitRates"), rule);
  if (value.isNull()) {
    adjustVideoBitrateByControlTable(p, root);
    return;
  }
  ParameterRange range;
  if (parameterRange(value, &range)) {
    // Range ends are in kbit/s and nBitrate in bit/s; comparing as double keeps a large end from
    // overflowing int.
    if (double(p.video.nBitrate) > range.upper * 1000.0)
      p.video.nBitrate = kilobitsToBits(range.upper);
    else if (double(p.video.nBitrate) < range.lower * 1000.0)
      p.video.nBitrate = kilobitsToBits(range.lower);
    return;
  }
  // "K of W*H*F"
  const QStringList parts = value.trimmed().split(QStringLiteral("of"));
  if (parts.size() < 2) {
    systemLog(QStringLiteral("adjust video bitrate exception:\"%1\" is no base rule (K of W*H*F)").arg(value));
    return;
  }
  // The text after "of" is the base and the text before it the factor, hence the reversed order of
  // the parts.
  applyBaseRule(p, parts.at(1), parts.at(0));
}

// The single number a rule value stands for: its truncated lower end. A
// range whose ends differ or are fractional is logged with `warning`.
bool audioRuleNumber(const EncodeParamWrapper& wrapper, const QVariantMap& rule, const char* key,
                     const char* warning, bool toSystemLog, int* number) {
  ParameterRange range;
  // On false, *number is untouched and the caller keeps the field's present value.
  if (!parameterRange(findRangeForKey(wrapper, QLatin1String(key), rule), &range)) return false;
  if (range.lower != range.upper || std::trunc(range.lower) != range.lower ||
      std::trunc(range.upper) != range.upper) {
    if (toSystemLog)
      systemLog(QLatin1String(warning));
    else
      infoLog(QLatin1String(warning));
  }
  *number = saturatedInt(std::trunc(range.lower));
  return true;
}

void adjustAudio(tagEncodeParamEx& p, const EncodeParamWrapper& wrapper, const QVariantMap& rule,
                 int mask) {
  int n = 0;
  if (IsAutomaticOfMask(mask, kEncAutoSampleRate) &&
      audioRuleNumber(wrapper, rule, "SampleRates", "warning:sample rate is not a integer", true, &n))
    p.audio.nSampleRate = n;
  if (IsAutomaticOfMask(mask, kEncAutoChannels) &&
      audioRuleNumber(wrapper, rule, "Channels", "warning:channle count is not a integer", false, &n)) {
    // An unsupported count is not moved to the nearest supported one: both 0 and 8 become 2.
    if (n != 1 && n != 2 && n != 6) {
      infoLog(QString::asprintf(
          "warning:rule want to use %d as channles count, but we only support 1,2,6; we set 2 as default",
          n));
      n = 2;
    }
    p.audio.nChannels = n;
  }
  if (IsAutomaticOfMask(mask, kEncAutoAudioBitrate)) {
    ParameterRange range;
    if (parameterRange(findRangeForKey(wrapper, QStringLiteral("BitRates"), rule), &range)) {
      if (range.lower != range.upper || std::trunc(range.lower) != range.lower ||
          std::trunc(range.upper) != range.upper)
        infoLog(QStringLiteral("warning:audio bitrate is not a integer"));
      // Takes the lower end, truncated before it is multiplied: 64.5 gives 64000.
      p.audio.nBitrate = kilobitsToBits(range.lower);
    }
  }
}

}  // namespace

// ---- table ----------------------------------------------------------------------

QVariantMap smartFitRuleTable() {
  RuleTableState& state = ruleTableState();
  // Held during the file read as well, so threads that arrive together wait for one load instead
  // of each parsing the file.
  QMutexLocker locker(&state.lock);
  if (!state.loaded) {
    const QString path =
        platform::Bundle::main().pathForResource(QStringLiteral("ParamterRules_Std"), QStringLiteral("plist"));
    if (!path.isEmpty()) {
      QString error;
      const std::optional<QVariant> root = platform::PropertyList::readFile(path, nullptr, &error);
      if (root && isMap(*root)) {
        state.table = root->toMap();
        state.loaded = true;
      } else {
        IM_Logger::share().error(QStringLiteral("Smart-Fit rule table %1 cannot be read: %2")
                                     .arg(path, error.isEmpty() ? QStringLiteral("not a dictionary") : error));
      }
    }
  }
  // QVariantMap is implicitly shared, so this copy is cheap, and a later setSmartFitRuleTable does
  // not alter the map a caller already holds. After a failed load it is empty.
  return state.table;
}

void setSmartFitRuleTable(const QVariantMap& table) {
  RuleTableState& state = ruleTableState();
  QMutexLocker locker(&state.lock);
  state.table = table;
  // An empty map clears the flag, so passing one makes the next smartFitRuleTable() go back to the
  // file.
  state.loaded = !table.isEmpty();
}

// Descends one map per dot-separated key. A missing key, or a value on the way that is not a map,
// gives an invalid QVariant. A key that itself contains a dot cannot be reached this way.
QVariant valueForKeyPath(const QVariantMap& root, const QString& keyPath) {
  const QStringList keys = keyPath.split(QLatin1Char('.'));
  QVariant current = root;
  for (const QString& key : keys) {
    if (!isMap(current)) return {};
    const QVariantMap map = current.toMap();
    const auto it = map.constFind(key);
    if (it == map.constEnd()) return {};
    current = it.value();
  }
  return current;
}

// An entry is either a bare value or "condition;...;value". The first entry whose conditions all
// hold wins, so table order is priority, and entries behind a bare value are never reached. A null
// result tells callers that nothing matched.
QString findRangeForKey(const EncodeParamWrapper& wrapper, const QString& key,
                        const QVariantMap& rules) {
  const QVariant entriesValue = rules.value(key);
  if (entriesValue.typeId() != QMetaType::QVariantList && entriesValue.typeId() != QMetaType::QStringList)
    return {};
  const QVariantList entries = entriesValue.toList();
  for (const QVariant& entryValue : entries) {
    const QStringList parts = entryValue.toString().split(QLatin1Char(';'));
    if (parts.size() == 1) return parts.first();
    bool matches = true;
    for (qsizetype i = 0; i + 1 < parts.size() && matches; ++i) {
      const SmartFitPredicate predicate = SmartFitPredicate::predicateWithFormat(parts.at(i));
      if (!predicate.isValid()) {
        infoLog(QStringLiteral("warning:rule condition \"%1\" of %2 cannot be read (%3); entry skipped")
                    .arg(parts.at(i), key, predicate.errorString()));
        // An unreadable condition counts as not met, so the search goes on with the next entry.
        matches = false;
      } else {
        matches = predicate.evaluateWithObject(wrapper);
      }
    }
    if (matches) return parts.last();
  }
  return {};
}

bool adjustVideoBitrateForBaseRule(tagEncodeParamEx* param, const QString& base,
                                   const QString& value, QString* error) {
  // Every failure goes through here before nBitrate is written; error may be null.
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!param) return fail(QStringLiteral("no record"));
  const QStringList parts = base.split(QLatin1Char('*'));
  if (parts.size() < 3)
    return fail(QStringLiteral("base \"%1\" has fewer than three parts (W*H*F)").arg(base));
  const int32_t baseW = stringIntValue(parts.at(0));
  const int32_t baseH = stringIntValue(parts.at(1));
  const double baseF = stringDoubleValue(parts.at(2));
  const double k = stringDoubleValue(value);
  // Pixel counts as 32-bit integers, as the table's values were made for.
  const int32_t basePixels = int32_t(int64_t(baseW) * int64_t(baseH));
  // Multiplied in 64 bits because signed 32-bit overflow is undefined. 65536*32768 then narrows to
  // a negative count, which the pixels <= 0 test refuses.
  const int32_t pixels = int32_t(int64_t(param->video.nWidth) * int64_t(param->video.nHeight));
  const double baseRate = double(basePixels) * baseF;
  // baseRate is the divisor below, so a base with a zero part must stop here.
  if (baseRate == 0.0)
    return fail(QStringLiteral("base \"%1\" has no pixel rate; the bit rate is kept").arg(base.trimmed()));
  // Written as !(x > 0) so that a NaN frame rate is refused too.
  if (pixels <= 0 || !(param->video.dFrameRate > 0))
    return fail(QStringLiteral("the picture (%1*%2, %3 fps) has no pixel rate; the bit rate is kept")
                    .arg(param->video.nWidth)
                    .arg(param->video.nHeight)
                    .arg(param->video.dFrameRate));
  // Scales the factor by the ratio of pixel rates. With 2500 for base 1280*720*30, a 1920*1080
  // picture at 30 fps has 2.25 times the rate and gets 2.25 * 2500 * 1000 = 5625000 bit/s.
  const double bits = std::trunc(double(pixels) * param->video.dFrameRate / baseRate * k * 1000.0);
  // Checked before saturatedInt, which would turn an infinity into a limit and NaN into 0 and so
  // hide the failure.
  if (!std::isfinite(bits))
    return fail(QStringLiteral("base \"%1\" gives no bit rate; the bit rate is kept").arg(base.trimmed()));
  param->video.nBitrate = saturatedInt(bits);
  return true;
}

// Exchanges raw bytes, so it suits only trivially copyable objects whose storage does not partly
// overlap. A zero size stops at the assert in debug builds and does nothing when asserts are
// compiled out.
void swapValue(void* a, void* b, std::size_t size) {
  assert(size > 0 && "size > 0");
  if (size == 0 || a == b) return;
  auto* x = static_cast<unsigned char*>(a);
  auto* y = static_cast<unsigned char*>(b);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

// ---- the run ----------------------------------------------------------------------

void autoAdjustEncodeParam(IM_MediaItem& item, int mask) {
  const QVariantMap root = smartFitRuleTable();
  const QString ruleKey = autoFormatRuleKey(item);
  const QVariant ruleNameValue = mapValue(root.value(QStringLiteral("RuleKeyOfFileFormat"))).value(ruleKey);
  const QString ruleName = ruleNameValue.typeId() == QMetaType::QString ? ruleNameValue.toString() : QString();
  // This return and the ones below come before the final copy, so the item keeps its record and
  // its fitted mask.
  if (ruleName.isEmpty()) {
    infoLog(QStringLiteral("Can not find rule for format:%1").arg(orNull(ruleKey)));
    return;
  }
  const QVariant videoValue = valueForKeyPath(root, QStringLiteral("Rules.%1.Video").arg(ruleName));
  const QVariant audioValue = valueForKeyPath(root, QStringLiteral("Rules.%1.Audio").arg(ruleName));
  const bool hasVideoRule = isMap(videoValue);
  const bool hasAudioRule = isMap(audioValue);
  if (!hasVideoRule && !hasAudioRule) {
    infoLog(QStringLiteral("Can not find video rule and audio rule for format:%1").arg(orNull(ruleKey)));
    return;
  }
  tagEncodeParamEx* target = item.encodeParam();
  if (!target) return;

  const QVariantMap streams = sourceMediaStreamInfo(item);
  // Changes go into this copy, and the item's own record is written only once all steps are done.
  tagEncodeParamEx working = encParamByHandledAutoMask(item, mask);
  infoLog(videoLine("调整之前", streams, working));
  infoLog(audioLine("调整之前", streams, working));
  infoLog(QString::asprintf("调整标志位:%x", unsigned(mask)));

  {
    const EncodeParamWrapper wrapper(&working);
    if (hasVideoRule) {
      const QVariantMap rule = videoValue.toMap();
      // Frame rate and size come before the bit rate, which the base rule and the control table
      // derive from them. In the reverse order, a 1920*1080 picture fitted to 1280*720 would get a
      // rate meant for 2.25 times its pixels.
      if (IsAutomaticOfMask(mask, kEncAutoFrameRate)) adjustFrameRate(working, wrapper, rule);
      if (IsAutomaticOfMask(mask, kEncAutoResolution)) adjustResolution(working, wrapper, rule);
      if (IsAutomaticOfMask(mask, kEncAutoVideoBitrate)) adjustVideoBitrate(working, wrapper, rule, root);
    }
    if (hasAudioRule) adjustAudio(working, wrapper, audioValue.toMap(), mask);
  }

  infoLog(videoLine("调整之后", streams, working));
  infoLog(audioLine("调整之后", streams, working));
  // A raw byte copy, so tagEncodeParamEx must stay trivially copyable; a member such as QString
  // would break this.
  std::memcpy(target, &working, sizeof working);
  // These fields now hold values for this source; the engine takes them as
  // they are instead of following the source itself.
  item.setFittedAutoMask(item.fittedAutoMask() | (mask & 0x7E));
}
