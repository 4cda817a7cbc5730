/*
 * Lets the user pick a conversion format through category tabs, a left list of sub-categories and
 * a right list of formats. A choice runs down a chain: setSelectedCategory fills the left list,
 * setSelectedSubCategory fills the right one, and setSelectedFormatItem marks a row. The tables'
 * selection callbacks enter the same chain, so each setter stores its new value before it touches
 * a table. A null selectedCategory_ means the "Recently" tab and changes the layout, the cell
 * class and the search. A click on a format goes through willSelectedFormatItem first, and the
 * delegate hears of the choice if it is allowed.
 */
#include "FormatSelectViewCtrl.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "AGNSSplitView.h"
#include "AdvertisementCtrl.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "CustomizeScroller.h"
#include "DAZBox.h"
#include "EncFormatMgr.h"
#include "FFmpegEncoderList.h"
#include "FSTabIndicator.h"
#include "FSTabView.h"
#include "FSTabViewItem.h"
#include "FormatCategoryTCV.h"
#include "FormatDetailTCV.h"
#include "FormatItemFormatSelector.h"
#include "FormatSelectViewCtrlDelegate.h"
#include "HoverTableView.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGSearchField.h"
#include "OVHoverButton.h"
#include "OVWarningBox.h"
#include "RecentlyTCV.h"
#include "TableViewAnimation.h"
#include "UIManager.h"
#include "Vododeveda.h"
#include "WarningBoxParameter.h"

using platform::LocalizedString;

namespace {

// The search field in the tab row, right of the tabs.
constexpr int kSearchFieldWidth = 180;
constexpr int kSearchFieldHeight = 24;
constexpr int kMargin = 12;
constexpr int kAddCustomButtonHeight = 28;
// Taken from the cell classes, so the tables' row heights and the cells agree.
constexpr int kCategoryRowHeight = FormatCategoryTCV::kRowHeight;
constexpr int kFormatRowHeight = FormatDetailTCV::kRowHeight;

// Launch Services' "application not found".
constexpr int kApplicationNotFound = -10814;

// Folds case and strips diacritics, as a case- and diacritic-insensitive
// comparison sees the text.
QString foldedForSearch(const QString& text) {
  // Compatibility decomposition splits an accented letter into its base letter and combining
  // marks, which the loop then drops: "É" becomes "E" plus a mark, then "E", and folding turns it
  // into "e". Both sides of a comparison must go through this function.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    const QChar::Category k = c.category();
    if (k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing) continue;
    out.append(c);
  }
  return out.toCaseFolded();
}

// The one warning box of the application; made here when nothing else has
// made it yet, so that a refused format is never silent.
void ensureWarningBox() {
  if (OVWarningBox::shared()) return;
  // The pointer turns null when the box is destroyed, so a later call makes a new box instead of
  // keeping a dangling pointer.
  static QPointer<OVWarningBox> box;
  if (!box) box = new OVWarningBox;
}

}  // namespace

// ---- construction ------------------------------------------------------------------

FormatSelectViewCtrl::FormatSelectViewCtrl(EncFormatMgr* catalogue, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue) {
  setObjectName(QStringLiteral("FormatSelectViewCtrl"));
  resize(kViewWidth, kViewHeight);
  // The order counts: buildInterface creates the widgets, setupTheme uses them without null checks
  // and measures the button title, and layoutParts needs that width.
  buildInterface();
  setupTheme();
  layoutParts();
}

// The child widgets are deleted by the QWidget destructor, when this class's own lists and
// pointers are already gone. A delegate call at that moment would read destroyed members.
FormatSelectViewCtrl::~FormatSelectViewCtrl() {
  // The tables and the tab strip go with this view; they must not call back
  // into a half-destroyed controller.
  if (tblvCategoryList_) tblvCategoryList_->setDelegate(nullptr);
  if (tblvFormatList_) {
    tblvFormatList_->setDelegate(nullptr);
    tblvFormatList_->setExtendedDelegate(nullptr);
  }
  if (tabview_) tabview_->setDelegate(nullptr);
  if (splitView_) splitView_->setDelegate(nullptr);
}

// Falls back to the shared manager when the constructor was given none. The other methods go
// through here because catalogue_ itself may be null.
EncFormatMgr& FormatSelectViewCtrl::catalogue() const {
  return catalogue_ ? *catalogue_ : EncFormatMgr::sharedManager(QString(), QString());
}

