#pragma once
// A table header whose sections are painted by skinned header cells: every
// column gets a cell titled with the model's header text, and the settings
// made through forEachCell() hold for the whole header. The pressed section
// is drawn highlighted; the sort indicator uses the cell's arrows.

#include "OVTableViewHeaderCell.h"

#include <QHeaderView>

#include <functional>
#include <map>

class OVTableHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  explicit OVTableHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  // The cell of a section, made on first use from the header template.
  OVTableViewHeaderCell& cellForSection(int logicalIndex);
  // Applies `change` to the template and to every cell made so far.
  void forEachCell(const std::function<void(OVTableViewHeaderCell&)>& change);
  // The section under the pressed mouse button, or -1.
  int pressedSection() const { return pressedSection_; }

 protected:
  // The title a section's cell shows: the model's header text. Tables that
  // translate their titles answer the translation.
  virtual QString titleForSection(int logicalIndex) const;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  OVTableViewHeaderCell template_ = OVTableViewHeaderCell::textCell(QString());
  mutable std::map<int, OVTableViewHeaderCell> cells_;
  int pressedSection_ = -1;
};
