#pragma once
// The receiver of the Export menu's actions while a page is the current one
// (ModulePage::mainMenuTarget(); on the Convert page its conversion list).
// The main window forwards an action to it only when the target responds to
// it, and asks it to validate the menu item before the menu shows.
//
// Actions are named as the menu sends them: kClickUploadingToYouTube,
// kClickUploadingToFacebook, kClickUploadingToVimeo.
//
// Contract for implementers (main thread):
// - respondsToAction(): whether the target carries the named action out.
// - performAction(): carries it out; called only for actions the target
//   responds to.
// - validateMenuItem() (optional; say so with implementsValidateMenuItem()):
//   answers whether the item of the action is enabled now and sets *isCare
//   to whether the target cares about that item at all (it is preset to
//   false). The item is enabled only when both are true.

#include <QString>
#include <QStringList>

class MainMenuTarget {
 public:
  static constexpr const char* kClickUploadingToYouTube = "clickUploadingToYouTube";
  static constexpr const char* kClickUploadingToFacebook = "clickUploadingToFacebook";
  static constexpr const char* kClickUploadingToVimeo = "clickUploadingToVimeo";
  // The three actions in menu order.
  static QStringList actionNames();

  virtual ~MainMenuTarget();

  virtual bool respondsToAction(const QString& action) const = 0;
  virtual void performAction(const QString& action) = 0;

  virtual bool implementsValidateMenuItem() const { return false; }
  virtual bool validateMenuItem(const QString& action, bool* isCare) {
    (void)action;
    if (isCare) *isCare = false;
    return true;
  }
};
