#pragma once
// The format picker over the shipped catalogue (its own copy, with its own
// custom-format file), opened above a shown page window, with a recording
// delegate and a settings window that does what the test says.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <functional>
#include <memory>

#include "EnCodecParamsManager.h"
#include "EncFormatMgr.h"
#include "FormatCategory.h"
#include "FormatDetailTCV.h"
#include "FormatSelectViewCtrl.h"
#include "FormatSelector.h"
#include "HoverTableView.h"
#include "TableRowView.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "WindowCommon.h"

namespace pickertest {

// What the page hears from the picker, in order.
struct RecordingSelectorDelegate : FormatSelectorDelegate {
  QStringList calls;
  std::function<void()> onWillDismiss;
  void formatSelectorDidSelectItem(int formatId) override { calls << QStringLiteral("select %1").arg(formatId); }
  void formatSelectorWillDismiss() override {
    calls << QStringLiteral("will dismiss");
    if (onWillDismiss) onWillDismiss();
  }
  void formatSelectorDidClose() override { calls << QStringLiteral("did close"); }
};

// What the settings window does when it runs.
struct SettingsScript {
  int code = EncodeSettingsWindow::kStopCode;
  bool customInput = false;
  QString title;
  std::function<void(tagEncodeParamEx*)> edit;
  std::function<void()> whileRunning;
  // What happened.
  int runs = 0;
  FormatItemPtr shownItem;
};

class ScriptedSettingsWindow : public EncodeSettingsWindow {
 public:
  explicit ScriptedSettingsWindow(SettingsScript* s) : s_(s) {
    std::memset(static_cast<void*>(&record_), 0, sizeof record_);
  }
  void setDelegate(EncodeSettingsWindowDelegate* d) override { delegate_ = d; }
  void setFormatItem(const FormatItemPtr& item, const tagEncodeParamEx* param) override {
    if (!item || !param) return;
    item_ = item;
    record_ = *param;
    s_->shownItem = item;
  }
  int runModal() override {
    ++s_->runs;
    if (s_->whileRunning) s_->whileRunning();
    if (s_->edit) s_->edit(&record_);
    bool ok = s_->code == kStopCode;
    if (ok && s_->customInput && delegate_) {
      ok = false;
      delegate_->willDoneIfContinue(&ok);
    }
    custom_ = ok && s_->customInput;
    return ok ? kStopCode : kAbortCode;
  }
  bool hasCustomInput() const override { return custom_; }
  QString title() const override { return s_->title; }
  const tagEncodeParamEx* encodeParam() const override { return &record_; }
  FormatItemPtr curFormatItem() const override { return item_; }

 private:
  SettingsScript* s_;
  tagEncodeParamEx record_;
  EncodeSettingsWindowDelegate* delegate_ = nullptr;
  FormatItemPtr item_;
  bool custom_ = false;
};

inline FormatSelector& selector() { return FormatSelector::sharedFormatSelector(); }

class FormatPickerHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::homeDir() + "/picker-" +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    catalogue_ = EncFormatMgr::loadManager(testsupport::sourceDir() + "/resources/Format.pro",
                                           folder_ + "/CustomFormat2.pro");
    ASSERT_TRUE(catalogue_->isLoaded());
    auto& defaults = platform::UserDefaults::standard();
    for (const QString& key : defaults.persistentDomain().keys()) defaults.removeObjectForKey(key);
    EnCodecParamsManager::setSettingsWindowFactory(
        [this] { return std::make_unique<ScriptedSettingsWindow>(&script_); });
    selector().setCatalogue(catalogue_.get());
    FormatSelector::setFadeOutDuration(0);
    selector().setDelegate(&delegate_);
    selector().setFormatID(0);

