#include "MediaDVDCommon.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

#include "DVDSourceFiles.h"
#include "DVDSourcePathKind.h"
#include "DiscRecorder.h"
#include "DriveList.h"
#include "IM_Logger.h"
#include "MenuPage.h"

namespace {

std::optional<platform::OpticalDrive> driveAt(int index) {
  const QList<platform::OpticalDrive> drives = platform::DriveList::share().opticalDrives();
  if (index < 0 || index >= drives.size()) return std::nullopt;
  return drives.at(index);
}

// The same file-system object: by device and inode after resolving links.
bool sameObject(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folder that holds this library.
QString libraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&MediaDVDCommon::bundleResourcePath), &info) == 0 ||
      !info.dli_fname)
    return QString();
  return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

}  // namespace

QString MediaDVDCommon::getDVDPath(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return QString();
  return platform::DriveList::share().mountPointForDevice(drive->devicePath);
}

bool MediaDVDCommon::getDVDStatusByPath(const QString& bsdName) {
  if (bsdName.isEmpty()) return false;
  const QString path = QStringLiteral("/dev/") + bsdName;
  for (const platform::OpticalDrive& d : platform::DriveList::share().opticalDrives()) {
    if (d.devicePath == path) return true;
  }
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

QString MediaDVDCommon::bundleResourcePath(const QString& name) {
  if (name.isEmpty()) return QString();
  const QString appDir = QCoreApplication::applicationDirPath();
  QStringList candidates;
  if (!appDir.isEmpty())
    candidates << QDir::cleanPath(appDir + QStringLiteral("/../lib/razodev/") + name);
  const QString libDir = libraryFolder();
  if (!libDir.isEmpty()) candidates << libDir + QStringLiteral("/razodev/") + name;
  if (!appDir.isEmpty()) candidates << appDir + QLatin1Char('/') + name;
  for (const QString& c : candidates) {
    const QFileInfo info(c);
    if (info.exists() && (info.isDir() || info.size() > 0)) return info.absoluteFilePath();
  }
  return QString();
}

float MediaDVDCommon::getLocalSize(const QString& path) {
  struct statvfs st {};
  if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &st) != 0) return 0;
  const unsigned long blockSize = st.f_frsize ? st.f_frsize : st.f_bsize;
  const unsigned long long kib = static_cast<unsigned long long>(st.f_bfree) * (blockSize / 1024);
  return static_cast<float>(kib / 1024);
}

float MediaDVDCommon::getDiscSize(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isDir()) return 0;
  // The DVD files a copy reads, found by the rule the copy finds them by
  // (VIDEO_TS or video_ts, the folder itself), not the folder's other
  // files. A folder whose files may not be read gives 0: its copy is
  // refused, with the reason, when it starts.
  const std::shared_ptr<DVDSourceFiles> files = DVDSourceFiles::open(path);
  if (!files) return 0;
  const float mb = static_cast<float>(double(files->totalBytes()) / 1048576.0);
  return mb > 7885.0f ? 7885.0f : mb;
}

int MediaDVDCommon::digMediaTypeWithSourcePath(const QString& path, int* deviceIndex) {
  if (path.isEmpty()) return kSourceNone;
  const int count = static_cast<int>(platform::DriveList::share().opticalDrives().size());
  for (int i = 0; i < count; ++i) {
    const QString mount = getDVDPath(i);
    if (mount.size() <= 1) continue;
    const bool same = QDir::cleanPath(mount) == QDir::cleanPath(path) || sameObject(mount, path);
    IM_Logger::share().debug(
        QStringLiteral("digMediaType: %1 against drive %2 mounted at %3: %4")
            .arg(path)
            .arg(i)
            .arg(mount, same ? QStringLiteral("same") : QStringLiteral("other")));
    if (same) {
      if (deviceIndex) *deviceIndex = i;
      return kSourceDisc;
    }
  }
  if (deviceIndex) *deviceIndex = 0;
  // The copy window sizes the source by the same rule, so that its room
  // checks measure what is copied.
  return DVDSourcePathKindOf(path) == DVDSourcePathKind::Image ? kSourceISO : kSourceFolder;
}

QStringList MediaDVDCommon::drDeviceNames() {
  QStringList names;
  for (const platform::OpticalDrive& d : platform::DriveList::share().opticalDrives()) {
    const QString name = (d.vendor + QLatin1Char(' ') + d.model).simplified();
    names << (name.isEmpty() ? d.name : name);
  }
  return names;
}

