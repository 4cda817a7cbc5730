#pragma once
// What AutoLoadDVDCtr asks and tells its owner (the main window): the
// shell's prompt delegate, under the name the import side uses.

#include "AutoLoadDVDPromptDelegate.h"

using AutoLoadDVDCtrDelegate = AutoLoadDVDPromptDelegate;