    page_ = std::make_unique<QWidget>();
    page_->setWindowTitle(QStringLiteral("page"));
    page_->setGeometry(40, 40, 900, 600);
    page_->show();
    page_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
  }

  void TearDown() override {
    selector().dismiss();
    settle();
    selector().setDelegate(nullptr);
    // A catalogue that outlives every test of the process, so that the
    // picker never holds a freed one (and the shared one is not made here).
    static std::unique_ptr<EncFormatMgr> parked = EncFormatMgr::loadManager(QString(), QString());
    selector().setCatalogue(parked.get());
    EnCodecParamsManager::setSettingsWindowFactory(nullptr);
    page_.reset();
    settle();
  }

  // Lets queued calls, deferred deletions and window activations run.
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // Opens the picker for `formatId` with its top-left corner 80 points
  // below the top of the main screen; the view, or null.
  FormatSelectViewCtrl* open(int formatId) {
    selector().setFormatID(formatId);
    const QRectF screen = mainScreenFrame();
    selector().popupAtLocation(QPointF(60, screen.height() - 80), page_.get());
    QWidget* window = selector().window();
    if (!window || !QTest::qWaitForWindowExposed(window)) return nullptr;
    settle();
    return selector().viewController();
  }

  FormatSelectViewCtrl* view() const { return selector().viewController(); }

  // The centre of `row` in the table's viewport.
  static QPoint rowPoint(NSTableViewExt* table, int row) {
    table->scrollRowToVisible(row);
    return table->viewportPointFromTable(table->rectOfRow(row).center());
  }
  // Moves the pointer (through the window system) onto `row` and waits
  // until the row's hover state has reached its cell; false when it did not.
  static bool hoverRow(NSTableViewExt* table, int row) {
    table->scrollRowToVisible(row);
    settle();  // the rows are placed for the new scroll position
    const QPoint at = table->viewportPointFromTable(table->rectOfRow(row).center());
    QWidget* window = table->window();
    const QPoint inWindow = table->viewport()->mapTo(window, at);
    // From the tab strip above the lists onto the row, as a pointer comes.
    QTest::mouseMove(window->windowHandle(), QPoint(inWindow.x(), 5));
    QTest::mouseMove(window->windowHandle(), inWindow + QPoint(0, 1));
    QTest::mouseMove(window->windowHandle(), inWindow);
    return testsupport::waitFor([&] {
      auto* cell = qobject_cast<FormatDetailTCV*>(table->viewAtColumn(0, row));
      return cell && cell->mouseInside();
    }, 2000);
  }
  static void clickRow(NSTableViewExt* table, int row) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(table, row));
  }
  // The row of the format with that id in the format list; -1 when absent.
  int rowOfFormat(int formatId) const {
    const QList<FormatItemPtr> items = view()->formatItemList();
    for (int i = 0; i < items.size(); ++i)
      if (items.at(i)->iD() == formatId) return i;
    return -1;
  }
  QList<int> formatIds() const {
    QList<int> ids;
    for (const FormatItemPtr& item : view()->formatItemList()) ids << item->iD();
    return ids;
  }
  QStringList subCategoryTitles() const {
    QStringList titles;
    for (const FormatCategoryPtr& c : view()->subCategoryList()) titles << c->title();
    return titles;
  }
  QList<int> recentIds() const {
    QList<int> ids;
    for (const FormatItemPtr& item : catalogue_->recently()) ids << item->iD();
    return ids;
  }
  FormatDetailTCV* formatCell(int row) const {
    return qobject_cast<FormatDetailTCV*>(view()->tblvFormatList()->viewAtColumn(0, row, true));
  }
  FormatCategoryPtr subCategoryTitled(const QString& title) const {
    for (const FormatCategoryPtr& top : catalogue_->formatCategorys())
      for (const FormatCategoryPtr& sub : top->subCategories())
        if (sub->title() == title) return sub;
    return nullptr;
  }
  // A custom format made from the built-in `baseId` under `title`, with
  // the record edited by `edit`.
  FormatItemPtr makeCustom(int baseId, const QString& title,
                           const std::function<void(tagEncodeParamEx*)>& edit = {}) {
    const FormatItemPtr base = catalogue_->formatItemForID(baseId);
    if (!base) return nullptr;
    tagEncodeParamEx record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    base->getDefaultSettings(&record);
    if (edit) edit(&record);
    return catalogue_->addCustomFormatFromItem(base, title, &record);
  }

  QString folder_;
  std::unique_ptr<EncFormatMgr> catalogue_;
  SettingsScript script_;
  RecordingSelectorDelegate delegate_;
  std::unique_ptr<QWidget> page_;
};

}  // namespace pickertest
