#pragma once
// A scrolling grid of pictures with titles (the Effect tab's preset
// browser): cells of cellSize() placed left to right and top to bottom with
// intercellSpacing() between them, one selected cell drawn with the
// selection shape of ImageBrowserCell, its title bold. Items come from a
// data source; selection changes and tool tips go to a delegate.
//
// Tool tips are given only over the rectangles added with addToolTipRect
// (the owner adds them for the titles that do not fit their cell).

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class ImageBrowserView;

// What the browser shows of one item.
class ImageBrowserItem {
 public:
  virtual ~ImageBrowserItem() = default;
  // Path of the picture.
  virtual QString imageRepresentation() const = 0;
  virtual QString imageUID() const = 0;
  virtual QString imageTitle() const = 0;
};

class ImageBrowserDataSource {
 public:
  virtual ~ImageBrowserDataSource() = default;
  virtual int numberOfItemsInImageBrowser(ImageBrowserView* browser) = 0;
  virtual const ImageBrowserItem* imageBrowserItemAtIndex(ImageBrowserView* browser, int index) = 0;
};

class ImageBrowserDelegate {
 public:
  virtual ~ImageBrowserDelegate() = default;
  virtual void imageBrowserSelectionDidChange(ImageBrowserView* browser) { (void)browser; }
  virtual void imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView* browser, int index) {
    (void)browser;
    (void)index;
  }
  // The text of a tool-tip rectangle added with `userData`.
  virtual QString imageBrowserStringForToolTip(ImageBrowserView* browser, int userData) {
    (void)browser;
    (void)userData;
    return {};
  }
};

class ImageBrowserView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ImageBrowserView(QWidget* parent = nullptr);
  ~ImageBrowserView() override;

  void setDataSource(ImageBrowserDataSource* source) { dataSource_ = source; }  // not owned
  void setDelegate(ImageBrowserDelegate* delegate) { delegate_ = delegate; }    // not owned

  void setCellSize(const QSize& size);
  QSize cellSize() const { return cellSize_; }
  void setIntercellSpacing(const QSize& spacing);
  QSize intercellSpacing() const { return spacing_; }
  void setBackgroundColor(const QColor& color);
  QColor backgroundColor() const { return backgroundColor_; }
  void setTitleColor(const QColor& color) { titleColor_ = color; }
  void setHighlightedTitleFont(const QFont& font) {
    highlightedFont_ = font;
    updateGeometry();
  }
  void setSelectionColor(const QColor& color) { selectionColor_ = color; }
  QColor selectionColor() const { return selectionColor_; }
  void setAllowsEmptySelection(bool allow) { allowsEmptySelection_ = allow; }
  bool allowsEmptySelection() const { return allowsEmptySelection_; }
  void setAllowsMultipleSelection(bool allow) { allowsMultipleSelection_ = allow; }
  void setAllowsReordering(bool allow) { allowsReordering_ = allow; }
  void setAnimates(bool animates) { animates_ = animates; }
  // Bit 2: outlined; bit 4: titled.
  void setCellsStyleMask(int mask) { cellsStyleMask_ = mask; }
  int cellsStyleMask() const { return cellsStyleMask_; }

  // Asks the data source again and forgets cached pictures.
  void reloadData();
  int numberOfItems() const { return count_; }

  // The selected indices, ascending. Selecting here does not tell the
  // delegate (like a programmatic selection); clicks do.
  QList<int> selectionIndexes() const { return selection_; }
  void setSelectionIndexes(const QList<int>& indexes, bool extend = false);

  // In content coordinates (the viewport's when not scrolled).
  QRect itemFrameAtIndex(int index) const;
  int indexOfItemAtPoint(const QPoint& contentPoint) const;
  void scrollIndexToVisible(int index);
  // The visible part of the content.
  QRect visibleRect() const;
  QRect lastVisibleRect() const { return lastVisibleRect_; }
  int contentHeight() const;

  // One full row of cells with their titles.
  QSize minimumSizeHint() const override;

  void removeAllToolTips();
  void addToolTipRect(const QRect& contentRect, int userData);
  int toolTipCount() const { return toolTips_.size(); }
  // The tool tip shown at `contentPoint` (empty when none).
  QString toolTipAt(const QPoint& contentPoint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int columns() const;
  void updateScrollBars();
  void clickIndex(int index);
  const QImage& pictureFor(const ImageBrowserItem* item);

  ImageBrowserDataSource* dataSource_ = nullptr;
  ImageBrowserDelegate* delegate_ = nullptr;
  QSize cellSize_{100, 100};
  QSize spacing_{10, 10};
  QColor backgroundColor_{Qt::white};
  QColor titleColor_{Qt::black};
  QColor selectionColor_{Qt::blue};
  QFont highlightedFont_;
  bool allowsEmptySelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsReordering_ = false;
  bool animates_ = false;
  int cellsStyleMask_ = 0;
  int count_ = 0;
  QList<int> selection_;
  QRect lastVisibleRect_;
  struct ToolTipRect {
    QRect rect;
    int userData;
  };
  QList<ToolTipRect> toolTips_;
  QHash<QString, QImage> pictures_;
};
