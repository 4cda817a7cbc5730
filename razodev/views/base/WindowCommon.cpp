#include "WindowCommon.h"

namespace {

void setButtonHint(QWidget* window, Qt::WindowType hint, bool hidden) {
  if (!window) return;
  QWidget* top = window->window();
  Qt::WindowFlags flags = top->windowFlags();
  if (!(flags & Qt::CustomizeWindowHint)) {
    // Once customised, only the hints named are shown: start from what the
    // window shows by default.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((flags & Qt::WindowType_Mask) == Qt::Window) flags |= Qt::WindowMinMaxButtonsHint;
  }
  flags.setFlag(hint, !hidden);
  if (flags == top->windowFlags()) return;
  const bool visible = top->isVisible();
  top->setWindowFlags(flags);  // hides the window
  if (visible) top->show();
}

}  // namespace

void closeButtonHidden(QWidget* window, bool hidden) { setButtonHint(window, Qt::WindowCloseButtonHint, hidden); }
void miniButtonHidden(QWidget* window, bool hidden) { setButtonHint(window, Qt::WindowMinimizeButtonHint, hidden); }
void zoomButtonHidden(QWidget* window, bool hidden) { setButtonHint(window, Qt::WindowMaximizeButtonHint, hidden); }
