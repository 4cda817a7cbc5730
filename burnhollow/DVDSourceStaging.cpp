/*
 * Decides whether a DVD folder can be read as it stands and, if so, builds a VIDEO_TS folder of
 * symbolic links to its open files. linkDVDFiles asks soundDVDFiles for the checked list first and
 * touches the disk only when that list is not empty. Reading and linking both go through the
 * descriptors in DVDSourceFiles, so that object must outlive the links. A failure ends in
 * LeftToCopy with a reason, after the folder made here has been removed again.
 */
#include "DVDSourceStaging.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "DVDWorkFiles.h"

namespace {

// Information files are small (a few hundred KiB at most); a file far
// larger under such a name is no information file.
constexpr qint64 kMaxInfoBytes = qint64(16) << 20;
constexpr int kMaxTitleSets = 99;
constexpr int kMaxTitleParts = 9;
// Where the video manager's information file gives its number of title sets.
constexpr int kTitleSetCountOffset = 0x3e;

// Set 0 is the video manager: (0, "IFO") gives VIDEO_TS.IFO, while (1, "IFO") gives VTS_01_0.IFO.
QString setFileName(int titleSet, const char* suffix) {
  if (titleSet == 0) return QStringLiteral("VIDEO_TS.%1").arg(QLatin1String(suffix));
  return QStringLiteral("VTS_%1_0.%2")
      .arg(titleSet, 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(suffix));
}

// The whole of a held file, read where it is open (not through its name).
QByteArray readHeld(const DVDSourceFiles::File& file, bool* ok) {
  *ok = false;
  // The cap comes before the allocation, so the size also fits the int that QByteArray is given
  // below.
  if (file.size > kMaxInfoBytes) return {};
  QByteArray bytes(int(file.size), Qt::Uninitialized);
  // pread takes its own offset and leaves the descriptor's position alone. It may return less than
  // asked, hence the loop; 0 before file.size is reached means the file has become shorter, and
  // counts as a failure.
  qint64 done = 0;
  while (done < file.size) {
    const ssize_t got = ::pread(file.fd, bytes.data() + done, size_t(file.size - done), done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    done += got;
  }
  *ok = true;
  return bytes;
}

}  // namespace

std::vector<const DVDSourceFiles::File*> DVDSourceStaging::soundDVDFiles(
    const DVDSourceFiles& files, QString* why) {
  const auto refuse = [why](const QString& reason) {
    if (why) *why = reason;
    return std::vector<const DVDSourceFiles::File*>();
  };
  if (files.kind() != DVDSourceFiles::Kind::Folder) return refuse(QStringLiteral("not a folder"));
  std::vector<const DVDSourceFiles::File*> names;
  int titleSets = 0;
  // The bound grows inside the loop: the first pass runs with titleSets at 0 and reads the count
  // from VIDEO_TS.IFO. With a count of 3, n then goes on through 1, 2 and 3.
  for (int n = 0; n <= titleSets; ++n) {
    const QString ifoName = setFileName(n, "IFO");
    const QString bupName = setFileName(n, "BUP");
    const DVDSourceFiles::File* ifoFile = files.file(ifoName);
    const DVDSourceFiles::File* bupFile = files.file(bupName);
    if (!ifoFile || !bupFile)
      return refuse(QStringLiteral("%1 or %2 is missing").arg(ifoName, bupName));
    bool ifoRead = false;
    bool bupRead = false;
    const QByteArray ifo = readHeld(*ifoFile, &ifoRead);
    const QByteArray bup = readHeld(*bupFile, &bupRead);
    if (!ifoRead || !bupRead)
      return refuse(QStringLiteral("%1 or %2 cannot be read").arg(ifoName, bupName));
    if (ifo != bup) return refuse(QStringLiteral("%1 differs from %2").arg(ifoName, bupName));
    const QByteArray mark =
        n == 0 ? QByteArrayLiteral("DVDVIDEO-VMG") : QByteArrayLiteral("DVDVIDEO-VTS");
    // The size check keeps the two at() calls below in range: the last byte read is at 0x3f, so 64
    // bytes are the least accepted.
    if (!ifo.startsWith(mark) || ifo.size() <= kTitleSetCountOffset + 1)
      return refuse(QStringLiteral("%1 is no information file").arg(ifoName));
    if (n == 0) {
      // The count is big-endian: bytes 0x01 0x02 would give 258, which the range check refuses.
      // Without uchar, a byte from 0x80 up could turn negative.
      titleSets =
          (uchar(ifo.at(kTitleSetCountOffset)) << 8) | uchar(ifo.at(kTitleSetCountOffset + 1));
      if (titleSets < 1 || titleSets > kMaxTitleSets)
        return refuse(QStringLiteral("VIDEO_TS.IFO names %1 title sets").arg(titleSets));
    }
    names.push_back(ifoFile);
    // A menu VOB is optional, so its absence is no reason to refuse.
    if (const DVDSourceFiles::File* menu = files.file(setFileName(n, "VOB"))) names.push_back(menu);
    if (n > 0) {
      for (int part = 1; part <= kMaxTitleParts; ++part) {
        const QString vob =
            QStringLiteral("VTS_%1_%2.VOB").arg(n, 2, 10, QLatin1Char('0')).arg(part);
        // Only part 1 is required of a title set; later parts are added where they exist.
        if (const DVDSourceFiles::File* title = files.file(vob))
          names.push_back(title);
        else if (part == 1)
          return refuse(QStringLiteral("%1 is missing").arg(vob));
      }
    }
    names.push_back(bupFile);
  }
  return names;
}

DVDSourceStaging::Staging DVDSourceStaging::linkDVDFiles(const DVDSourceFiles& files,
                                                         const QString& staging, QString* why) {
  const auto say = [why](const QString& reason) {
    if (why) *why = reason;
  };
  const std::vector<const DVDSourceFiles::File*> sound = soundDVDFiles(files, why);
  if (sound.empty()) return Staging::LeftToCopy;
  // The tool opens this process's files by their entries under /proc,
  // which only a process that may be inspected (dumpable) lets it do.
  if (::prctl(PR_GET_DUMPABLE) != 1) {
    say(QStringLiteral("its files cannot be handed to the ISO tool open"));
    return Staging::LeftToCopy;
  }
  const QString folder = staging + QStringLiteral("/VIDEO_TS");
  // mkdir also fails on an existing folder, which is then left alone, because it was not made
  // here.
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
    say(QStringLiteral("cannot make %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return Staging::LeftToCopy;
  }
  for (const DVDSourceFiles::File* file : sound) {
    // The tool must reach the very file held here by its /proc entry.
    const QByteArray held = DVDSourceFiles::heldPath(file->fd);
    struct stat st {};
    struct stat viaProc {};
    // stat follows the /proc entry, fstat asks the descriptor itself; the same device and inode
    // prove that both mean one file.
    if (::fstat(file->fd, &st) != 0 || ::stat(held.constData(), &viaProc) != 0 ||
        viaProc.st_dev != st.st_dev || viaProc.st_ino != st.st_ino) {
      say(QStringLiteral("%1 cannot be reached open at %2")
              .arg(file->name, QString::fromLatin1(held)));
      DVDWorkFiles::removeTree(folder);
      return Staging::LeftToCopy;
    }
    const QString link = folder + QLatin1Char('/') + file->dvdName;
    if (::symlink(held.constData(),
                  QFile::encodeName(link).constData()) != 0) {
      say(QStringLiteral("cannot link %1: %2")
              .arg(link, QString::fromLocal8Bit(std::strerror(errno))));
      // removeTree unlinks the links made so far without following them, so the source's files
      // stay untouched.
      DVDWorkFiles::removeTree(folder);
      return Staging::LeftToCopy;
    }
  }
  return Staging::Linked;
}
