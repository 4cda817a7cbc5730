#pragma once
// The subtitle menu of one media item and the encoding menus of subtitle
// files.
//
// The subtitle menu is a custom menu (CMMenu) for a pull-down button: "No
// Subtitle" (tag -1), the item's inner subtitle streams (tags 0, 1, 2, ...),
// the external subtitle files of the item (the file name as title, the full
// path as represented object), a separator and "Add Subtitles" (tag: the
// stream index after the last inner entry), which opens a file dialog with a
// text-encoding chooser and loads the chosen file into the item. The menu
// marks the item's current choice; the entry that stands for it is the
// "remembered entry", which a cancelled or repeated file choice returns to.
//
// External files that belong to a source are the subtitle files beside it
// whose name without extension is the source's (movie.srt and movie.ass for
// movie.mp4, not movie.en.srt). When nothing is chosen, the user has not
// chosen "No Subtitle" and no inner stream is chosen, building the menu
// chooses such a file by itself (the first in case-insensitive order, so
// ".ass" before ".srt").
//
// The manager is the target of its menus' entries: keep it as long as a menu
// it built is in use. shareManager() makes a new manager on every call.
// Encodings are the CoreFoundation numbers of SubtitleEncodings.h; -1 is
// "Automatic". Main thread only.

#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CMMenuTarget.h"
#include "IM_MediaItem.h"
#include "LoadSubtitleManagerDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class EncodingPopUpButton;
class MGPullDownButton;
class QFileDialog;
class QMenu;

class LoadSubtitleManager : public QObject, public CMMenuTarget {
  Q_OBJECT

 public:
  // The item's keyed value that is true once the user chose "No Subtitle":
  // it stops the automatic choice of a same-named external file.
  static const QString kIsNoSubtitleKey;          // "isNoSubtitleKey"
  // The folder the subtitle file dialog opens in, written after every
  // successful choice.
  static const QString kDefaultOpenSubtitlePathKey;  // "DefaultOpenSubtitlePathKey"

  // A new manager on every call; the caller owns it.
  static std::unique_ptr<LoadSubtitleManager> shareManager();

  // Makes sure the encoding list exists.
  LoadSubtitleManager();
  // Unbinds everything (clearSubTitleMenu) and closes a file dialog it left open.
  ~LoadSubtitleManager() override;

  LoadSubtitleManagerDelegate* delegate() const { return delegate_; }
  // Not owned; the delegate sets nullptr before it goes away.
  void setDelegate(LoadSubtitleManagerDelegate* delegate) { delegate_ = delegate; }

  // ---- the subtitle menu ---------------------------------------------------
  // Binds the item and the pull-down (replacing earlier ones), builds the
  // subtitle menu, hands it to the pull-down and makes the remembered entry
  // its selected entry. An item without video gets no menu (the pull-down
  // is left without one; its owner disables it).
  void setSubTitleMenuWithMediaItemEx(const IM_MediaItemPtr& item, MGPullDownButton* button);
  // Rebuilds the subtitle menu of the bound item, logs its entries, answers it.
  CMMenuPtr subTitleMenuEx();
  // The build itself; nullptr without an item or for an item without video.
  CMMenuPtr initSubTitlesMenuEx();
  // The external subtitle files of the bound item: its list when that is not
  // empty; else the same-named subtitle files beside its source, which are
  // put into its list sorted case-insensitively. Empty without an item, and
  // when the folder cannot be listed.
  QStringList externalSubtitle();

  // The menu built last and the bound objects.
  CMMenuPtr subTitleMenu() const { return subTitleMenuEx_; }
  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  MGPullDownButton* loadSubtitleButton() const;
  CMMenuItemPtr selectedItem() const { return selecteditemEx_; }

  // Entry actions (the entries' targets are this manager).
  // "No Subtitle" and inner streams: marks the entry; a new choice goes to
  // the item and the delegate is told.
  void clickInsetChangeSubtitleEx(CMMenuItem* entry);
  // An external file: loads it with the default encoding
  // ("SubtitleDefaultEncoding") and makes it the item's subtitle. A file
  // that is gone or cannot be read leaves marks and item as they were.
  void clickChangeExternalSubtitleEx(CMMenuItem* entry);
  // "Add Subtitles": the file dialog with the encoding chooser. Runs
  // modally while a modal window is up or when the pull-down has no window,
  // else as a sheet on the pull-down's window (or the main window).
  void clickLoadSubtitleEx(CMMenuItem* entry);
  // Chooses "No Subtitle" for the bound item (e.g. when an edit is reset).
  void setNoSubTitleEx();
  // Forgets the delegate, the item, the remembered entry and the subtitle
  // menu, and takes the menu away from the pull-down.
  void clearSubTitleMenu();

  // ---- encoding menus --------------------------------------------------------
  // Lets the bound item go, keeps the pull-down and gives it the encoding
  // menu of the whole list, the stored default encoding selected.
  void setSubTitleEncodingsMenuForUserDefaultWithButtonEx(MGPullDownButton* button);
  MGPullDownButton* encodeButton() const;
  // The encoding menu for pull-down buttons; its entries' action is
  // clickChangeSubtitleEcodeEx.
  CMMenuPtr subTitleEncodeMenuWithArrayEx(const QList<int>& encodings);
  // The same as a plain menu without actions (the file dialog's chooser).
  std::unique_ptr<QMenu> subTitleEncodeMenuWithArray(const QList<int>& encodings);
  // Marks the entry and unmarks every other entry of its menu; stores nothing.
  void clickChangeSubtitleEcodeEx(CMMenuItem* entry);
  static QString convertCFEncodingsToLocalNSString(int encoding);
  static const QList<int>& initEncodeList();

  // The menus' actions work while a modal window is up.
  bool worksWhenModal() const { return true; }

  // ---- the file dialog --------------------------------------------------------
  // The dialog while it is open (for its owner's tests and for closing it).
  QFileDialog* openPanel() const;
  // The encoding chooser of the open dialog.
  EncodingPopUpButton* panelEncodingButton() const;
  // Its accessory: "Encoding:" and the chooser, 400 x 25.
  static QWidget* makeEncodingAccessory(LoadSubtitleManager* manager, QWidget* parent,
                                        EncodingPopUpButton** chooser);

  bool performCMMenuAction(const QString& action, CMMenuItem* sender) override;

 private:
  CMMenuItemPtr addEntry(const CMMenuPtr& menu, const QString& title, const QString& action);
  void unmarkAll() const;
  void markOnly(const CMMenuItemPtr& entry) const;
  void tellDelegate();
  void restoreRememberedEntry();
  void setNoSubtitleFlag(bool on);
  // Loads and chooses a listed file; `tellUser` shows a message when the
  // file cannot be read (not during the automatic choice of a menu build).
  void changeExternalSubtitle(CMMenuItem* entry, bool tellUser);
  void panelDidEnd(bool accepted, const QString& file, int encoding, bool modalRun);
  void showLoadFailure(const QString& file, const QString& reason);
  QWidget* panelParentWindow() const;

  IM_MediaItemPtr mediaItem_;
  LoadSubtitleManagerDelegate* delegate_ = nullptr;
  CMMenuPtr subTitleMenuEx_;
  QPointer<MGPullDownButton> encodeButtonEx_;
  QPointer<MGPullDownButton> loadSubtitleButtonEx_;
  CMMenuItemPtr selecteditemEx_;
  QPointer<QFileDialog> panel_;
  QPointer<EncodingPopUpButton> panelEncodingButton_;
  bool building_ = false;
};
