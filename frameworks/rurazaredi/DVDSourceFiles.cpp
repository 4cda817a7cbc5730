/*
 * Turns a path into a set of DVD files held open, and gives a reader a path that leads to those
 * open files. open() goes by what lies at the path: a block device is just remembered, an image is
 * opened and checked, and a folder goes to openFolder(), which settles on one place and checks its
 * names before and after opening them. The descriptors in files_ carry the rest: readerPath()
 * makes links to them through /proc, once, under readerMutex_, and the destructor removes those
 * links before it closes the files. A private folder stays locked through readerFolderFd_, which
 * is how the sweep run before a new one is made tells a folder in use from a leftover.
 */
#include "DVDSourceFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "IM_Logger.h"
#include "PathProblem.h"
#include "Paths.h"

namespace {

// The maker and the sweep must agree on this: the sweep takes the process number from right behind
// it. A hidden name begins with a dot, so it fails the sweep's startsWith test.
const QLatin1String kReaderPrefix("razodev-dvd-");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A path that ends in a slash has an empty file name; the whole path is shown then.
QString displayName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

// Empty when a part of the path is missing or a link leads nowhere; openFolder() refuses a link on
// that answer. realpath() allocates the result, so it is freed here.
QString realPathOf(const QString& path) {
  char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
  if (!real) return QString();
  const QString result = QFile::decodeName(real);
  std::free(real);
  return result;
}

// path is root or lies below it (both real paths).
bool liesInside(const QString& path, const QString& root) {
  if (path == root) return true;
  // The slash keeps a neighbour with a longer name out: "/media/dvd2" begins with "/media/dvd" but
  // not with "/media/dvd/". A root of "/" already ends in one.
  return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// What a link says, as it says it.
QString linkText(const QString& path) {
  char buf[4096];
  const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
  // readlink() neither ends the text with a zero nor reports that it was cut, so a completely
  // filled buffer counts as a failure.
  if (n <= 0 || size_t(n) >= sizeof buf) return QString();
  return QFile::decodeName(QByteArray(buf, int(n)));
}

// The real path of an open file, as the system names it.
QString pathOfOpenFile(int fd) {
  char buf[4096];
  const QByteArray proc = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
  const ssize_t n = ::readlink(proc.constData(), buf, sizeof buf);
  // An empty answer makes openFolder() refuse the file, so a path that cannot be told never passes
  // as lying inside.
  if (n <= 0 || size_t(n) >= sizeof buf) return QString();
  return QFile::decodeName(QByteArray(buf, int(n)));
}

// The kind of a file that is not a plain one, for the user.
QString kindText(mode_t mode) {
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe (FIFO)");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  return QStringLiteral("not a plain file");
}

// The entries of a folder, by name, without "." and "..".
QStringList entriesOf(const QString& folder) {
  QStringList names;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names << QFile::decodeName(e->d_name);
  }
  ::closedir(dir);
  // readdir() gives no fixed order. Sorting makes the place found first, and the names in a
  // refusal, the same on every run.
  names.sort();
  return names;
}

bool isVideoTsName(const QString& name) {
  return name.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0;
}

bool isFolder(const QString& path) {
  struct stat st {};
  // stat() follows links, so a link to a folder counts as a folder; whether it leads outside is
  // for the caller to check.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A link of the source (named relative to it) that leads to real (outside
// the source), or to nothing when real is empty.
QString linkOutText(const QString& source, const QString& name, const QString& link,
                    const QString& real) {
  const QString where =
      real.isEmpty() ? QStringLiteral("a link to \"%1\", which leads to no file in the folder")
                           .arg(linkText(link))
                     : QStringLiteral("a link to \"%1\", outside the folder").arg(real);
  return QStringLiteral(
             "The DVD folder \"%1\" holds \"%2\", %3. Nothing outside a DVD folder is read with "
             "it: put what the link leads to in the folder in its place, and try again.")
      .arg(native(source), name, where);
}

QString notAFileText(const QString& source, const QString& name, mode_t mode) {
  return QStringLiteral(
             "The DVD folder \"%1\" holds \"%2\", which is %3, not a file. A DVD's files are "
             "plain files: remove \"%2\" or put the DVD's own file in its place, and try again.")
      .arg(native(source), name, kindText(mode));
}

// Removes a reader folder: the links this file makes, then its folders;
// anything else stays.
void removeReaderLinks(const QString& folder) {
  const QString videoTs = folder + QStringLiteral("/VIDEO_TS");
  for (const QString& entry : entriesOf(videoTs)) {
    const QByteArray path = QFile::encodeName(videoTs + QLatin1Char('/') + entry);
    struct stat es {};
    // lstat() looks at the link itself and unlink() removes just that, never the file it leads to.
    // An entry of another kind stays, and then rmdir() fails on the folder that is not empty,
    // which leaves it in place.
    if (::lstat(path.constData(), &es) == 0 && S_ISLNK(es.st_mode)) ::unlink(path.constData());
  }
  ::rmdir(QFile::encodeName(videoTs).constData());
  ::rmdir(QFile::encodeName(folder).constData());
}

// Leftovers of programs that ended without removing their private folders,
// once per place and process. The owner of a folder holds a lock on it as
// long as it lives, wherever it runs (another PID namespace included): a
// folder whose lock is held is never touched. One whose lock is free goes
// when its process number names no process here either (folders of
// earlier versions hold no lock).
void removeLeftoverReaderFolders(const QString& place) {
  static std::mutex mutex;
  static std::set<QString> swept;
  std::lock_guard<std::mutex> lock(mutex);
  // The insertion fails for a place already swept, so later calls return at once. The mutex is
  // held through the sweep, so a second thread waits until the first has finished.
  if (!swept.insert(place).second) return;
  const uid_t uid = ::getuid();
  for (const QString& name : entriesOf(place)) {
    if (!name.startsWith(kReaderPrefix)) continue;
    bool ok = false;
    // From "razodev-dvd-4711-a1B2c3" the part behind the prefix is "4711-a1B2c3", and its first
    // section is 4711. Zero and negative numbers are passed over because kill() takes them for
    // process groups, not for one process.
    const qint64 pid = name.mid(kReaderPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    if (!ok || pid <= 0) continue;
    const QString folder = place + QLatin1Char('/') + name;
    const QByteArray encoded = QFile::encodeName(folder);
    // O_NOFOLLOW with O_DIRECTORY makes the open fail for a link or a plain file under such a
    // name. The descriptor is also what the lock is taken on.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // The temporary folder may be shared between users, so a folder that belongs to another user
    // is left alone.
    const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
    // Taken: nobody holds it. Kept while the folder goes, so that no
    // program takes it for its own meanwhile.
    const bool free = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone means it does
    // not; a process we may not signal gives EPERM, and its folder stays. The number is asked for
    // only once the lock was free.
    const bool gone = free && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    if (gone) removeReaderLinks(folder);
    ::close(fd);
  }
}

// Works from the list the links were made from, without reading the folder. It also serves for a
// folder filled halfway: unlinking a link that was never made simply fails.
void removeReaderFolder(const QString& folder, const std::vector<DVDSourceFiles::File>& files) {
  const QString videoTs = folder + QStringLiteral("/VIDEO_TS");
  for (const DVDSourceFiles::File& f : files)
    ::unlink(QFile::encodeName(videoTs + QLatin1Char('/') + f.dvdName).constData());
  ::rmdir(QFile::encodeName(videoTs).constData());
  ::rmdir(QFile::encodeName(folder).constData());
}

}  // namespace

bool DVDSourceFiles::isDVDFileName(const QString& name) {
  // Anchored at both ends and matched against the name in upper case. "vts_01_0.ifo" and
  // "VTS_99_9.VOB" pass; "VTS_00_1.VOB" fails since title sets start at 01, and "VTS_01_1.IFO"
  // fails since parts 1 to 9 are VOB files.
  static const QRegularExpression kName(
      QStringLiteral("\\A(VIDEO_TS\\.(IFO|BUP|VOB)|VTS_(0[1-9]|[1-9][0-9])_(0\\.(IFO|BUP|VOB)|[1-9]"
                     "\\.VOB))\\z"));
  return kName.match(name.toUpper()).hasMatch();
}

QString DVDSourceFiles::dvdFilesFolder(const QString& source) {
  if (source.isEmpty() || !isFolder(source)) return QString();
  const QString folder = QFileInfo(source).absoluteFilePath();
  const auto holdsManagerInfo = [](const QStringList& names) {
    for (const QString& n : names)
      if (n.compare(QLatin1String("VIDEO_TS.IFO"), Qt::CaseInsensitive) == 0 ||
          n.compare(QLatin1String("VIDEO_TS.BUP"), Qt::CaseInsensitive) == 0)
        return true;
    return false;
  };
  const QStringList names = entriesOf(folder);
  // The folder itself goes before its subfolders, and among those the first in sorted order wins.
  if (holdsManagerInfo(names)) return folder;
  for (const QString& name : names) {
    const QString sub = folder + QLatin1Char('/') + name;
    if (isVideoTsName(name) && isFolder(sub) && holdsManagerInfo(entriesOf(sub))) return sub;
  }
  return QString();
}

std::shared_ptr<DVDSourceFiles> DVDSourceFiles::open(const QString& source, QString* error,
                                                     Failure* failure) {
  // The return type is spelled out because the lambda returns nullptr where the function returns a
  // shared pointer. Either out pointer may be null.
  const auto fail = [&](Failure why, const QString& text) -> std::shared_ptr<DVDSourceFiles> {
    if (error) *error = text;
    if (failure) *failure = why;
    return nullptr;
  };
  if (failure) *failure = Failure::None;
  if (source.isEmpty()) return fail(Failure::Missing, QStringLiteral("No DVD path was given."));
  struct stat st {};
  if (const QString problem = PathReachSentence(
          source, QStringLiteral("DVD"),
          QStringLiteral("\"%1\" does not exist.").arg(displayName(source)), &st);
      !problem.isEmpty())
    return fail(Failure::Missing, problem);

  std::shared_ptr<DVDSourceFiles> set(new DVDSourceFiles);
  set->source_ = source;
  // Nothing is opened for a device: files_ stays empty, so totalBytes() is 0 and readerPath()
  // hands out the path itself.
  if (S_ISBLK(st.st_mode)) {
    set->kind_ = Kind::Device;
    set->root_ = QFileInfo(source).absoluteFilePath();
    return set;
  }
  if (S_ISDIR(st.st_mode)) {
    QString why;
    Failure what = Failure::None;
    if (!set->openFolder(source, &why, &what)) return fail(what, why);
    return set;
  }
  if (!S_ISREG(st.st_mode))
    return fail(Failure::Refused,
                QStringLiteral("\"%1\" is %2, not a DVD image file or folder. Choose the DVD "
                               "itself, and try again.")
                    .arg(native(source), kindText(st.st_mode)));
  // An image file, held like a DVD folder's files.
  const int fd = ::open(QFile::encodeName(source).constData(),
                        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(Failure::Missing, PathReadProblem(source, QStringLiteral("DVD image")));
  struct stat held {};
  // The name may lead elsewhere since the stat() above, so the kind is asked of the descriptor.
  // O_NONBLOCK keeps the open from hanging if a named pipe has taken the file's place.
  if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
    ::close(fd);
    return fail(Failure::Refused,
                QStringLiteral("\"%1\" changed while it was opened: it is no image file any more. "
                               "Choose the DVD again.")
                    .arg(native(source)));
  }
  set->kind_ = Kind::Image;
  // Taken from the descriptor, so it names the file that is really held, with links resolved.
  set->root_ = pathOfOpenFile(fd);
  // From here the set owns the descriptor and its destructor closes it. The DVD name is empty
  // because an image has none, so file() finds nothing for a VOB or IFO name.
  set->files_.push_back({QFileInfo(source).fileName(), QString(), fd, qint64(held.st_size)});
  return set;
}

// A refusal may come after some files were opened. They are already in files_, so they are closed
// when open() drops the set.
bool DVDSourceFiles::openFolder(const QString& source, QString* error, Failure* failure) {
  const auto fail = [&](Failure why, const QString& text) {
    *error = text;
    *failure = why;
    return false;
  };
  kind_ = Kind::Folder;
  // The folder the user chose, through whatever links its own path takes.
  root_ = realPathOf(source);
  if (root_.isEmpty())
    return fail(Failure::Missing, PathReachSentence(source, QStringLiteral("DVD"),
                                                    QStringLiteral("\"%1\" does not exist.")
                                                        .arg(displayName(source))));
  // Names are looked up, and shown to the user, by the path as chosen; root_ serves for the
  // comparison of real paths.
  const QString folder = QFileInfo(source).absoluteFilePath();

  // The places, each with its DVD-named entries: the folder itself, then
  // each subfolder named VIDEO_TS in any case.
  struct Place {
    QString path;
    QString prefix;  // how names in it begin, seen from the source
    QStringList names;
  };
  std::vector<Place> places;
  // Must come first: the loop below adds the names found at the top through places.front().
  places.push_back({folder, QString(), {}});
  const QStringList top = entriesOf(folder);
  for (const QString& name : top) {
    // Goes by name alone. A folder or a pipe under a DVD file's name is listed too, and refused
    // further down with a message of its own.
    if (isDVDFileName(name)) {
      places.front().names << name;
      continue;
    }
    if (!isVideoTsName(name)) continue;
    const QString sub = folder + QLatin1Char('/') + name;
    struct stat ls {};
    if (::lstat(QFile::encodeName(sub).constData(), &ls) != 0) continue;
    // Checked before the subfolder is listed, so a VIDEO_TS link that leads outside is refused
    // without a look at what it holds. One that stays inside goes on like a folder.
    if (S_ISLNK(ls.st_mode)) {
      const QString real = realPathOf(sub);
      if (real.isEmpty() || !liesInside(real, root_))
        return fail(Failure::Refused, linkOutText(source, name, sub, real));
    }
    if (!isFolder(sub)) continue;
    Place place{sub, name + QLatin1Char('/'), {}};
    for (const QString& entry : entriesOf(sub))
      if (isDVDFileName(entry)) place.names << entry;
    places.push_back(place);
  }
  // Points into places, which no longer grows from here on; adding to the vector would leave the
  // pointer dangling.
  const Place* chosen = nullptr;
  for (const Place& p : places) {
    // A place without DVD names does not compete: an empty VIDEO_TS folder beside VOB files at the
    // top is no conflict.
    if (p.names.isEmpty()) continue;
    if (chosen)
      return fail(
          Failure::Refused,
          QStringLiteral("The DVD folder \"%1\" holds DVD files in two places, \"%2\" and \"%3\", "
                         "and a DVD player could take either. Keep the DVD's files in one folder "
                         "(its VIDEO_TS folder), and try again.")
              .arg(native(source), chosen->prefix + chosen->names.first(),
                   p.prefix + p.names.first()));
    chosen = &p;
  }
  if (!chosen)
    return fail(Failure::NotDVD,
                QStringLiteral("No DVD video was found in \"%1\".").arg(displayName(source)));

  // The map finds names that differ only in case and sets the order of files_: "VIDEO_TS.IFO"
  // comes before "VTS_01_0.IFO", however they are spelled in the source.
  std::map<QString, QString> byDvdName;  // upper case -> name as spelled
  for (const QString& name : chosen->names) {
    const QString upper = name.toUpper();
    const auto it = byDvdName.find(upper);
    // "vts_01_1.vob" and "VTS_01_1.VOB" share one key. On a file system that tells case apart they
    // can be two different files, so neither is picked.
    if (it != byDvdName.end())
      return fail(Failure::Refused,
                  QStringLiteral("The DVD folder \"%1\" holds both \"%2\" and \"%3\", names a DVD "
                                 "player takes for the same file. Keep one of them, and try again.")
                      .arg(native(source), chosen->prefix + it->second, chosen->prefix + name));
    byDvdName.emplace(upper, name);
  }

  for (const auto& [upper, name] : byDvdName) {
    const QString shown = chosen->prefix + name;
    const QString path = chosen->path + QLatin1Char('/') + name;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat ls {};
    if (::lstat(encoded.constData(), &ls) != 0) continue;  // gone since the listing
    // The link is judged before stat(), which would follow it: a link to nothing would otherwise
    // be skipped as a missing file instead of being refused by name.
    if (S_ISLNK(ls.st_mode)) {
      const QString real = realPathOf(path);
      if (real.isEmpty() || !liesInside(real, root_))
        return fail(Failure::Refused, linkOutText(source, shown, path, real));
    }
    struct stat st {};
    if (::stat(encoded.constData(), &st) != 0) continue;
    // Asked before the open as well as after, because merely opening a device can have an effect
    // on it.
    if (!S_ISREG(st.st_mode)) return fail(Failure::Refused, notAFileText(source, shown, st.st_mode));
    // Without blocking, whatever the name leads to by now.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      // Saved at once, since building the message may change errno.
      const int err = errno;
      // These say that the process or the system has run short, not that the file is bad. Skipping
      // it would make a complete DVD look damaged. One set can hold up to 3 + 99 x 12 = 1191 files
      // open together, so the limit is within reach.
      if (err == EMFILE || err == ENFILE || err == ENOMEM)
        return fail(Failure::Unreadable,
                    QStringLiteral("The files of the DVD folder \"%1\" cannot be opened: too many "
                                   "files are open (%2). Close other DVDs or programs, and try "
                                   "again.")
                        .arg(native(source), QString::fromLocal8Bit(std::strerror(err))));
      // Read as missing, as a player would find it: a copy mends an
      // information file from its twin, or says what is missing.
      IM_Logger::share().info(QStringLiteral("DVD folder %1: %2 cannot be opened: %3")
                                  .arg(source, shown, QString::fromLocal8Bit(std::strerror(err))));
      continue;
    }
    // Stored before the checks below, so that the descriptor is closed with the set when one of
    // them refuses. The size stays 0 until the file has passed.
    files_.push_back({shown, upper, fd, 0});
    // The file as it was opened, wherever the name leads now.
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))
      return fail(Failure::Refused, notAFileText(source, shown, held.st_mode));
    // The lstat() above sees just the last part of the path. The descriptor's own path also shows
    // a folder further up that was exchanged for a link in the meantime.
    const QString real = pathOfOpenFile(fd);
    if (real.isEmpty() || !liesInside(real, root_))
      return fail(Failure::Refused, linkOutText(source, shown, path, real));
    files_.back().size = qint64(held.st_size);
  }
  // Reached when names were listed but not one could be opened, or all had gone since.
  if (files_.empty())
    return fail(Failure::NotDVD,
                QStringLiteral("No DVD video was found in \"%1\".").arg(displayName(source)));
  return true;
}

