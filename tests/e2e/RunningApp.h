#pragma once
// Pieces the end-to-end tests share: the application as main() runs it in
// this process, what ffprobe reads of a file, and the format picker driven
// with the mouse.

#include <QFileInfo>
#include <QTest>

#include "AppDelegate.h"
#include "ApplicationPages.h"
#include "ConvertViewCtrl.h"
#include "ConverteredViewCtrl.h"
#include "ConvertingViewCtrl.h"
#include "DownloadViewCtrl.h"
#include "FSTabView.h"
#include "FormatCategory.h"
#include "FormatSelectViewCtrl.h"
#include "FormatSelector.h"
#include "HoverTableView.h"
#include "MainWindowCtrl.h"
#include "ModulePageRegistry.h"
#include "NSTableViewExt.h"
#include "TestSupport.h"

namespace e2e {

// What ffprobe reads: the container's format name and the streams' codecs.
inline QString probe(const QString& path, const char* entries) {
  QByteArray out;
  testsupport::runProgram(QStringLiteral("ffprobe"),
                          {"-v", "error", "-show_entries", QString::fromLatin1(entries), "-of",
                           "default=nw=1:nk=1", path},
                          &out);
  return QString::fromUtf8(out).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The application as main() runs it, without the event loop of its own.
class RunningApp {
 public:
  explicit RunningApp(const QStringList& arguments) {
    registerApplicationPages();
    ok_ = !delegate_.checkAppDuplicate(arguments);
    if (!ok_) return;
    AppDelegate::initialize();
    delegate_.awakeFromNib();
    delegate_.applicationWillFinishLaunching();
    delegate_.applicationDidFinishLaunching();
  }
  ~RunningApp() {
    if (ok_ && delegate_.applicationShouldTerminate()) delegate_.applicationWillTerminate();
  }
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;

  bool ok() const { return ok_ && delegate_.mainWindowCtrl(); }
  AppDelegate& delegate() { return delegate_; }
  MainWindowCtrl* mainWindow() { return delegate_.mainWindowCtrl(); }

  ConvertViewCtrl* convertPage() {
    MainWindowCtrl* main = delegate_.mainWindowCtrl();
    return main ? dynamic_cast<ConvertViewCtrl*>(main->page(ModulePageRegistry::kConvert))
                : nullptr;
  }
  DownloadViewCtrl* downloadPage() {
    MainWindowCtrl* main = delegate_.mainWindowCtrl();
    return main ? dynamic_cast<DownloadViewCtrl*>(main->page(ModulePageRegistry::kDownload))
                : nullptr;
  }
  ConvertingViewCtrl* list() {
    ConvertViewCtrl* page = convertPage();
    return page ? page->convertingViewCtrl() : nullptr;
  }
  QStringList rowSources() {
    QStringList paths;
    if (ConvertingViewCtrl* l = list())
      for (const MediaItemViewCtrPtr& row : l->getMediaNodeArray())
        if (row && row->mediaItem()) paths << row->mediaItem()->mediaPath();
    return paths;
  }

  // The converted list's files, newest first.
  QStringList convertedFiles() {
    QStringList paths;
    ConvertViewCtrl* page = convertPage();
    if (page && page->converteredViewCtrl())
      for (const DownloadedItemPtr& entry : page->converteredViewCtrl()->displayItemArray())
        if (entry) paths << entry->filePath();
    return paths;
  }

 private:
  AppDelegate delegate_;
  bool ok_ = false;
};

// Chooses a format in the format picker a page has just opened, with the
// mouse: the category tab of `categoryTab` (0: the tab it opened on), the
// sub-category by its title, then the format by its id. True once the
// picker closed on the choice.
inline bool chooseInFormatPicker(const QString& subCategory, int formatId, int categoryTab = 0) {
  FormatSelector& picker = FormatSelector::sharedFormatSelector();
  if (!testsupport::waitFor([&] { return picker.isShowing() && picker.viewController(); }, 10000))
    return false;
  FormatSelectViewCtrl* view = picker.viewController();
  if (!QTest::qWaitForWindowExposed(picker.window())) return false;
  if (categoryTab != 0) {
    FSTabView* tabs = view->tabview();
    QRectF slot;
    for (const FSTabView::ItemPtr& item : tabs->items())
      if (item->identifier() == categoryTab) slot = item->tabRect();
    if (slot.isEmpty()) return false;
    // Tab slots count up from the strip's bottom edge.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      QPointF(slot.center().x(), tabs->height() - slot.center().y()).toPoint());
    if (!testsupport::waitFor(
            [&] {
              return view->selectedCategory() && view->selectedCategory()->cID() == categoryTab;
            },
            5000))
      return false;
  }
  int subRow = -1;
  const QList<FormatCategoryPtr> subs = view->subCategoryList();
  for (int i = 0; i < subs.size(); ++i)
    if (subs.at(i)->title() == subCategory) subRow = i;
  if (subRow < 0) return false;
  auto click = [](NSTableViewExt* table, int row) {
    table->scrollRowToVisible(row);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->viewportPointFromTable(table->rectOfRow(row).center()));
  };
  click(view->tblvCategoryList(), subRow);
  int formatRow = -1;
  if (!testsupport::waitFor(
          [&] {
            const QList<FormatItemPtr> items = view->formatItemList();
            for (int i = 0; i < items.size(); ++i)
              if (items.at(i)->iD() == formatId) formatRow = i;
            return formatRow >= 0;
          },
          5000))
    return false;
  click(view->tblvFormatList(), formatRow);
  return testsupport::waitFor([&] { return !picker.isShowing(); }, 5000);
}

}  // namespace e2e
