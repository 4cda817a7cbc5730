/*
 * Reads the manifest in three passes: it filters the text line by line, parses the result as JSON,
 * then turns the atlas and image entries into specs through one shared entry reader. The first bad
 * entry ends the load with a message that names the file. The error string is written on failure
 * and left alone on success, so the caller has to pass a valid pointer and test the returned flag.
 */
#include "Manifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace {

// One entry of a slice or image list; false when it has no name or size.
bool readEntry(QJsonObject o, SliceSpec* out) {
  SliceSpec s;
  // take() removes each key it reads, so whatever remains in this private copy of the object at
  // the end is the hints. A new fixed field has to be taken here too, or it also shows up as a
  // hint.
  s.name = o.take(QStringLiteral("name")).toString();
  s.size = QSize(o.take(QStringLiteral("w")).toInt(), o.take(QStringLiteral("h")).toInt());
  s.kind = o.take(QStringLiteral("kind")).toString();
  s.state = o.take(QStringLiteral("state")).toString(QStringLiteral("normal"));
  const QJsonArray caps = o.take(QStringLiteral("caps")).toArray();
  // Caps count only as a list of exactly four; any other length leaves hasCaps false without an
  // error.
  if (caps.size() == 4) {
    s.caps = QMargins(caps[0].toInt(), caps[1].toInt(), caps[2].toInt(), caps[3].toInt());
    s.hasCaps = true;
  }
  s.hints = o;
  if (s.name.isEmpty() || s.size.width() <= 0 || s.size.height() <= 0) return false;
  *out = s;
  return true;
}

}  // namespace

bool Manifest::load(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return false;
  }
  QByteArray json;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    // Comment lines are blanked (not dropped) so parse errors keep their offsets.
    if (line.trimmed().startsWith("//"))
      json += '\n';
    else
      json += line;
  }
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  if (doc.isNull()) {
    *error = QStringLiteral("%1: %2 at offset %3").arg(path, parseError.errorString()).arg(parseError.offset);
    return false;
  }
  atlases_.clear();
  // A missing list reads as an empty array, so a manifest without atlases or images still loads.
  const QJsonArray atlases = doc.object().value(QStringLiteral("atlases")).toArray();
  for (const QJsonValue& atlasValue : atlases) {
    const QJsonObject atlasObject = atlasValue.toObject();
    AtlasSpec atlas;
    atlas.name = atlasObject.value(QStringLiteral("atlas")).toString();
    if (atlas.name.isEmpty()) {
      *error = QStringLiteral("%1: an atlas without a name").arg(path);
      return false;
    }
    for (const QJsonValue& sliceValue : atlasObject.value(QStringLiteral("slices")).toArray()) {
      SliceSpec s;
      if (!readEntry(sliceValue.toObject(), &s)) {
        *error = QStringLiteral("%1: atlas %2 has a slice without a name or size").arg(path, atlas.name);
        return false;
      }
      atlas.slices.append(s);
    }
    atlases_.append(atlas);
  }
  images_.clear();
  QSet<QString> imageNames;
  for (const QJsonValue& imageValue : doc.object().value(QStringLiteral("images")).toArray()) {
    SliceSpec s;
    if (!readEntry(imageValue.toObject(), &s)) {
      *error = QStringLiteral("%1: an image without a name or size").arg(path);
      return false;
    }
    // The name becomes a file name in the resources folder.
    if (s.name.contains(QLatin1Char('/')) || s.name.contains(QLatin1Char('\\')) || s.name.startsWith(QLatin1Char('.')) ||
        s.name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) || s.name.contains(QLatin1Char('@'))) {
      *error = QStringLiteral("%1: the image name \"%2\" is not a plain file name without extension").arg(path, s.name);
      return false;
    }
    // Each image becomes a file of its own, so a repeated name would have two entries sharing one
    // file.
    if (imageNames.contains(s.name)) {
      *error = QStringLiteral("%1: the image \"%2\" is listed twice").arg(path, s.name);
      return false;
    }
    imageNames.insert(s.name);
    images_.append(s);
  }
  return true;
}
