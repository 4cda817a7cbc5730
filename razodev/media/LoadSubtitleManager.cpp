/*
 * Builds the subtitle pull-down menu of a media item, carries out the choices made in it and runs
 * the dialog that adds a subtitle file. setSubTitleMenuWithMediaItemEx() ties item and button
 * together and fills the menu; a click comes back through performCMMenuAction(), changes the item
 * and then tells the delegate. The item holds the real choice, while selecteditemEx_ remembers the
 * matching menu entry so that a cancelled or failed choice can be put back. The same class also
 * fills the encoding menus, passing that work to free functions.
 */
#include "LoadSubtitleManager.h"

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "EncodingPopUpButton.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "MGPullDownButton.h"
#include "MediaItemExtended.h"
#include "OTDataColleciton.h"
#include "Paths.h"
#include "SubtitleEncodings.h"
#include "SubtitleText.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>

#include <algorithm>

const QString LoadSubtitleManager::kIsNoSubtitleKey = QStringLiteral("isNoSubtitleKey");
const QString LoadSubtitleManager::kDefaultOpenSubtitlePathKey =
    QStringLiteral("DefaultOpenSubtitlePathKey");

namespace {

// These names tie menu entries to methods: each is given to an entry as its action and compared
// again in performCMMenuAction(), so a new action needs a branch there too.
const QString kInsetAction = QStringLiteral("clickInsetChangeSubtitleEx:");
const QString kExternalAction = QStringLiteral("clickChangeExternalSubtitleEx:");
const QString kLoadAction = QStringLiteral("clickLoadSubtitleEx:");
const QString kEncodingAction = QStringLiteral("clickChangeSubtitleEcodeEx:");

QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

// The path without the extension of its last component ("/a/b.c.srt" ->
// "/a/b.c"); a name without a dot, or a dot only in front, stays whole.
QString withoutExtension(const QString& path) {
  // For "/a/b.c.srt" the slash is at 2 and the last dot at 6, so six characters stay. For "/a.b/c"
  // the dot at 2 lies before the slash at 4, and the path is returned whole.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash + 1) return path;
  return path.left(dot);
}

void countSubtitleUse() {
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("ImportFunctionCount"),
                                                   QStringLiteral("LoadSubtitleCount"));
}

int storedDefaultEncoding() {
  const auto& defaults = platform::UserDefaults::standard();
  if (!defaults.objectForKey(KUDKeySubtitleDefaultEncoding).isValid())
    return kSubtitleEncodingAutomatic;
  return int(defaults.integerForKey(KUDKeySubtitleDefaultEncoding));
}

// The folder the file dialog opens in: the stored one while it exists, else
// the user's videos folder (else the home folder).
QString panelStartFolder() {
  const QString stored = platform::UserDefaults::standard().stringForKey(
      LoadSubtitleManager::kDefaultOpenSubtitlePathKey);
  if (!stored.isEmpty() && QFileInfo::exists(stored)) return stored;
  const QString movies = platform::Paths::movies();
  return QFileInfo(movies).isDir() ? movies : platform::Paths::home();
}

// "Subtitle Files (*.srt *.ass ...)"; the dialog matches the patterns
// without regard to case.
QString subtitleNameFilter() {
  QStringList patterns;
  for (const QString& ext : IM_MediaItem::arrayOfSupportedExternalSubtitleExtensions())
    patterns << QStringLiteral("*.") + ext.toLower();
  return QStringLiteral("%1 (%2)").arg(localized("Subtitle Files"), patterns.join(QLatin1Char(' ')));
}

}  // namespace

std::unique_ptr<LoadSubtitleManager> LoadSubtitleManager::shareManager() {
  return std::make_unique<LoadSubtitleManager>();
}

LoadSubtitleManager::LoadSubtitleManager() { initEncodeList(); }

LoadSubtitleManager::~LoadSubtitleManager() {
  // A dialog still open reports to nobody; its loop (if modal) ends.
  if (panel_) delete panel_.data();
  clearSubTitleMenu();
}

