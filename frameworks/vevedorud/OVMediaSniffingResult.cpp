/*
 * Converts the sniffing result and its candidates to and from a keyed archive. Encoding goes
 * through the encodeWithCoder overrides, and archivedData wraps a copy of the result as the root
 * object. Decoding starts at unarchive, which first registers a factory for each class name; the
 * factories rebuild the objects field by field and replace unusable values with zero, an empty
 * string or nothing. The key constants are shared by both directions, so writer and reader cannot
 * drift apart.
 */
#include "OVMediaSniffingResult.h"

#include <mutex>

namespace {

// These strings are the stored form of the archive. Changing one makes archives written earlier
// lose that field on reading.
const QString kQuality = QStringLiteral("mediaQuality");
const QString kFileSize = QStringLiteral("fileSize");
const QString kFormat = QStringLiteral("mediaFormat");
const QString kFormatID = QStringLiteral("formatID");
const QString kTitle = QStringLiteral("mediaTitle");
const QString kDuration = QStringLiteral("duration");
const QString kCandidates = QStringLiteral("candidateMedias");
const QString kSubtitles = QStringLiteral("candidateSubtitles");
const QString kThumbnail = QStringLiteral("thumbnailURL");

// Checks the type instead of converting, so a number stored under a text key gives an empty string
// and not its digits.
QString textField(platform::KeyedUnarchiver& coder, const QString& key) {
  const QVariant v = coder.decodeObject(key);
  return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Runs its body once per process, even when several threads unarchive at the same time. The names
// registered here must match the first entry of each archiveClassHierarchy.
void registerClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::KeyedUnarchiver::registerClass(
        QStringLiteral("OVMediaCandidate"),
        [](platform::KeyedUnarchiver& coder) -> platform::CodingPtr {
          return OVMediaCandidate::decode(coder);
        });
    platform::KeyedUnarchiver::registerClass(
        QStringLiteral("OVMediaSniffingResult"),
        [](platform::KeyedUnarchiver& coder) -> platform::CodingPtr {
          auto result = std::make_shared<OVMediaSniffingResult>();
          result->setMediaTitle(textField(coder, kTitle));
          result->setDuration(std::max<qint64>(0, coder.decodeInt64(kDuration)));
          result->setThumbnailURL(textField(coder, kThumbnail));
          QList<OVMediaCandidatePtr> candidates;
          // Elements that are not candidates are dropped one by one, so a bad element does not
          // cost the rest of the list.
          for (const QVariant& v : coder.decodeObject(kCandidates).toList()) {
            if (!v.canConvert<platform::CodingPtr>()) continue;
            if (auto c =
                    std::dynamic_pointer_cast<OVMediaCandidate>(v.value<platform::CodingPtr>()))
              candidates << c;
          }
          result->setCandidateMedias(candidates);
          QStringList codes;
          for (const QVariant& v : coder.decodeObject(kSubtitles).toList())
            if (v.typeId() == QMetaType::QString) codes << v.toString();
          result->setCandidateSubtitles(codes);
          return result;
        });
  });
}

}  // namespace

QStringList OVMediaCandidate::archiveClassHierarchy() const {
  return {QStringLiteral("OVMediaCandidate"), QStringLiteral("NSObject")};
}

void OVMediaCandidate::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeInt64(qint64(mediaQuality_), kQuality);
  coder.encodeInt64(fileSize_, kFileSize);
  coder.encodeInt64(qint64(mediaFormat_), kFormat);
  // An empty id is left out; textField turns whatever is not a string back into an empty one.
  if (!formatID_.isEmpty()) coder.encodeObject(QVariant(formatID_), kFormatID);
}

std::shared_ptr<OVMediaCandidate> OVMediaCandidate::decode(platform::KeyedUnarchiver& coder) {
  auto c = std::make_shared<OVMediaCandidate>();
  const qint64 quality = coder.decodeInt64(kQuality);
  // The range is checked before narrowing, because a plain cast would wrap: 4294967297 would
  // become quality 1, while here it becomes 0.
  c->setMediaQuality(quality > 0 && quality <= 0xFFFFFFFFLL ? unsigned(quality) : 0);
  c->setFileSize(std::max<qint64>(0, coder.decodeInt64(kFileSize)));
  const qint64 format = coder.decodeInt64(kFormat);
  c->setMediaFormat(format > 0 && format <= 0xFFFFFFFFLL ? quint32(format) : 0);
  c->setFormatID(textField(coder, kFormatID));
  return c;
}

QStringList OVMediaSniffingResult::archiveClassHierarchy() const {
  return {QStringLiteral("OVMediaSniffingResult"), QStringLiteral("NSObject")};
}

void OVMediaSniffingResult::encodeWithCoder(platform::KeyedArchiver& coder) const {
  if (!mediaTitle_.isEmpty()) coder.encodeObject(QVariant(mediaTitle_), kTitle);
  coder.encodeInt64(duration_, kDuration);
  QVariantList candidates;
  // Null pointers are skipped, so the archived list can be shorter than the one in memory.
  for (const OVMediaCandidatePtr& c : candidateMedias_)
    if (c) candidates << QVariant::fromValue(platform::CodingPtr(c));
  coder.encodeObject(QVariant(candidates), kCandidates);
  QVariantList codes;
  for (const QString& code : candidateSubtitles_) codes << code;
  coder.encodeObject(QVariant(codes), kSubtitles);
  if (!thumbnailURL_.isEmpty()) coder.encodeObject(QVariant(thumbnailURL_), kThumbnail);
}

QByteArray OVMediaSniffingResult::archivedData() const {
  // The archiver keeps the object alive while it writes; a copy is cheap.
  auto self = std::make_shared<OVMediaSniffingResult>(*this);
  return platform::KeyedArchiver::archivedData(QVariant::fromValue(platform::CodingPtr(self)));
}

std::shared_ptr<OVMediaSniffingResult> OVMediaSniffingResult::unarchive(const QByteArray& data) {
  // Has to come before the decoding, which looks up the factories by class name.
  registerClasses();
  const std::optional<QVariant> root = platform::KeyedUnarchiver::unarchiveObjectWithData(data);
  if (!root || !root->canConvert<platform::CodingPtr>()) return nullptr;
  // The cast gives null when the archive is readable but its root is an object of another class.
  return std::dynamic_pointer_cast<OVMediaSniffingResult>(root->value<platform::CodingPtr>());
}
