#pragma once
// Common helpers of the helper program: UUIDs, application-folder lookups,
// version comparison, XML files, small file helpers and a scrambling decoder.
//
// An application folder ("bundle path") holds resources/Info.plist.

#include <QDomDocument>
#include <QDomNode>
#include <QDomNodeList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class OVHPComm {
 public:
  // A new UUID, upper case, without braces.
  static QString createGUID();
  // One UUID per run of the program, made on first use.
  static QString logID();

  // The folder's Info.plist "CFBundleIdentifier" / "CFBundleVersion"; null
  // when the folder or the value is missing.
  static QString getBundleIDByBundlePath(const QString& path);
  static QString getVersionByBundlePath(const QString& path);
  static int compareVersionWithPath(const QString& path, const QString& otherPath);

  // -1 when a is older than b, 0 when the same, 1 when newer.
  static int compareVersion(const QString& a, const QString& b);
  // "1.10b2" → "1", ".", "10", "b", "2".
  static QStringList splitVersionString(const QString& version);
  // 2 for ".", 0 for a decimal digit, 1 for anything else.
  static int typeOfCharacter(QChar c);

  // A document with the root element name (version "1.0", encoding "UTF-8").
  static QDomDocument createXMLDocument(const QString& rootName);
  // The document in the file; nullopt when it cannot be read or parsed.
  static std::optional<QDomDocument> loadXMLDocument(const QString& path);
  // Writes the document pretty-printed, atomically; false for a null
  // document or when the file cannot be written.
  static bool saveXMLFile(const QString& path, const QDomDocument& document);
  // Removes the node's children, last to first.
  static void clearAllChildNode(QDomNode node);

  // Size in bytes; 0 when missing.
  static qint64 getFileSize(const QString& path);
  // Removes the file when it exists.
  static void deleteFile(const QString& path);
  // The current date and time in a Qt date pattern ("yy.MM.dd").
  static QString setCurrentDateFormat(const QString& pattern);
  // Appends the text (UTF-8) to an existing file, after a line feed when the
  // file is not empty; false when it cannot be opened for updating.
  static bool appendStringToFile(const QString& path, const QString& text);
  // The same, creating the file when missing; false for a null text.
  static bool saveDataToTxtFile(const QString& path, const QString& text);
  // The first entry of the folder (in name order) whose extension is "app"
  // or that is an application folder; null when none.
  static QString appPath(const QString& folder);
  // True when a folder is (now) at path; false for null or "".
  static bool MakeSureFolderExist(const QString& path);
  // When "ShowLog" is set, standard error goes to <temp dir>/<helper name>.log.
  static void checkAndLog();

  // A depth-first description of a node tree (children first), a debugging aid.
  static QString walkNodeTree(const QDomNode& node);
  static QString walkNodeList(const QDomNodeList& list);
  static QString waklNode(const QDomNode& node);

  // Undoes the mixed code: the first 2L characters interleave L text
  // characters with the key, the rest is the text itself. Text shorter than
  // 2L gives "" (it cannot carry the key); at most 255 characters.
  static QString decodeMIXcode(const QString& text, const QString& key);

  // Whether a name may become one folder name: not "", ".", "..", no "/",
  // no control character.
  static bool isSafePathComponent(const QString& text);
};
