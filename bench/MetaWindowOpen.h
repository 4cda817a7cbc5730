#pragma once
// How long the metadata editor takes to open on a file: from the request
// (the window made in file mode and asked to load the file) to the end of
// the first paint that shows the file's tags and its artwork. Needs a
// QApplication. -1 when the window did not get there within 20 s.
#include <QString>

double measureMetaWindowOpenMs(const QString& taggedFileWithArt);
