#pragma once
// The view of the format picker (FormatSelector): a row of category tabs
// ("Recently" first, then one per top category of the catalogue) beside a
// search field; below them a split view with the sub-categories of the
// chosen category on the left and the formats of the chosen sub-category on
// the right; a bottom bar with "Create Custom". On "Recently" the left pane
// collapses and the bottom bar goes. A search that matches nothing shows a
// note in place of the lists.
//
// A click on a format asks the codec check (willSelectedFormatItem): an
// allowed format is handed to the delegate, a refused one shows the warning
// box with installation advice and stays unchosen.
//
// The catalogue is the one given at construction (the picker's). Geometry
// is top-down, in the view's own coordinates. Main thread only.

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ExtendedTableViewDelegate.h"
#include "FSTabViewDelegate.h"
#include "FormatCategory.h"
#include "FormatItem.h"
#include "SplitViewDelegate.h"
#include "TableViewDelegate.h"

class AGNSSplitView;
class BackgroundView;
class CustomizeScroller;
class DAZBox;
class EncFormatMgr;
class FSTabView;
class FormatSelectViewCtrlDelegate;
class HoverTableView;
class MGHoverButton;
class MGSearchField;
class QLabel;

class FormatSelectViewCtrl : public QWidget,
                             public FSTabViewDelegate,
                             public TableViewDelegate,
                             public ExtendedTableViewDelegate,
                             public SplitViewDelegate {
  Q_OBJECT

 public:
  // Tab identifiers with a fixed meaning.
  static constexpr int kRecentlyTabID = -1;
  static constexpr int kDeviceCategoryID = 1;    // its search looks at format titles
  static constexpr int kFallbackCategoryID = 7;  // shown for an unknown id with no recent formats
  static constexpr int kAudioCategoryID = 8;

  // Geometry (points).
  static constexpr int kViewWidth = 560;
  static constexpr int kViewHeight = 440;
  static constexpr int kTabBarHeight = 40;
  static constexpr int kTabWidth = 76;
  static constexpr int kBottomBarHeight = 48;
  static constexpr int kCategoryPaneWidth = 148;

  // Identifiers as the interface names them.
  static QString categoryListColumn() { return QStringLiteral("category list"); }
  static QString formatListColumn() { return QStringLiteral("category detail"); }
  static QString categoryPaneIdentifier() { return QStringLiteral("category list view"); }

  // Colours (device RGB): text (61, 57, 58); accent (52, 129, 254) for the
  // selected tab, the indicator and selected rows; light grey (235, 235,
  // 235) for list backgrounds and the divider; scroller slot (245, 245, 245).
  static QColor textColor() { return QColor(61, 57, 58); }
  static QColor accentColor() { return QColor(52, 129, 254); }
  static QColor lightGreyColor() { return QColor(235, 235, 235); }
  static QColor slotColor() { return QColor(245, 245, 245); }

  // Builds the view as its interface lays it out (initFromNib), over
  // `catalogue` (not owned; null: the shared one).
  explicit FormatSelectViewCtrl(EncFormatMgr* catalogue = nullptr, QWidget* parent = nullptr);
  ~FormatSelectViewCtrl() override;

  // Not owned.
  FormatSelectViewCtrlDelegate* delegate() const { return delegate_; }
  void setDelegate(FormatSelectViewCtrlDelegate* delegate) { delegate_ = delegate; }

  // Shows the format: its category's tab, its sub-category and its row,
  // selected and scrolled into sight. An id the catalogue does not know
  // shows "Recently", or the video tab when the recent list is empty.
  void setFormatItemID(int formatId);
  // The selected format's id; -1 when none.
  int formatID() const;

  // ---- actions (sender: the control) ----
  // "Create Custom": later, on the event loop, the settings of the first
  // format of the selected sub-category (-1 when it has none) are opened.
  void addCustom(QObject* sender);
  // A row's settings button: later, the settings of that row's format.
  void modify(QObject* sender);
  // A row's delete button on a category tab: deletes that custom format.
  void deleteCustom(QObject* sender);
  // A row's delete button on "Recently": removes that entry from the list.
  void deleteRecently(QObject* sender);
  // The format table's action: marks the selected format as recently used
  // (not on "Recently" itself).
  void setAsRecently(QObject* sender);
  // The search field's action: applies the search text.
  void updateFilter(QObject* sender);
  // Collapses (true) or restores (false) the left pane.
  void toggleRecently(bool collapse);

  // ---- selection chain ----
  void setSelectedCategory(const FormatCategoryPtr& category);
  void setSelectedSubCategory(const FormatCategoryPtr& subCategory);
  void setSelectedFormatItem(const FormatItemPtr& item);
  FormatCategoryPtr selectedCategory() const { return selectedCategory_; }
  FormatCategoryPtr selectedSubCategory() const { return selectedSubCategory_; }
  FormatItemPtr selectedFormatItem() const { return selectedFormatItem_; }
  QList<FormatItemPtr> formatItemList() const { return formatItemList_; }
  QList<FormatCategoryPtr> subCategoryList() const { return subCategoryList_; }

  // The codec check before a format may be chosen: sets `*isAllow` to
  // false (and shows the warning box) when the format's codec is missing or
  // carries a patent risk that nothing here allows. Nothing for a null item
  // or flag.
  void willSelectedFormatItem(const FormatItemPtr& item, bool* isAllow);

  // Width of the text drawn in that font.
  static qreal widthOfString(const QString& text, const QFont& font);
  // Whether `text` contains `search` regardless of case and diacritics.
  static bool containsCaseDiacriticInsensitive(const QString& text, const QString& search);
  // Looks up an application by the identifier its maker publishes (the
  // desktop entry "<identifier>.desktop", or "<last part>.desktop", in the
  // applications folders): 0 and its path when found, -10814 when not.
  static int findApplicationWithBundleID(const QString& bundleId, QString* path);
  // The identifier the VLC player is published under.
  static QString vlcBundleIdentifier() { return QStringLiteral("org.videolan.VLC"); }

  // ---- parts ----
  FSTabView* tabview() const { return tabview_; }
  AGNSSplitView* splitView() const { return splitView_; }
  QWidget* inspectorView() const { return inspectorView_; }
  MGSearchField* filter() const { return filter_; }
  BackgroundView* bottomBar() const { return bottomBar_; }
  HoverTableView* tblvCategoryList() const { return tblvCategoryList_; }
  HoverTableView* tblvFormatList() const { return tblvFormatList_; }
  MGHoverButton* btnAddCustom() const { return btnAddCustom_; }
  DAZBox* theShadow() const { return theShadow_; }
  QWidget* noteView() const { return noteView_; }
  QLabel* lblNote() const { return lblNote_; }
  QLabel* imgNote() const { return imgNote_; }
  bool isCollapsed() const { return collapsed_; }
  float lastExpandedWith() const { return lastExpandedWith_; }
  int bottomBarHeight() const { return bottomBarHeight_; }
  int addCustomButtonWidth() const { return addCustomBtnWidth_; }

  // ---- TableViewDelegate ----
  int numberOfRowsInTableView(NSTableViewExt* table) override;
  QWidget* tableViewViewForTableColumn(NSTableViewExt* table, const QString& column, int row) override;
  QVariant tableViewObjectValueForTableColumn(NSTableViewExt* table, const QString& column, int row) override;
  bool tableViewShouldSelectRow(NSTableViewExt*, int) override { return true; }
  void tableViewSelectionDidChange(NSTableViewExt* table) override;
  // ---- ExtendedTableViewDelegate: a click on a format row chooses it ----
  void tableViewDidClickedRow(NSTableViewExt* table, int row) override;
  // ---- FSTabViewDelegate ----
  bool tabviewShouldSelectItem(FSTabView*, FSTabViewItem*) override { return true; }
  void tabviewWillSelectItem(FSTabView*, FSTabViewItem*) override {}
  void tabviewDidSelectItem(FSTabView* tabView, FSTabViewItem* item) override;

  // ---- SplitViewDelegate ----
  // Only the left pane may collapse, and only while no category (or
  // "Recently") is selected.
  bool splitViewCanCollapseSubview(AGNSSplitView* splitView, QWidget* subview) override;
  // Divider 0 is held at exactly 148 points; other dividers at 0.
  qreal splitViewConstrainMinCoordinate(AGNSSplitView* splitView, qreal proposed, int dividerIndex) override;
  qreal splitViewConstrainMaxCoordinate(AGNSSplitView* splitView, qreal proposed, int dividerIndex) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Keeps the selected rows in sight when the tables get their size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildInterface();
  void setupTabs();
  void setupTheme();
  void layoutParts();
  void updateNothingFoundState();
  void setBottomBarHeight(int height);
  void setShadowAlpha(qreal alpha);
  void showWarning(const QString& header, const QString& advice, const QString& linkText, const QString& urlKey);
  EncFormatMgr& catalogue() const;
  FormatItemPtr itemOfSender(QObject* sender) const;

  EncFormatMgr* catalogue_ = nullptr;
  FormatSelectViewCtrlDelegate* delegate_ = nullptr;

  FSTabView* tabview_ = nullptr;
  AGNSSplitView* splitView_ = nullptr;
  QWidget* inspectorView_ = nullptr;
  QWidget* formatPane_ = nullptr;
  MGSearchField* filter_ = nullptr;
  BackgroundView* bottomBar_ = nullptr;
  HoverTableView* tblvCategoryList_ = nullptr;
  HoverTableView* tblvFormatList_ = nullptr;
  MGHoverButton* btnAddCustom_ = nullptr;
  DAZBox* theShadow_ = nullptr;
  CustomizeScroller* srlCategory_ = nullptr;
  CustomizeScroller* srlFormat_ = nullptr;
  QWidget* noteView_ = nullptr;
  QLabel* lblNote_ = nullptr;
  QLabel* imgNote_ = nullptr;

  FormatCategoryPtr selectedCategory_;
  FormatCategoryPtr selectedSubCategory_;
  FormatItemPtr selectedFormatItem_;
  bool collapsed_ = false;
  float lastExpandedWith_ = kCategoryPaneWidth;
  QList<FormatItemPtr> formatItemList_;
  QList<FormatCategoryPtr> subCategoryList_;
  int bottomBarHeight_ = kBottomBarHeight;
  int addCustomBtnWidth_ = 0;
  bool initialize_ = false;
};
