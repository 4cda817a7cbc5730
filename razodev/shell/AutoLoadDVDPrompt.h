#pragma once
// The prompt that offers to load a DVD found at start or newly inserted.
// It is made by the media import subsystem, which registers a factory with
// setFactory() at start; the main window makes one prompt through create()
// once its window is up (no factory: no prompt, the main window does
// without).
//
// Contract for implementers (main thread):
// - setDelegate(): the owner to ask and tell (non-owning; the owner
//   detaches with nullptr before it goes away).
// - autoLoadDVD(): looks for a DVD that is present now and, when the
//   delegate's shouldLoadDvd() allows it, offers it; a DVD the user accepts
//   is reported with dvdAutoLoadDVDCtrAutoLoadDVDpath(). Afterwards the
//   prompt keeps watching for discs being inserted (offered the same way)
//   and leaving (dvdAutoLoadDVDCtrDidDetectDVDQuit()). It returns once the
//   present disc has been dealt with; it may run a modal dialog meanwhile.

#include "AutoLoadDVDPromptDelegate.h"

#include <functional>
#include <memory>

class AutoLoadDVDPrompt {
 public:
  using Factory = std::function<std::unique_ptr<AutoLoadDVDPrompt>()>;

  // An empty factory removes the registered one.
  static void setFactory(Factory factory);
  static bool hasFactory();
  // A new prompt, or nullptr without a factory.
  static std::unique_ptr<AutoLoadDVDPrompt> create();

  virtual ~AutoLoadDVDPrompt();

  virtual void setDelegate(AutoLoadDVDPromptDelegate* delegate) = 0;
  virtual void autoLoadDVD() = 0;
};