void FormatSelectViewCtrl::buildInterface() {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  tabview_ = new FSTabView(this);
  filter_ = new MGSearchField(this);

  // Created before the split view, so it lies beneath it in the stacking order; layoutParts gives
  // both the same rectangle.
  theShadow_ = new DAZBox(this);
  splitView_ = new AGNSSplitView(this);
  splitView_->setVertical(true);
  splitView_->setDividerStyle(AGNSSplitView::DividerStyleThin);
  splitView_->setDividerColor(lightGreyColor());
  splitView_->setDelegate(this);

  inspectorView_ = new QWidget;
  // splitViewCanCollapseSubview recognises the left pane by this name.
  inspectorView_->setObjectName(categoryPaneIdentifier());
  tblvCategoryList_ = new HoverTableView(inspectorView_);
  tblvCategoryList_->setObjectName(QStringLiteral("category list table"));
  tblvCategoryList_->setColumnIdentifier(categoryListColumn());
  tblvCategoryList_->setRowHeight(kCategoryRowHeight);
  tblvCategoryList_->setRowHoverColor(QStringLiteral("#EBF3FC"));
  tblvCategoryList_->setDelegate(this);
  srlCategory_ = new CustomizeScroller;
  tblvCategoryList_->setVerticalScrollBar(srlCategory_);
  tblvCategoryList_->setFrameShape(QFrame::NoFrame);

  formatPane_ = new QWidget;
  formatPane_->setObjectName(QStringLiteral("format list view"));
  tblvFormatList_ = new HoverTableView(formatPane_);
  tblvFormatList_->setObjectName(QStringLiteral("format list table"));
  tblvFormatList_->setColumnIdentifier(formatListColumn());
  tblvFormatList_->setRowHeight(kFormatRowHeight);
  tblvFormatList_->setRowHoverColor(QStringLiteral("#EBF3FC"));
  tblvFormatList_->setRowsDrawSeperator(true);
  tblvFormatList_->setDelegate(this);
  tblvFormatList_->setExtendedDelegate(this);
  srlFormat_ = new CustomizeScroller;
  tblvFormatList_->setVerticalScrollBar(srlFormat_);
  tblvFormatList_->setFrameShape(QFrame::NoFrame);

  // Each table fills its pane; the split view sizes the panes.
  for (QWidget* pane : {inspectorView_, formatPane_}) {
    auto* fill = new QVBoxLayout(pane);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
  }
  inspectorView_->layout()->addWidget(tblvCategoryList_);
  formatPane_->layout()->addWidget(tblvFormatList_);
  // The category pane must come first: toggleRecently measures subview 0, and the position of
  // divider 0 is treated as this pane's width.
  splitView_->addSubview(inspectorView_);
  splitView_->addSubview(formatPane_);
  // The panes get their final size only when the view is first laid out
  // or shown; the selected rows are brought into sight again then.
  tblvCategoryList_->viewport()->installEventFilter(this);
  tblvFormatList_->viewport()->installEventFilter(this);

  bottomBar_ = new BackgroundView(this);
  btnAddCustom_ = new MGHoverButton(bottomBar_);
  btnAddCustom_->setAction([this](QObject* sender) { addCustom(sender); });

  noteView_ = new QWidget(this);
  imgNote_ = new QLabel(noteView_);
  imgNote_->setAlignment(Qt::AlignCenter);
  lblNote_ = new QLabel(noteView_);
  lblNote_->setAlignment(Qt::AlignCenter);
  lblNote_->setTextFormat(Qt::PlainText);

  // Comes after the tables, split view, bottom bar and note are made, because a tab selection
  // leads to setSelectedCategory, which uses all of them.
  setupTabs();

  // The lists follow the text as it is typed; Return and the cancel
  // button send the field's action as well.
  filter_->setAction([this](QObject* sender) { updateFilter(sender); });
  // textEdited is sent for the user's typing but not for clear() or setText(), so the clear() in
  // setSelectedCategory does not start a filter run in the middle of a tab change.
  connect(filter_, &QLineEdit::textEdited, this, [this] { updateFilter(filter_); });
}

void FormatSelectViewCtrl::setupTabs() {
  tabview_->setBackgroundColor(Qt::white);
  tabview_->setTitleColor(textColor());
  tabview_->setTitleAlternateColor(accentColor());
  tabview_->setDelegate(this);

  // This tab gets no user info. tabviewDidSelectItem therefore reads a null category from it,
  // which is how the rest of the class knows "Recently".
  tabview_->addTabViewItem(FSTabViewItem::tabViewItemWithLabel(LocalizedString(QStringLiteral("Recently")),
                                                               kRecentlyTabID));
  for (const FormatCategoryPtr& category : catalogue().formatCategorys()) {
    // The category's cID doubles as the tab's tag, by which setFormatItemID finds the tab; the
    // category itself travels in the user info.
    auto item = FSTabViewItem::tabViewItemWithLabel(LocalizedString(category->title()), category->cID());
    item->setUserInfo(QVariant::fromValue(category));
    tabview_->addTabViewItem(item);
  }
  // Takes the number of tabs, so it is made after the last one is added.
  auto* indicator = new FSTabIndicator(QRect(), tabview_->itemCount(), 0);
  indicator->setColor(QColor(204, 204, 204));  // the platform's grid colour
  indicator->setIndicatorColor(accentColor());
  tabview_->setIndicatorHeight(2.0f);
  tabview_->setTabIndicator(indicator);
}

