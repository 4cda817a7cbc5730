#pragma once
// One recursive lock per name for the whole process: every holder of the
// same name shares it. Locks live until the process ends.

#include <QRecursiveMutex>
#include <QString>

QRecursiveMutex& namedRecursiveLock(const QString& name);
