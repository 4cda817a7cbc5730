/*
 * Starts a tool bar item with a grey label in the application font at 13 pixels, and picks the
 * image and slice name that match its state flags.
 */
#include "OVToolBarItem.h"

#include <QApplication>

namespace {
QFont systemFont(int pixelSize) {
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  return f;
}
}  // namespace

OVToolBarItem::OVToolBarItem(const QString& itemIdentifier)
    : identifier_(itemIdentifier),
      labelColor_(189, 188, 189),
      labelFont_(systemFont(13)),
      selectedFont_(systemFont(13)) {}

QImage OVToolBarItem::currentImage() const {
  QImage chosen;
  if (!enabled_)
    chosen = disabledImage_;
  else if (selected_)
    chosen = selectedImage_;
  else if (mouseOver_)
    chosen = alternateImage_;
  // A selected item under the mouse with no selected image falls back to image_, not to
  // alternateImage_.
  return chosen.isNull() ? image_ : chosen;
}

QString OVToolBarItem::currentSliceName() const {
  QString chosen;
  if (!enabled_)
    chosen = disabledSliceName_;
  else if (selected_)
    chosen = downSliceName_;
  else if (mouseOver_)
    chosen = hoverSliceName_;
  return chosen.isEmpty() ? normalSliceName_ : chosen;
}
