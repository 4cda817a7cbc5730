#include "SafeSave.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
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
#include <vector>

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

// Copies the whole of `in` into `out`: a clone, else an in-kernel copy, else
// reads and writes. Answers 0 or the errno of the failure.
int copyContents(int in, int out, off_t size) {
  if (::ioctl(out, FICLONE, in) == 0) {
    step("mid-copy");
    return 0;
  }
  // In steps, so that a save can be followed (and a test can stop it) while
  // it copies.
  constexpr size_t kStep = 1 << 20;
  off_t done = 0;
  bool kernelCopy = true, sendFile = true;
  std::vector<char> buffer;
  bool first = true;
  while (done < size) {
    const size_t want = size_t(std::min<off_t>(kStep, size - done));
    ssize_t n = -1;
    if (kernelCopy) {
      off_t inOff = done, outOff = done;
      n = ::copy_file_range(in, &inOff, out, &outOff, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernelCopy = false;
        continue;
      }
    } else if (sendFile) {
      if (::lseek(out, done, SEEK_SET) < 0) return errno;
      off_t inOff = done;
      n = ::sendfile(out, in, &inOff, want);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
        sendFile = false;
        continue;
      }
    } else {
      buffer.resize(kStep);
      n = ::pread(in, buffer.data(), want, done);
      if (n > 0 && ::pwrite(out, buffer.data(), size_t(n), done) != n) return errno ? errno : EIO;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // the file shrank under us
    done += n;
    if (first) {
      first = false;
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

// A journal entry: "<pid>\n<copy path>\n".
class JournalEntry {
 public:
  bool create(const QString& copyPath, MediaFileError* error) {
    const QString folder = saveJournalFolder();
    if (!QDir().mkpath(folder)) {
      *error = failure(4, QStringLiteral("cannot make the save journal folder %1").arg(folder));
      return false;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    path_ = folder + QLatin1Char('/') + randomText() + QStringLiteral(".save");
    Fd fd(::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 0600));
    const QByteArray text =
        QByteArray::number(qint64(::getpid())) + '\n' + QFile::encodeName(copyPath) + '\n';
    if (fd.get() < 0 || !writeAll(fd.get(), text.constData(), size_t(text.size())) ||
        ::fsync(fd.get()) != 0 || !syncFolder(folder)) {
      const int err = errno;
      remove();
      *error = failure(4, QStringLiteral("cannot write the save journal: %1").arg(errnoText(err)));
      return false;
    }
    return true;
  }
  void remove() {
    if (!path_.isEmpty()) ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
  }
  ~JournalEntry() { remove(); }

 private:
  QString path_;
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

bool replaceWithEditedCopy(const QString& path, const CopyEditor& edit, MediaFileError* error) {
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
  if (const int err = copyContents(in.get(), out.get(), original.st_size))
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
  syncFolder(folder);
  journal.remove();
  step("done");
  return true;
}

int sweepLeftoverCopies() {
  const QDir journal(saveJournalFolder());
  int removed = 0;
  for (const QFileInfo& entry : journal.entryInfoList({QStringLiteral("*.save")}, QDir::Files)) {
    QFile file(entry.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    file.close();
    const qint64 pid = lines.value(0).toLongLong();
    // A save still running (in this or another process) keeps its copy.
    if (pid <= 0 || pid == qint64(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno == EPERM)
      continue;
    const QString copy = QFile::decodeName(lines.value(1));
    struct stat st {};
    if (!copy.isEmpty() && isCopyName(copy) &&
        ::lstat(QFile::encodeName(copy).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::unlink(QFile::encodeName(copy).constData()) == 0)
      ++removed;
    QFile::remove(entry.absoluteFilePath());
  }
  return removed;
}

}  // namespace tagloom