DVDSourceFiles::~DVDSourceFiles() {
  // The links go before the files they lead to, the folder before its lock.
  if (!readerFolder_.isEmpty() && kind_ == Kind::Folder) removeReaderFolder(readerFolder_, files_);
  // Closing gives up the lock, so a sweep elsewhere may take the folder from this moment.
  if (readerFolderFd_ >= 0) ::close(readerFolderFd_);
  if (keepOpen_) return;
  for (const File& f : files_)
    if (f.fd >= 0) ::close(f.fd);
}

const DVDSourceFiles::File* DVDSourceFiles::file(const QString& dvdName) const {
  const QString upper = dvdName.toUpper();
  for (const File& f : files_)
    if (f.dvdName == upper) return &f;
  return nullptr;
}

qint64 DVDSourceFiles::totalBytes() const {
  qint64 sum = 0;
  // Sizes are those seen when the files were opened; a file that grows later is not counted anew.
  for (const File& f : files_) sum += f.size;
  return sum;
}

// The process number is written out because "/proc/self" would lead another process to its own
// descriptors. Process 4711 holding descriptor 12 gives "/proc/4711/fd/12". The path is good only
// while that process keeps the descriptor open.
QByteArray DVDSourceFiles::heldPath(int fd) {
  return QByteArrayLiteral("/proc/") + QByteArray::number(::getpid()) + QByteArrayLiteral("/fd/") +
         QByteArray::number(fd);
}

