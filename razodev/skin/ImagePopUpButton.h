#pragma once
// A pop-up button with an icon and an arrow-and-background image, drawn by
// ImagePopUpButtonCell. Its menu holds the items; choosing one selects it
// and runs its action. With showsMenuWhenArrowClicked a press on the arrow
// opens the menu below the button and a click elsewhere runs the first
// item's action. While it has the keyboard focus it shows a focus ring.

#include <QAbstractButton>
#include <QMenu>
#include <functional>
#include <memory>
#include <vector>

#include "ImagePopUpButtonCell.h"

class ImagePopUpButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ImagePopUpButton(QWidget* parent = nullptr);
  ~ImagePopUpButton() override;

  ImagePopUpButtonCell* cell() const { return cell_.get(); }
  QMenu* menu() const { return menu_; }
  // Adds an item; its action (may be empty) runs when it is chosen.
  QAction* addItem(const QString& title, std::function<void()> action = {});
  int indexOfSelectedItem() const { return selected_; }
  void selectItemAtIndex(int index);
  QString titleOfSelectedItem() const;

  QSizeF iconSize() const { return cell_->iconSize(); }
  void setIconSize(const QSizeF& s) { cell_->setIconSize(s); }
  bool showsMenuWhenArrowClicked() const { return cell_->showsMenuWhenArrowClicked(); }
  void setShowsMenuWhenArrowClicked(bool shows) { cell_->setShowsMenuWhenArrowClicked(shows); }
  QImage iconImage() const { return cell_->iconImage(); }
  void setIconImage(const QImage& image);
  QImage arrowAndBgImage() const { return cell_->arrowAndBgImage(); }
  void setArrowAndBgImage(const QImage& image);
  QSizeF arrowSize() const { return cell_->arrowSize(); }
  void setArrowSize(const QSizeF& s) { cell_->setArrowSize(s); }
  // Every item's title takes these attributes; the button is redrawn.
  void setTitleAttribute(const PopUpTitleAttributes& attributes);
  QPointF menuShowLocation() const { return cell_->menuShowLocation(); }
  void setMenuShowLocation(const QPointF& p) { cell_->setMenuShowLocation(p); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Space or Return opens the menu like a press of a standard pop-up; with
  // showsMenuWhenArrowClicked the key is taken and does nothing.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void openMenu(const QPoint& globalPos);
  void runFirstItem();

  std::unique_ptr<ImagePopUpButtonCell> cell_;
  QMenu* menu_;
  std::vector<std::function<void()>> itemActions_;
  int selected_ = -1;
};