MGPullDownButton* LoadSubtitleManager::loadSubtitleButton() const { return loadSubtitleButtonEx_; }
MGPullDownButton* LoadSubtitleManager::encodeButton() const { return encodeButtonEx_; }
QFileDialog* LoadSubtitleManager::openPanel() const { return panel_; }
EncodingPopUpButton* LoadSubtitleManager::panelEncodingButton() const { return panelEncodingButton_; }

// ---- the subtitle menu ------------------------------------------------------------

void LoadSubtitleManager::setSubTitleMenuWithMediaItemEx(const IM_MediaItemPtr& item,
                                                         MGPullDownButton* button) {
  // The remembered entry stands for one item's choice: another item starts
  // without one.
  if (item != mediaItem_) selecteditemEx_.reset();
  if (loadSubtitleButtonEx_ && loadSubtitleButtonEx_ != button && subTitleMenuEx_ &&
      loadSubtitleButtonEx_->cmmenu() == subTitleMenuEx_)
    loadSubtitleButtonEx_->setCmmenu(nullptr);
  mediaItem_ = item;
  loadSubtitleButtonEx_ = button;

  // Building comes before the selection is handed over, because it can replace selecteditemEx_ and
  // may even switch the item to an external file.
  const CMMenuPtr menu = subTitleMenuEx();
  if (!button) return;
  button->setCmmenu(menu);
  button->setSelectedItem(selecteditemEx_);
}

CMMenuPtr LoadSubtitleManager::subTitleMenuEx() {
  const CMMenuPtr menu = initSubTitlesMenuEx();
  QStringList titles;
  if (menu) {
    for (const CMMenuItemPtr& entry : menu->itemArray())
      titles << (entry->isSeparatorItem() ? QStringLiteral("---") : entry->title());
  }
  IM_Logger::share().info(QStringLiteral("itemArray:(%1)").arg(titles.join(QStringLiteral(", "))));
  return menu;
}

CMMenuItemPtr LoadSubtitleManager::addEntry(const CMMenuPtr& menu, const QString& title,
                                            const QString& action) {
  CMMenuItemPtr entry = menu->addItemWithTitle(title, action, QString());
  entry->setTarget(this);
  return entry;
}

