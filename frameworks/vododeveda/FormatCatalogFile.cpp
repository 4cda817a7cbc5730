/*
 * Builds the category tree and the flat item list from a parsed property list, and converts encode
 * records to and from dictionaries. Control goes from top category to sub-category to format;
 * defaults are overlaid on the way down, so an item is made from one merged dictionary. Faulty
 * formats are reported and skipped without stopping the rest. The two record functions share their
 * key names and must be changed together.
 */
#include "FormatCatalogFile.h"

#include "FormatCatalogCodecs.h"
#include "VuvavadorFunctions.h"

#include <QSet>

#include <cstring>

namespace {

// Keys of `top` win over those of `base`. "Attributes" is merged one level deep instead of
// replaced: {lossless: 1} under {open4K: true} gives both. Other lists and dictionaries, such as
// "VideoEncoders", are replaced whole. `base` is a copy, so the caller's defaults stay unchanged
// for the next format.
QVariantMap overlay(QVariantMap base, const QVariantMap& top) {
  for (auto it = top.begin(); it != top.end(); ++it) {
    if (it.key() == QLatin1String("Attributes")) {
      QVariantMap attributes = base.value(it.key()).toMap();
      const QVariantMap own = it.value().toMap();
      for (auto a = own.begin(); a != own.end(); ++a) attributes.insert(a.key(), a.value());
      base.insert(it.key(), attributes);
    } else {
      base.insert(it.key(), it.value());
    }
  }
  return base;
}

// Looks at the stored type and not at whether the value converts, because toLongLong would turn a
// missing id into a plausible 0. Ids given as text or as a real number are refused too.
bool isInteger(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// Accepts both forms written by fourccVariant, text and number. A missing key arrives as an
// invalid variant and gives 0, as does an empty string.
uint32_t fourccValue(const QVariant& v) {
  if (v.typeId() == QMetaType::QString) return v.toString().isEmpty() ? 0 : StringToFourCC(v.toString());
  return uint32_t(v.toLongLong());
}

// One byte outside printable ASCII (0x20 to 0x7E) makes the whole code a number, so code 0 is
// stored as 0. The 64-bit type keeps large codes positive: 0xFF000001 becomes 4278190081.
QVariant fourccVariant(uint32_t code) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t c = uint8_t(code >> shift);
    if (c < 0x20 || c > 0x7E) return qint64(code);
  }
  return FourCCToString(code);
}

// Keeps the order, as the first code serves as the default. An entry that is not exactly four
// characters long is dropped silently: "AAC " stays, "AAC" goes.
QStringList codeList(const QVariant& v) {
  QStringList out;
  for (const QVariant& e : v.toList()) {
    const QString code = e.toString();
    if (code.size() == 4) out << code;
  }
  return out;
}

