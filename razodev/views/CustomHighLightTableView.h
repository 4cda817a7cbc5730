#pragma once
// A plain table whose selected cells are highlighted in white, or not at all
// in the source-list highlight style.

#include <QTableView>

class CustomHighLightTableView : public QTableView {
  Q_OBJECT

 public:
  enum SelectionHighlightStyle { RegularHighlightStyle = 0, SourceListHighlightStyle = 1 };

  explicit CustomHighLightTableView(QWidget* parent = nullptr);

  SelectionHighlightStyle selectionHighlightStyle() const { return style_; }
  void setSelectionHighlightStyle(SelectionHighlightStyle style);

  // The highlight of a selected cell: white, or invalid (none) for the
  // source-list style.
  QColor highlightColorForCell() const;

 private:
  void applyHighlight();

  SelectionHighlightStyle style_ = RegularHighlightStyle;
};
