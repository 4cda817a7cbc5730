#pragma once
// One page of the main window (Convert, Download, toolbox, Edit) as the main
// window sees it. The pages live in the subsystems above the shell; each one
// implements this class (or one of its extensions, ConvertModulePage and
// DownloadModulePage) and registers a factory with ModulePageRegistry under
// its tool-bar tag. The main window creates a page through that factory on
// first use and keeps it until the end of the process; switching pages only
// changes which page's view the body shows.
//
// Contract for implementers:
// - Everything is called on the main thread.
// - view() answers the same widget on every call. The page owns it: the
//   main window makes it a child of its body while it is shown and hides it
//   while another page is shown, and destroys the pages before the window,
//   so a page may delete its view in its destructor. The main window sizes
//   the view to the body.
// - startShowView() is called each time the page's view has become the
//   body's content (after addFilesFromOtherModel() queued files, for
//   instance): a page that keeps a queue of handed-over files switches to
//   its list, loads the queued paths as dropped files and empties the queue.
// - setup() is called when the toolbox page is shown; it prepares the tiles.
// - addFilesFromOtherModel() appends file paths that another page hands over
//   to the page's queue; nothing else happens until the page is shown.
// - isHasTask() is true while the page has work running (a conversion, an
//   edit, a download, a recording); the when-finished action waits for all
//   pages. isRecording() is true while a screen recording runs.
// - stopAllTasksForQuit() is called when the user chose to quit while work
//   runs (or the session ends): the page cancels every conversion, merge and
//   download it runs and returns once they have stopped, with no child
//   process left, no work file left behind and no journal entry kept.
// - mainMenuTarget() is the object that carries out the Export menu's
//   actions while this page is the current one; nullptr when none.
// Operations a page does not have keep the default bodies below.

#include <QStringList>

class MainMenuTarget;
class QWidget;

class ModulePage {
 public:
  virtual ~ModulePage();

  virtual QWidget* view() = 0;
  virtual void startShowView() {}
  virtual void setup() {}
  virtual void addFilesFromOtherModel(const QStringList& paths) { (void)paths; }
  virtual bool isHasTask() const { return false; }
  virtual bool isRecording() const { return false; }
  virtual void stopAllTasksForQuit() {}
  virtual MainMenuTarget* mainMenuTarget() { return nullptr; }
};
