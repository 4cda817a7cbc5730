#include "OutputNameClaim.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Owner {
  const void* owner;
  OutputNameClaim::InUse inUse;
};

std::vector<Owner>& owners() {
  static std::vector<Owner> list;
  return list;
}

// File systems that fold case in every folder.
bool foldsCaseByType(long type) {
  switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case 0x4d44UL:      // FAT (vfat, msdos)
    case 0x2011bab0UL:  // exFAT
    case 0x5346544eUL:  // NTFS (classic driver)
    case 0x7366746eUL:  // NTFS (ntfs3)
    case 0xff534d42UL:  // CIFS
    case 0xfe534d42UL:  // SMB2
    case 0x517bUL:      // SMB
      return true;
    default:
      return false;
  }
}

// File systems that never fold case, or fold it only in folders marked so.
bool caseIsKnownByType(long type) {
  switch (static_cast<unsigned long>(type) & 0xffffffffUL) {
    case 0xef53UL:      // ext2/3/4
    case 0x01021994UL:  // tmpfs
    case 0x9123683eUL:  // btrfs
    case 0x58465342UL:  // XFS
    case 0x794c7630UL:  // overlay
    case 0x2fc12fc1UL:  // ZFS
    case 0xf2f52010UL:  // F2FS
      return true;
    default:
      return false;
  }
}

bool folderMarkedCaseFolding(const QByteArray& folder) {
#ifdef FS_CASEFOLD_FL
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
  ::close(fd);
  return folded;
#else
  (void)folder;
  return false;
#endif
}

// Makes a lower-case probe file and looks for it under its upper-case name.
bool probeFoldsCase(const QByteArray& folder) {
  static unsigned serial = 0;
  const QByteArray name = QByteArray(".razodev-case-probe-") +
                          QByteArray::number(qint64(::getpid())) + '-' +
                          QByteArray::number(++serial);
  const QByteArray lower = folder + '/' + name;
  const QByteArray upper = folder + '/' + name.toUpper();
  struct stat b {};
  // The upper-case name must be free before the probe is made, so that
  // finding it afterwards can only mean the probe itself. Inode numbers are
  // not compared: FUSE file systems (exFAT among them) may give one file a
  // new number for each name it is looked up by.
  if (::lstat(upper.constData(), &b) == 0) return false;
  const int fd = ::open(lower.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool folded = ::lstat(upper.constData(), &b) == 0;
  ::close(fd);
  ::unlink(lower.constData());
  return folded;
}

// A folder as one resolved path (the path itself while it does not exist).
QString resolvedFolder(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

}  // namespace

void OutputNameClaim::registerOwner(const void* owner, InUse inUse) {
  unregisterOwner(owner);
  owners().push_back({owner, std::move(inUse)});
}

void OutputNameClaim::unregisterOwner(const void* owner) {
  auto& list = owners();
  for (auto it = list.begin(); it != list.end();) it = it->owner == owner ? list.erase(it) : it + 1;
}

QStringList OutputNameClaim::pathsInUse() {
  QStringList paths;
  // A copy: an owner's answer must not change the list being walked.
  const std::vector<Owner> list = owners();
  for (const Owner& o : list)
    if (o.inUse) paths += o.inUse();
  return paths;
}

bool OutputNameClaim::folderIgnoresCase(const QString& folder) {
  const QByteArray native = QFile::encodeName(resolvedFolder(folder));
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  static std::map<std::pair<dev_t, ino_t>, bool> known;
  const auto key = std::make_pair(st.st_dev, st.st_ino);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  struct statfs fs {};
  bool folds = false;
  if (::statfs(native.constData(), &fs) == 0 && foldsCaseByType(fs.f_type))
    folds = true;
  else if (::statfs(native.constData(), &fs) == 0 && caseIsKnownByType(fs.f_type))
    folds = folderMarkedCaseFolding(native);
  else
    folds = probeFoldsCase(native);
  known.emplace(key, folds);
  return folds;
}

bool OutputNameClaim::samePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo fa(a);
  const QFileInfo fb(b);
  const QString folder = resolvedFolder(fa.absolutePath());
  if (folder != resolvedFolder(fb.absolutePath())) return false;
  const Qt::CaseSensitivity cs =
      folderIgnoresCase(folder) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  return fa.fileName().compare(fb.fileName(), cs) == 0;
}

bool OutputNameClaim::isFree(const QString& path, const QString& source, const QStringList& inUse) {
  if (path.isEmpty()) return false;
  // Any entry counts, also a dangling link or a folder. A file system that
  // ignores case finds "Clip.mkv" under "clip.mkv" by itself.
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0) return false;
  if (samePath(path, source)) return false;
  for (const QString& used : inUse)
    if (samePath(path, used)) return false;
  return true;
}
