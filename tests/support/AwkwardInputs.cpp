/*
 * Builds a folder of inputs that are hard on a media player, mostly by copying small valid
 * fixtures and then damaging, renaming or locking the copies, and pairs each with the outcome
 * expected on opening it. An input is listed only if its files could be made, so a missing tool
 * shortens the list instead of stopping the run. Damage comes from seeded noise and is the same on
 * each run. A separate function turns a folder tree into sorted text, so that listings taken at
 * two moments can be compared.
 */
#include "AwkwardInputs.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {
namespace {

using Outcome = AwkwardInput::Outcome;

// The same seed gives the same bytes. The buffer can start uninitialized because the loop writes
// each byte.
QByteArray noise(qsizetype size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator gen(seed);
  for (char& c : data) c = char(gen.generate() & 0xff);
  return data;
}

// Overwrites `length` bytes from `offset` with noise; false when the file is shorter.
bool garble(const QString& path, qint64 offset, qint64 length, quint32 seed) {
  QFile f(path);
  // ReadWrite keeps the existing content, and the size check keeps the write from growing the
  // file.
  if (!f.open(QIODevice::ReadWrite) || f.size() < offset + length) return false;
  return f.seek(offset) && f.write(noise(length, seed)) == length;
}

// Recursive, and stops at the first failure with a partial copy left behind. QFile::copy never
// overwrites, so the target should be new.
bool copyFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  const QDir src(from);
  for (const QFileInfo& fi :
       src.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + fi.fileName();
    if (fi.isDir() ? !copyFolder(fi.absoluteFilePath(), target)
                   : !QFile::copy(fi.absoluteFilePath(), target))
      return false;
  }
  return true;
}

// The file of a DVD folder's VIDEO_TS folder named `name` (any case); "" when none.
QString dvdFile(const QString& dvd, const QString& name) {
  const QDir videoTs(dvd + QStringLiteral("/VIDEO_TS"));
  // QDir name filters ignore case by default, so VIDEO_TS.IFO also finds video_ts.ifo.
  const QStringList found = videoTs.entryList(QStringList{name}, QDir::Files);
  return found.isEmpty() ? QString() : videoTs.absoluteFilePath(found.first());
}

}  // namespace

// Finds out by trying: a file of mode 0 that still opens means permissions don't bind this
// process, as for root. Also false when no temporary file can be made.
bool canReadUnreadableFiles() {
  const QString dir = QDir::tempPath();
  QByteArray name = QFile::encodeName(dir + QStringLiteral("/razodev-perm-XXXXXX"));
  // mkstemp replaces the X's in place, so the buffer must be writable and holds the real name from
  // here on.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  ::close(fd);
  ::chmod(name.constData(), 0);
  const int probe = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (probe >= 0) ::close(probe);
  ::unlink(name.constData());
  return probe >= 0;
}

