#pragma once
// Handing things to the desktop: opening addresses and files in their
// applications, showing files in the file manager, moving them to the trash
// and finding installed applications.
//
//   open an address or file   QDesktopServices (xdg-open without a GUI application)
//   show files selected       org.freedesktop.FileManager1.ShowItems on the session bus,
//                             else the parent folder is opened
//   trash                     the freedesktop Trash (platform/Trash.h)
//   find an application       executables on PATH, .desktop files in the XDG
//                             "applications" folders
//
// The part that talks to other programs is an Opener. Tests install a
// RecordingOpener so that nothing is launched; setOpener(nullptr) puts the
// system opener back. All functions are thread-safe.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace platform {

class Workspace {
 public:
  // Opens addresses and shows files; answers whether the request was accepted.
  class Opener {
   public:
    virtual ~Opener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    // Asks the file manager to show the items (file URLs) selected.
    virtual bool showItems(const QList<QUrl>& items) = 0;
  };

  // The desktop's own opener.
  class SystemOpener : public Opener {
   public:
    bool openUrl(const QUrl& url) override;
    bool showItems(const QList<QUrl>& items) override;
  };

  // Records every request and answers with the configured results.
  class RecordingOpener : public Opener {
   public:
    bool openUrl(const QUrl& url) override;
    bool showItems(const QList<QUrl>& items) override;

    QList<QUrl> openedUrls() const;
    QList<QList<QUrl>> shownItems() const;
    void clear();
    void setOpenResult(bool ok);
    void setShowItemsResult(bool ok);

   private:
    mutable QMutex mutex_;
    QList<QUrl> opened_;
    QList<QList<QUrl>> shown_;
    bool openResult_ = true;
    bool showItemsResult_ = true;
  };

  // Installs the opener all functions use; nullptr restores the system opener.
  static void setOpener(std::shared_ptr<Opener> opener);
  static std::shared_ptr<Opener> opener();

  // Opens the address in its default application; false when it is invalid
  // or could not be handed over.
  static bool openURL(const QUrl& url);
  // Opens an existing file in its default application.
  static bool openFile(const QString& path);
  // Opens an existing folder in the file manager.
  static bool openFolder(const QString& path);
  // Shows the existing files selected in the file manager. When the file
  // manager service does not answer, the folder of the first file is opened.
  static bool revealFiles(const QStringList& paths);
  // Moves the file or folder to the user's trash. On success the path of the
  // item inside the trash is stored in trashedPath (when given).
  static bool moveToTrash(const QString& path, QString* trashedPath = nullptr,
                          QString* error = nullptr);

  // The path of an installed application: an executable of that name on PATH
  // (the name as given, then lower-cased), or the .desktop file whose
  // desktop-file id is the name (".desktop" may be left out; compared without
  // regard to case) in $XDG_DATA_HOME/applications or the "applications"
  // folders of $XDG_DATA_DIRS. "" when none is found.
  static QString findApplication(const QString& name);

  // The folders searched for .desktop files, most important first.
  static QStringList applicationFolders();
};

}  // namespace platform
