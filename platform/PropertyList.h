#pragma once
// Property lists: the XML ("<plist version="1.0">") and binary ("bplist00")
// formats, plus reading of the old text format and of strings files
// ("key" = "value";). Files written here load in standard plist tools
// (Python's plistlib among them).
//
// Value model (QVariant):
//   dictionary -> QVariantMap          array  -> QVariantList
//   string     -> QString              data   -> QByteArray
//   integer    -> qint64 (int, uint, qint64, quint64 accepted when writing)
//   real       -> double (float accepted)   boolean -> bool
//   date       -> QDateTime (UTC)      UID    -> platform::PlistUID (keyed archives)
// Anything else cannot be written; the write then fails with an error text.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform {

// A reference into the $objects table of a keyed archive.
struct PlistUID {
  quint64 value = 0;
  friend bool operator==(const PlistUID& a, const PlistUID& b) { return a.value == b.value; }
};

class PropertyList {
 public:
  enum class Format { Xml, Binary, OpenStep };

  static QByteArray toData(const QVariant& root, Format format, QString* error = nullptr);

  // Reads a property list in any of the formats, telling which one it was.
  static std::optional<QVariant> fromData(const QByteArray& data, Format* format = nullptr,
                                          QString* error = nullptr);

  static std::optional<QVariant> readFile(const QString& path, Format* format = nullptr,
                                          QString* error = nullptr);

  // Writes atomically: a temporary file in the same folder, then a rename.
  // The folder must exist. Existing content is untouched on failure.
  static bool writeFile(const QString& path, const QVariant& root, Format format,
                        QString* error = nullptr);

  // A strings file ("key" = "value"; with comments), UTF-8 or UTF-16 with BOM.
  static std::optional<QVariantMap> fromStringsData(const QByteArray& data,
                                                    QString* error = nullptr);

  // The value in the model above: integers as qint64 (quint64 above its
  // range), reals as double, string lists as QVariantList, hashes as
  // QVariantMap, dates in UTC. nullopt (with an error text) when something
  // in it cannot be stored in a property list.
  static std::optional<QVariant> normalized(const QVariant& value, QString* error = nullptr);
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::PlistUID)