int MediaDVDCommon::getDiskStateWithDevice(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return kDiskStateNone;
  const platform::DiscMediaFacts facts = platform::DiscRecorder::share().mediaFacts(*drive);
  if (!facts.mediaPresent()) return kDiskStateNone;
  return facts.isBlank() ? kDiskStateBlank : kDiskStateNotBlank;
}

double MediaDVDCommon::getFreeSpaceOfDevice(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return 0.0;
  const platform::DiscMediaFacts facts = platform::DiscRecorder::share().mediaFacts(*drive);
  if (!facts.mediaPresent() || !facts.isBlank()) return 0.0;
  return static_cast<double>(facts.freeBlocks) * 2048.0;
}

float MediaDVDCommon::getDiscFreeSizeWithDevice(int driveIndex) {
  const auto drive = driveAt(driveIndex);
  if (!drive) return 0;
  const platform::DiscMediaFacts facts = platform::DiscRecorder::share().mediaFacts(*drive);
  return static_cast<float>(static_cast<double>(facts.freeBlocks) * 2048.0 / 1024.0 / 1024.0 /
                            1024.0);
}

tagRECT MediaDVDCommon::nsRectToRECT(const QRectF& rect, int height) {
  const float x = static_cast<float>(rect.x());
  const float y = static_cast<float>(rect.y());
  const float w = static_cast<float>(rect.width());
  const float h = static_cast<float>(rect.height());
  const float H = static_cast<float>(height);
  tagRECT r;
  r.left = static_cast<int32_t>(x);
  r.top = static_cast<int32_t>(H - y - h);
  r.right = static_cast<int32_t>(x + w);
  r.bottom = static_cast<int32_t>(H - y);
  return r;
}