// Expects `d` with the defaults already merged in, and an id that the caller has checked for range
// and repeats, since it is narrowed to int here.
FormatItemPtr makeItem(const QVariantMap& d, const FormatCategoryPtr& top, const FormatCategoryPtr& sub) {
  auto item = std::make_shared<FormatItem>();
  item->setID(int(d.value(QStringLiteral("ID")).toLongLong()));
  item->setTitle(d.value(QStringLiteral("Title")).toString());
  // The setter is called only when the key exists, so that an absent title is not overwritten with
  // an empty string.
  if (d.contains(QStringLiteral("FormalTitle")))
    item->setFormalTitle(d.value(QStringLiteral("FormalTitle")).toString());
  item->setCategory(sub);
  // The fallbacks form a chain: the formal id falls back to the id resolved here, not straight to
  // the top category. A format with CategoryID 7 and no FormalCategoryID gets 7 for both, whatever
  // its tab.
  const int categoryId = d.contains(QStringLiteral("CategoryID"))
                             ? d.value(QStringLiteral("CategoryID")).toInt() : top->cID();
  item->setCategoryid(categoryId);
  item->setFormalCategoryid(d.contains(QStringLiteral("FormalCategoryID"))
                                ? d.value(QStringLiteral("FormalCategoryID")).toInt() : categoryId);
  if (d.contains(QStringLiteral("DeviceID"))) item->setDeviceId(d.value(QStringLiteral("DeviceID")).toString());
  item->setPixID(d.contains(QStringLiteral("PixID")) ? d.value(QStringLiteral("PixID")).toString() : sub->pixID());
  item->setFormatExt(d.value(QStringLiteral("Ext")).toString());
  item->setVideoEncList(codeList(d.value(QStringLiteral("VideoEncoders"))));
  item->setAudioEncList(codeList(d.value(QStringLiteral("AudioEncoders"))));
  item->setIsVR(d.value(QStringLiteral("VR")).toBool());
  item->setShouldAddVRSuffix(d.value(QStringLiteral("VRSuffix")).toBool());
  item->setAttributes(d.value(QStringLiteral("Attributes")).toMap());

  // Missing keys read as 0 or false, so an absent Max… value arrives as 0.
  FormatTarget s;
  s.container = fourccValue(d.value(QStringLiteral("Container")));
  s.width = d.value(QStringLiteral("Width")).toInt();
  s.height = d.value(QStringLiteral("Height")).toInt();
  s.frameRate = d.value(QStringLiteral("FrameRate")).toDouble();
  s.videoBitrate = d.value(QStringLiteral("VideoBitrate")).toInt();
  s.profile = d.value(QStringLiteral("Profile")).toInt();
  s.level = d.value(QStringLiteral("Level")).toInt();
  s.sampleRate = d.value(QStringLiteral("SampleRate")).toInt();
  s.channels = d.value(QStringLiteral("Channels")).toInt();
  s.audioBitrate = d.value(QStringLiteral("AudioBitrate")).toInt();
  // 0x7E is 2+4+8+16+32+64, the six automatic fields; other bits are dropped, so 131 becomes 2.
  s.autoFlag = d.value(QStringLiteral("AutoFlag")).toInt() & 0x7E;
  s.maxWidth = d.value(QStringLiteral("MaxWidth")).toInt();
  s.maxHeight = d.value(QStringLiteral("MaxHeight")).toInt();
  s.maxFrameRate = d.value(QStringLiteral("MaxFrameRate")).toDouble();
  s.maxVideoBitrate = d.value(QStringLiteral("MaxVideoBitrate")).toInt();
  s.maxAudioBitrate = d.value(QStringLiteral("MaxAudioBitrate")).toInt();
  s.maxChannels = d.value(QStringLiteral("MaxChannels")).toInt();
  s.quickTime = d.value(QStringLiteral("QuickTime")).toBool();
  s.showQuickTimeOptions = d.value(QStringLiteral("ShowQuickTimeOptions")).toBool();
  item->setTarget(s);

  // A positive value from the file wins. Otherwise the first video encoder supplies it, 2500000
  // for "H264"; an audio-only format without its own value keeps 0.
  double base = d.value(QStringLiteral("BaseEstimateBitrate")).toDouble();
  if (base <= 0 && !item->getVideoEncList().isEmpty())
    if (const FormatVideoCodecCaps* caps = FormatVideoCodec(item->getVideoEncList().first()))
      base = caps->baseEstimateBitrate;
  item->setBaseEstimateBitrate(base);
  return item;
}

// Sets only the link to the parent, null for a top category. The caller adds the new category to
// the parent's list.
FormatCategoryPtr makeCategory(const QVariantMap& d, const FormatCategoryPtr& parent) {
  auto c = std::make_shared<FormatCategory>();
  c->setTitle(d.value(QStringLiteral("Title")).toString());
  c->setCID(d.value(QStringLiteral("CID")).toInt());
  c->setPixID(d.value(QStringLiteral("PixID")).toString());
  c->setCategory(parent);
  return c;
}

}  // namespace

