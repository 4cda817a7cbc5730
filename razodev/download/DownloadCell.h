#pragma once
// The cell that hosts one row view of a DownloadTableView: it fills its
// frame with the row background (239/239/239, or 221/238/253 while the row
// is selected) and keeps the row view over its whole area.

#include <QPointer>
#include <QWidget>

class DownloadCell : public QWidget {
  Q_OBJECT
 public:
  explicit DownloadCell(QWidget* parent = nullptr);

  QWidget* cellView() const { return cellView_; }
  // Shows the view in the cell (the cell does not delete a view that is
  // taken out again; a view still inside goes with the cell).
  void setCellView(QWidget* view);

  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on);

  static QColor normalColor() { return QColor(239, 239, 239); }
  static QColor highlightColor() { return QColor(221, 238, 253); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> cellView_;
  bool highlighted_ = false;
};