void DVDSourceFiles::keepOpen() { keepOpen_ = true; }

// Device and image need no private folder and answer at once. For a folder the first success is
// kept and returned to later callers; a failure is not kept, so the next call tries again.
QString DVDSourceFiles::readerPath(QString* error) {
  switch (kind_) {
    case Kind::Device:
      return root_;
    case Kind::Image:
      // open() puts exactly one file in an image's set, so front() exists.
      return QFile::decodeName(heldPath(files_.front().fd));
    case Kind::Folder:
      break;
  }
  // Held while the folder is made, so that two threads asking at once get the same folder rather
  // than one each.
  std::lock_guard<std::mutex> lock(readerMutex_);
  if (!readerFolder_.isEmpty()) return readerFolder_;
  // The user's own runtime folder first; the temporary folder when that
  // cannot take it.
  QStringList places{platform::Paths::runtime()};
  // Skipped when both settings name the same folder, which would only fail twice for the same
  // reason.
  if (const QString tmp = platform::Paths::temporary(); !places.contains(tmp)) places << tmp;
  QStringList problems;
  for (const QString& place : places) {
    QString why;
    if (makeReaderFolder(place, &why)) return readerFolder_;
    IM_Logger::share().info(
        QStringLiteral("No private folder for reading the DVD in %1: %2").arg(place, why));
    problems << QStringLiteral("in \"%1\" (%2)").arg(native(place), why);
  }
  const QString text =
      QStringLiteral(
          "The DVD cannot be read: no private folder for reading it could be made %1. Make sure "
          "the temporary folder (TMPDIR) is a folder you may write to, and try again.")
          .arg(problems.join(QStringLiteral(" or ")));
  if (error) *error = text;
  IM_Logger::share().error(text);
  return QString();
}