// Appends to `tree` and `problems` without clearing them, so pass an empty tree for a fresh load.
// `problems` may be null.
bool FormatCatalogFromPlist(const QVariant& root, FormatCatalogTree* tree, QStringList* problems) {
  if (!tree) return false;
  auto problem = [&](const QString& text) {
    if (problems) problems->append(text);
  };
  const QVariantMap rootMap = root.toMap();
  // The types are checked because toMap and toList turn a wrong type into an empty container. An
  // empty category list is still valid and returns true.
  if (root.typeId() != QMetaType::QVariantMap || rootMap.value(QStringLiteral("Categories")).typeId() !=
                                                     QMetaType::QVariantList) {
    problem(QStringLiteral("the catalogue has no category list"));
    return false;
  }
  // Shared by all categories, so ids are unique across the whole catalogue and the first use of an
  // id wins.
  QSet<int> ids;
  for (const QVariant& topValue : rootMap.value(QStringLiteral("Categories")).toList()) {
    const QVariantMap topMap = topValue.toMap();
    if (topMap.isEmpty() || topMap.value(QStringLiteral("CID")).toInt() == -1) {
      problem(QStringLiteral("a top category without content or with the reserved id -1 is skipped"));
      continue;
    }
    FormatCategoryPtr top = makeCategory(topMap, nullptr);
    const QVariantMap topDefaults = topMap.value(QStringLiteral("Defaults")).toMap();
    for (const QVariant& subValue : topMap.value(QStringLiteral("Categories")).toList()) {
      const QVariantMap subMap = subValue.toMap();
      if (subMap.isEmpty()) continue;
      FormatCategoryPtr sub = makeCategory(subMap, top);
      const QVariantMap defaults = overlay(topDefaults, subMap.value(QStringLiteral("Defaults")).toMap());
      for (const QVariant& formatValue : subMap.value(QStringLiteral("Formats")).toList()) {
        // Id and title are read from the format's own keys before merging, so one inherited from
        // "Defaults" does not satisfy the check below.
        const QVariantMap own = formatValue.toMap();
        const QVariant idValue = own.value(QStringLiteral("ID"));
        const QString title = own.value(QStringLiteral("Title")).toString();
        if (!isInteger(idValue) || title.isEmpty()) {
          problem(QStringLiteral("a format of \"%1\" without id or title is skipped").arg(sub->title()));
          continue;
        }
        const qint64 id = idValue.toLongLong();
        // The range tests must precede the narrowing to int: 4294967343 would otherwise turn into
        // 47 and collide with a different format.
        if (id < 0 || id > std::numeric_limits<int32_t>::max() || ids.contains(int(id))) {
          problem(QStringLiteral("format \"%1\": id %2 is negative, too large or used twice; skipped")
                      .arg(title).arg(id));
          continue;
        }
        ids.insert(int(id));
        FormatItemPtr item = makeItem(overlay(defaults, own), top, sub);
        // The sub-category and the flat list get the same item object, so a change made through
        // one shows in the other.
        sub->addFormatItem(item);
        tree->items.append(item);
      }
      // Added even when all its formats were skipped, so a sub-category can be empty.
      top->addSubCategory(sub);
    }
    tree->categories.append(top);
  }
  return true;
}

// The unsigned fields are widened to qint64, so values above the signed 32-bit range stay
// positive. The codes go through fourccVariant and may be text or numbers.
QVariantMap FormatCatalogRecordToDictionary(const tagEncodeParamEx& r) {
  QVariantMap d;
  d.insert(QStringLiteral("Container"), fourccVariant(r.dwFourCC));
  d.insert(QStringLiteral("VideoDisable"), r.bVideoDisable);
  d.insert(QStringLiteral("AudioDisable"), r.bAudioDisable);
  d.insert(QStringLiteral("VideoFourCC"), fourccVariant(r.video.dwFourCC));
  d.insert(QStringLiteral("Width"), r.video.nWidth);
  d.insert(QStringLiteral("Height"), r.video.nHeight);
  d.insert(QStringLiteral("FrameRate"), r.video.dFrameRate);
  d.insert(QStringLiteral("VideoBitrate"), r.video.nBitrate);
  d.insert(QStringLiteral("VideoVBR"), r.video.bIsVBR);
  d.insert(QStringLiteral("VideoMaxBitrate"), r.video.nMaxBitrate);
  d.insert(QStringLiteral("ResizeStyle"), r.video.nResizeStyle);
  d.insert(QStringLiteral("Interpolation"), r.video.nInterpolation);
  d.insert(QStringLiteral("ViewAngle"), r.video.emViewAngel);
  d.insert(QStringLiteral("View3DMode"), r.video.emView3DMode);
  d.insert(QStringLiteral("Norm"), qint64(r.video.dwNorm));
  d.insert(QStringLiteral("VideoFormat"), qint64(r.video.dwFormat));
  d.insert(QStringLiteral("Aspect"), qint64(r.video.dwAspect));
  d.insert(QStringLiteral("BitsDepth"), r.video.nBitsDepth);
  d.insert(QStringLiteral("Compression"), fourccVariant(r.video.dwCompression));
  d.insert(QStringLiteral("Profile"), qint64(r.video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile));
  d.insert(QStringLiteral("Level"), qint64(r.video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel));
  d.insert(QStringLiteral("AudioFourCC"), fourccVariant(r.audio.dwFourCC));
  d.insert(QStringLiteral("SampleRate"), r.audio.nSampleRate);
  d.insert(QStringLiteral("Channels"), r.audio.nChannels);
  d.insert(QStringLiteral("AudioBitrate"), r.audio.nBitrate);
  d.insert(QStringLiteral("AudioVBR"), r.audio.bIsVBR);
  d.insert(QStringLiteral("AudioMaxBitrate"), r.audio.nMaxBitrate);
  d.insert(QStringLiteral("BitsPerSample"), r.audio.nBitsPerSample);
  d.insert(QStringLiteral("Use2Dto3D"), r.bUse2Dto3D);
  d.insert(QStringLiteral("Type2Dto3D"), r.type2Dto3D);
  d.insert(QStringLiteral("Offset2Dto3D"), r.offset2Dto3D);
  d.insert(QStringLiteral("AutoFlag"), r.encAutoFlag);
  d.insert(QStringLiteral("EncodeDVDVideo"), r.bEncodeDVDVideo);
  return d;
}

