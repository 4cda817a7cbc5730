#pragma once
// A titled group of selectable entries in the media-server sidebar: a title
// 42 points high at the top and, under it, one 38-point entry after the
// other. Clicking an entry selects it; the delegate hears of every change.
// Nothing is selected at first.

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include "MSPlayListCategoryViewDelegate.h"

class MSCategoryItemView;
class MSCategoryTitleView;

class MSPlayListCategoryView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTitleHeight = 42;
  static constexpr int kItemHeight = 38;

  MSPlayListCategoryView(const QRect& frame, const QString& titleName, QWidget* parent = nullptr);
  ~MSPlayListCategoryView() override;

  void addItemName(const QString& name, const QImage& normalIcon, const QImage& selectedIcon);
  // Inserts at `index`, moving the entries from there down by one entry; an
  // index past the end appends.
  void insertItemName(const QString& name, const QImage& normalIcon, const QImage& selectedIcon,
                      int index);

  // Null for an index outside the list.
  QString itemNameAtIndex(int index) const;
  QImage itemNormalIconAtIndex(int index) const;
  QImage itemSelectedIconAtIndex(int index) const;
  int itemCount() const { return int(_itemViews.size()); }
  MSCategoryItemView* itemViewAtIndex(int index) const;

  QString titleName() const;
  void setTitleName(const QString& name);
  QImage titleIcon() const;
  void setTitleIcon(const QImage& icon);
  MSCategoryTitleView* titleView() const { return _titleView; }

  int selectedIndex() const { return _selectedIndex; }
  // Acts only on a changed index inside the list.
  void setSelectedIndex(int index);

  MSPlayListCategoryViewDelegate* delegate() const { return _delegate; }
  void setDelegate(MSPlayListCategoryViewDelegate* delegate) { _delegate = delegate; }

  // The frame of entry `index` in a view `width` wide (top-down).
  static QRect itemFrame(int index, int width);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MSCategoryItemView* makeItem(const QString& name, const QImage& normalIcon,
                               const QImage& selectedIcon, int index);

  MSCategoryTitleView* _titleView = nullptr;
  QList<MSCategoryItemView*> _itemViews;
  int _selectedIndex = -1;
  MSPlayListCategoryViewDelegate* _delegate = nullptr;
};
