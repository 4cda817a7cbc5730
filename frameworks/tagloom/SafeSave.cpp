#include "SafeSave.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "HeldFile.h"
#include "Paths.h"

namespace tagloom {

namespace {

const char kMarker[] = ".razodev-tags-";
std::atomic<void (*)(const char*)> g_hook{nullptr};

void step(const char* name) {
  if (auto* hook = g_hook.load()) hook(name);
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

MediaFileError failure(int code, const QString& message) { return MediaFileError{code, message}; }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool syncFolder(const QString& folder) {
  Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.get() >= 0 && ::fsync(dir.get()) == 0;
}

// Copies `size` bytes of `in` from `from` into `out` at `to`: a clone of
// the whole file when `whole` and the file system can, else an in-kernel
// copy, else reads and writes. Answers 0 or the errno of the failure.
int copyContents(int in, off_t from, int out, off_t to, off_t size, bool whole) {
  if (whole && ::ioctl(out, FICLONE, in) == 0) {
    step("mid-copy");
    return 0;
  }
  // A small first step, so that a save can be followed (and a test can stop
  // it) while it copies; then large steps, each handed to the disk at once
  // so that writing overlaps copying and the final sync has little left.
  constexpr size_t kFirstStep = 1 << 20, kStep = 16 << 20, kBuffer = 1 << 20;
  size_t stepSize = kFirstStep;
  off_t done = 0;
  bool kernelCopy = true, sendFile = true;
  std::vector<char> buffer;
  bool first = true;
  while (done < size) {
    const size_t want = size_t(std::min<off_t>(off_t(stepSize), size - done));
    ssize_t n = -1;
    if (kernelCopy) {
      off_t inOff = from + done, outOff = to + done;
      n = ::copy_file_range(in, &inOff, out, &outOff, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernelCopy = false;
        continue;
      }
    } else if (sendFile) {
      if (::lseek(out, to + done, SEEK_SET) < 0) return errno;
      off_t inOff = from + done;
      n = ::sendfile(out, in, &inOff, want);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
        sendFile = false;
        continue;
      }
    } else {
      buffer.resize(kBuffer);
      n = ::pread(in, buffer.data(), std::min(want, kBuffer), from + done);
      if (n > 0 && ::pwrite(out, buffer.data(), size_t(n), to + done) != n)
        return errno ? errno : EIO;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // the file shrank under us
    ::sync_file_range(out, to + done, n, SYNC_FILE_RANGE_WRITE);
    done += n;
    if (first) {
      first = false;
      stepSize = kStep;
      step("mid-copy");
    }
  }
  return 0;
}

// Extended attributes (ACLs among them) of the original onto the copy, as
// far as we may set them.
void copyAttributes(int in, int out) {
  const ssize_t size = ::flistxattr(in, nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(size_t(size) + 1, '\0');
  const ssize_t got = ::flistxattr(in, names.data(), names.size());
  if (got <= 0) return;
  for (const char* name = names.data(); name < names.data() + got; name += std::strlen(name) + 1) {
    const ssize_t length = ::fgetxattr(in, name, nullptr, 0);
    if (length < 0 || length > (1 << 20)) continue;
    std::vector<char> value(size_t(length) + 1);
    const ssize_t read = ::fgetxattr(in, name, value.data(), value.size());
    if (read >= 0) ::fsetxattr(out, name, value.data(), size_t(read), 0);
  }
}

QString randomText() { return QString::number(QRandomGenerator::system()->generate64(), 36); }

// A journal entry: "<pid>\n<copy path>\nlocked\n", a file of its own in
// the journal folder. The save holds an exclusive lock (flock) on it for as
// long as it runs, and the sweep judges a save by that lock, which it sees
// wherever the save runs: the number names nothing here (or another
// process) when the save runs in another PID namespace, and may pass to
// another process once the save has ended. The entry is written under a
// name the sweep takes for one being made ("<random>.save.new") with its
// lock already taken, and shown under its own ("<random>.save") once whole: the
// rename keeps the file and so its lock. The last line marks an entry made
// so; those of earlier versions hold two lines and no lock.
const char kLockedMark[] = "locked";

class JournalEntry {
 public:
  bool create(const QString& copyPath, MediaFileError* error) {
    const QString folder = saveJournalFolder();
    if (!QDir().mkpath(folder)) {
      *error = failure(4, QStringLiteral("cannot make the save journal folder %1").arg(folder));
      return false;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' +
                            QFile::encodeName(copyPath) + '\n' + kLockedMark + '\n';
    held_ = platform::HeldFile::create(
        folder + QLatin1Char('/') + randomText() + QStringLiteral(".save"), O_WRONLY, 0600,
        [&](int fd) {
          return writeAll(fd, text.constData(), size_t(text.size())) && ::fsync(fd) == 0;
        });
    if (!held_.isHeld() || !syncFolder(folder)) {
      const int err = errno;
      remove();
      *error = failure(4, QStringLiteral("cannot write the save journal: %1").arg(errnoText(err)));
      return false;
    }
    return true;
  }
  // The entry goes before its lock, so that no sweep ever finds it free
  // while its save runs.
  void remove() {
    if (held_.isHeld()) ::unlink(QFile::encodeName(held_.path()).constData());
    held_.release();
  }
  JournalEntry() = default;
  JournalEntry(const JournalEntry&) = delete;
  JournalEntry& operator=(const JournalEntry&) = delete;
  ~JournalEntry() { remove(); }

 private:
  platform::HeldFile held_;
};

// The copy's name: hidden, recognisable, and within the name length limit.
QString copyPathFor(const QString& folder, const QString& name) {
  QByteArray base = QFile::encodeName(name);
  const int room = 255 - 1 - int(sizeof(kMarker)) - 16;
  if (base.size() > room) base.truncate(room);
  return folder + QStringLiteral("/.") + QFile::decodeName(base) + QLatin1String(kMarker) +
         randomText();
}

bool isCopyName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(kMarker));
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

QString saveJournalFolder() { return platform::Paths::state() + QStringLiteral("/Tagloom/Saves"); }

void setSaveStepHook(void (*hook)(const char*)) { g_hook.store(hook); }

bool replaceWithEditedCopy(const QString& path, const CopyEditor& edit, MediaFileError* error,
                           qint64 editablePrefix) {
  MediaFileError ignored;
  if (!error) error = &ignored;
  // Through symbolic links: the link stays, its target gets the tags.
  const QString target = QFileInfo(path).canonicalFilePath();
  if (target.isEmpty()) {
    *error = failure(1, QStringLiteral("%1 does not exist").arg(path));
    return false;
  }
  const QByteArray targetName = QFile::encodeName(target);
  Fd in(::open(targetName.constData(), O_RDONLY | O_CLOEXEC));
  struct stat original {};
  if (in.get() < 0 || ::fstat(in.get(), &original) != 0) {
    *error = failure(1, QStringLiteral("cannot open %1: %2").arg(target, errnoText(errno)));
    return false;
  }
  if (!S_ISREG(original.st_mode)) {
    *error = failure(1, QStringLiteral("%1 is not a regular file").arg(target));
    return false;
  }
  if (original.st_nlink > 1) {
    // Renaming a copy over it would split the file from its other names.
    *error =
        failure(4, QStringLiteral("%1 has other hard links; its tags are not changed").arg(target));
    return false;
  }
  const QFileInfo info(target);
  const QString folder = info.absolutePath();
  const QString copy = copyPathFor(folder, info.fileName());
  const QByteArray copyName = QFile::encodeName(copy);

  JournalEntry journal;
  if (!journal.create(copy, error)) return false;
  step("journal");

  bool copyMade = false;
  auto fail = [&](int code, const QString& message) {
    if (copyMade) ::unlink(copyName.constData());
    *error = failure(code, message);
    return false;
  };

  step("before-copy");
  Fd out(::open(copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0)
    return fail(4, QStringLiteral("cannot make a copy in %1: %2").arg(folder, errnoText(errno)));
  copyMade = true;
  const off_t prefix =
      editablePrefix > 0 && editablePrefix < original.st_size ? off_t(editablePrefix) : 0;
  if (const int err = copyContents(in.get(), 0, out.get(), 0,
                                   prefix > 0 ? prefix : original.st_size, prefix == 0))
    return fail(4, QStringLiteral("copying %1 failed: %2").arg(target, errnoText(err)));
  step("after-copy");

  // The owner first: changing it clears the set-id bits of the mode.
  struct stat made {};
  ::fstat(out.get(), &made);
  if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
      ::fchown(out.get(), original.st_uid, original.st_gid) != 0)
    return fail(4, QStringLiteral("cannot keep the owner of %1: %2").arg(target, errnoText(errno)));
  copyAttributes(in.get(), out.get());
  if (::fchmod(out.get(), original.st_mode & 07777) != 0)
    return fail(
        4, QStringLiteral("cannot keep the permissions of %1: %2").arg(target, errnoText(errno)));

  if (!edit(copy, error)) {
    const MediaFileError why = *error;
    return fail(why.code, why.message);
  }
  if (prefix > 0) {
    // The edited head, then the rest of the file as it was.
    struct stat head {};
    if (::fstat(out.get(), &head) != 0)
      return fail(
          4, QStringLiteral("cannot read back the copy of %1: %2").arg(target, errnoText(errno)));
    if (const int err = copyContents(in.get(), prefix, out.get(), head.st_size,
                                     original.st_size - prefix, false))
      return fail(4, QStringLiteral("copying %1 failed: %2").arg(target, errnoText(err)));
  }
  step("after-tags");
  if (::fsync(out.get()) != 0)
    return fail(4,
                QStringLiteral("syncing the copy of %1 failed: %2").arg(target, errnoText(errno)));
  out.reset();

  // Someone else changed the file meanwhile: their change wins.
  struct stat now {};
  if (::stat(targetName.constData(), &now) != 0 || !sameFile(now, original))
    return fail(4, QStringLiteral("%1 changed while its tags were saved").arg(target));
  step("before-rename");
  if (::rename(copyName.constData(), targetName.constData()) != 0)
    return fail(4, QStringLiteral("cannot replace %1: %2").arg(target, errnoText(errno)));
  copyMade = false;
  step("after-rename");
  // The replaced file is freed when its last descriptor closes, which for a
  // large file takes a while: that happens beside the caller.
  const int replaced = in.release();
  try {
    std::thread([replaced] { ::close(replaced); }).detach();
  } catch (const std::system_error&) {
    ::close(replaced);
  }
  syncFolder(folder);
  journal.remove();
  step("done");
  return true;
}

int sweepLeftoverCopies() {
  const QDir journal(saveJournalFolder());
  int removed = 0;
  for (const QFileInfo& entry : journal.entryInfoList(
           {QStringLiteral("*.save"), QStringLiteral("*.new")}, QDir::Files | QDir::Hidden)) {
    const QByteArray name = QFile::encodeName(entry.absoluteFilePath());
    const bool shown = name.endsWith(".save");
    // Not taken: its save runs, in this process or another, wherever that
    // runs. Taken: held while the entry and its copy go.
    const platform::HeldFile held = platform::HeldFile::takeIfFree(entry.absoluteFilePath());
    if (!held.isHeld()) continue;
    QByteArray text(64 * 1024, '\0');
    ssize_t got;
    while ((got = ::pread(held.fd(), text.data(), size_t(text.size()), 0)) < 0 && errno == EINTR) {
    }
    if (got < 0) continue;
    text.truncate(got);
    // The copy's path is all between the first line and the mark (a name
    // may hold line breaks; a copy's name never ends in the mark's line).
    const qsizetype pidEnd = text.indexOf('\n');
    if (pidEnd < 0) continue;
    const QByteArray markLine = QByteArray("\n") + kLockedMark + '\n';
    const bool marked = text.endsWith(markLine);
    if (!marked) {
      // Made without a lock: by an earlier version, judged by its number; or
      // being made right now (its maker about to lock it), left alone.
      const qint64 pid = text.left(pidEnd).toLongLong();
      if (!shown || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    }
    const qsizetype copyEnd = marked                ? text.size() - markLine.size()
                              : text.endsWith('\n') ? text.size() - 1
                                                    : text.size();
    const QByteArray copy = text.mid(pidEnd + 1, qMax<qsizetype>(0, copyEnd - pidEnd - 1));
    struct stat cs {};
    if (!copy.isEmpty() && isCopyName(QFile::decodeName(copy)) &&
        ::lstat(copy.constData(), &cs) == 0 && S_ISREG(cs.st_mode) &&
        ::unlink(copy.constData()) == 0)
      ++removed;
    ::unlink(name.constData());
  }
  return removed;
}

}  // namespace tagloom