// Does its work once; later calls return at the flag. The widgets must exist before the first
// call.
void FormatSelectViewCtrl::setupTheme() {
  if (initialize_) return;
  initialize_ = true;

  btnAddCustom_->setDrawMode(2);
  btnAddCustom_->setIconImageName(QStringLiteral("MainSlice"));
  btnAddCustom_->setIconSliceName(QStringLiteral("Slice-picture-72_"));
  btnAddCustom_->setHoverIconSliceName(QStringLiteral("Slice-picture-74_"));
  btnAddCustom_->setDownIconSliceName(QStringLiteral("Slice-picture-76_"));
  btnAddCustom_->setImageName(QStringLiteral("window"));
  btnAddCustom_->setHoverSliceName(QStringLiteral("window-190_"));
  btnAddCustom_->setDownSliceName(QStringLiteral("window-192_"));
  btnAddCustom_->setTextColor(textColor());
  btnAddCustom_->setTitle(QStringLiteral("  %1").arg(LocalizedString(QStringLiteral("Create Custom"))));
  // Must follow setTitle, since the title is measured with its two leading spaces and in the
  // button's font. A title 83.2 wide gives 123.2, rounded up to 124.
  addCustomBtnWidth_ = int(std::ceil(widthOfString(btnAddCustom_->title(), btnAddCustom_->font()) + 40));

  theShadow_->setDrawOption(DAZBox::kDrawGradient);
  theShadow_->setGradient({{0.0, lightGreyColor()}, {1.0, lightGreyColor()}});

  srlCategory_->setDrawSlot(true);
  srlCategory_->setDrawSystemKnob(true);
  srlCategory_->setSlotColor(slotColor());
  srlFormat_->setDrawSlot(true);
  srlFormat_->setSlotColor(slotColor());
  srlFormat_->setDrawSystemKnob(true);

  tblvCategoryList_->setBackgroundColor(lightGreyColor());
  tblvFormatList_->setBackgroundColor(Qt::white);

  bottomBar_->setBackgroundColor(Qt::white);

  noteView_->setHidden(true);
  lblNote_->setText(LocalizedString(QStringLiteral("No matching format found")));
  QPalette p = lblNote_->palette();
  p.setColor(QPalette::WindowText, textColor());
  lblNote_->setPalette(p);
  const QImage note = UIManager::sliceNamed(QStringLiteral("illustration-NotMatched"), QStringLiteral("illustration"));
  // A missing picture leaves an empty pixmap, for which layoutParts reserves 120 by 100.
  imgNote_->setPixmap(note.isNull() ? QPixmap() : QPixmap::fromImage(note));
}

// Scrolls the selected row of a table back into view when its viewport changes size. The selection
// stays as it is, and the event is passed on to the base class, so the table still handles its own
// resize.
bool FormatSelectViewCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    for (NSTableViewExt* table : {static_cast<NSTableViewExt*>(tblvCategoryList_), static_cast<NSTableViewExt*>(tblvFormatList_)})
      if (table && watched == table->viewport() && table->selectedRow() >= 0)
        scrollRowToVisibleAnimation(table, table->selectedRow(), false);
  }
  return QWidget::eventFilter(watched, event);
}

void FormatSelectViewCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// Places everything from the current size, bottomBarHeight_ and collapsed_, so it can be run again
// at any time. A change to one of those two members needs a new run, which setBottomBarHeight does
// itself.
void FormatSelectViewCtrl::layoutParts() {
  // Covers a resize that arrives before buildInterface has made the widgets.
  if (!tabview_) return;
  const int w = width();
  const int h = height();
  // Each tab gets kTabWidth as long as the strip stays clear of the search field. In a view 700
  // wide the strip may take 700 - 180 - 24 = 496; below 204 the result is negative, which the next
  // line turns into 0.
  const int tabsWidth = std::min(w - kSearchFieldWidth - 2 * kMargin, int(tabview_->itemCount()) * kTabWidth);
  tabview_->setGeometry(0, 0, std::max(0, tabsWidth), kTabBarHeight);
  filter_->setGeometry(w - kMargin - kSearchFieldWidth, (kTabBarHeight - kSearchFieldHeight) / 2, kSearchFieldWidth,
                       kSearchFieldHeight);
  const int listsTop = kTabBarHeight;
  const int listsHeight = std::max(0, h - listsTop - bottomBarHeight_);
  theShadow_->setGeometry(0, listsTop, w, listsHeight);
  splitView_->setGeometry(0, listsTop, w, listsHeight);
  // The note shares the area of the lists; updateNothingFoundState decides which of them is
  // visible.
  noteView_->setGeometry(0, listsTop, w, listsHeight);
  // The left pane keeps its fixed width (unless "Recently" collapsed it).
  if (!collapsed_ && splitView_->subviewCount() == 2 &&
      splitView_->positionOfDividerAtIndex(0) != kCategoryPaneWidth)
    splitView_->setPositionOfDividerAtIndex(kCategoryPaneWidth, 0);

  bottomBar_->setGeometry(0, h - bottomBarHeight_, w, bottomBarHeight_);
  // Centred on the constant bar height, not the current one, so the button does not move to a
  // negative position while the bar is collapsed to 0.
  btnAddCustom_->setGeometry(kMargin, (kBottomBarHeight - kAddCustomButtonHeight) / 2, addCustomBtnWidth_,
                             kAddCustomButtonHeight);
  bottomBar_->setHidden(bottomBarHeight_ <= 0);

  const QSize picture = imgNote_->pixmap().isNull() ? QSize(120, 100) : imgNote_->pixmap().deviceIndependentSize().toSize();
  // The 30 is the 8 pixel gap plus the 22 pixel label, so picture and text are centred as one
  // block. With lists 400 high and a picture of 100, the picture starts at 135 and the label at
  // 243, ending at 265 with 135 left below.
  const int noteTop = std::max(0, (listsHeight - picture.height() - 30) / 2);
  imgNote_->setGeometry(0, noteTop, w, picture.height());
  lblNote_->setGeometry(0, noteTop + picture.height() + 8, w, 22);
}

void FormatSelectViewCtrl::setBottomBarHeight(int height) {
  if (height == bottomBarHeight_) return;
  // Stored before the layout, which reads it.
  bottomBarHeight_ = height;
  layoutParts();
}

