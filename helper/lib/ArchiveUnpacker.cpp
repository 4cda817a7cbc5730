/*
 * Unpacks a zip, tar or ISO 9660 file into a fresh staging folder beside the target and renames
 * that folder into place as the last step. The entries are read one after another through
 * libarchive and created relative to open folder descriptors, so that no path leads through a
 * symbolic link. Link targets are judged when the link is made and again at the end, and folder
 * permissions come last. A failure keeps its first error text and removes the staging folder. Test
 * limits and the entry hook are process-wide and guarded by one mutex.
 */
#include "ArchiveUnpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "ExtractDMG.h"

namespace {

// Used when the caller's entry limit is negative, meaning not set.
constexpr qint64 kDefaultMaxEntries = 200000;
// An archive of 5 MiB may unpack to at most 100 MiB, or less when the disk or the caller allows
// less.
constexpr qint64 kSizeFactor = 20;
constexpr size_t kReadBlock = size_t(1) << 20;

// Guards the two test settings below. An unpack copies them under the lock, so the hook itself
// runs without it.
std::mutex g_seamMutex;
ArchiveUnpacker::Limits g_testLimits;
std::function<void(const QString&)> g_entryHook;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// An open descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // The source is left at -1, so just one object closes the descriptor.
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    // Without this test a self-move would close the descriptor and lose it.
    if (this != &o) {
      reset();
      fd_ = o.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership: the caller must close the descriptor.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes what is held, then takes ownership of fd, which must not be the descriptor already
  // held.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Removes an entry below dirfd with everything in it, never following a
// symbolic link.
bool removeTreeAt(int dirfd, const QByteArray& name) {
  struct stat st {};
  // An entry that is already gone counts as removed.
  if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name.constData(), 0) == 0;
  int fd = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A folder without read permission for us: give it back, then open.
    ::fchmodat(dirfd, name.constData(), S_IRWXU, 0);
    fd = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
  }
  ::fchmod(fd, S_IRWXU);  // entries of a read-only folder can be removed now
  // On success the stream owns fd, and closedir closes it; it is closed by hand only when this
  // call fails.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  // The names are collected first, because removing entries while the folder is being read could
  // disturb the listing.
  std::vector<QByteArray> names;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  // The call stands before "&& ok" so that the remaining children are still removed after one has
  // failed.
  for (const QByteArray& child : names) ok = removeTreeAt(::dirfd(dir), child) && ok;
  ::closedir(dir);
  return ::unlinkat(dirfd, name.constData(), AT_REMOVEDIR) == 0 && ok;
}

// Covers the ASCII control characters, such as newline, and DEL; applied to entry names and link
// targets alike.
bool hasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  }
  return false;
}

// The components of an entry name: leading "./" and empty parts dropped.
// nullopt for an absolute name, "..", or a control character.
std::optional<QStringList> splitEntryName(const QString& name) {
  if (name.startsWith(QLatin1Char('/')) || hasControlCharacter(name)) return std::nullopt;
  QStringList out;
  // "./a//b/" gives a, b. "./" gives an empty list, which entry() takes as the top folder.
  for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    // Refused even where it would stay inside, as in "a/../b".
    if (part == QLatin1String("..")) return std::nullopt;
    out << part;
  }
  return out;
}

// How many links one target may pass through (as the kernel allows).
constexpr int kMaxLinkHops = 40;

// The target of the link at relative (below rootFd); null when it cannot be read.
QString readLinkAt(int rootFd, const QByteArray& relative) {
  QByteArray text(PATH_MAX, Qt::Uninitialized);
  const ssize_t n = ::readlinkat(rootFd, relative.constData(), text.data(), size_t(text.size()));
  // readlinkat cuts a long target without notice, so a full buffer counts as unreadable.
  if (n <= 0 || n >= text.size()) return QString();
  text.truncate(n);
  return QFile::decodeName(text);
}

