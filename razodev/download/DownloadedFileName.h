#pragma once
// The checks a list applies to a file name the user typed into a row's
// title before it renames the file.

#include <QString>

// The first 200 characters of a longer name; shorter names as they are.
QString rightFileNameLength(const QString& name);
// False for a null name, a name that is empty once its spaces are removed,
// and a name holding any of * | : " < > ? \ /.
bool isRightFileName(const QString& name);