// At full opacity the effect is removed altogether; below that a new one is installed. QWidget
// owns its graphics effect and deletes the former one on each change, so nothing has to be freed
// here.
void FormatSelectViewCtrl::setShadowAlpha(qreal alpha) {
  if (alpha >= 1.0) {
    theShadow_->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(theShadow_);
  effect->setOpacity(alpha);
  theShadow_->setGraphicsEffect(effect);
}

qreal FormatSelectViewCtrl::widthOfString(const QString& text, const QFont& font) {
  return QFontMetricsF(font).horizontalAdvance(text);
}

bool FormatSelectViewCtrl::containsCaseDiacriticInsensitive(const QString& text, const QString& search) {
  // An empty search matches nothing here, although QString::contains would say yes to it. Callers
  // that want all entries for an empty field must test for that first, as updateFilter does.
  if (search.isEmpty()) return false;
  return foldedForSearch(text).contains(foldedForSearch(search));
}

// ---- showing a format ----------------------------------------------------------------

int FormatSelectViewCtrl::formatID() const { return selectedFormatItem_ ? selectedFormatItem_->iD() : -1; }

// Walks up from the format to its sub-category and category, then selects from the top down. If
// the iD is unknown, the format has no place in the tree, or it is not in the list, control
// reaches the last line.
void FormatSelectViewCtrl::setFormatItemID(int formatId) {
  const FormatItemPtr item = catalogue().formatItemForID(formatId);
  const FormatCategoryPtr subCategory = item ? item->category() : nullptr;
  const FormatCategoryPtr category = subCategory ? subCategory->category() : nullptr;
  if (category) {
    // The tab comes first because setSelectedSubCategory looks for its row in subCategoryList_,
    // which setSelectedCategory fills for the tab.
    tabview_->selectItemWithTag(category->cID());
    setSelectedSubCategory(subCategory);
    for (int row = 0; row < formatItemList_.size(); ++row) {
      if (formatItemList_.at(row)->iD() != formatId) continue;
      // setSelectedSubCategory has just picked the first format; this moves on to the wanted one.
      // selectedFormatItem_ is not set here but follows through tableViewSelectionDidChange.
      tblvFormatList_->selectRow(row);
      scrollRowToVisibleAnimation(tblvFormatList_, row, false);
      return;
    }
  }
  // Without a format to show, the recent ones are opened if there are any, else the fallback
  // category.
  tabview_->selectItemWithTag(catalogue().recently().isEmpty() ? kFallbackCategoryID : kRecentlyTabID);
}

// ---- selection chain -----------------------------------------------------------------

void FormatSelectViewCtrl::setSelectedCategory(const FormatCategoryPtr& category) {
  // Set before anything else, because the nothing-found state, the choice of cell class and the
  // filter all read it.
  selectedCategory_ = category;
  // Each tab starts with an empty search; text left over would go on narrowing the device formats
  // in setSelectedSubCategory.
  filter_->clear();
  tblvCategoryList_->setFocus(Qt::OtherFocusReason);
  if (category && category->cID() != kRecentlyTabID) {
    toggleRecently(false);
    subCategoryList_ = category->subCategories();
    tblvCategoryList_->reloadData();
    // Judges by subCategoryList_, so it has to come after the list is replaced.
    updateNothingFoundState();
    if (!subCategoryList_.isEmpty()) setSelectedSubCategory(subCategoryList_.first());
  } else {
    toggleRecently(true);
    // subCategoryList_ keeps its former content on this tab. That does no harm to the note, which
    // needs a selected category to appear.
    updateNothingFoundState();
    formatItemList_ = catalogue().recently();
    tblvFormatList_->reloadData();
    if (!formatItemList_.isEmpty()) setSelectedFormatItem(formatItemList_.first());
  }
}

void FormatSelectViewCtrl::setSelectedSubCategory(const FormatCategoryPtr& subCategory) {
  // Stored before selectRow: the table's callback compares its row with this member and stops when
  // they are equal. Stored later, the callback would enter this method again.
  selectedSubCategory_ = subCategory;
  const int row = subCategory ? int(subCategoryList_.indexOf(subCategory)) : -1;
  // A null sub-category, or one that the search has filtered out of the left list, clears the left
  // selection and leaves the format list as it was.
  if (row < 0) {
    tblvCategoryList_->deselectAll();
    return;
  }
  tblvCategoryList_->selectRow(row);
  scrollRowToVisibleAnimation(tblvCategoryList_, row, false);
  QList<FormatItemPtr> items = subCategory->formatItems();
  const QString search = filter_->text().trimmed();
  // In the device category the search looks at format titles, so the right list is narrowed too.
  // In the others it has matched the sub-category's own title, and all its formats are shown.
  if (selectedCategory_ && selectedCategory_->cID() == kDeviceCategoryID && !search.isEmpty()) {
    QList<FormatItemPtr> matching;
    for (const FormatItemPtr& item : items)
      if (containsCaseDiacriticInsensitive(item->title(), search)) matching.append(item);
    items = matching;
  }
  formatItemList_ = items;
  tblvFormatList_->reloadData();
  if (!formatItemList_.isEmpty()) setSelectedFormatItem(formatItemList_.first());
}

void FormatSelectViewCtrl::setSelectedFormatItem(const FormatItemPtr& item) {
  selectedFormatItem_ = item;
  // With a category but no sub-category there is no row to mark; the format is still remembered.
  if (selectedCategory_ && !selectedSubCategory_) {
    tblvFormatList_->deselectAll();
    return;
  }
  // A format that is not in the current list is remembered, but the table's selection stays as it
  // is.
  const int row = item ? int(formatItemList_.indexOf(item)) : -1;
  if (row >= 0) tblvFormatList_->selectRow(row);
}

// ---- search --------------------------------------------------------------------------

void FormatSelectViewCtrl::updateFilter(QObject* sender) {
  (void)sender;
  // The "Recently" tab has no sub-categories to search.
  if (!selectedCategory_) return;
  const QString text = filter_->text();
  // Filtering starts from the category's full list each time, not from the last result, so
  // deleting a character brings rows back.
  const QList<FormatCategoryPtr> all = selectedCategory_->subCategories();
  QList<FormatCategoryPtr> rows;
  if (text.isEmpty()) {
    rows = all;
  } else if (selectedCategory_->cID() == kDeviceCategoryID) {
    for (const FormatCategoryPtr& sub : all)
      for (const FormatItemPtr& item : sub->formatItems())
        if (containsCaseDiacriticInsensitive(item->title(), text)) {
          rows.append(sub);
          // One matching format is enough. Without the break, a sub-category with three matching
          // titles would be listed three times.
          break;
        }
  } else {
    for (const FormatCategoryPtr& sub : all)
      if (containsCaseDiacriticInsensitive(sub->title(), text)) rows.append(sub);
  }
  subCategoryList_ = rows;
  tblvCategoryList_->reloadData();
  updateNothingFoundState();
  FormatCategoryPtr keep;
  // The current sub-category stays selected while it still matches, else the first match takes
  // over; with no match, keep is null.
  if (!rows.isEmpty()) keep = rows.contains(selectedSubCategory_) ? selectedSubCategory_ : rows.first();
  // Called even when the sub-category is unchanged, because in the device category its formats
  // must be filtered again with the new text.
  setSelectedSubCategory(keep);
}

void FormatSelectViewCtrl::updateNothingFoundState() {
  // Depends on a selected category, so an empty "Recently" list does not bring up the note.
  const bool nothing = selectedCategory_ && subCategoryList_.isEmpty();
  splitView_->setHidden(nothing);
  theShadow_->setHidden(nothing);
  btnAddCustom_->setHidden(nothing);
  noteView_->setHidden(!nothing);
}

// ---- the left pane -------------------------------------------------------------------

void FormatSelectViewCtrl::toggleRecently(bool collapse) {
  if (collapse) {
    // The width is recorded on the first collapse only. A second pass would store 0, and expanding
    // would then restore a pane with no width.
    if (!collapsed_) {
      collapsed_ = true;
      lastExpandedWith_ = float(splitView_->frameOfSubview(0).width());
      splitView_->setPositionOfDividerAtIndex(0, 0);
    }
    // Runs after collapsed_ is set, since the layout it triggers would otherwise move the divider
    // back to kCategoryPaneWidth.
    setBottomBarHeight(0);
    setShadowAlpha(0);
  } else {
    if (collapsed_) {
      collapsed_ = false;
      splitView_->setPositionOfDividerAtIndex(lastExpandedWith_, 0);
    }
    setBottomBarHeight(kBottomBarHeight);
    setShadowAlpha(1);
  }
}

bool FormatSelectViewCtrl::splitViewCanCollapseSubview(AGNSSplitView*, QWidget* subview) {
  // The left pane may collapse, and just while "Recently" is shown.
  return subview && subview->objectName() == categoryPaneIdentifier() && !selectedCategory_;
}

// This and the maximum below return the same position for divider 0, which leaves no range to drag
// it in.
qreal FormatSelectViewCtrl::splitViewConstrainMinCoordinate(AGNSSplitView*, qreal, int dividerIndex) {
  return dividerIndex == 0 ? kCategoryPaneWidth : 0;
}

qreal FormatSelectViewCtrl::splitViewConstrainMaxCoordinate(AGNSSplitView*, qreal, int dividerIndex) {
  return dividerIndex == 0 ? kCategoryPaneWidth : 0;
}

// ---- tables --------------------------------------------------------------------------

int FormatSelectViewCtrl::numberOfRowsInTableView(NSTableViewExt* table) {
  if (table == tblvCategoryList_) return int(subCategoryList_.size());
  if (table == tblvFormatList_) return int(formatItemList_.size());
  return 0;
}

QVariant FormatSelectViewCtrl::tableViewObjectValueForTableColumn(NSTableViewExt* table, const QString& column,
                                                                  int row) {
  if (table == tblvFormatList_ && column == formatListColumn() && row >= 0 && row < formatItemList_.size())
    return QVariant::fromValue(formatItemList_.at(row));
  return {};
}

QWidget* FormatSelectViewCtrl::tableViewViewForTableColumn(NSTableViewExt* table, const QString& column, int row) {
  if (table == tblvCategoryList_ && column == categoryListColumn()) {
    if (row < 0 || row >= subCategoryList_.size()) return nullptr;
    auto* cell = qobject_cast<FormatCategoryTCV*>(table->makeViewWithIdentifier(FormatCategoryTCV::identifier()));
    // A cell may come back from another row, so everything it shows has to be set again for each
    // row, not just when it is new.
    if (!cell) cell = new FormatCategoryTCV;
    const FormatCategoryPtr& sub = subCategoryList_.at(row);
    cell->textField()->setText(sub->title());
    cell->setToolTip(sub->title());
    cell->setIconName(sub->pixID());
    return cell;
  }
  if (table != tblvFormatList_ || column != formatListColumn() || row < 0 || row >= formatItemList_.size())
    return nullptr;

  const FormatItemPtr& item = formatItemList_.at(row);
  tagEncodeParamEx record;
  // Clears the record first, so a flag that getDefaultSettings leaves alone reads as 0 in the
  // tests below.
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  item->getDefaultSettings(&record);
  const FormatCategoryPtr sub = item->category();
  if (!sub) IM_Logger::share().error("Empty category,what's wrong!!!!");
  const FormatCategoryPtr category = sub ? sub->category() : nullptr;
  // Decided by the format's own category, not the selected tab, because "Recently" has no selected
  // category and can mix audio and video. A format without a category is logged and shown as
  // video.
  const bool audio = category && category->cID() == kAudioCategoryID;

  QString title, sizeText, codecText;
  if (!audio) {
    title = isSameAsSource(*item) ? LocalizedString(QStringLiteral("Same as source")) : item->title();
    // The automatic flag wins over the stored size. Without it, a width of 1920 and a height of
    // 1080 give "1920*1080".
    sizeText = (record.encAutoFlag & kEncAutoResolution)
                   ? LocalizedString(QStringLiteral("Original Resolution"))
                   : QStringLiteral("%1*%2").arg(item->width()).arg(item->height());
    codecText = QStringLiteral("%1,%2").arg(item->defaultVideoEncoders(), item->defaultAudioEncoders());
  } else {
    title = isLossless(*item) ? LocalizedString(QStringLiteral("Lossless Quality")) : item->title();
    // The same rule for audio: the flag gives "Smart Fit", otherwise a bitrate of 320 gives "320
    // kbps".
    sizeText = (record.encAutoFlag & kEncAutoAudioBitrate) ? LocalizedString(QStringLiteral("Smart Fit"))
                                                          : QStringLiteral("%1 kbps").arg(item->audioBitrate());
    codecText = QStringLiteral("%1,%2").arg(item->defaultAudioEncoders(), defaultChannel(*item));
  }
  const QString icon = item->isCustomFormat()
                           ? (record.bVideoDisable ? QStringLiteral("IconAudioCustom") : QStringLiteral("IconVideoCustom"))
                           : item->pixID();

  FormatDetailTCV* cell = nullptr;
  // The delete button means different things. In a category it deletes the format itself and shows
  // for custom ones; on "Recently" it shows in every row, as it takes the format off the recent
  // list.
  if (selectedCategory_) {
    cell = qobject_cast<FormatDetailTCV*>(table->makeViewWithIdentifier(FormatDetailTCV::identifier()));
    if (!cell) cell = new FormatDetailTCV;
    cell->btnDelete()->setAction([this](QObject* sender) { deleteCustom(sender); });
    cell->setShouldHideDeleteBtn(!item->isCustomFormat());
  } else {
    auto* recent = qobject_cast<RecentlyTCV*>(table->makeViewWithIdentifier(RecentlyTCV::identifier()));
    if (!recent) recent = new RecentlyTCV;
    recent->btnDelete()->setAction([this](QObject* sender) { deleteRecently(sender); });
    recent->setShouldHideDeleteBtn(false);
    recent->lblCategory()->setText(sub ? sub->title() : QString());
    cell = recent;
  }
  cell->btnModify()->setAction([this](QObject* sender) { modify(sender); });
  cell->btnModify()->setToolTip(LocalizedString(QStringLiteral("Settings")));
  cell->textField()->setText(title);
  cell->setToolTip(title);
  cell->lblSize()->setText(sizeText);
  cell->lblAVEncoder()->setText(codecText);
  cell->setIconName(icon);
  cell->setObjectValue(QVariant::fromValue(item));
  return cell;
}

void FormatSelectViewCtrl::tableViewSelectionDidChange(NSTableViewExt* table) {
  const int row = table->selectedRow();
  if (table == tblvCategoryList_) {
    // Selections made by the setters arrive here as well. They already match the stored member and
    // end at this comparison; a row the user picks differs and starts the chain. A cleared
    // selection gives row -1 and is ignored.
    if (row >= 0 && row < subCategoryList_.size() && subCategoryList_.at(row) != selectedSubCategory_)
      setSelectedSubCategory(subCategoryList_.at(row));
  } else if (table == tblvFormatList_) {
    if (row >= 0 && row < formatItemList_.size() && formatItemList_.at(row) != selectedFormatItem_)
      setSelectedFormatItem(formatItemList_.at(row));
  }
}

// A click confirms a format, whereas a mere change of selection just marks it. The format is held
// in a local pointer, so it outlives a change of the list during the check.
void FormatSelectViewCtrl::tableViewDidClickedRow(NSTableViewExt* table, int row) {
  if (table != tblvFormatList_ || row < 0 || row >= formatItemList_.size()) return;
  const FormatItemPtr item = formatItemList_.at(row);
  // The warning box a refused format shows takes the focus from the
  // picker, which then closes; it does so at the next turn of the event
  // loop, after this handler (FormatSelector::windowDidResignKey).
  QPointer<FormatSelectViewCtrl> self(this);
  bool allow = true;
  willSelectedFormatItem(item, &allow);
  if (!self) return;
  if (allow) {
    // Comes before the delegate call, after which no member is used, so the delegate may close or
    // destroy the picker.
    setAsRecently(table);
    if (delegate_) delegate_->selectedSubCategoryID(item->iD());
    return;
  }
  // Read before the row is deselected, to restore it: if row 4 is refused while row 2 is selected,
  // row 2 stays selected. If the refused row was itself the selected one, the table ends with no
  // selection.
  const int selected = tblvFormatList_->selectedRow();
  tblvFormatList_->deselectRow(row);
  if (selected >= 0 && selected != row) tblvFormatList_->selectRow(selected);
}

void FormatSelectViewCtrl::tabviewDidSelectItem(FSTabView*, FSTabViewItem* item) {
  setSelectedCategory(item ? item->userInfo().value<FormatCategoryPtr>() : nullptr);
}

// ---- actions -------------------------------------------------------------------------

FormatItemPtr FormatSelectViewCtrl::itemOfSender(QObject* sender) const {
  // Goes from the button to its parent, so the buttons must be direct children of the cell. For
  // any other sender the result is null and the callers do nothing.
  auto* widget = qobject_cast<QWidget*>(sender);
  auto* cell = widget ? qobject_cast<FormatDetailTCV*>(widget->parentWidget()) : nullptr;
  return cell ? cell->formatItem() : nullptr;
}

void FormatSelectViewCtrl::addCustom(QObject* sender) {
  (void)sender;
  QPointer<FormatSelectViewCtrl> self(this);
  // Waits for the next turn of the event loop, when the button has finished handling its click.
  // The timer is bound to this view and is dropped if the view is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    const QList<FormatItemPtr> items =
        self->selectedSubCategory_ ? self->selectedSubCategory_->formatItems() : QList<FormatItemPtr>();
    // The first format of the sub-category is handed over as the one to start from, or -1 when
    // there is none.
    const int formatId = items.isEmpty() ? -1 : items.first()->iD();
    const bool isAudio = self->selectedCategory_ && self->selectedCategory_->cID() == kAudioCategoryID;
    if (self->delegate_) self->delegate_->editSubCategoryItemID(formatId, isAudio);
  });
}