CMMenuPtr LoadSubtitleManager::initSubTitlesMenuEx() {
  if (!mediaItem_ || !mediaItem_->hasVideo()) {
    subTitleMenuEx_.reset();
    return nullptr;
  }
  const IM_MediaItemPtr item = mediaItem_;  // kept through the automatic choice below
  auto menu = std::make_shared<CMMenu>(localized("Subtitle"));
  // The member is set before any entry exists, because an automatic choice further down marks
  // entries through subTitleMenuEx_ while the menu is still growing.
  subTitleMenuEx_ = menu;

  // Special lines among the descriptions are recognised by their text alone, so these three must
  // match what generalSubtitleDescriptions() produces.
  const QString noSubtitle = localized("No Subtitle");
  const QString loadSubtitle = localized("Load Subtitle");
  const QString separator = subtitleGroupSperatorName();

  // Inner entries: "No Subtitle" (-1) and the streams (0, 1, 2, ...).
  int running = -1;
  bool hasLoadSubtitle = false;
  QStringList descriptions = generalSubtitleDescriptions(*item);
  // A DVD title without subtitle streams lists none; its menu still starts
  // with "No Subtitle", which is its choice until a file is added.
  if (descriptions.isEmpty()) descriptions << noSubtitle;
  for (const QString& description : std::as_const(descriptions)) {
    if (description == separator) continue;
    if (description == loadSubtitle) {
      hasLoadSubtitle = true;
      continue;
    }
    const CMMenuItemPtr entry = addEntry(menu, description, kInsetAction);
    // Tags follow the stream index: "No Subtitle", "English", "French" get -1, 0 and 1. Separators
    // and the load line are skipped above without using up a number, so a tag can be compared with
    // indexOfSelectedSubtitle().
    const int tag = description == noSubtitle ? -1 : running + 1;
    entry->setTag(tag);
    running = tag;
    if (tag == item->indexOfSelectedSubtitle() && !item->useExternalSubtitle()) {
      entry->setState(CMMenuItem::OnState);
      selecteditemEx_ = entry;
    }
  }

  // External files.
  const QStringList externals = externalSubtitle();
  if (!hasLoadSubtitle && !externals.isEmpty()) menu->addSeparator();
  const QString sourceStem = withoutExtension(item->mediaPath());
  for (const QString& path : externals) {
    const CMMenuItemPtr entry = addEntry(menu, QFileInfo(path).fileName(), kExternalAction);
    entry->setRepresentedObject(path);
    if (path == item->externalSubtitlePath() && item->useExternalSubtitle()) {
      entry->setState(CMMenuItem::OnState);
      selecteditemEx_ = entry;
    } else if (item->externalSubtitlePathIndexInArray() < 0 &&
               !item->valueForKey(kIsNoSubtitleKey).toBool() &&
               item->indexOfSelectedSubtitle() < 0 && withoutExtension(path) == sourceStem) {
      // The file named after the source is taken without asking.
      building_ = true;
      // This point is reached only while the item's external path index is negative, no stream is
      // chosen and "No Subtitle" was not asked for; the flag under kIsNoSubtitleKey separates that
      // wish from an index of -1 that is merely the default. building_ keeps a failed load from
      // touching the button, which does not have the new menu yet, and the false argument keeps it
      // from opening a warning.
      changeExternalSubtitle(entry.get(), false);
      building_ = false;
    }
  }

  menu->addSeparator();
  const CMMenuItemPtr add = addEntry(menu, localized("Add Subtitles"), kLoadAction);
  // The number after the last stream: with tags up to 1 this is 2, and with "No Subtitle" alone it
  // is 0.
  add->setTag(running + 1);
  return menu;
}

QStringList LoadSubtitleManager::externalSubtitle() {
  if (!mediaItem_) return {};
  // A reference to the item's own list, so whatever the scan finds is kept there and later calls
  // return it without reading the folder. A list that is still empty is scanned for again each
  // time.
  QStringList& paths = mediaItem_->externalSubtitlePathArray();
  if (!paths.isEmpty()) return paths;

  const QString source = mediaItem_->mediaPath();
  if (source.isEmpty()) return {};
  const QFileInfo sourceInfo(source);
  const QString folder = sourceInfo.path();
  const QString stem = sourceInfo.completeBaseName();
  const QStringList extensions = IM_MediaItem::arrayOfSupportedExternalSubtitleExtensions();
  const QDir dir(folder);
  // An unreadable folder lists nothing.
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
  for (const QString& name : names) {
    const QFileInfo file(name);
    if (!extensions.contains(file.suffix().toLower())) continue;
    // completeBaseName() drops only the last suffix: for "film.cut.mp4" the stem is "film.cut", so
    // "film.cut.SRT" fits, while "film.cut.en.srt" does not. The suffix is compared in lower case,
    // the stem exactly.
    if (file.completeBaseName() != stem) continue;
    paths.append(folder + QLatin1Char('/') + name);
  }
  // The folder was read unsorted. Comparing without case puts "film.ass" before "film.SRT", where
  // a plain comparison would put the capitals first.
  std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return paths;
}

// ---- choices ------------------------------------------------------------------------

void LoadSubtitleManager::unmarkAll() const {
  if (!subTitleMenuEx_) return;
  for (const CMMenuItemPtr& entry : subTitleMenuEx_->itemArray())
    entry->setState(CMMenuItem::OffState);
}

void LoadSubtitleManager::markOnly(const CMMenuItemPtr& entry) const {
  unmarkAll();
  if (entry) entry->setState(CMMenuItem::OnState);
}

void LoadSubtitleManager::tellDelegate() {
  if (delegate_) delegate_->loadSubTitleDidChange();
}

void LoadSubtitleManager::setNoSubtitleFlag(bool on) {
  if (mediaItem_) mediaItem_->setValue(on, kIsNoSubtitleKey);
}

