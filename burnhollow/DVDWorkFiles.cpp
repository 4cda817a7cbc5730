/*
 * Manages what a copy writes, from the first name check to the final rename, and keeps
 * DVDCopyJournal in step with it. A target is created under a hidden name by claimHiddenTarget,
 * then commitTarget renames it in, keepUnderFreeName gives it another name, or discard removes it.
 * Temporary folders are listed, made and discarded in the same way. Renames refuse to replace an
 * existing item, and removal works relative to open folders without following links below the
 * parent. Many steps report through errno, so it is saved before further calls can change it.
 */
#include "DVDWorkFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "DVDCopyJournal.h"
#include "IM_Logger.h"
#include "Paths.h"

namespace {

const QString kTempPrefix = QStringLiteral("OVCopyTempDir-");
const QString kPartMark = QStringLiteral(".part-");
constexpr int kDefaultNameMax = 255;
constexpr long kDefaultPathMax = 4096;
// Room for the longest path a DVD folder target holds below its own name
// ("/DVD/VIDEO_TS/VTS_01_1.VOB" of an authored folder, the builder's work
// files beside it), with a margin.
constexpr int kInsideFolderBytes = 64;
// Used both to build names and to count their bytes in checkTargetName, so the two stay in
// agreement when it changes.
constexpr int kTokenLength = 6;
constexpr int kMaxDepth = 64;  // a DVD is two levels deep; this is far beyond any real tree

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

QString randomToken() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString token;
  // The minus 1 leaves out the array's terminating null. 62 characters in 6 places give about 57
  // billion tokens, so the callers' retries on a taken name are rarely needed.
  for (int i = 0; i < kTokenLength; ++i)
    token += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof(kChars) - 1))]);
  return token;
}

// Removes the entry `name` of the folder open at dirfd, without following
// links. err receives the first failure.
bool removeEntryAt(int dirfd, const char* name, int depth, int* err) {
  struct stat st {};
  if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // An entry that is already gone counts as removed, here and after each unlinkat, so a removal
    // can be repeated or run beside another one.
    if (errno == ENOENT) return true;
    *err = errno;
    return false;
  }
  // Links land here too, as the entry was looked at without following: the link goes, its target
  // stays.
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT) return true;
    *err = errno;
    return false;
  }
  // The entry given to removeTree has depth 0. The limit bounds the recursion, and with it the
  // descriptors held open, one for each level.
  if (depth > kMaxDepth) {
    *err = ELOOP;
    return false;
  }
  const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Swapped for a link (or a file) since it was looked at: remove that.
    if ((errno == ELOOP || errno == ENOTDIR) && ::unlinkat(dirfd, name, 0) == 0) return true;
    *err = errno;
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    *err = errno;
    ::close(fd);
    return false;
  }
  // The names are collected before anything is removed, since readdir makes no promise about
  // entries that change during the listing.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  bool ok = true;
  // Permissions are changed at most once for each folder; a second EACCES after that is reported
  // as it is.
  bool madeWritable = false;
  for (const std::string& n : names) {
    int e = 0;
    if (removeEntryAt(fd, n.c_str(), depth + 1, &e)) continue;
    // A folder of ours without write permission (copied from a read-only
    // disc): let it be written, then try once more.
    if (e == EACCES && !madeWritable && (st.st_uid == ::geteuid())) {
      madeWritable = true;
      if (::fchmod(fd, 0700) == 0 && removeEntryAt(fd, n.c_str(), depth + 1, &e)) continue;
    }
    // Only the first failure is kept, but the loop goes on, so as much as possible is removed.
    if (ok) *err = e;
    ok = false;
  }
  ::closedir(dir);  // closes fd
  // With an entry left inside, removing the folder would fail with ENOTEMPTY and hide the real
  // cause in err.
  if (!ok) return false;
  if (::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
  *err = errno;
  return false;
}

