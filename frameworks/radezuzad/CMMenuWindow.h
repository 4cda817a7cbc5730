#pragma once
// The frameless pop-up window that shows a CMMenu: rows drawn by us, hover
// highlight, keyboard navigation (Up, Down, Return/Enter, Escape, Right/Left
// for submenus, key equivalents), a click chooses, a click outside closes.
//
// Made and owned by CMMenu::popUpContextMenuAtLocation; a submenu's window is
// made by its parent's window.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CMMenu;
class CMMenuItem;

class CMMenuWindow : public QWidget {
public:
  // menu must stay alive while the window exists (the window keeps it).
  CMMenuWindow(std::shared_ptr<CMMenu> menu, CMMenuWindow* parentWindow);
  ~CMMenuWindow() override;

  CMMenu* menu() const { return menu_.get(); }
  // Rows, in item order, in the window's coordinates.
  const std::vector<QRect>& rowRects() const { return rows_; }
  // Where the row's title and key equivalent are drawn (empty for a
  // separator, and for a row without a key equivalent).
  QRect titleRect(int row) const;
  QRect keyEquivalentRect(int row) const;
  // Whether the row's item may be chosen (validated when the window was made).
  bool isRowEnabled(int row) const;
  int highlightedRow() const { return highlighted_; }
  void setHighlightedRow(int row);
  // The open submenu's window, or nullptr.
  CMMenuWindow* submenuWindow() const { return child_; }

  // Places the window for an anchor in screen coordinates and shows it.
  void popUpAt(const QPoint& globalAnchor);

  // The item chosen through this window or one of its submenus (root only).
  CMMenuItem* chosenItem() const { return chosen_.get(); }

  // Closes this window, its submenus and every parent: the menu ends without
  // a choice (or with the one recorded).
  void closeAll();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void layoutRows();
  void chooseRow(int row);
  void openSubmenu(int row);
  void closeSubmenu();
  CMMenuWindow* root();
  // Passes a mouse event that lies outside this submenu window to the parent.
  bool forwardToParent(QMouseEvent* event);

  std::shared_ptr<CMMenu> menu_;
  QPointer<CMMenuWindow> parentWindow_;
  QPointer<CMMenuWindow> child_;
  int childRow_ = -1;
  QRect childRowRectGlobal_;  // for a submenu: the parent's row it opened from
  std::vector<QRect> rows_;
  std::vector<bool> enabled_;
  int highlighted_ = -1;
  int titleX_ = 0;
  int keyColumnRight_ = 0;
  std::shared_ptr<CMMenuItem> chosen_;
  bool closing_ = false;
  bool pressedInside_ = false;
};
