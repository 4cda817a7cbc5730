#pragma once
// The video file extensions the camcorder search looks for, lower case,
// separated (and ended) by ";".

#include <QString>

extern const QString DefaultImportVideoExt;
