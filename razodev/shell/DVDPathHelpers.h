#pragma once
// File size and size text, an image from a bundle resource, and helpers for
// optical discs and the running system.

#include "DriveList.h"
#include "SystemInfo.h"

#include <QImage>
#include <QString>

#include <cstdint>

// The item's size in bytes; 0 when it cannot be read.
uint64_t getFileSize(const QString& path);

// "%.1f GB" / "%.1f MB" / "%.1f KB" in units of 1000 with localised unit
// words; 0 bytes give the localised "0 MB".
QString convertSizeToString(uint64_t bytes);

// The first image of the bundle resource "name.ext"; a null image when the
// resource or the image is missing.
QImage createImageWithName(const QString& fileName);

// The folder the disc in the drive is mounted on; a null QString (logged)
// when the drive holds no mounted disc.
QString getDVDDevicePath(const platform::OpticalDrive& device);

// Whether path (symbolic links resolved) lies on the disc of an optical drive.
bool IsDVDDiscPath(const QString& path);

// Whether parent is path or one of its ancestors (path shortened one
// component at a time, at most 20 times). False when either is null.
bool isSubPath(const QString& parent, const QString& path);

// Whether the system is new enough for the features that needed macOS 10.7:
// every Linux system we run on is, once its version can be read. A version
// that cannot be read is logged ("osVersion Error") and answers false.
bool isOSOfLion();
bool isOSOfLion(const platform::SystemInfo::OsVersion& version);

// Whether the folder may serve as an output folder; always false.
bool isFolderAvailableAsOutputFolder();
