#pragma once
// What the conversion list sees of the export window (ExportWndController):
// it signs the user in to a video-sharing service, asks for
// a quality, has its delegate convert the files one at a time and uploads
// each finished one. It observes "UploadingFileConvertProgressNotification"
// and "UploadingFileConvertDidStopNotification" for the conversions.
//
// The window itself is built into the program separately: an implementation
// registers a factory with setFactory(); create() answers nullptr while none
// is registered, and callers then tell the user that uploading is not
// available. Main thread only.

#include <functional>
#include <memory>

class ExportDelegate;
class QObject;
class ExportProgressWndCtl;
class QWidget;

class ExportWnd {
 public:
  using Factory = std::function<std::unique_ptr<ExportWnd>()>;

  // Registers the factory of the real window (an empty function removes it).
  static void setFactory(Factory factory);
  static bool hasFactory();
  // A new window controller from the registered factory; nullptr when none.
  static std::unique_ptr<ExportWnd> create();

  virtual ~ExportWnd();

  // Makes the window (once).
  virtual void loadWindow() = 0;
  // The window; nullptr before loadWindow().
  virtual QWidget* window() const = 0;
  // The object that receives the ExportDelegate operations (not owned).
  virtual void setExportDelegate(ExportDelegate* delegate) = 0;
  virtual ExportDelegate* exportDelegate() const = 0;
  // Show the sign-in and upload page of the service.
  virtual void showYoutubePage(QObject* sender) = 0;
  virtual void showFacebookPage(QObject* sender) = 0;
  virtual void showVimeoPage(QObject* sender) = 0;
  // The progress window's controller; nullptr before there is one.
  virtual ExportProgressWndCtl* exportProgressWndCtl() const = 0;
};