// Whether a link target, seen from the folder of the link (its components
// below the staging folder, real folders all), stays inside the staging
// folder when it is followed the way the kernel follows it: through the
// links already unpacked there, each replaced by its own target where it
// stands, so that ".." after a link goes up from where the link leads, not
// from where it is. A name not there (yet) counts as a folder. An absolute
// target, one that climbs above the staging folder, or a chain of more than
// kMaxLinkHops links (a loop) does not stay inside.
bool linkStaysInside(int rootFd, const QStringList& linkFolder, const QString& target) {
  int hops = 0;
  // The walk's state: "at" is the folder reached so far, "pending" the components still to follow.
  // From folder a, the target "../b/c" goes to the top, then b, then b/c; "../../x" fails at the
  // second "..".
  QStringList at = linkFolder;
  std::deque<QString> pending;
  const auto push = [&](const QString& text) {
    // Refusing empty text also catches the null string that readLinkAt returns on failure.
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')) || hasControlCharacter(text))
      return false;
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Pushed in reverse so that the first component ends up in front, ahead of what was already
    // waiting.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) pending.push_front(*it);
    return true;
  };
  if (!push(target)) return false;
  while (!pending.empty()) {
    const QString part = pending.front();
    pending.pop_front();
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (at.isEmpty()) return false;
      at.removeLast();
      continue;
    }
    at.append(part);
    // Every component before this one is a real folder (or not there), so
    // only this one can be a link.
    const QByteArray relative = native(at.join(QLatin1Char('/')));
    struct stat st {};
    if (::fstatat(rootFd, relative.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode))
      continue;
    // Counts across the whole walk, so links that point at each other end here instead of looping.
    if (++hops > kMaxLinkHops) return false;
    // The link's own name goes, since its target is relative to the folder that holds it. With a/l
    // leading to "../b", the path "l/.." from a goes to b and then to the top, not back to a.
    at.removeLast();
    if (!push(readLinkAt(rootFd, relative))) return false;
  }
  return true;
}

QString libarchiveError(archive* a, const QString& fallback) {
  // libarchive may have no text for an error, hence the fallback.
  const char* text = archive_error_string(a);
  return text && *text ? QString::fromLocal8Bit(text) : fallback;
}

// The state of one unpack. The caller fills in the settings and rootFd, then calls run() once;
// rootFd is borrowed, so it must stay open during the run and is not closed here.
struct Unpack {
  QString source;
  ArchiveUnpacker::Kind kind = ArchiveUnpacker::Kind::Tar;
  // Optional; with null the run cannot be cancelled.
  const std::atomic<bool>* cancel = nullptr;
  qint64 maxBytes = 0;
  qint64 maxEntries = 0;
  std::function<void(const QString&)> hook;

  int rootFd = -1;  // the staging folder
  // Counts the data bytes written for all files together; holes in sparse files are not included.
  qint64 written = 0;
  qint64 entries = 0;
  QString error;

  // The folder of the last entry, open, and its components.
  QStringList lastFolder;
  // Entries of one folder usually follow each other, so its descriptor is kept. It stays right
  // because clearName refuses to remove folders.
  Fd lastFolderFd;
  bool lastFolderValid = false;

  // Folder permissions wait until all entries are written, since a read-only folder could not be
  // filled.
  struct FolderMode {
    QStringList path;
    mode_t mode;
  };
  // Every symbolic link made, judged again once all entries are there.
  std::vector<QStringList> links;
  std::vector<FolderMode> folderModes;

  // Relaxed order is enough, as no other data is read on the strength of the flag.
  bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

  // Keeps the first error, which is nearest to the cause, and returns false so that callers can
  // return the call itself.
  bool fail(const QString& text) {
    if (error.isEmpty()) error = text;
    return false;
  }

  // The folder of components below the staging folder, made when missing;
  // -1 (with the error set) when a part is not a folder of ours.
  int folderFd(const QStringList& parts, bool create) {
    // The descriptor returned belongs to the caller of the run or to the cache; do not close it,
    // and do not use it after another call here.
    if (parts.isEmpty()) return rootFd;
    if (lastFolderValid && parts == lastFolder) return lastFolderFd.get();
    Fd current;
    int at = rootFd;
    for (const QString& part : parts) {
      const QByteArray name = native(part);
      // An existing name is accepted at this point; the open below decides whether it is a real
      // folder.
      if (create &&
          ::mkdirat(at, name.constData(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) != 0 &&
          errno != EEXIST) {
        fail(
            QStringLiteral("cannot make the folder %1: %2").arg(parts.join('/'), errnoText(errno)));
        return -1;
      }
      const int fd =
          ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        const int e = errno;
        fail(e == ELOOP || e == ENOTDIR
                 ? QStringLiteral("the entry %1 leads through a symbolic link or a file")
                       .arg(parts.join('/'))
                 : QStringLiteral("cannot open the folder %1: %2")
                       .arg(parts.join('/'), errnoText(e)));
        return -1;
      }
      // Closes the parent only now that the child is open, since the child was opened relative to
      // it.
      current.reset(fd);
      at = fd;
    }
    // The cache changes only after the whole path was opened; a failure leaves the previous entry
    // usable.
    lastFolder = parts;
    lastFolderFd = std::move(current);
    lastFolderValid = true;
    return lastFolderFd.get();
  }

