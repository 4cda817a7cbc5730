#pragma once
// One effect preset of the Effect tab's browser: its caption, its GUID (the
// identifier the conversion engine knows; empty for "None") and the full
// path of its thumbnail.
//
// The process-wide preset list is read from "EffectPlug/VideoEffect.xml"
// (see loadVideoEffectElement) once and kept for the life of the process.

#include <QList>
#include <QString>
#include <memory>

#include "ImageBrowserView.h"

class NewEffectObject : public ImageBrowserItem {
 public:
  NewEffectObject(QString caption, QString guid, QString imageName);

  const QString& caption() const { return caption_; }
  const QString& guid() const { return guid_; }
  // Full path of the thumbnail.
  const QString& imageName() const { return imageName_; }
  // Both answer the thumbnail's path.
  QString imageRepresentation() const override { return imageName_; }
  QString imageUID() const override { return imageName_; }
  // The thumbnail's file name without its extension, translated; empty when
  // the file does not exist.
  QString imageTitle() const override;
  QString description() const { return imageTitle(); }

  // The last path component of `path` up to its last "." (the whole name when
  // it has none); empty when the file does not exist.
  static QString fileName(const QString& path);

 private:
  QString caption_;
  QString guid_;
  QString imageName_;
};

using NewEffectObjectPtr = std::shared_ptr<const NewEffectObject>;
using NewEffectList = QList<NewEffectObjectPtr>;

// The outcome of reading a preset file.
struct NewEffectLoadResult {
  // Empty when there is no list (file missing, a folder at the path, not
  // readable XML, no "PlugInfo"); otherwise "None" first, then the presets.
  NewEffectList presets;
  bool ok = false;
};

namespace neweffect {

// The preset file's path: "<bundle>/EffectPlug/VideoEffect.xml" (the folder
// the platform's bundle helper answers for the executable's resources).
QString presetFilePath();
// The thumbnail folder: "<resources>/NewEffectImage".
QString thumbnailFolder();

// Reads `xmlPath`; thumbnails are looked up in `imageFolder`. A missing file
// or a folder at the path logs "loadVideoEffectElement File not exists or is
// a path:<path>". The list starts with "None" (empty GUID, "None.png"); a
// "PlugInfo" with an empty or absent "Caption", "GUID" or "ThumbFileName" is
// left out.
NewEffectLoadResult loadVideoEffectElement(const QString& xmlPath, const QString& imageFolder);

// The process-wide list: read on the first call that finds a readable file
// and kept from then on; empty (and retried at the next call) while there is
// none. The first form reads presetFilePath() with thumbnailFolder().
const NewEffectList& sharedPresets();
const NewEffectList& sharedPresets(const QString& xmlPath, const QString& imageFolder);
// For tests: forget the process-wide list.
void resetSharedPresets();

}  // namespace neweffect
