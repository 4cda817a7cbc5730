#pragma once
// A borderless window that can become the active (key) window and hosts
// one view controller's view as its content.
//
// The window owns its view controller and its content view: a new
// controller replaces (and deletes) the previous one, a new content view
// replaces (and deletes) the previous one. Frames are in unflipped screen
// coordinates (see WindowCommon.h); a borderless window's frame is its
// content rectangle.

#include <QPointer>
#include <QRectF>
#include <QWidget>

class NSWindowEx : public QWidget {
  Q_OBJECT

 public:
  explicit NSWindowEx(QWidget* parent = nullptr);
  ~NSWindowEx() override;

  bool canBecomeKeyWindow() const { return true; }

  // Keeps the controller (owned from now on; the previous one is deleted
  // unless it is the same) and fits the window to `view`, the controller's
  // view (see adjustFrameToFitContentView).
  void setViewController(QObject* controller, QWidget* view);
  QObject* viewController() const { return viewController_.data(); }

  // The window's frame becomes frameRectForContentRect of the view's frame
  // (set without redrawing) and the view becomes the content view, filling
  // the window. A null view changes nothing.
  void adjustFrameToFitContentView(QWidget* view);

  QWidget* contentView() const { return contentView_.data(); }
  // The frame of a window whose content takes `contentRect`.
  QRectF frameRectForContentRect(const QRectF& contentRect) const { return contentRect; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QObject> viewController_;
  QPointer<QWidget> contentView_;
};