void FormatSelectViewCtrl::modify(QObject* sender) {
  const FormatItemPtr item = itemOfSender(sender);
  if (!item) return;
  // The iD is taken now, because by the time the timer fires the cell may already show another
  // row.
  const int formatId = item->iD();
  QPointer<FormatSelectViewCtrl> self(this);
  QTimer::singleShot(0, this, [self, formatId] {
    if (!self) return;
    // An exception from the delegate is logged here, since Qt does not support exceptions passing
    // through its event loop.
    try {
      const bool isAudio = self->selectedCategory_ && self->selectedCategory_->cID() == kAudioCategoryID;
      if (self->delegate_) self->delegate_->editSubCategoryItemID(formatId, isAudio);
    } catch (const std::exception& e) {
      IM_Logger::share().error("Exception raised when modify params : %s", e.what());
    }
  });
}

void FormatSelectViewCtrl::deleteCustom(QObject* sender) {
  const FormatItemPtr item = itemOfSender(sender);
  const FormatCategoryPtr sub = item ? item->category() : nullptr;
  // Formats that are not custom are refused here as well as by the hidden button.
  if (!item || !sub || sub->cID() == kRecentlyTabID || !item->isCustomFormat()) return;
  if (!delegate_ || !delegate_->answersDeleteCustomSubItemID()) return;
  // The format that takes its place: the first one the sub-category keeps,
  // else the catalogue's default one. Never the deleted format itself.
  int replacement = -1;
  for (const FormatItemPtr& other : sub->formatItems())
    if (other && other->iD() != item->iD()) {
      replacement = other->iD();
      break;
    }
  // The default is used when the sub-category holds nothing else. If the default is missing or is
  // the very format being deleted, -1 is passed on.
  if (replacement < 0) {
    const FormatItemPtr fallback = catalogue().defaultFormatItem();
    if (fallback && fallback->iD() != item->iD()) replacement = fallback->iD();
  }
  QPointer<FormatSelectViewCtrl> self(this);
  // The replacement is worked out before this call, while the sub-category still lists its
  // formats. The delegate may destroy the view, hence the check before the list is rebuilt.
  delegate_->deleteCustomSubItemID(item->iD(), replacement);
  if (self) setSelectedSubCategory(sub);
}

