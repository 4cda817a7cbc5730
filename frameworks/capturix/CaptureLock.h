#pragma once
// A capture file with its lock held: the recorder's from the file's first
// moment until the file is removed or renamed (the capture program inherits
// the descriptor, so the lock outlives the recorder while that program
// finishes the file), or a recovery's while it remuxes the file.

#include "HeldFile.h"

using CaptureLock = platform::HeldFile;