// Overwrites each field listed here, with 0 where the key is missing. Fields not listed keep their
// content, which is why the record should be zeroed beforehand.
void FormatCatalogRecordFromDictionary(const QVariantMap& d, tagEncodeParamEx* r) {
  if (!r) return;
  // Reading goes through 64 bits before narrowing, so an unsigned value such as 4000000000
  // survives the round trip.
  auto i = [&](const char* key) { return int32_t(d.value(QLatin1String(key)).toLongLong()); };
  auto u = [&](const char* key) { return uint32_t(d.value(QLatin1String(key)).toLongLong()); };
  auto f = [&](const char* key) { return fourccValue(d.value(QLatin1String(key))); };
  r->dwFourCC = f("Container");
  r->bVideoDisable = i("VideoDisable");
  r->bAudioDisable = i("AudioDisable");
  r->video.dwFourCC = f("VideoFourCC");
  r->video.nWidth = i("Width");
  r->video.nHeight = i("Height");
  r->video.dFrameRate = d.value(QStringLiteral("FrameRate")).toDouble();
  r->video.nBitrate = i("VideoBitrate");
  r->video.bIsVBR = i("VideoVBR");
  r->video.nMaxBitrate = i("VideoMaxBitrate");
  r->video.nResizeStyle = i("ResizeStyle");
  r->video.nInterpolation = i("Interpolation");
  r->video.emViewAngel = i("ViewAngle");
  r->video.emView3DMode = i("View3DMode");
  r->video.dwNorm = u("Norm");
  r->video.dwFormat = u("VideoFormat");
  r->video.dwAspect = u("Aspect");
  r->video.nBitsDepth = i("BitsDepth");
  r->video.dwCompression = f("Compression");
  r->video.VideoParamEx.videoEx.m_h264ParamEx.dwProfile = u("Profile");
  r->video.VideoParamEx.videoEx.m_h264ParamEx.dwComplexityLevel = u("Level");
  r->audio.dwFourCC = f("AudioFourCC");
  r->audio.nSampleRate = i("SampleRate");
  r->audio.nChannels = i("Channels");
  r->audio.nBitrate = i("AudioBitrate");
  r->audio.bIsVBR = i("AudioVBR");
  r->audio.nMaxBitrate = i("AudioMaxBitrate");
  r->audio.nBitsPerSample = i("BitsPerSample");
  r->bUse2Dto3D = i("Use2Dto3D");
  r->type2Dto3D = i("Type2Dto3D");
  r->offset2Dto3D = i("Offset2Dto3D");
  // The mask is applied on reading, not on writing: a record saved with flag 3 comes back with 2.
  r->encAutoFlag = i("AutoFlag") & 0x7E;
  r->bEncodeDVDVideo = i("EncodeDVDVideo");
}