void FormatSelectViewCtrl::deleteRecently(QObject* sender) {
  const FormatItemPtr item = itemOfSender(sender);
  if (!item) return;
  catalogue().deleteRecentlyFormatWithId(item->iD());
  // Null is the "Recently" tab: its list is read again from the catalogue and the first entry is
  // selected.
  setSelectedCategory(nullptr);
}

void FormatSelectViewCtrl::setAsRecently(QObject* sender) {
  (void)sender;
  // A format chosen on the "Recently" tab is not recorded again.
  if (!selectedCategory_) return;
  const int row = tblvFormatList_->selectedRow();
  if (row < 0 || row >= formatItemList_.size()) return;
  catalogue().setRecentlyFormatForID(formatItemList_.at(row)->iD());
}

// ---- the codec check -----------------------------------------------------------------

void FormatSelectViewCtrl::showWarning(const QString& header, const QString& advice, const QString& linkText,
                                       const QString& urlKey) {
  ensureWarningBox();
  // The parameter block holds bare character pointers, so each text is kept in a named array that
  // lives until the call returns. Pointers into temporaries would dangle.
  const QByteArray empty;
  const QByteArray headerText = (LocalizedString(header) + LocalizedString(advice)).toUtf8();
  const QByteArray link = LocalizedString(linkText).toUtf8();
  // The address comes from the application's info dictionary; a missing key gives an empty text.
  const QByteArray url = platform::Bundle::main().objectForInfoDictionaryKey(urlKey).toString().toUtf8();
  WarningBoxParameter p{};
  p.ParentWin = window();
  p.position_x = 0.5f;
  p.position_y = 0.62f;
  p.bResignClose = true;
  p.bClickURLtoClose = true;
  p.str_title = empty.constData();
  p.str_header = headerText.constData();
  p.str_text_a = empty.constData();
  p.str_text_b = empty.constData();
  p.str_text_c = link.constData();
  p.str_url_c = url.constData();
  ov_show_warningbox(&p);
}