QImage MediaDVDCommon::createEmptyImg(const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// --- menu page geometry --------------------------------------------------------

namespace {

const QString kFramesKey = QStringLiteral("frames");
const QString kTextsKey = QStringLiteral("texts");
const QString kBtnsKey = QStringLiteral("btns");

double whole(double v) { return std::trunc(v); }

QString number(double v) {
  if (v == 0) return QStringLiteral("0");  // never "-0"
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The shares of the template (the grid for anything but the list).
TemplateRateValue rateOf(int templateType) {
  TemplateRateValue rates[2];
  MediaDVDCommon::initTemplateRateInfo(rates);
  return rates[templateType == MediaDVDCommon::kTemplateList ? 1 : 0];
}

// What the frame layout and the hot areas share: the page's whole-pixel
// size, the frame and gap sizes, the matrix and the first frame's offset.
struct PageGrid {
  int W = 0, H = 0;
  double fw = 0, fh = 0, rowGap = 0, columnGap = 0;
  int rows = 0, columns = 0;
  double x0 = 0, y0 = 0;
};

PageGrid pageGrid(const QRectF& page, int videoNum, int templateType) {
  PageGrid g;
  g.W = int(page.width());
  g.H = int(page.height());
  const TemplateRateValue r = rateOf(templateType);
  g.fw = g.W * r.frameWidth;
  g.fh = g.H * r.frameHeight;
  g.rowGap = g.H * r.rowGap;
  g.columnGap = g.W * r.columnGap;
  const QSizeF m = MediaDVDCommon::calcMatrixRanksWithVideoTemplateType(videoNum, templateType);
  g.rows = int(m.width());
  g.columns = int(m.height());
  g.x0 = whole(g.W / 2 - g.fw * g.columns / 2 - g.columnGap * (g.columns - 1) / 2);
  g.y0 = whole(g.H / 2 - g.fh * (2 - g.rows) / 2 + g.rowGap * (g.rows - 1) / 2);
  return g;
}

QRectF rectAt(const QStringList& list, int i) {
  return MediaDVDCommon::rectFromString(list.value(i));
}

}  // namespace

QString MediaDVDCommon::stringFromRect(const QRectF& rect) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QRectF MediaDVDCommon::rectFromString(const QString& text) {
  static const QString num =
      QStringLiteral("\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*");
  static const QRegularExpression re(QStringLiteral("^\\s*\\{\\s*\\{") + num + QStringLiteral(",") +
                                     num + QStringLiteral("\\}\\s*,\\s*\\{") + num +
                                     QStringLiteral(",") + num + QStringLiteral("\\}\\s*\\}\\s*$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return QRectF();
  return QRectF(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                m.captured(4).toDouble());
}

void MediaDVDCommon::initTemplateRateInfo(TemplateRateValue* rates) {
  if (!rates) return;
  rates[0] = {0.2, 0.2, 0.14, 0.08, 0.1};   // grid
  rates[1] = {0.8, 0.08, 0.04, 0.04, 0.1};  // list: six rows of one frame
}

QSizeF MediaDVDCommon::calcMatrixRanksWithVideoTemplateType(int videoNum, int templateType) {
  if (templateType == kTemplateList) return QSizeF(6, 1);
  switch (videoNum) {
    case 1:
      return QSizeF(1, 1);
    case 2:
      return QSizeF(1, 2);
    case 3:
      return QSizeF(1, 3);
    case 4:
      return QSizeF(2, 2);
    case 5:
    case 6:
      return QSizeF(2, 3);
    default:
      return QSizeF(0, 0);
  }
}

std::optional<QVariantMap> MediaDVDCommon::getFramesRectInOnePageWithPageRect(
    const QRectF& pageRect, int videoNum, int templateType, const QSizeF& btnSize) {
  if (videoNum < 0 || videoNum > 4) return std::nullopt;
  const PageGrid g = pageGrid(pageRect, videoNum, templateType);
  const double firstX = whole(pageRect.x() + g.x0);
  double x = firstX;
  double y = whole(20 + pageRect.y() + g.y0);
  QStringList frames;
  QStringList texts;
  for (int r = 0; r < g.rows && frames.size() < videoNum; ++r) {
    for (int c = 0; c < g.columns && frames.size() < videoNum; ++c) {
      const QRectF frame(x, y, g.fw, g.fh);
      frames << stringFromRect(frame);
      texts << stringFromRect(templateType == kTemplateList
                                  ? frame
                                  : QRectF(x, y - 0.12 * g.rowGap, g.fw, 0.6 * 0.35 * g.rowGap));
      x = whole(x + g.fw + g.columnGap);
    }
    x = firstX;
    y = whole(y - (g.fh + g.rowGap));
  }
  QStringList btns;
  const double bx = pageRect.x() + (g.W / 2 - btnSize.width() - g.columnGap);
  const double by = pageRect.y() + g.fh / 8;
  for (int i = 0; i < 3; ++i)
    btns << stringFromRect(QRectF(QPointF(bx + i * (btnSize.width() + g.columnGap), by), btnSize));
  return QVariantMap{{kFramesKey, frames}, {kTextsKey, texts}, {kBtnsKey, btns}};
}

std::optional<QVariantMap> MediaDVDCommon::getDVDMenuHotAreaFromRect(
    const QRectF& pageRect, int videoNum, int tvType, int templateType, int aspectRatio,
    int templatePos, const QSizeF& btnSize) {
  if (videoNum < 0 || videoNum > 4) return std::nullopt;
  const PageGrid g = pageGrid(pageRect, videoNum, templateType);
  const bool fourThree = aspectRatio == 1;
  const bool oneRow = g.rows == 1;
  const int p = templatePos;
  double x = g.x0;
  double y = g.y0;
  double w = g.fw;
  double h = g.fh;
  double rowStep = g.fh + g.rowGap;
  double columnStep = g.fw + g.columnGap;
  if (tvType == 0 || tvType == 1) {
    x += pageRect.x();
    y += pageRect.y();
    if (fourThree && tvType == 1) {
      y += oneRow ? 25 : 19;
      h -= 10;
      rowStep -= 12;
    } else if (fourThree) {
      static const int kShift[3][3] = {{12, 5, -2}, {23, 17, 10}, {32, 30, 20}};
      const int column = std::clamp(g.columns, 1, 3) - 1;
      x += kShift[column][p == 0 ? 0 : p == 1 ? 1 : 2];
      y += 20;
      w -= 12;
      columnStep -= p == 0 ? 20 : p == 1 ? 24 : 21;
    } else if (tvType == 1) {
      y += oneRow ? 32 : 3;
      h -= 30;
      rowStep -= 60;
    } else {
      y += oneRow ? 30 : 10;
      h -= 10;
      rowStep -= 35;
    }
  }
  QStringList frames;
  const double firstX = x;
  for (int r = 0; r < g.rows && frames.size() < videoNum; ++r) {
    for (int c = 0; c < g.columns && frames.size() < videoNum; ++c) {
      frames << stringFromRect(QRectF(x, y, w, h));
      x += columnStep;
    }
    x = firstX;
    y -= rowStep;
  }
  const bool ntscFourThree = fourThree && tvType == 0;
  double bx = g.W / 2 - btnSize.width() - g.columnGap + pageRect.x();
  double by = g.fh / 8 + pageRect.y();
  double buttonStep = btnSize.width() + g.columnGap;
  if (ntscFourThree) {
    bx += (p == 0 || p == 1) ? 15 : 8;
    buttonStep -= p == 0 ? 15 : p == 1 ? 20 : 18;
  }
  if (fourThree && tvType == 1) by += 1;
  QStringList btns;
  for (int i = 0; i < 3; ++i)
    btns << stringFromRect(QRectF(QPointF(bx + i * buttonStep, by), btnSize));
  return QVariantMap{{kFramesKey, frames}, {kBtnsKey, btns}};
}

void MediaDVDCommon::convertSourceRectDic(QVariantMap& dic, int tvType, int aspectRatio,
                                          const QRectF& sourceRect, const QRectF& destRect) {
  const double sx = sourceRect.width() != 0 ? whole(destRect.width() / sourceRect.width()) : 0;
  const double sy = sourceRect.height() != 0 ? whole(destRect.height() / sourceRect.height()) : 0;
  double k = 0;
  const bool scaleY = tvType == 0 || tvType == 1;
  if (aspectRatio == 0)
    k = tvType == 1 ? 5.5 : 2.6;
  else
    k = tvType == 1 ? 1.4 : 0.8;
  QStringList btns = dic.value(kBtnsKey).toStringList();
  for (int i = 0; i < btns.size(); ++i) {
    const QRectF r = rectAt(btns, i);
    btns[i] = stringFromRect(QRectF(whole(sx * r.x()), scaleY ? whole(r.y() * k) : r.y(),
                                    whole(sx * r.width()), whole(sy * r.height())));
  }
  QStringList frames = dic.value(kFramesKey).toStringList();
  for (int i = 0; i < frames.size(); ++i) {
    const QRectF r = rectAt(frames, i);
    const double h = aspectRatio == 0 ? whole(r.height() * (sy - 0.1)) : whole(sy * r.height());
    frames[i] =
        stringFromRect(QRectF(whole(sx * r.x()), whole(sy * r.y()), whole(sx * r.width()), h));
  }
  dic.insert(kBtnsKey, btns);
  dic.insert(kFramesKey, frames);
}

QVariantMap MediaDVDCommon::getElementsRectWithPage(const std::shared_ptr<MenuPage>& page) {
  // A missing or unreadable rectangle reads as the zero rectangle.
  const auto rectOf = [](const QVariantMap& dic, const char* key) {
    const QVariant v = dic.value(QLatin1String(key));
    return v.canConvert<QRectF>() ? v.toRectF() : QRectF();
  };
  QStringList frames;
  QStringList texts;
  QStringList btns;
  if (page) {
    for (const QVariantMap& frame : page->frames())
      frames << stringFromRect(rectOf(frame, kMenuFrameRectKey));
    for (const QVariantMap& title : page->titles())
      texts << stringFromRect(rectOf(title, kMenuTitleRectKey));
  }
  const auto button = [&](const std::optional<QVariantMap>& b) {
    btns << stringFromRect(b ? rectOf(*b, kMenuButtonRectKey) : QRectF());
  };
  button(page ? std::optional<QVariantMap>(page->btnPlay()) : std::nullopt);
  button(page ? page->btnPre() : std::nullopt);
  button(page ? page->btnNext() : std::nullopt);
  return QVariantMap{{kFramesKey, frames}, {kTextsKey, texts}, {kBtnsKey, btns}};
}

QRectF MediaDVDCommon::getInsetRectFromMaskImage(const QImage& mask) {
  if (mask.isNull()) return QRectF();
  const QImage image = mask.convertToFormat(QImage::Format_ARGB32);
  int opaqueColumns = 0;
  int clearColumns = 0;
  const int row = image.height() / 2;
  for (int x = 0; x < image.width(); ++x)
    (qAlpha(image.pixel(x, row)) > 0 ? opaqueColumns : clearColumns) += 1;
  int opaqueRows = 0;
  int clearRows = 0;
  const int column = image.width() / 2;
  for (int y = 0; y < image.height(); ++y)
    (qAlpha(image.pixel(column, y)) > 0 ? opaqueRows : clearRows) += 1;
  const QRectF inset(clearColumns / 2, clearRows / 2, opaqueColumns, opaqueRows);
  IM_Logger::share().debug(
      QStringLiteral("getInsetRectFromImage,insertRect:%1").arg(stringFromRect(inset)));
  return inset;
}

QRectF MediaDVDCommon::convertRectWithSourceSize(const QSizeF& sourceSize, const QRectF& inRect,
                                                 const QRectF& videoRect) {
  (void)sourceSize;
  const double fx = videoRect.width() / inRect.width();
  const double fy = videoRect.height() / inRect.height();
  const double dx = fx * inRect.x();
  const double dy = fy * inRect.y();
  return QRectF(videoRect.x() - dx + 2, videoRect.y() - dy + 2, videoRect.width() + 2 * dx,
                videoRect.height() + dy);
}
