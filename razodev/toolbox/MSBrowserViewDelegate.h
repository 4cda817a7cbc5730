#pragma once
// Told about the mouse in an MSBrowserView. Both operations are optional.
// The view holds its delegate without owning it; a delegate detaches itself
// (setDelegate(nullptr)) before it is destroyed.

class MSBrowserView;
class QMouseEvent;

class MSBrowserViewDelegate {
 public:
  virtual ~MSBrowserViewDelegate() = default;
  // A mouse button went down: whether the browser handles it (selection,
  // dragging). By default it does not.
  virtual bool imageBrowserMouseDownWithEvent(MSBrowserView* browser, QMouseEvent* event) {
    (void)browser;
    (void)event;
    return false;
  }
  // A single click ended.
  virtual void imageBrowserMouseClickWithEvent(MSBrowserView* browser, QMouseEvent* event) {
    (void)browser;
    (void)event;
  }
};
