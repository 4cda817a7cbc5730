#pragma once
// The scrolling list of a conversion list's rows (MediaItemViewCtr). Rows
// are records; the list binds a MediaItemView only to the rows in sight and
// passes the views on to other rows as they scroll in and out, so a list of
// thousands of rows costs a handful of views. Before a row is first shown
// its subtitle menu is built (initSubtitleStreams); rows learn their place
// (setMediaItemType) whenever the rows change.
//
// The list's shared play and delete buttons lie over the row under the
// pointer (addPlayBtn / addDeleteBtn) and act for that row. Only a pointer
// that moves counts: rows that appear, or scroll, under a pointer at rest
// (or under no pointer at all) show no buttons until it moves. A click selects
// a row; Up and Down move the selection.
//
// The rows are not owned: whoever hands them in keeps them alive while they
// are in the list (setRows with the new set before a row goes).

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>

class MGHoverButton;
class MediaItemView;
class MediaItemViewCtr;

class MediaItemListView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit MediaItemListView(QWidget* parent = nullptr);
  ~MediaItemListView() override;

  void setRows(const QList<MediaItemViewCtr*>& rows);
  const QList<MediaItemViewCtr*>& rows() const { return rows_; }
  int numberOfRows() const { return int(rows_.size()); }
  static int rowHeight();

  // A row's place in the viewport's coordinates; -1 for a point below the rows.
  QRect rectOfRow(int row) const;
  int rowAtPoint(const QPoint& viewportPoint) const;
  void scrollRowToVisible(int row);
  // The view showing the row, or nullptr when the row is out of sight.
  MediaItemView* viewOfRow(int row) const;
  // Views made so far (shown and waiting).
  int numberOfViews() const { return int(views_.size()); }

  int selectedRow() const { return selectedRow_; }
  void selectRow(int row);
  int hoveredRow() const;

  MGHoverButton* playButton() const { return playButton_; }
  MGHoverButton* deleteButton() const { return deleteButton_; }

  static QColor selectionColor() { return QColor(221, 238, 253); }
  static QColor separatorColor() { return QColor(207, 207, 207); }

 signals:
  void selectionChanged(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void updateScrollBars();
  void layoutRows();
  void setHoveredRow(MediaItemViewCtr* row);
  void placeActionButtons();
  void parkActionButtons();
  // Whether the pointer has moved since the rows last moved under it.
  bool pointerHasMoved();

  QList<MediaItemViewCtr*> rows_;
  QList<MediaItemView*> views_;
  int selectedRow_ = -1;
  MediaItemViewCtr* hovered_ = nullptr;
  QMetaObject::Connection hoveredConnection_;
  MGHoverButton* playButton_ = nullptr;
  MGHoverButton* deleteButton_ = nullptr;
  QPoint restingPointer_;
};
