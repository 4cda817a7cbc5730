#pragma once
// How long the format picker takes to open: from the request (the page's
// popupAtLocation call) to the end of the picker window's first paint, with
// the full shipped catalogue, above a shown page window. Needs a
// QApplication; uses the shared catalogue (loaded from the bundle's
// "Format.pro" when nothing has loaded it yet).

// The median of several opens of this process, in milliseconds (each open
// after a close builds a new window and view); the first open of the
// process is among them. -1 when the picker did not paint.
double formatSelectorOpenMs();

// The first open of the process alone (one-time costs included: skin
// atlases, fonts), in milliseconds; measured by the first call of either
// function.
double formatSelectorFirstOpenMs();
