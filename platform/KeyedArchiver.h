#pragma once
// Keyed archives in the standard layout: a property list dictionary with
// "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$objects" (index 0
// is "$null") and "$top" ({"root": UID}). Objects refer to each other and
// to their class records ({"$classname", "$classes"}) by UID.
//
// Values that are property-list scalars (strings, numbers, booleans, data,
// dates) and containers (QVariantList as NSArray, QVariantMap as
// NSDictionary) are archived the standard way. Objects of our own classes
// implement Coding and are held in a QVariant as std::shared_ptr<Coding>.

#include "PropertyList.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

class Coding {
 public:
  virtual ~Coding() = default;
  // The class name first, then its base classes, ending with "NSObject",
  // e.g. {"DownloadedItem", "FileInfoItem", "NSObject"}.
  virtual QStringList archiveClassHierarchy() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

using CodingPtr = std::shared_ptr<Coding>;

class KeyedArchiver {
 public:
  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  // Encoders used inside Coding::encodeWithCoder. A null/invalid QVariant
  // encodes "$null". A QVariant holding a CodingPtr archives that object
  // (the same object twice is archived once and shared).
  void encodeObject(const QVariant& value, const QString& key);
  void encodeObject(const CodingPtr& object, const QString& key);
  void encodeBool(bool value, const QString& key);
  void encodeInt32(qint32 value, const QString& key);
  void encodeInt64(qint64 value, const QString& key);
  void encodeDouble(double value, const QString& key);

  // The archive of what was encoded at the top level so far: an archiver
  // made directly and given encodeObject(value, "root") yields the standard
  // archive of value. As a property list and as file data.
  QVariant encodedPropertyList() const;
  QByteArray encodedData(PropertyList::Format format = PropertyList::Format::Binary) const;

  // The whole archive of a root value as a property list (the dictionary
  // described above), and as file data in the given format.
  static QVariant archivedPropertyList(const QVariant& root);
  static QByteArray archivedData(const QVariant& root,
                                 PropertyList::Format format = PropertyList::Format::Binary);
  // A value that cannot be archived (a type outside the model above) fails
  // the whole archive: an invalid QVariant, empty data, or false here.
  // Writes atomically. Binary format, as the platform's archiver does.
  static bool archiveRootObject(const QVariant& root, const QString& path,
                                QString* error = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  friend struct KeyedArchiverAccess;
};

class KeyedUnarchiver {
 public:
  // Makes an object of a registered class from the coder (its initWithCoder).
  using Factory = std::function<CodingPtr(KeyedUnarchiver& coder)>;

  // Registers a class by its archived name. Unknown class names fall back to
  // the first registered name in the record's "$classes" list.
  static void registerClass(const QString& className, Factory factory);

  // Decoders used inside a Factory. A missing key gives an invalid QVariant,
  // false, 0 or 0.0.
  bool containsValueForKey(const QString& key) const;
  QVariant decodeObject(const QString& key);
  QString decodeString(const QString& key);
  bool decodeBool(const QString& key);
  qint32 decodeInt32(const QString& key);
  qint64 decodeInt64(const QString& key);
  double decodeDouble(const QString& key);

  // The class name of the object being decoded.
  QString currentClassName() const;

  // The root object of an archive; nullopt (with an error text) when the data
  // is not a keyed archive or refers outside its object table.
  static std::optional<QVariant> unarchiveObjectWithData(const QByteArray& data,
                                                         QString* error = nullptr);
  static std::optional<QVariant> unarchiveObjectWithFile(const QString& path,
                                                         QString* error = nullptr);

  ~KeyedUnarchiver();

 private:
  KeyedUnarchiver();
  static std::optional<QVariant> decodeRoot(const QVariantList& objects, quint64 root,
                                            QString* error);
  struct Impl;
  std::unique_ptr<Impl> d;
  friend struct KeyedUnarchiverAccess;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::CodingPtr)
