#pragma once
// The thumbnail grid of the media-server browser: MSFileItem pictures drawn
// by MSBrowserCell. The mouse goes through the delegate: a press is handled
// only when the delegate says so (without one it does nothing), and a single
// click is reported after the release. Keys never reach the grid: Delete
// and Backspace post "DeleteNotification" with the view as object, unless a
// modal window runs or the view's window has a sheet; other keys are
// ignored.

#include <QAbstractListModel>
#include <QList>
#include <QListView>

#include "MSBrowserViewDelegate.h"
#include "MSFileItem.h"

class MSBrowserView : public QListView {
  Q_OBJECT

 public:
  static QString deleteNotificationName() { return QStringLiteral("DeleteNotification"); }

  explicit MSBrowserView(QWidget* parent = nullptr);
  ~MSBrowserView() override;

  void setItems(const QList<MSFileItemPtr>& items);
  QList<MSFileItemPtr> items() const;
  MSFileItemPtr itemAt(int row) const;
  // Redraws after items changed their thumbnails or titles.
  void reloadData();

  MSBrowserViewDelegate* delegate() const { return delegate_; }
  void setDelegate(MSBrowserViewDelegate* delegate) { delegate_ = delegate; }

  // Whether a modal window runs or `window` has a sheet (a window-modal
  // dialog of its own on show).
  static bool isBlockedByModal(const QWidget* window);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Model;
  Model* model_ = nullptr;
  MSBrowserViewDelegate* delegate_ = nullptr;
  bool doubleClick_ = false;
};
