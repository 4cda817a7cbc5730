#pragma once
// Receives the file drags over an OnlyForDragView. Every operation is
// optional: the default bodies refuse (no drop action, no drop). The view
// holds its delegate without owning it; a delegate detaches itself before
// it goes away. OnlyForDragView::filePaths() reads the dragged files.

#include <Qt>

class OnlyForDragView;
class QDropEvent;

class OnlyForDragViewDelegate {
 public:
  virtual ~OnlyForDragViewDelegate() = default;
  // Files entered the view: the drop action offered, or Qt::IgnoreAction.
  virtual Qt::DropAction draggingEntered(OnlyForDragView* view, QDropEvent* event) {
    (void)view;
    (void)event;
    return Qt::IgnoreAction;
  }
  // They moved over it: the same question again.
  virtual Qt::DropAction draggingUpdated(OnlyForDragView* view, QDropEvent* event) {
    (void)view;
    (void)event;
    return Qt::IgnoreAction;
  }
  // They were dropped: whether the delegate took them.
  virtual bool performDragOperation(OnlyForDragView* view, QDropEvent* event) {
    (void)view;
    (void)event;
    return false;
  }
};
