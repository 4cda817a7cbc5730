/*
 * Defines the interface's virtual destructor and builds the action list from the header's
 * constants.
 */
#include "MainMenuTarget.h"

MainMenuTarget::~MainMenuTarget() = default;

QStringList MainMenuTarget::actionNames() {
  return {QString::fromLatin1(kClickUploadingToYouTube), QString::fromLatin1(kClickUploadingToFacebook),
          QString::fromLatin1(kClickUploadingToVimeo)};
}
