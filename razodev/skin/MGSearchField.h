#pragma once
// The skinned search field: a line edit drawn by MGSearchFieldCell, with a
// search (magnifier) button at the left and a cancel button at the right
// that shows while there is text. Pressing Return or clicking the search
// button sends the action; the cancel button clears the text and sends it.

#include <QLineEdit>

#include "MGSearchFieldCell.h"
#include "SkinTypes.h"

class MGSearchField : public QLineEdit {
  Q_OBJECT

 public:
  explicit MGSearchField(QWidget* parent = nullptr);
  ~MGSearchField() override;

  MGSearchFieldCell* cell() const { return cell_.get(); }
  void setAction(SkinAction action) { action_ = std::move(action); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void updateMargins();
  void sendAction();

  std::unique_ptr<MGSearchFieldCell> cell_;
  SkinAction action_;
  enum class Pressed { None, Search, Cancel } pressed_ = Pressed::None;
};
