#pragma once
// Small helpers the download rows and their action strips share for their
// picture buttons.

#include <QString>
#include <QWidget>

#include "OVHoverButton.h"
#include "UIManager.h"

namespace DownloadButtonSkin {

// The button's picture and its pressed picture, from the main atlas.
inline void skin(OVHoverButton* button, const char* normal, const char* pressed) {
  button->setImage(UIManager::sliceNamedInMain(QString::fromLatin1(normal)));
  button->setAlternateImage(UIManager::sliceNamedInMain(QString::fromLatin1(pressed)));
}

// A shown button is enabled, a hidden one disabled.
inline void showButton(QWidget* w, bool on) {
  w->setVisible(on);
  w->setEnabled(on);
}

}  // namespace DownloadButtonSkin