int FormatSelectViewCtrl::findApplicationWithBundleID(const QString& bundleId, QString* path) {
  // An entry matches by its full id or by the last part, ignoring case: "org.example.Player" is
  // found as "org.example.player.desktop" or as "player.desktop".
  const QString shortName = bundleId.section(QLatin1Char('.'), -1);
  const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  for (const QString& dir : dirs) {
    const QFileInfoList entries = QDir(dir).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable);
    for (const QFileInfo& entry : entries) {
      // Removes just the last suffix. baseName() would cut at the first dot and leave "org".
      const QString id = entry.completeBaseName();
      if (id.compare(bundleId, Qt::CaseInsensitive) == 0 || id.compare(shortName, Qt::CaseInsensitive) == 0) {
        if (path) *path = entry.absoluteFilePath();
        return 0;
      }
    }
  }
  // The path is left untouched in this case; on success the first match in directory order is
  // returned with 0.
  return kApplicationNotFound;
}

void FormatSelectViewCtrl::willSelectedFormatItem(const FormatItemPtr& item, bool* isAllow) {
  if (!item || !isAllow) return;
  // For these QuickTime formats the codec check settles the matter: each branch returns, and the
  // patent question below is not reached.
  if (item->isQuickTimeFormat() && !item->isShowQuickTimeOptions()) {
    switch (FFmpegEncoderList::shared().checkCodec(*item)) {
      case FFmpegEncoderList::kCodecProResMissing:
        showWarning(QStringLiteral("The Apple ProRes Codec is missing."),
                    QStringLiteral("1.Install Finall Cut Pro/Compressor to get the codes."),
                    QStringLiteral("2.Click here to download the codec package from Apple."),
                    QStringLiteral("ProresCodecSupportURL"));
        *isAllow = false;
        return;
      case FFmpegEncoderList::kCodecDNxHDMissing:
        showWarning(QStringLiteral("The  Avid DNxHD Codec is missing."),
                    QStringLiteral("1.Install Avid Media Composer to get the codes."),
                    QStringLiteral("2.Click here to download the codec package from Avid."),
                    QStringLiteral("AvidCodecSupportURL"));
        *isAllow = false;
        return;
      case FFmpegEncoderList::kCodecIntermediateMissing:
        showWarning(QStringLiteral("The Apple Intermediate Codec is missing."),
                    QStringLiteral("1.Install iMovie to get the codes."),
                    QStringLiteral("2.Click here to download the codec package from Apple."),
                    QStringLiteral("ProresCodecSupportURL"));
        *isAllow = false;
        return;
      default:
        *isAllow = true;
        return;
    }
  }
  if (!exitLegalRisk(*item)) {
    *isAllow = true;
    return;
  }
  const QString address =
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("AvoidPatentRiskURL")).toString();
  AdvertisementError error;
  error.code = 0;
  const bool on = AdvertisementCtrl::zazSwitchWithURL(address, &error);
  // A switch that is off lets the format through only if the lookup had no error. An error code or
  // domain counts like a switch that is on, and the encoder check decides.
  if (!on && error.code == 0 && error.domain.isEmpty()) {
    *isAllow = true;
    return;
  }
  // The outside player the switch points to stands for the codec libraries
  // that can write the code; here they are those of the system's ffmpeg,
  // which the conversion runs.
  const QString code = item->attributes().value(QStringLiteral("defaultVideoEncoders")).toString();
  // Filled by the call below with the encoder names it looked for, which the log and the advice
  // need when none is found.
  QStringList wanted;
  const QStringList found = FFmpegEncoderList::shared().videoEncodersForCode(code, &wanted);
  if (!found.isEmpty()) {
    IM_Logger::share().info(QStringLiteral("The encoder of %1 is there: %2")
                                .arg(code, found.join(QStringLiteral(", "))));
    *isAllow = true;
    return;
  }
  IM_Logger::share().info(
      QStringLiteral("No encoder of %1 in %2 (looked for %3)")
          .arg(code, Vododeveda::ffmpegProgram(), wanted.join(QStringLiteral(", "))));
  // The names are joined into the translated sentence: "a" and "b" give "1.Install FFmpeg with a
  // or b." in English. Without names the codec code itself is used.
  const QString advice =
      LocalizedString(QStringLiteral("1.Install FFmpeg with %1."))
          .arg(wanted.isEmpty() ? code : wanted.join(LocalizedString(QStringLiteral(" or "))));
  showWarning(QStringLiteral("Zidivuv Razodev does not support this type of codec."), advice,
              QStringLiteral("2.Click here to download the codec package from VLC."),
              QStringLiteral("VlcPlayerSupportURL"));
  *isAllow = false;
}