void LoadSubtitleManager::restoreRememberedEntry() {
  markOnly(selecteditemEx_);
  // While building_ is on, only the marks are put right; setSubTitleMenuWithMediaItemEx() or
  // panelDidEnd() hands the entry to the button once the menu is complete.
  if (!building_ && loadSubtitleButtonEx_) {
    loadSubtitleButtonEx_->setSelectedItem(selecteditemEx_);
    loadSubtitleButtonEx_->update();
  }
}

void LoadSubtitleManager::clickInsetChangeSubtitleEx(CMMenuItem* entry) {
  if (!entry) return;
  const CMMenuItemPtr chosen = entry->shared_from_this();
  // Marking comes before the early return, so choosing the current entry again still leaves it
  // marked, but neither changes the item nor tells the delegate.
  markOnly(chosen);
  if (chosen == selecteditemEx_) return;
  selecteditemEx_ = chosen;
  if (!mediaItem_) return;
  mediaItem_->setUseExternalSubtitle(false);
  mediaItem_->setExternalSubtitlePath(QString());
  const int tag = entry->tag();
  if (tag == -1)
    setIndexOfSelectedGeneralSubtitle(*mediaItem_, -1);
  else
    mediaItem_->setIndexOfSelectedSubtitle(tag);
  // Only a deliberate "No Subtitle" raises the flag; picking stream 0 or higher lowers it. Without
  // it the next menu build could pick up a file named after the source.
  setNoSubtitleFlag(tag == -1);
  tellDelegate();
}

void LoadSubtitleManager::clickChangeExternalSubtitleEx(CMMenuItem* entry) {
  changeExternalSubtitle(entry, true);
}

void LoadSubtitleManager::changeExternalSubtitle(CMMenuItem* entry, bool tellUser) {
  countSubtitleUse();
  if (!entry) return;
  const CMMenuItemPtr chosen = entry->shared_from_this();
  if (chosen == selecteditemEx_) return;
  const QString path = entry->representedObject().toString();
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    // Gone from the disk: the choice stays as it was.
    IM_Logger::share().error(QStringLiteral("%1: the subtitle file is gone: %2").arg(QLatin1String(__func__), path));
    restoreRememberedEntry();
    return;
  }
  if (!mediaItem_) {
    markOnly(chosen);
    selecteditemEx_ = chosen;
    return;
  }

  const QString charset = subtitleCharsetOfEncoding(storedDefaultEncoding());
  QString error;
  // Loading comes before any change to the marks or the item's selection, so a failure only has to
  // set the remembered entry back.
  if (!mediaItem_->loadExternalSubtitle(path, charset, QString(), false, &error)) {
    // Not a subtitle file we read: nothing changes.
    restoreRememberedEntry();
    if (tellUser) showLoadFailure(path, error);
    return;
  }
  markOnly(chosen);
  selecteditemEx_ = chosen;
  // From here the stream index is -1 without meaning "No Subtitle", so the flag is lowered with
  // it. The delegate is told last, when all four values agree.
  mediaItem_->setIndexOfSelectedSubtitle(-1);
  setNoSubtitleFlag(false);
  mediaItem_->setUseExternalSubtitle(true);
  mediaItem_->setExternalSubtitlePath(path);
  tellDelegate();
}

void LoadSubtitleManager::setNoSubTitleEx() {
  if (subTitleMenuEx_) {
    CMMenuItemPtr none;
    for (const CMMenuItemPtr& entry : subTitleMenuEx_->itemArray()) {
      const bool isNone = !entry->isSeparatorItem() && entry->tag() == -1;
      entry->setState(isNone ? CMMenuItem::OnState : CMMenuItem::OffState);
      // The first entry with tag -1 becomes the remembered one. Without such an entry the old one
      // stays remembered, yet the item is still switched to no subtitle.
      if (isNone && !none) none = entry;
    }
    if (none) selecteditemEx_ = none;
  }
  if (mediaItem_) {
    mediaItem_->setUseExternalSubtitle(false);
    mediaItem_->setExternalSubtitlePath(QString());
    setIndexOfSelectedGeneralSubtitle(*mediaItem_, -1);
    setNoSubtitleFlag(true);
  }
  tellDelegate();
}