bool DVDSourceFiles::makeReaderFolder(const QString& place, QString* why) {
  const auto fail = [why](int err) {
    *why = QString::fromLocal8Bit(std::strerror(err));
    return false;
  };
  // Comes before the new folder exists, so the sweep never meets this call's own.
  removeLeftoverReaderFolders(place);
  // Made under a hidden name, which no sweep looks at, and shown under its
  // own once its lock is held.
  const QByteArray name = QByteArray::number(::getpid()) + QByteArrayLiteral("-XXXXXX");
  // mkdtemp() writes the random letters over the X's in this very buffer and makes the folder for
  // its owner alone, so hidden holds the real name afterwards.
  QByteArray hidden = QFile::encodeName(place + QStringLiteral("/.") + kReaderPrefix) + name;
  if (!::mkdtemp(hidden.data())) return fail(errno);
  // Takes the same number and letters over: in "/tmp/.razodev-dvd-4711-a1B2c3" the last slash is
  // at 4, plus 2 skips slash and dot, plus 12 skips the prefix, which leaves "4711-a1B2c3".
  const QByteArray shown = QFile::encodeName(place + QLatin1Char('/') + kReaderPrefix) +
                           hidden.mid(hidden.lastIndexOf('/') + 2 + kReaderPrefix.size());
  // The lock belongs to the open folder and not to its name, so it survives the rename below.
  const int fd = ::open(hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::rmdir(hidden.constData());
    return fail(err);
  }
  const QString made = QFile::decodeName(hidden);
  const QString videoTs = made + QStringLiteral("/VIDEO_TS");
  int err = 0;
  if (::mkdir(QFile::encodeName(videoTs).constData(), 0700) != 0) err = errno;
  for (const File& f : files_) {
    if (err) break;
    // The link bears the upper case DVD name, so a reader finds the file however the source spells
    // it.
    const QByteArray link = QFile::encodeName(videoTs + QLatin1Char('/') + f.dvdName);
    if (::symlink(heldPath(f.fd).constData(), link.constData()) != 0) err = errno;
  }
  // Renaming comes last, so a folder under its shown name is complete and locked. RENAME_NOREPLACE
  // makes it fail when the name is taken, where a plain rename would replace an empty folder.
  if (!err && ::renameat2(AT_FDCWD, hidden.constData(), AT_FDCWD, shown.constData(),
                          RENAME_NOREPLACE) != 0)
    err = errno;
  if (err) {
    // Every failure leaves the folder under its hidden name, so that is the one to remove.
    removeReaderFolder(made, files_);
    ::close(fd);
    return fail(err);
  }
  // Set only on success: a name in readerFolder_ tells readerPath() to reuse the folder and the
  // destructor to remove it.
  readerFolder_ = QFile::decodeName(shown);
  readerFolderFd_ = fd;
  return true;
}