  // Makes room for a new entry (not a folder) at name: an earlier entry of
  // the same name (a file or a link) goes.
  bool clearName(int dirfd, const QByteArray& name, const QString& shown) {
    struct stat st {};
    // A failed lookup is taken as a free name; if something else is wrong, creating the entry
    // reports it.
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISDIR(st.st_mode))
      return fail(QStringLiteral("the entry %1 is there twice, once as a folder").arg(shown));
    // Unlinking instead of overwriting matters for hard links: the file's other names keep their
    // content.
    if (::unlinkat(dirfd, name.constData(), 0) != 0)
      return fail(QStringLiteral("cannot replace %1: %2").arg(shown, errnoText(errno)));
    return true;
  }

  bool writeFile(archive* a, archive_entry* entry, int dirfd, const QByteArray& name,
                 const QString& shown, mode_t mode) {
    // A declared size that is too large is refused before anything is created. The limit is
    // compared by subtraction, which cannot overflow: with 1000 allowed and 900 written, a size of
    // 150 exceeds the 100 left.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxBytes - written)
      return fail(QStringLiteral("it unpacks to more than %1 bytes").arg(maxBytes));
    if (!clearName(dirfd, name, shown)) return false;
    // O_EXCL requires a new file, so no existing file or link is written through. It starts
    // private to the owner and gets its real mode once its data is complete.
    Fd fd(::openat(dirfd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   S_IRUSR | S_IWUSR));
    if (!fd.valid())
      return fail(QStringLiteral("cannot write %1: %2").arg(shown, errnoText(errno)));
    // The end of the furthest block. With a declared size of 100 and the last block ending at 60,
    // the file is extended to 100 below.
    qint64 end = 0;
    for (;;) {
      const void* buffer = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(a, &buffer, &size, &offset);
      if (r == ARCHIVE_EOF) break;
      // Warnings from libarchive end the unpack here as well, not just errors.
      if (r != ARCHIVE_OK)
        return fail(libarchiveError(a, QStringLiteral("the data of %1 cannot be read").arg(shown)));
      if (cancelled()) return fail(QStringLiteral("the unpacking was stopped"));
      // Checked again with the real block size, because an entry may declare no size or a wrong
      // one.
      if (qint64(size) > maxBytes - written)
        return fail(QStringLiteral("it unpacks to more than %1 bytes").arg(maxBytes));
      const char* p = static_cast<const char*>(buffer);
      size_t done = 0;
      while (done < size) {
        // Writes at the block's own offset, leaving holes where a sparse file skips data. Short
        // writes continue from where they stopped.
        const ssize_t w = ::pwrite(fd.get(), p + done, size - done, off_t(offset + qint64(done)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return fail(QStringLiteral("cannot write %1: %2").arg(shown, errnoText(errno)));
        done += size_t(w);
      }
      written += qint64(size);
      end = std::max(end, qint64(offset) + qint64(size));
    }
    // A hole at the end of a sparse file.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > end &&
        ::ftruncate(fd.get(), off_t(archive_entry_size(entry))) != 0)
      return fail(QStringLiteral("cannot write %1: %2").arg(shown, errnoText(errno)));
    if (::fchmod(fd.get(), mode) != 0)
      return fail(
          QStringLiteral("cannot set the permissions of %1: %2").arg(shown, errnoText(errno)));
    // Done after the last write, which would otherwise set a new modification time; the access
    // time is left alone.
    if (archive_entry_mtime_is_set(entry)) {
      const timespec times[2] = {{0, UTIME_OMIT},
                                 {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
      ::futimens(fd.get(), times);
    }
    // Closed by hand because close can still report a write error; release() keeps the destructor
    // from closing it again.
    if (::close(fd.release()) != 0)
      return fail(QStringLiteral("cannot write %1: %2").arg(shown, errnoText(errno)));
    return true;
  }

  // Handles one header, and for a file its data. True means go on, also for skipped entries; false
  // means the run ends with the error set. Name, permissions and type are checked before anything
  // is created.
  bool entry(archive* a, archive_entry* entry) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    // The UTF-8 form is preferred; the raw bytes serve when libarchive cannot convert the name.
    const QString name = utf8 ? QString::fromUtf8(utf8) : QFile::decodeName(raw ? raw : "");
    const std::optional<QStringList> parts = splitEntryName(name);
    if (!parts) return fail(QStringLiteral("the entry \"%1\" has an unsafe name").arg(name));
    if (parts->isEmpty()) return true;  // the top folder itself
    const QString shown = parts->join(QLatin1Char('/'));

    const char* hardlink = archive_entry_hardlink(entry);
    const mode_t type = archive_entry_filetype(entry);
    const mode_t perm = archive_entry_perm(entry);
    // Applies to folders and links too. The sticky bit is not refused, just dropped by the mask
    // below.
    if (perm & (S_ISUID | S_ISGID))
      return fail(QStringLiteral("the entry %1 asks for set-id permissions").arg(shown));
    const mode_t mode = perm & 0777;
    // Hard links are exempt, as their entries need not carry a file type.
    if (!hardlink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return fail(QStringLiteral("the entry %1 is a device, FIFO or socket").arg(shown));
    const bool top = parts->size() == 1;
    if (kind == ArchiveUnpacker::Kind::Image && top && type == AE_IFLNK && !hardlink)
      return true;  // a link at the top of a disk image (to the applications folder)

    // The top folder and skipped image links returned earlier, so they do not count; an archive of
    // nothing else is reported as empty.
    if (++entries > maxEntries)
      return fail(QStringLiteral("it holds more than %1 entries").arg(maxEntries));
    // Runs before the entry is created, with its cleaned name.
    if (hook) hook(shown);

    const QStringList folder = parts->mid(0, parts->size() - 1);
    if (type == AE_IFDIR && !hardlink) {
      // Makes missing parents too, because archives may list a file or subfolder without them.
      const int fd = folderFd(*parts, true);
      if (fd < 0) return false;
      // The owner keeps full access whatever the archive says: 0555 is recorded as 0755.
      folderModes.push_back({*parts, mode | S_IRWXU});
      return true;
    }
    const int dirfd = folderFd(folder, true);
    if (dirfd < 0) return false;
    const QByteArray leaf = native(parts->last());

    if (hardlink) {
      const char* hu = archive_entry_hardlink_utf8(entry);
      const QString targetName = hu ? QString::fromUtf8(hu) : QFile::decodeName(hardlink);
      const std::optional<QStringList> target = splitEntryName(targetName);
      if (!target || target->isEmpty())
        return fail(QStringLiteral("the hard link %1 leads outside").arg(shown));
      // The file linked to must already be here, a file of this unpack.
      const QStringList targetFolder = target->mid(0, target->size() - 1);
      Fd targetDir;
      // Walks to the target's folder without creating anything or following links; tfd is the
      // folder reached, kept open by targetDir.
      int tfd = rootFd;
      if (!targetFolder.isEmpty()) {
        for (const QString& part : targetFolder) {
          const int fd = ::openat(tfd, native(part).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (fd < 0) return fail(QStringLiteral("the hard link %1 leads outside").arg(shown));
          targetDir.reset(fd);
          tfd = fd;
        }
      }
      struct stat st {};
      const QByteArray targetLeaf = native(target->last());
      // Only a regular file qualifies: a missing target, a folder or a symbolic link is refused.
      if (::fstatat(tfd, targetLeaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(st.st_mode))
        return fail(QStringLiteral("the hard link %1 leads outside").arg(shown));
      // Must come before clearName, which would delete the very file the entry links to.
      if (*target == *parts) return true;
      if (!clearName(dirfd, leaf, shown)) return false;
      if (::linkat(tfd, targetLeaf.constData(), dirfd, leaf.constData(), 0) != 0)
        return fail(QStringLiteral("cannot link %1: %2").arg(shown, errnoText(errno)));
      return true;
    }
    if (type == AE_IFLNK) {
      const char* su = archive_entry_symlink_utf8(entry);
      const char* sr = archive_entry_symlink(entry);
      const QString target = su ? QString::fromUtf8(su) : QFile::decodeName(sr ? sr : "");
      // Names still missing count as folders here, so the answer is provisional; that is why the
      // link is recorded below.
      if (!linkStaysInside(rootFd, folder, target))
        return fail(
            QStringLiteral("the symbolic link %1 leads outside (to %2)").arg(shown, target));
      if (!clearName(dirfd, leaf, shown)) return false;
      if (::symlinkat(native(target).constData(), dirfd, leaf.constData()) != 0)
        return fail(QStringLiteral("cannot make the link %1: %2").arg(shown, errnoText(errno)));
      links.push_back(*parts);
      return true;
    }
    return writeFile(a, entry, dirfd, leaf, shown, mode);
  }

  // Every link once more, now that all entries are there: a name that was
  // missing when a link was made may have come later as another link.
  bool linksStayInside() {
    // For example, "q/r/../../x" at the top stays inside while q/r is missing. If q/r then arrives
    // as a link to "..", it leads to the top, and the next ".." climbs out.
    for (const QStringList& link : links) {
      const QByteArray relative = native(link.join(QLatin1Char('/')));
      struct stat st {};
      if (::fstatat(rootFd, relative.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(st.st_mode))
        continue;  // replaced by a later entry
      const QString shown = link.join(QLatin1Char('/'));
      const QString target = readLinkAt(rootFd, relative);
      if (target.isNull())
        return fail(QStringLiteral("the symbolic link %1 cannot be read").arg(shown));
      if (!linkStaysInside(rootFd, link.mid(0, link.size() - 1), target))
        return fail(
            QStringLiteral("the symbolic link %1 leads outside (to %2)").arg(shown, target));
    }
    return true;
  }

  // The folders' own permissions, deepest first (they were writable while filled).
  void applyFolderModes() {
    lastFolderValid = false;
    lastFolderFd.reset();
    // Paths of three parts come before those of two. The sort is stable, so for a folder listed
    // twice the later entry's mode is applied last and wins.
    std::stable_sort(
        folderModes.begin(), folderModes.end(),
        [](const FolderMode& x, const FolderMode& y) { return x.path.size() > y.path.size(); });
    for (const FolderMode& f : folderModes) {
      const QStringList parent = f.path.mid(0, f.path.size() - 1);
      // Nothing is created at this stage; a folder whose parent cannot be opened is passed over.
      const int dirfd = folderFd(parent, false);
      if (dirfd < 0) continue;
      ::fchmodat(dirfd, native(f.path.last()).constData(), f.mode, 0);
    }
    lastFolderValid = false;
    lastFolderFd.reset();
  }

  // Reads the archive from start to end, then runs the two closing steps. On false, error is set
  // and the staging folder may be partly filled; the caller removes it.
  bool run() {
    archive* a = archive_read_new();
    if (!a) return fail(QStringLiteral("out of memory"));
    // Only the readers for the given kind are enabled, so a file of another format is an error
    // rather than being detected.
    switch (kind) {
      case ArchiveUnpacker::Kind::Zip:
        archive_read_support_format_zip(a);
        break;
      case ArchiveUnpacker::Kind::Tar:
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        break;
      case ArchiveUnpacker::Kind::TarGzip:
        archive_read_support_filter_gzip(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        break;
      case ArchiveUnpacker::Kind::TarBzip2:
        archive_read_support_filter_bzip2(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        break;
      case ArchiveUnpacker::Kind::Image:
        archive_read_support_format_iso9660(a);
        break;
    }
    bool ok = true;
    if (archive_read_open_filename(a, native(source).constData(), kReadBlock) != ARCHIVE_OK) {
      ok = fail(libarchiveError(a, QStringLiteral("it cannot be opened")));
    } else {
      for (;;) {
        // Checked between entries here and between data blocks in writeFile, so a large file can
        // be stopped midway.
        if (cancelled()) {
          ok = fail(QStringLiteral("the unpacking was stopped"));
          break;
        }
        archive_entry* e = nullptr;
        const int r = archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) {
          ok = fail(libarchiveError(a, QStringLiteral("it is damaged")));
          break;
        }
        if (!entry(a, e)) {
          ok = false;
          break;
        }
      }
    }
    // Reached on success and failure alike; libarchive's error text has been copied by then.
    archive_read_free(a);
    if (ok && entries == 0) ok = fail(QStringLiteral("it holds nothing"));
    // Runs before the folder modes are applied and only after a complete read, when each link's
    // final surroundings are known.
    if (ok) ok = linksStayInside();
    if (ok) applyFolderModes();
    lastFolderValid = false;
    lastFolderFd.reset();
    return ok;
  }
};

// True for a real folder holding resources/Info.plist as a regular file; a link in place of the
// folder or of Info.plist does not count.
bool isApplicationFolder(int dirfd, const QByteArray& name) {
  struct stat st {};
  const QByteArray info = name + "/resources/Info.plist";
  return ::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
         ::fstatat(dirfd, info.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

QString lastApplicationAtTop(int dirfd) {
  // Opens the folder anew because closedir closes the descriptor given to the stream, while dirfd
  // still belongs to the caller.
  const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return QString();
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return QString();
  }
  QStringList names;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (isApplicationFolder(dirfd, QByteArray(e->d_name))) names << QFile::decodeName(e->d_name);
  }
  ::closedir(dir);
  // readdir gives no fixed order, so sorting makes the choice repeatable: of "Alpha" and "Beta",
  // "Beta" is returned.
  std::sort(names.begin(), names.end());
  return names.isEmpty() ? QString() : names.last();
}

// How many names an unpacked folder may try beside its download.
constexpr int kMaxTargetNames = 100;

// Returns false with errno set; the caller relies on EEXIST to try the next name.
bool renameNoReplace(const QString& from, const QString& to) {
  const QByteArray a = native(from);
  const QByteArray b = native(to);
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
    return true;
  // These two mean that the kernel or file system lacks the no-replace flag; other errors are
  // final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st {};
  if (::lstat(b.constData(), &st) == 0) {
    // Set by hand because lstat succeeded, so that a taken name looks the same as with renameat2.
    errno = EEXIST;
    return false;
  }
  return ::rename(a.constData(), b.constData()) == 0;
}

}  // namespace

// Checks the source, unpacks into a staging folder and renames it. The final name appears only
// once the content is complete, and result.target tells which name was taken.
ArchiveUnpacker::Result ArchiveUnpacker::unpack(const QString& source, Kind kind,
                                                const QString& target,
                                                const std::atomic<bool>* cancel,
                                                const Limits& limitsIn) {
  Result result;
  const QString shownSource = QFileInfo(source).fileName();
  const auto failWith = [&](const QString& why) {
    result.ok = false;
    result.error = QStringLiteral("Cannot unpack %1: %2.").arg(shownSource, why);
    return result;
  };

  struct stat st {};
  // Follows links, so the source may itself be a link to a regular file.
  if (::stat(native(source).constData(), &st) != 0)
    return failWith(QStringLiteral("the file cannot be read (%1)").arg(errnoText(errno)));
  if (!S_ISREG(st.st_mode)) return failWith(QStringLiteral("it is not a file"));
  if (st.st_size == 0) return failWith(QStringLiteral("the download is empty; download it again"));
  if (kind == Kind::Image && ExtractDMG::isUDIFImage(source))
    return failWith(
        QStringLiteral("it is an Apple disk image (UDIF), which cannot be opened here; an ISO 9660 "
                       "image is needed"));
  if (target.isEmpty()) return failWith(QStringLiteral("there is no folder to unpack into"));

  Limits limits = limitsIn;
  {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    // A negative limit means not set, so each test value overrides on its own; 0 is a real limit.
    if (g_testLimits.maxBytes >= 0) limits.maxBytes = g_testLimits.maxBytes;
    if (g_testLimits.maxEntries >= 0) limits.maxEntries = g_testLimits.maxEntries;
  }

  // The staging folder beside the target.
  const QString parent = QFileInfo(target).absolutePath();
  // Being in the target's own parent folder lets the final rename move the tree without copying
  // it. mkdtemp replaces the six X characters in this buffer.
  QByteArray pattern =
      native(parent + QLatin1Char('/') + stagingPrefix() + QStringLiteral("XXXXXX"));
  if (!::mkdtemp(pattern.data()))
    return failWith(
        QStringLiteral("cannot make a folder in %1 (%2)").arg(parent, errnoText(errno)));
  const QString staging = QFile::decodeName(pattern);
  Fd parentFd(::open(native(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const QByteArray stagingName = native(QFileInfo(staging).fileName());
  Fd rootFd(::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Removes by name relative to the parent, which is why the parent's descriptor is opened before
  // any entry is unpacked.
  const auto removeStaging = [&] {
    rootFd.reset();
    if (parentFd.valid()) removeTreeAt(parentFd.get(), stagingName);
  };
  if (!rootFd.valid() || !parentFd.valid()) {
    // Saved first, because the removal makes system calls that can change errno.
    const int e = errno;
    removeStaging();
    return failWith(QStringLiteral("cannot open %1 (%2)").arg(staging, errnoText(e)));
  }

  Unpack u;
  u.source = source;
  u.kind = kind;
  u.cancel = cancel;
  u.rootFd = rootFd.get();
  struct statvfs vfs {};
  // When the free space cannot be read, it sets no bound.
  qint64 freeBytes = std::numeric_limits<qint64>::max();
  if (::fstatvfs(rootFd.get(), &vfs) == 0) freeBytes = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
  // Takes the smaller of free space and 20 times the archive size; the division guards the
  // multiplication against overflow. A 5 MiB archive with 60 MiB free gets 60 MiB.
  qint64 maxBytes =
      std::min(freeBytes, qint64(st.st_size) > std::numeric_limits<qint64>::max() / kSizeFactor
                              ? std::numeric_limits<qint64>::max()
                              : qint64(st.st_size) * kSizeFactor);
  if (limits.maxBytes >= 0) maxBytes = std::min(maxBytes, limits.maxBytes);
  u.maxBytes = maxBytes;
  u.maxEntries = limits.maxEntries >= 0 ? limits.maxEntries : kDefaultMaxEntries;
  {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    u.hook = g_entryHook;
  }

  if (!u.run()) {
    removeStaging();
    return failWith(u.error);
  }
  // Read while the staging descriptor is still open; the name is empty when no application lies at
  // the top.
  result.productName = lastApplicationAtTop(rootFd.get());
  rootFd.reset();
  // Whatever is in the way stays: an earlier unpack of the same download (a
  // run cut short before its install) must not block this one, so the folder
  // takes the first free name of "<target>", "<target>-2", "<target>-3", ...
  // claimed by the rename itself.
  for (int n = 1; n <= kMaxTargetNames; ++n) {
    // The first try is the plain target, the second "-2", the hundredth "-100".
    const QString name = n == 1 ? target : target + QStringLiteral("-%1").arg(n);
    if (renameNoReplace(staging, name)) {
      result.ok = true;
      result.target = name;
      return result;
    }
    const int e = errno;
    // A taken name leads to the next try. ENOTEMPTY can come from the plain rename, which refuses
    // a folder with content.
    if (e != EEXIST && e != ENOTEMPTY) {
      removeStaging();
      return failWith(QStringLiteral("cannot name the folder %1 (%2)").arg(name, errnoText(e)));
    }
  }
  removeStaging();
  return failWith(QStringLiteral("%1 and %2 folders named after it are already there")
                      .arg(target)
                      .arg(kMaxTargetNames - 1));
}

// Returns how many staging folders were removed completely. Call it while no unpack into folder is
// running, as nothing here tells a staging folder in use from one left behind.
int ArchiveUnpacker::removeLeftoverStaging(const QString& folder) {
  Fd dirFd(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd.valid()) return 0;
  const QStringList names = QDir(folder).entryList({stagingPrefix() + QLatin1Char('*')},
                                                   QDir::AllEntries | QDir::Hidden | QDir::System);
  int removed = 0;
  for (const QString& name : names) {
    // mkdtemp's names: the prefix and six characters.
    if (name.size() != stagingPrefix().size() + 6) continue;
    struct stat st {};
    const QByteArray n = native(name);
    // Limited to real folders owned by this user; files and links with a matching name stay.
    if (::fstatat(dirFd.get(), n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    if (removeTreeAt(dirFd.get(), n)) ++removed;
  }
  return removed;
}

// Affects unpacks that start later; limits with negative values restore normal behaviour.
void ArchiveUnpacker::setLimitsForTesting(const Limits& limits) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_testLimits = limits;
}

// The hook is called on the unpacking thread; an empty function removes it.
void ArchiveUnpacker::setEntryHookForTesting(std::function<void(const QString&)> hook) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_entryHook = std::move(hook);
}