void LoadSubtitleManager::clearSubTitleMenu() {
  delegate_ = nullptr;
  mediaItem_.reset();
  selecteditemEx_.reset();
  const CMMenuPtr menu = std::move(subTitleMenuEx_);
  subTitleMenuEx_.reset();
  // The pull-down may hold a newer manager's menu by now: only ours goes.
  if (loadSubtitleButtonEx_ && menu && loadSubtitleButtonEx_->cmmenu() == menu)
    loadSubtitleButtonEx_->setCmmenu(nullptr);
  loadSubtitleButtonEx_ = nullptr;
}

// ---- the file dialog ------------------------------------------------------------------

QWidget* LoadSubtitleManager::makeEncodingAccessory(LoadSubtitleManager* manager, QWidget* parent,
                                                    EncodingPopUpButton** chooser) {
  auto* accessory = new QWidget(parent);
  accessory->setObjectName(QStringLiteral("SubtitleEncodingAccessory"));
  accessory->setFixedSize(400, 25);
  auto* label = new QLabel(accessory);
  label->setGeometry(0, 0, 100, 22);
  label->setTextFormat(Qt::PlainText);
  label->setText(localized("Encoding:"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setMinimumWidth(0);
  label->setToolTip(label->text());
  auto* button = new EncodingPopUpButton(accessory);
  button->setObjectName(QStringLiteral("SubtitleEncodingButton"));
  button->setGeometry(104, 0, 246, 25);
  const std::unique_ptr<QMenu> menu =
      manager ? manager->subTitleEncodeMenuWithArray(initEncodeList())
              : ::subTitleEncodeMenuWithArray(::initEncodeList());
  button->setMenu(menu.get());
  if (chooser) *chooser = button;
  return accessory;
}

QWidget* LoadSubtitleManager::panelParentWindow() const {
  // window() returns the widget itself when it has no parent window, so a button standing alone
  // does not count as a window to attach to; the main window is used then, and both callers allow
  // for null.
  if (loadSubtitleButtonEx_ && loadSubtitleButtonEx_->window() &&
      loadSubtitleButtonEx_->window() != loadSubtitleButtonEx_.data())
    return loadSubtitleButtonEx_->window();
  return applicationMainWindow();
}

void LoadSubtitleManager::clickLoadSubtitleEx(CMMenuItem* entry) {
  (void)entry;
  countSubtitleUse();
  if (panel_) {
    // One dialog at a time.
    panel_->raise();
    panel_->activateWindow();
    return;
  }

  QWidget* parent = panelParentWindow();
  // A window-modal sheet needs a window to block. Without one, or with another modal widget
  // already up, the dialog runs its own loop and blocks the whole application.
  const bool modalRun = QApplication::activeModalWidget() != nullptr || !parent;

  auto* dialog = new QFileDialog(parent, localized("Load Subtitle"));
  dialog->setObjectName(QStringLiteral("LoadSubtitlePanel"));
  // The encoding chooser is added to the dialog's layout, which only the Qt-drawn dialog shows; a
  // native one would appear without it.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setOption(QFileDialog::DontResolveSymlinks, true);
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setLabelText(QFileDialog::Accept, localized("Load Subtitle"));
  dialog->setLabelText(QFileDialog::FileName, localized("Load Subtitle"));
  dialog->setDirectory(panelStartFolder());
  dialog->setNameFilter(subtitleNameFilter());

  EncodingPopUpButton* chooser = nullptr;
  QWidget* accessory = makeEncodingAccessory(this, dialog, &chooser);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    // Rows count from 0, so rowCount() names a new row below the existing ones: with four rows the
    // accessory goes to row 4, across all columns.
    grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
  } else if (dialog->layout()) {
    dialog->layout()->addWidget(accessory);
  }
  panel_ = dialog;
  panelEncodingButton_ = chooser;

  const auto finish = [this, dialog, chooser, modalRun](int result) {
    const bool accepted = result == QDialog::Accepted;
    // Everything needed is read from the dialog and the chooser before the dialog is given up.
    // panel_ is cleared before panelDidEnd() so that a new dialog can be opened while a warning is
    // showing, and deleteLater() leaves the object alive until control is back in the event loop.
    const QStringList files = dialog->selectedFiles();
    const int encoding = chooser ? chooser->selectedTag() : kSubtitleEncodingAutomatic;
    panel_ = nullptr;
    panelEncodingButton_ = nullptr;
    dialog->hide();
    dialog->deleteLater();
    panelDidEnd(accepted, files.isEmpty() ? QString() : files.first(), encoding, modalRun);
  };

  if (modalRun) {
    dialog->setWindowModality(Qt::ApplicationModal);
    // exec() runs a nested event loop in which either object can be destroyed; finish() uses both,
    // so it may only run while both pointers hold.
    QPointer<LoadSubtitleManager> self(this);
    QPointer<QFileDialog> guard(dialog);
    const int result = dialog->exec();
    // The manager (and with it the dialog) may have gone while it ran.
    if (!self || !guard) return;
    finish(result);
  } else {
    // A sheet on the parent window; the manager hears its end unless it has
    // gone by then (the dialog goes with it).
    // The end is handled once the dialog's own done() has returned: a load
    // failure opens a warning box, and the dialog must not be torn down
    // under its accept() while that box runs.
    dialog->setWindowModality(Qt::WindowModal);
    // The queued call can arrive after the dialog is gone, which the guard catches; naming this as
    // the context drops the call when the manager is gone.
    QPointer<QFileDialog> guard(dialog);
    connect(
        dialog, &QDialog::finished, this,
        [guard, finish](int result) {
          if (guard) finish(result);
        },
        Qt::QueuedConnection);
    dialog->open();
  }
}

void LoadSubtitleManager::panelDidEnd(bool accepted, const QString& file, int encoding,
                                      bool modalRun) {
  (void)modalRun;  // both runs return to the remembered entry alike
  if (!accepted) {
    restoreRememberedEntry();
    return;
  }
  if (file.isEmpty()) return;

  if (mediaItem_) {
    const QString charset =
        encoding == kSubtitleEncodingAutomatic ? QString() : subtitleCharsetOfEncoding(encoding);
    if (mediaItem_->externalSubtitlePathArray().contains(file) &&
        mediaItem_->externalSubtitlePath() == file) {
      // Already the item's subtitle. Read again only when another encoding
      // is named for it, so that a file shown garbled can be put right.
      const QString used = mediaItem_->externalSubtitleCharset(file);
      // With "UTF-8" in use, picking UTF-8 again reads nothing and picking another encoding does.
      // The chosen name is brought to its standard form first, so a second name for the same
      // encoding is not taken for a change. An empty name on either side also counts as no change.
      const bool otherEncoding = !charset.isEmpty() && !used.isEmpty() &&
                                 QString::compare(used, SubtitleText::standardCharsetName(charset), Qt::CaseInsensitive) != 0;
      restoreRememberedEntry();
      if (!otherEncoding) return;
      QString error;
      if (!mediaItem_->loadExternalSubtitle(file, charset, QString(), true, &error)) {
        showLoadFailure(file, error);
        return;
      }
      tellDelegate();
    } else {
      QString error;
      if (!mediaItem_->loadExternalSubtitle(file, charset, QString(), false, &error)) {
        restoreRememberedEntry();
        showLoadFailure(file, error);
        return;
      }
      // The item is brought up to date before the menu is rebuilt, because the rebuild finds the
      // entry to mark from useExternalSubtitle() and externalSubtitlePath().
      mediaItem_->setUseExternalSubtitle(true);
      mediaItem_->setIndexOfSelectedSubtitle(-1);
      setNoSubtitleFlag(false);
      mediaItem_->setExternalSubtitlePath(file);
      const CMMenuPtr menu = subTitleMenuEx();
      if (loadSubtitleButtonEx_) {
        loadSubtitleButtonEx_->setCmmenu(menu);
        loadSubtitleButtonEx_->setSelectedItem(selecteditemEx_);
        loadSubtitleButtonEx_->update();
      }
      tellDelegate();
    }
  }

  auto& defaults = platform::UserDefaults::standard();
  // Reached after a successful load, or without a media item; the failures and an unchanged file
  // have returned before. "/m/subs/a.srt" stores "/m/subs", which panelStartFolder() offers next
  // time while it exists.
  defaults.setString(QFileInfo(file).absolutePath(), kDefaultOpenSubtitlePathKey);
  defaults.synchronize();
}

void LoadSubtitleManager::showLoadFailure(const QString& file, const QString& reason) {
  IM_Logger::share().error(QStringLiteral("Could not load the subtitle file %1: %2").arg(file, reason));
  QWidget* parent = panelParentWindow();
  // The reason names the file and says what is wrong with it (an encoding
  // that is not known, text that holds no subtitles once decoded, ...).
  MGMessageBox::warning(localized("The subtitle file could not be loaded."), QString(),
                        reason.isEmpty() ? QFileInfo(file).fileName() : reason, localized("OK"), QImage(),
                        parent ? parent->frameGeometry() : QRect());
}

// ---- encoding menus ---------------------------------------------------------------------

void LoadSubtitleManager::setSubTitleEncodingsMenuForUserDefaultWithButtonEx(MGPullDownButton* button) {
  // The encoding menu belongs to the user defaults and not to an item, so the item is let go, even
  // for a null button.
  mediaItem_.reset();
  encodeButtonEx_ = button;
  if (!button) return;
  const CMMenuPtr menu = subTitleEncodeMenuWithArrayEx(initEncodeList());
  button->setCmmenu(menu);
  for (const CMMenuItemPtr& entry : menu->itemArray()) {
    if (entry->state() == CMMenuItem::OnState) {
      button->setSelectedItem(entry);
      break;
    }
  }
}

CMMenuPtr LoadSubtitleManager::subTitleEncodeMenuWithArrayEx(const QList<int>& encodings) {
  const CMMenuPtr menu = ::subTitleEncodeMenuWithArrayEx(encodings);
  // The entries report to this manager.
  for (const CMMenuItemPtr& entry : menu->itemArray()) {
    // Any handler on the entry is removed in favour of name and target, so clicks take the same
    // route as those of the subtitle menu.
    entry->setActionHandler(nullptr);
    entry->setAction(kEncodingAction);
    entry->setTarget(this);
  }
  return menu;
}

std::unique_ptr<QMenu> LoadSubtitleManager::subTitleEncodeMenuWithArray(const QList<int>& encodings) {
  return ::subTitleEncodeMenuWithArray(encodings);
}

// The leading :: matters here and in the neighbouring wrappers: without it the name would find the
// member itself, and the call would recurse without end.
void LoadSubtitleManager::clickChangeSubtitleEcodeEx(CMMenuItem* entry) {
  ::clickChangeSubtitleEcodeEx(entry);
}

QString LoadSubtitleManager::convertCFEncodingsToLocalNSString(int encoding) {
  return ::convertCFEncodingsToLocalNSString(encoding);
}

const QList<int>& LoadSubtitleManager::initEncodeList() { return ::initEncodeList(); }

bool LoadSubtitleManager::performCMMenuAction(const QString& action, CMMenuItem* sender) {
  if (action == kInsetAction) {
    clickInsetChangeSubtitleEx(sender);
  } else if (action == kExternalAction) {
    clickChangeExternalSubtitleEx(sender);
  } else if (action == kLoadAction) {
    clickLoadSubtitleEx(sender);
  } else if (action == kEncodingAction) {
    clickChangeSubtitleEcodeEx(sender);
  } else {
    return false;
  }
  return true;
}
