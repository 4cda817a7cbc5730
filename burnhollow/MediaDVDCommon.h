#pragma once
// Questions about recording drives, their media and the paths of a copy
// job, and the geometry of DVD menu pages. Class operations only.
//
// Drives are addressed by their index in DriveList::share().opticalDrives(),
// in that order. Sizes of files and volumes are megabytes (1 MB =
// 1,048,576 bytes); a disc block is 2048 bytes.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "EngineRecords.h"

class MenuPage;

// Shares of the page size that place the frames of one menu template.
struct TemplateRateValue {
  double frameWidth = 0;   // × page width
  double frameHeight = 0;  // × page height
  double rowGap = 0;       // × page height
  double columnGap = 0;    // × page width
  double spare = 0;        // kept with the record; no layout reads it
};

class MediaDVDCommon {
 public:
  // Media states of getDiskStateWithDevice().
  static constexpr int kDiskStateBlank = 0;
  static constexpr int kDiskStateNone = 1;  // no such drive, or no media
  static constexpr int kDiskStateNotBlank = 2;

  // Source kinds of digMediaTypeWithSourcePath().
  static constexpr int kSourceDisc = 0;
  static constexpr int kSourceFolder = 1;
  static constexpr int kSourceISO = 3;
  static constexpr int kSourceNone = 4;

  MediaDVDCommon() = delete;

  // The mount point of the disc in the drive; "" when the index is no drive
  // or its disc is not mounted.
  static QString getDVDPath(int driveIndex);
  // True when "/dev/<name>" is a known drive or an existing block device.
  static bool getDVDStatusByPath(const QString& bsdName);
  // Where one of our tools or resources is: in our private tool folder
  // <program folder>/../lib/razodev (the build tree's build/lib/razodev),
  // then <folder of this library>/razodev, then beside the running
  // program; "" when none has it. The private folder comes first so that a
  // system program of the same name beside an installed razodev (Debian's
  // /usr/bin/mkisofs) never stands in for ours.
  static QString bundleResourcePath(const QString& name);
  // Free megabytes of the volume that holds path (blocks reserved for the
  // super-user included); 0 when it cannot be asked.
  static float getLocalSize(const QString& path);
  // Megabytes of the DVD files under path, as a copy finds and reads them
  // (DVDSourceFiles: the folder itself or its VIDEO_TS folder, in any case;
  // DVD files only); at most 7885. 0 for a path that is not a folder, holds
  // no DVD files or holds one that may not be read.
  static float getDiscSize(const QString& path);
  // kSourceDisc (the path, cleaned and with its links resolved, is the
  // mount point of a drive's disc: the same folder or file by device and
  // inode; *deviceIndex set to that drive), kSourceISO (an image by DVDSourcePathKindOf(): not
  // a folder, extension "iso" in any case), kSourceFolder for anything else (a ".dvdmedia"
  // bundle too), or kSourceNone for an empty path (the index left alone). For the file and
  // folder kinds *deviceIndex becomes 0.
  static int digMediaTypeWithSourcePath(const QString& path, int* deviceIndex);
  // "Vendor Model" of every drive, in drive order.
  static QStringList drDeviceNames();
  static int getDiskStateWithDevice(int driveIndex);
  // Free bytes of a blank disc; 0 for any other state.
  static double getFreeSpaceOfDevice(int driveIndex);
  // Free gigabytes (1 GB = 1,073,741,824 bytes) of the medium in the drive.
  static float getDiscFreeSizeWithDevice(int driveIndex);
  // A rectangle with its origin at the bottom left of an area of the given
  // height, as integer left/top/right/bottom with the origin at the top left.
  static tagRECT nsRectToRECT(const QRectF& rect, int height);
  // A transparent image of that size.
  static QImage createEmptyImg(const QSize& size);

  // --- menu page geometry ----------------------------------------------------
  //
  // Two templates: kTemplateGrid (up to 2 rows of up to 3 frames) and
  // kTemplateList (6 rows of one wide frame). TV type 0 NTSC (720 × 480), 1
  // PAL (720 × 576); aspect 0 16:9, 1 4:3. Rectangles have their origin at
  // the lower left, as the menu pages store them. Layouts are maps of
  // string lists under "frames", "texts" and "btns", each rectangle written
  // as stringFromRect() does ("{{x, y}, {w, h}}").
  static constexpr int kTemplateGrid = 0;
  static constexpr int kTemplateList = 1;

  // "{{x, y}, {w, h}}" with the shortest decimal form of each number.
  static QString stringFromRect(const QRectF& rect);
  // The rectangle of such a string; the null rectangle for anything else.
  static QRectF rectFromString(const QString& text);

  // Fills rates[0] (grid) and rates[1] (list).
  static void initTemplateRateInfo(TemplateRateValue* rates);
  // Rows (width) × columns (height) of a page of videoNum frames: the list
  // template always 6 × 1; the grid 1 × 1, 1 × 2, 1 × 3, 2 × 2, 2 × 3 (5
  // or 6 frames), else 0 × 0.
  static QSizeF calcMatrixRanksWithVideoTemplateType(int videoNum, int templateType);
  // Where the frames, their text titles and the play / previous / next
  // buttons (of size btnSize) of a page go. Nothing for more than 4 frames
  // (or fewer than 0).
  static std::optional<QVariantMap> getFramesRectInOnePageWithPageRect(const QRectF& pageRect,
                                                                       int videoNum,
                                                                       int templateType,
                                                                       const QSizeF& btnSize);
  // The areas a viewer selects ("frames") and the three button areas
  // ("btns") of such a page on the television picture of tvType and
  // aspectRatio; templatePos (0, 1, 2) is the template's variant. Nothing
  // for more than 4 frames.
  static std::optional<QVariantMap> getDVDMenuHotAreaFromRect(const QRectF& pageRect, int videoNum,
                                                              int tvType, int templateType,
                                                              int aspectRatio, int templatePos,
                                                              const QSizeF& btnSize);
  // Rescales the "btns" and "frames" of dic from sourceRect to destRect by
  // whole-number factors, in place; "texts" stays as it is.
  static void convertSourceRectDic(QVariantMap& dic, int tvType, int aspectRatio,
                                   const QRectF& sourceRect, const QRectF& destRect);
  // The rectangles of a page's elements: every frame, every title, and
  // exactly three buttons (play, previous, next; the null rectangle for a
  // button the page lacks).
  static QVariantMap getElementsRectWithPage(const std::shared_ptr<MenuPage>& page);
  // The inset of a frame mask picture: half the clear pixels and all the
  // opaque ones along its middle row (x, width) and middle column (y,
  // height).
  static QRectF getInsetRectFromMaskImage(const QImage& mask);
  // videoRect grown by the share that inRect's origin takes of its size
  // (sourceSize is not used).
  static QRectF convertRectWithSourceSize(const QSizeF& sourceSize, const QRectF& inRect,
                                          const QRectF& videoRect);
};