// The path with its links resolved; for a path that is not there (yet), its
// nearest existing folder resolved and the rest appended.
QString resolved(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  // realpath fails when any part is missing, and the recursion below then climbs one folder at a
  // time. If /a/link leads to /b and new.iso is not there yet, /a/link/new.iso becomes /b/new.iso.
  if (char* r = ::realpath(native(clean).constData(), nullptr)) {
    const QString out = QFile::decodeName(r);
    ::free(r);
    return out;
  }
  const QFileInfo fi(clean);
  if (fi.fileName().isEmpty() || clean == QLatin1String("/")) return clean;
  const QString parent = resolved(fi.absolutePath());
  // The root already ends in a slash, so adding another would give "//name" and spoil the
  // comparisons of paths.
  return parent == QLatin1String("/") ? parent + fi.fileName()
                                      : parent + QLatin1Char('/') + fi.fileName();
}

// The nearest folder of path that exists (path itself when it does).
QString nearestExisting(const QString& path) {
  QString p = QDir::cleanPath(QDir(path).absolutePath());
  while (!QFileInfo(p).isDir() && p != QLatin1String("/")) p = QFileInfo(p).absolutePath();
  return p;
}

long pathMaxOf(const QString& folder) {
  const long max = ::pathconf(native(nearestExisting(folder)).constData(), _PC_PATH_MAX);
  // pathconf answers -1 both for a failure and for no fixed limit; the default stands in for
  // either.
  return max > 0 ? max : kDefaultPathMax;
}

// prefix + base + suffix, with base shortened (never inside a character)
// until the whole takes at most maxBytes as a file name.
QString fitName(const QString& prefix, QString base, const QString& suffix, int maxBytes) {
  auto whole = [&] { return prefix + base + suffix; };
  // The length is measured in encoded bytes, not in characters, because file systems count bytes.
  // Prefix and suffix are never cut, so if they alone exceed maxBytes the result does too.
  while (!base.isEmpty() && native(whole()).size() > maxBytes) {
    base.chop(1);
    // chop(1) takes one UTF-16 unit; when that was the second half of a pair, the first half must
    // go as well.
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
  }
  return whole();
}

// "." + name + ".part-XXXXXX", with the name shortened until the whole fits
// a file name of the folder's file system.
QString hiddenName(const QString& finalName, const QString& token, int nameMax) {
  // The additions take 13 bytes: the dot, 6 for the mark and 6 for the token. With a limit of 255,
  // up to 242 bytes of the name are kept.
  return fitName(QStringLiteral("."), finalName, kPartMark + token, nameMax);
}