// Expects a fresh folder, since copies, links and the pipe are not made over existing names.
// Returns an empty list when a basic fixture or the folder is missing; skipped may be null.
QList<AwkwardInput> makeAwkwardInputs(const QString& folder, QStringList* skipped) {
  QList<AwkwardInput> out;
  auto skip = [&](const QString& what, const QString& why) {
    if (skipped) *skipped << what + QStringLiteral(": ") + why;
  };
  const QString mp4 = fixtureMp4();
  const QString wav = fixtureWav();
  const QString mp3 = fixtureMp3();
  if (mp4.isEmpty() || wav.isEmpty() || mp3.isEmpty() || !QDir().mkpath(folder)) return out;
  const QDir dir(folder);
  auto at = [&](const QString& name) { return dir.filePath(name); };
  auto add = [&](const QString& label, const QString& path, Outcome outcome, bool isFolder = false,
                 int items = -1) {
    out << AwkwardInput{label, path, outcome, isFolder, items};
  };

  // -- broken files ------------------------------------------------------------
  if (writeFile(at("empty.mp4"), QByteArray())) add("empty file", at("empty.mp4"), Outcome::Fails);
  const QByteArray clip = readFile(mp4);
  // A cut MP4 opens only if its index lies in the third that is kept, hence either outcome.
  if (writeFile(at("truncated.mp4"), clip.left(clip.size() / 3)))
    add("truncated MP4", at("truncated.mp4"), Outcome::Either);
  if (writeFile(at("random.mp4"), noise(256 * 1024, 7)))
    add("random bytes", at("random.mp4"), Outcome::Fails);

  // -- not files at all ----------------------------------------------------------
  if (dir.mkpath("movie.mp4") && writeFile(at("movie.mp4/notes.txt"), "not a film\n"))
    add("folder named like a video", at("movie.mp4"), Outcome::Fails, true);
  // Nothing here writes to the pipe, so a plain blocking open for reading would hang rather than
  // fail.
  if (::mkfifo(QFile::encodeName(at("clip.mp4")).constData(), 0644) == 0)
    add("pipe named like a video", at("clip.mp4"), Outcome::Fails);
  else
    skip("pipe", QStringLiteral("mkfifo failed"));
  // The first link is made while its target doesn't exist yet, which symbolic links allow; the
  // second closes the loop.
  if (QFile::link(at("loop-b.mp4"), at("loop-a.mp4")) &&
      QFile::link(at("loop-a.mp4"), at("loop-b.mp4")))
    add("symbolic link loop", at("loop-a.mp4"), Outcome::Fails);
  if (QFile::link(at("gone/nothing.mp4"), at("dangling.mp4")))
    add("dangling link", at("dangling.mp4"), Outcome::Fails);

  // -- names that a shell or a careless parser would trip on ---------------------------
  const QStringList names{
      QStringLiteral("with  two spaces .mp4"),
      QStringLiteral("it's a \"quoted\" clip.mp4"),
      QStringLiteral("$(touch pwned) `id`;rm -rf x.mp4"),
      QStringLiteral("-dash first.mp4"),
      QStringLiteral("file:colon.mp4"),
      QStringLiteral("Видео 日本語 ñandú.mp4"),
  };
  // The content is a valid clip, so only the name can make one of these fail.
  for (const QString& name : names)
    if (QFile::copy(mp4, at(name)))
      add(QStringLiteral("name ") + name, at(name), Outcome::Loads, false, 1);

  // -- permissions -----------------------------------------------------------------
  if (canReadUnreadableFiles()) {
    skip("unreadable file",
         QStringLiteral("this process reads files whatever their permissions (root)"));
  } else if (QFile::copy(mp4, at("unreadable.mp4")) &&
             QFile::setPermissions(at("unreadable.mp4"), {})) {
    add("unreadable file", at("unreadable.mp4"), Outcome::Fails);
  }

  // -- images and DVDs ---------------------------------------------------------------
  const QString plainSrc = at("iso-content");
  if (writeFile(plainSrc + "/readme.txt", "no video here\n") &&
      runProgram(QStringLiteral("genisoimage"), {"-quiet", "-o", at("no-dvd.iso"), plainSrc}) ==
          0) {
    add("ISO image without a DVD", at("no-dvd.iso"), Outcome::Fails);
  } else {
    skip("ISO without a DVD", QStringLiteral("genisoimage failed"));
  }
  const QString dvd = fixtureDvdFolder();
  if (dvd.isEmpty()) {
    skip("DVD folders", QStringLiteral("the DVD fixture could not be made"));
  } else {
    // The manager IFO cut short; its backup is intact.
    if (copyFolder(dvd, at("dvd-ifo-cut"))) {
      const QString ifo = dvdFile(at("dvd-ifo-cut"), "VIDEO_TS.IFO");
      QFile f(ifo);
      if (!ifo.isEmpty() && f.resize(100))
        add("DVD with a truncated IFO", at("dvd-ifo-cut"), Outcome::Either);
    }
    // Every IFO and BUP garbled after its header.
    if (copyFolder(dvd, at("dvd-ifo-garbled"))) {
      // One file that can't be garbled drops the whole input. Bytes 12 to 1811 are replaced, so a
      // file needs at least 1812 bytes.
      bool ok = true;
      const QDir videoTs(at("dvd-ifo-garbled/VIDEO_TS"));
      for (const QString& name : videoTs.entryList({"*.IFO", "*.BUP"}, QDir::Files))
        ok = ok && garble(videoTs.filePath(name), 12, 1800, 11);
      if (ok) add("DVD with garbled IFO files", at("dvd-ifo-garbled"), Outcome::Either);
    }
    // Packs in the middle of the title's VOB overwritten.
    if (copyFolder(dvd, at("dvd-vob-damaged"))) {
      const QString vob = dvdFile(at("dvd-vob-damaged"), "VTS_01_1.VOB");
      const qint64 size = QFileInfo(vob).size();
      // The mask rounds the middle down to a 2048-byte pack boundary: a size of 1000000 gives
      // 500000, then 499712. The 64 KiB of noise then cover 32 whole packs.
      if (!vob.isEmpty() && garble(vob, (size / 2) & ~qint64(2047), 64 * 1024, 13)) {
        // Two inputs share this one copy: the folder, whose IFO files are intact, and the damaged
        // VOB opened by itself.
        add("DVD with damaged VOB packs", at("dvd-vob-damaged"), Outcome::Loads);
        add("damaged VOB file", vob, Outcome::Either);
      }
    }
    const QString iso = fixtureDvdIso();
    if (!iso.isEmpty() && writeFile(at("cut-dvd.iso"), readFile(iso).left(96 * 1024)))
      add("DVD image cut short", at("cut-dvd.iso"), Outcome::Fails);
  }

  // -- folders ---------------------------------------------------------------------------
  const QString plain = at("Holiday clips");
  // Two items are expected, beach.mp4 and song.mp3: the text file and the clip in the nested
  // folder don't count.
  if (QDir().mkpath(plain + "/nested") && QFile::copy(mp4, plain + "/beach.mp4") &&
      QFile::copy(mp3, plain + "/song.mp3") && QFile::copy(mp4, plain + "/nested/deeper.mp4") &&
      writeFile(plain + "/list.txt", "beach\n"))
    add("plain folder of media files", plain, Outcome::Loads, true, 2);

  return out;
}

// One line per entry: relative path, kind, size, modification time in nanoseconds and octal mode,
// such as "song.mp3 f 5000 1700000000000000000 644". Folders have lines too, so adding or removing
// a file also shows in its parent's time.
QStringList folderListing(const QString& folder) {
  QStringList lines;
  // The System flag brings in pipes and dangling links, which QDir otherwise leaves out. Links to
  // folders are not followed, so a loop can't trap the walk.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  const QDir base(folder);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    // lstat describes a link itself, not its target, so looping and dangling links still get a
    // full line.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
      lines << base.relativeFilePath(path) + QStringLiteral(" ?");
      continue;
    }
    const char kind = S_ISDIR(st.st_mode)    ? 'd'
                      : S_ISLNK(st.st_mode)  ? 'l'
                      : S_ISFIFO(st.st_mode) ? 'p'
                                             : 'f';
    lines << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(base.relativeFilePath(path))
                 .arg(kind)
                 .arg(qint64(st.st_size))
                 .arg(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec)
                 .arg(st.st_mode & 07777, 0, 8);
  }
  // Directory order isn't fixed, so without sorting two listings of an unchanged tree could
  // differ.
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace testsupport
