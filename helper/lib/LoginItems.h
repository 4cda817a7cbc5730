#pragma once
// The helper among the programs the desktop starts at log-in.
//
// A login item is an XDG autostart entry: a desktop entry in
// $XDG_CONFIG_HOME/autostart. Its display name is the entry's Name; it
// "resolves to" the application folder of the program its Exec starts (a
// bundle path: a folder holding resources/Info.plist). The helper's own
// entry is "<bundle id>.desktop" (Type=Application, Name, Exec = the
// helper's program, quoted). Entries this class writes carry the key
// X-Zivezoz-Helper-Bundle; only those are ever replaced or removed, so an
// entry the user or another program made is never touched. An entry the user
// switched off (Hidden=true) still counts as present, so it is not turned on
// again behind the user's back.
//
// Every operation reads the folder afresh. Used from the main thread.

#include <QString>
#include <QUrl>

class LoginItems {
 public:
  static LoginItems& sharedLoginItems();

  // Adds an entry with the name for the application at url (an application
  // folder, or a program file whose folder is the application); hidden is
  // recorded in the entry. YES when the entry was written. An existing
  // entry of the same file name is replaced only when this class wrote it
  // and it does not start a newer copy of the same application.
  bool addItemWithDisplayName(const QString& name, const QUrl& url, bool hidden);
  // Removes the first entry with that name. YES when it was removed or when
  // no entry has that name; NO when the folder cannot be read, the entry is
  // not one of ours or it cannot be deleted.
  bool removeItemWithDisplayName(const QString& name);
  bool hasItemWithDisplayName(const QString& name) const;

  // Adds the helper's own entry; YES when it was written.
  bool addAppAsLoginItem();
  // Removes every entry of ours that resolves to path.
  void deleteAppFromLoginItem(const QString& path);
  // Whether an entry resolves to the helper's own application folder.
  bool isAppInLoginItem() const;
  // Removes the entries of other copies of the helper (same bundle id, other
  // folder) whose version is not newer than ours; entries of newer copies stay.
  void removeLowerVersionLoginItem();

  // Start at log-in on: adds the helper's entry unless it is already there.
  void installDaemon();
  // Start at log-in off: removes the helper's own entry (only one that
  // starts this copy; a newer copy's entry stays).
  void unInstallDaemon();

  // $XDG_CONFIG_HOME/autostart.
  static QString autostartFolder();
  // The helper's application folder: the folder holding its resources.
  static QString mainBundlePath();
  // The program that starts the helper.
  static QString mainProgramPath();
  // The file of the entry for a bundle id: "<autostart>/<id>.desktop".
  static QString entryPathForIdentifier(const QString& bundleId);

  LoginItems() = default;
  LoginItems(const LoginItems&) = delete;
  LoginItems& operator=(const LoginItems&) = delete;

 private:
  bool writeEntry(const QString& entryPath, const QString& name, const QString& program,
                  const QString& bundleId, bool hidden);
};
