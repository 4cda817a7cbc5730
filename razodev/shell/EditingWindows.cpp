/*
 * Holds one process-wide pointer, null at start; a later registration replaces it.
 */
#include "EditingWindows.h"

namespace {
EditingWindows* g_windows = nullptr;
}

EditingWindows* EditingWindows::registered() { return g_windows; }

void EditingWindows::registerWindows(EditingWindows* windows) { g_windows = windows; }
