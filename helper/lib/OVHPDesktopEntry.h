#pragma once
// A freedesktop desktop entry (".desktop" file): the keys of its
// "[Desktop Entry]" group, read and written with the format's escapes.
//
// Values of type string use the escapes \s \n \t \r \\; the Exec key is
// additionally split into arguments by the quoting rules (an argument in
// double quotes with \" \` \$ \\ escaped inside) and "%%" stands for "%".
// Both layers apply: a literal backslash inside a quoted argument is four
// backslashes in the file.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class OVHPDesktopEntry {
 public:
  // The main group of the file; nullopt when the file cannot be read or has
  // no "[Desktop Entry]" group.
  static std::optional<OVHPDesktopEntry> read(const QString& path);
  static std::optional<OVHPDesktopEntry> fromData(const QByteArray& data);

  // The unescaped value (the unlocalized key); a null string when absent.
  QString value(const QString& key) const;
  bool contains(const QString& key) const;
  // Replaces the value of key, or adds it at the end.
  void setValue(const QString& key, const QString& value);

  // The absolute path of the program that Exec starts; "" when Exec is
  // missing or does not start with an absolute path.
  QString program() const;

  // The file's text: "[Desktop Entry]" and the keys in their order.
  QByteArray toData() const;
  // Writes the file through a temporary file beside it that then replaces
  // it; the folder is created when missing.
  bool write(const QString& path, QString* error = nullptr) const;

  // Escapes of string values.
  static QString escapeValue(const QString& text);
  static QString unescapeValue(const QString& text);
  // One Exec argument, always quoted (before the string escapes are applied).
  static QString quoteExecArgument(const QString& argument);
  // The arguments of an (unescaped) Exec value, unquoted; field codes are
  // kept as written except "%%", which becomes "%".
  static QStringList splitExec(const QString& exec);

 private:
  QList<QPair<QString, QString>> entries_;  // key, unescaped value
};