// rename() that never replaces anything (EEXIST or ENOTEMPTY instead).
bool renameWithoutReplacing(const QString& from, const QString& to, bool folder) {
  const QByteArray a = native(from);
  const QByteArray b = native(to);
  // The kernel checks for the name and renames in one step, so an item that appears in between is
  // not overwritten.
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
    return true;
  // Only EINVAL and ENOSYS mean that the flag is unavailable. Any other error is final and stays
  // in errno, where the callers tell a taken name from other failures.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag. A hard link fails on an existing name.
  if (!folder && ::link(a.constData(), b.constData()) == 0) {
    ::unlink(a.constData());
    return true;
  }
  // EPERM and EOPNOTSUPP can mean that the file system has no hard links, so a plain rename is
  // still tried; EEXIST, for one, returns here.
  if (!folder && errno != EPERM && errno != EOPNOTSUPP) return false;
  struct stat st {};
  if (::lstat(b.constData(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(a.constData(), b.constData()) == 0;
}

}  // namespace

QString DVDWorkFiles::temporaryRoot() {
  return platform::Paths::caches() + QStringLiteral("/Burnhollow");
}

bool DVDWorkFiles::isTemporaryFolderName(const QString& name) {
  // The bare prefix is refused: at least one character must follow it.
  return name.startsWith(kTempPrefix) && name.size() > kTempPrefix.size();
}

bool DVDWorkFiles::isHiddenTargetName(const QString& name) {
  // ".Film.part-a1B2c3" passes, while "Film.part-a1B2c3" (no leading dot) and ".Film.part-" (no
  // token) do not.
  return name.startsWith(QLatin1Char('.')) && name.contains(kPartMark) && !name.endsWith(kPartMark);
}

QString DVDWorkFiles::makeTemporaryFolder(QString* error) {
  const QString root = temporaryRoot();
  if (!QDir().mkpath(root)) {
    if (error) *error = writeFailureText(root, errno ? errno : EACCES);
    return {};
  }
  ::chmod(native(root).constData(), 0700);
  // Only a taken name leads to another attempt; for any other error a new token would not help.
  for (int attempt = 0; attempt < 32; ++attempt) {
    const QString path = root + QLatin1Char('/') + kTempPrefix + randomToken();
    // Listed first, so that a run killed right after the folder is made
    // still leaves a list that names it.
    DVDCopyJournal::add(path, DVDCopyJournal::Kind::TemporaryFolder);
    if (::mkdir(native(path).constData(), 0700) == 0) return path;
    // Saved at once, because updating the journal makes system calls of its own that may change
    // errno.
    const int e = errno;
    DVDCopyJournal::remove({path});
    if (e == EEXIST) continue;
    if (error) *error = writeFailureText(root, e);
    return {};
  }
  if (error) *error = writeFailureText(root, EEXIST);
  return {};
}

bool DVDWorkFiles::removeTree(const QString& path, QString* error) {
  if (path.isEmpty()) return true;
  // cleanPath drops a trailing slash, so "/a/b/" yields the name "b" and not an empty one.
  const QFileInfo fi(QDir::cleanPath(path));
  const QString parent = fi.absolutePath();
  const QByteArray name = native(fi.fileName());
  // "/" gives an empty name. Refusing it, "." and ".." keeps the root or a parent folder from
  // being emptied.
  if (name.isEmpty() || name == "." || name == "..") {
    if (error) *error = QStringLiteral("%1 cannot be removed").arg(path);
    return false;
  }
  const int dirfd = ::open(native(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) {
    // Without the parent folder there is nothing to remove, so this is a success.
    if (errno == ENOENT) return true;
    if (error) *error = QStringLiteral("%1: %2").arg(parent, errnoText(errno));
    return false;
  }
  int err = 0;
  const bool ok = removeEntryAt(dirfd, name.constData(), 0, &err);
  ::close(dirfd);
  if (!ok) {
    IM_Logger::share().error(
        QStringLiteral("DVDWorkFiles: %1 cannot be removed: %2").arg(path, errnoText(err)));
    if (error) *error = QStringLiteral("%1: %2").arg(path, errnoText(err));
  }
  return ok;
}

bool DVDWorkFiles::discard(const QString& path) {
  if (path.isEmpty()) return true;
  // The entry stays listed when removal fails, so that removeLeftovers can try again at a later
  // start.
  if (!removeTree(path)) return false;
  DVDCopyJournal::remove({path});
  return true;
}

int DVDWorkFiles::nameMaxOf(const QString& folder) {
  const long max = ::pathconf(native(nearestExisting(folder)).constData(), _PC_NAME_MAX);
  // The upper bound keeps the conversion to int in range; implausible or missing answers become
  // 255.
  return max > 0 && max < 65536 ? int(max) : kDefaultNameMax;
}

bool DVDWorkFiles::checkTargetName(const QString& finalPath, TargetKind kind, QString* error) {
  const QFileInfo fi(finalPath);
  const QString folder = fi.absolutePath();
  const QString name = fi.fileName();
  const int nameMax = nameMaxOf(folder);
  const qsizetype nameBytes = native(name).size();
  if (nameBytes > nameMax) {
    if (error)
      *error = QStringLiteral(
                   "The name \"%1\" is too long for the disk of the folder \"%2\": it takes %3 "
                   "bytes there and a name can take at most %4 (a letter beyond ASCII takes two "
                   "to four bytes). Please choose a shorter name.")
                   .arg(name, folder)
                   .arg(nameBytes)
                   .arg(nameMax);
    return false;
  }
  // The hidden name it is written under first is at most this long, and a
  // folder holds the DVD's files below it.
  const qsizetype hiddenBytes =
      std::min<qsizetype>(nameMax, nameBytes + 1 + kPartMark.size() + kTokenLength);
  const qsizetype longest = native(folder).size() + 1 + hiddenBytes +
                            (kind == TargetKind::Folder ? kInsideFolderBytes : 0);
  const long pathMax = pathMaxOf(folder);
  // The system's limit includes the terminating null, so a path of exactly pathMax bytes is
  // already too long; the message gives pathMax - 1 for that reason.
  if (longest >= pathMax) {
    if (error)
      *error = QStringLiteral(
                   "The path \"%1\" is too long for the disk: the copy would write paths of "
                   "up to %2 bytes there, and a path can take at most %3. Please choose a "
                   "shorter name or a folder with a shorter path.")
                   .arg(finalPath)
                   .arg(longest)
                   .arg(pathMax - 1);
    return false;
  }
  return true;
}

QString DVDWorkFiles::claimHiddenTarget(const QString& finalPath, TargetKind kind, QString* error) {
  const QFileInfo fi(finalPath);
  const QString folder = fi.absolutePath();
  const int nameMax = nameMaxOf(folder);
  for (int attempt = 0; attempt < 32; ++attempt) {
    // The hidden target lies in the final folder itself, which keeps the later rename within one
    // file system and needs no second copy of the data.
    const QString hidden =
        folder + QLatin1Char('/') + hiddenName(fi.fileName(), randomToken(), nameMax);
    DVDCopyJournal::add(hidden, DVDCopyJournal::Kind::HiddenTarget);
    int made = -1;
    if (kind == TargetKind::Folder) {
      // The umask narrows 0777 here and 0666 below, so the finished copy gets the user's usual
      // permissions, unlike the private 0700 of temporary folders.
      made = ::mkdir(native(hidden).constData(), 0777);
    } else {
      // O_EXCL makes creation fail on an existing name, links included, so the file claimed is a
      // new one.
      const int fd = ::open(native(hidden).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) made = ::close(fd);
    }
    if (made == 0) return hidden;
    const int e = errno;
    DVDCopyJournal::remove({hidden});
    if (e == EEXIST) continue;
    if (error) *error = writeFailureText(folder, e);
    return {};
  }
  if (error) *error = writeFailureText(folder, EEXIST);
  return {};
}

bool DVDWorkFiles::commitTarget(const QString& hiddenPath, const QString& finalPath,
                                QString* error) {
  struct stat st {};
  // A hidden path that is not there counts as no folder; the open below then fails and the error
  // is reported before any rename.
  const bool folder = ::lstat(native(hiddenPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
  const QFileInfo fi(finalPath);
  if (!folder) {
    // An image is on the disk before it takes its name (a folder's files
    // were synced by the copy).
    const int fd = ::open(native(hiddenPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // close may change errno, so the result of open or fsync is saved first. The value is used
    // only when synced is false.
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) {
      if (error) *error = writeFailureText(fi.absolutePath(), e);
      return false;
    }
  }
  if (renameWithoutReplacing(hiddenPath, finalPath, folder)) {
    // The new name on the disk too.
    const int dir =
        ::open(native(fi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    // Taken off only after the rename. When commitTarget fails, the hidden item and its entry both
    // stay, for the caller to keep or discard.
    DVDCopyJournal::remove({hiddenPath});
    return true;
  }
  const int e = errno;
  if (error) {
    if (e == EEXIST || e == ENOTEMPTY)
      *error = QStringLiteral(
                   "An item named \"%1\" appeared in \"%2\" while copying, so the copy was not put "
                   "in its place. Please choose a different name and copy again.")
                   .arg(fi.fileName(), fi.absolutePath());
    else
      *error = writeFailureText(fi.absolutePath(), e);
  }
  return false;
}

QString DVDWorkFiles::keepUnderFreeName(const QString& builtPath, const QString& finalPath,
                                        const QString& journalEntry) {
  struct stat st {};
  const bool folder = ::lstat(native(builtPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
  const QFileInfo fi(finalPath);
  // A folder's name is not split at a dot: the folder "My.Film" becomes "My.Film 2", while the
  // file "My.Film.iso" becomes "My.Film 2.iso".
  const QString base = folder ? fi.fileName() : fi.completeBaseName();
  const QString suffix =
      folder || fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
  const int nameMax = nameMaxOf(fi.absolutePath());
  // Numbers 2 to 99 are tried in order. The number is part of the suffix given to fitName, so
  // shortening a long name never cuts it off.
  for (int n = 2; n < 100; ++n) {
    const QString candidate =
        fi.absolutePath() + QLatin1Char('/') +
        fitName(QString(), base, QLatin1Char(' ') + QString::number(n) + suffix, nameMax);
    if (renameWithoutReplacing(builtPath, candidate, folder)) {
      // When the copy was built inside a listed work folder, what remains of that folder goes once
      // the copy has moved out. When both paths are the same, the rename has left nothing to
      // remove.
      if (journalEntry != builtPath) removeTree(journalEntry);
      DVDCopyJournal::remove({journalEntry});
      return candidate;
    }
    if (errno != EEXIST && errno != ENOTEMPTY) break;
  }
  // No free name was found, so the copy stays where it was built. Its entry must go, or a later
  // start would remove the finished copy as a leftover.
  DVDCopyJournal::remove({journalEntry});
  return builtPath;
}

bool DVDWorkFiles::checkTargetAgainstSource(const QString& sourcePath, const QString& targetPath,
                                            QString* error) {
  // A source that does not exist has nothing to overlap with, so the check passes.
  if (sourcePath.isEmpty() || targetPath.isEmpty() || !QFileInfo::exists(sourcePath)) return true;
  // Both sides are resolved before they are compared, as a link in either path could hide that
  // they meet. The target need not exist yet.
  const QString source = resolved(sourcePath);
  const QString target = resolved(targetPath);
  if (target == source) {
    if (error)
      *error = QStringLiteral(
                   "The target \"%1\" is the source itself (reached through a link). Please "
                   "choose a different name or folder for the copy.")
                   .arg(targetPath);
    return false;
  }
  // The slash ends the comparison at a whole folder name: without it, "/media/DVD2" would seem to
  // lie inside "/media/DVD".
  const QString inside = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
  if (target.startsWith(inside)) {
    if (error)
      *error = QStringLiteral(
                   "The target \"%1\" lies inside the source \"%2\". Please choose a target "
                   "folder outside the source.")
                   .arg(targetPath, sourcePath);
    return false;
  }
  return true;
}

QString DVDWorkFiles::writeFailureText(const QString& folder, int errorNumber) {
  switch (errorNumber) {
    case EACCES:
    case EPERM:
      return QStringLiteral(
                 "There is no write permission for the folder \"%1\". Please choose another "
                 "target folder.")
          .arg(folder);
    case EROFS:
      return QStringLiteral(
                 "The folder \"%1\" is on a read-only disk. Please choose another target folder.")
          .arg(folder);
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral(
                 "The disk of the folder \"%1\" is full. Please free up space or choose another "
                 "target folder.")
          .arg(folder);
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral(
                 "The folder \"%1\" does not exist. Please choose another target folder.")
          .arg(folder);
    // EEXIST ends here too, after 32 taken names in a row; the system's own error text is then
    // part of the message.
    default:
      return QStringLiteral(
                 "The folder \"%1\" cannot be written (%2). Please choose another target folder.")
          .arg(folder, errnoText(errorNumber));
  }
}
