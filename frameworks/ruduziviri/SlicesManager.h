#pragma once
// The slice registry: atlases of named image slices, registered from their
// description files and looked up by (slice name, atlas name).
//
// Atlas description file ("<atlas>.xml", the atlas is named by the file's
// base name):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <atlas version="1" image="MainSlice.png" image2x="MainSlice@2x.png">
//     <slice name="mainform-745" x="0" y="0" width="80" height="24"
//            capLeft="6" capRight="6" capTop="0" capBottom="0"/>
//     ...
//   </atlas>
//
// - image / image2x: bitmap files beside the description (PNG); image2x is
//   optional and, when present, exactly twice the size of image.
// - x, y, width, height: the slice's rectangle in points, which are pixels
//   of the 1x image, origin at the image's top left.
// - capLeft/capRight/capTop/capBottom (optional, points): the parts that keep
//   their size when the slice is drawn in three or nine parts; see
//   SliceAssistant for what is used when they are absent.
// Unknown attributes and elements are ignored, so the format can grow.
// A slice whose rectangle is missing, not a whole number, empty or not inside
// the 1x bitmap, or whose caps do not fit inside it, is skipped with a log
// line, as is a second slice of a name already used; the rest of the atlas
// is registered. A description that is not well-formed XML, has another root
// element or names no readable 1x bitmap registers nothing. Registration reads
// only the bitmaps' headers; their pixels are decoded when the first slice is
// cut from them (a bitmap that then fails to decode gives null slices, logged).

#include <QImage>
#include <QMargins>
#include <QMutex>
#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

struct SliceInfo {
  QString name;
  QString atlas;
  QRect rect;          // in points, inside the 1x image
  QMargins caps;       // in points; all 0 when the description gives none
  bool hasCaps = false;
};

class SlicesManager {
 public:
  // The shared registry; the same object on every call (thread-safe creation).
  static SlicesManager* defaultManager();

  // Registers the atlas described by the file at `path`. Answers false (and
  // logs why) for an empty path, an unreadable or malformed description or a
  // missing 1x bitmap; a later registration of the same atlas name replaces
  // the earlier one. Safe from any thread.
  bool addConfigFile(const QString& path);

  // The slice as an image whose device-independent size is the slice's size
  // in points. `scale` picks the bitmap: 0 means the application's highest
  // screen scale; 2 or more uses the 2x bitmap when the atlas has one (the
  // image then has devicePixelRatio 2). A null image when the atlas or the
  // slice is not registered.
  QImage sliceNamed(const QString& name, const QString& atlas, qreal scale = 0) const;

  // What the registry knows of a slice, without cutting it.
  std::optional<SliceInfo> sliceInfo(const QString& name, const QString& atlas) const;

  bool hasAtlas(const QString& atlas) const;
  QStringList atlasNames() const;                       // in registration order
  QStringList sliceNames(const QString& atlas) const;   // in file order

  // Drops every registration (tests).
  void removeAllAtlases();

 private:
  SlicesManager() = default;
  struct Atlas;
  mutable QMutex lock_;
  QStringList order_;
  std::map<QString, std::shared_ptr<Atlas>> atlases_;
};
