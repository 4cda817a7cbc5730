#include "DVDMirror.h"

#include <dirent.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <utility>

namespace {

constexpr size_t kBlock = 2048;  // one DVD logical block
// Blocks per read of the source: large reads keep the copy as fast as the
// source allows; one read is also how long a stop or a pause may wait.
constexpr size_t kChunkBlocks = 512;  // 1 MiB
// Written data is handed to the disk every so often, so that the final sync
// of a large file does not wait for all of it at once.
constexpr uint64_t kWritebackBytes = 32ull << 20;
// The largest IFO or BUP a copy reads. Such a file holds the tables of a
// title set (program chains, at most 999 of some KiB each; cell and VOBU
// address maps of a few bytes per entry): real ones measure some KiB up to
// a few MiB. A file claiming far more is damaged, and reading it whole (as
// the copy and libdvdread do) would cost several times its size in memory.
constexpr int64_t kMaxInfoBytes = 32ll << 20;

// The temporary folder as the programs that load us take it: $TMPDIR when
// it is an absolute path naming an existing folder, else /tmp.
std::string temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  struct stat st {};
  if (tmp && tmp[0] == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
  return "/tmp";
}

void logFromDvdread(void*, dvd_logger_level_t level, const char* format, va_list args) {
  if (level != DVD_LOGGER_LEVEL_ERROR && level != DVD_LOGGER_LEVEL_WARN) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  std::fprintf(stderr, "Harrowfield: libdvdread: %s\n", line);
}

const dvd_logger_cb kLogger = {logFromDvdread};

dvd_reader_t* openDVD(const std::string& source) {
  // libdvdread loses a little memory on a path that is not there.
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return nullptr;
  return DVDOpen2(nullptr, &kLogger, source.c_str());
}

std::string setFileName(int titleSet, const char* suffix) {
  char name[32];
  if (titleSet == 0)
    std::snprintf(name, sizeof name, "VIDEO_TS.%s", suffix);
  else
    std::snprintf(name, sizeof name, "VTS_%02d_0.%s", titleSet, suffix);
  return name;
}

std::string titleVobName(int titleSet, int part) {
  char name[32];
  std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", titleSet, part);
  return name;
}

// Blocks from the start of a VOB file up to the end of its last cell.
uint64_t blocksOfCells(const c_adt_t* table) {
  if (!table || !table->cell_adr_table || table->last_byte + 1 < C_ADT_SIZE) return 0;
  const size_t cells = (table->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
  uint64_t blocks = 0;
  for (size_t i = 0; i < cells; ++i) blocks = std::max<uint64_t>(blocks, uint64_t(table->cell_adr_table[i].last_sector) + 1);
  return blocks;
}

std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The size of a title set's IFO (or BUP) when it is there and of a size
// DVDs have.
std::optional<uint64_t> infoSizeOf(dvd_reader_t* dvd, int titleSet, bool backup) {
  dvd_stat_t st{};
  if (DVDFileStat(dvd, titleSet, backup ? DVD_READ_INFO_BACKUP_FILE : DVD_READ_INFO_FILE, &st) !=
          0 ||
      st.size <= 0)
    return std::nullopt;
  if (st.size > kMaxInfoBytes) {
    std::fprintf(
        stderr,
        "Harrowfield: %s claims %lld bytes, more than any DVD has; it counts as unreadable\n",
        setFileName(titleSet, backup ? "BUP" : "IFO").c_str(), static_cast<long long>(st.size));
    return std::nullopt;
  }
  return uint64_t(st.size);
}

// The whole IFO (or BUP), when it is of a size DVDs have and reads whole.
std::optional<std::vector<uint8_t>> readInfoBytes(dvd_reader_t* dvd, int titleSet, bool backup) {
  const std::optional<uint64_t> size = infoSizeOf(dvd, titleSet, backup);
  if (!size) return std::nullopt;
  dvd_file_t* file =
      DVDOpenFile(dvd, titleSet, backup ? DVD_READ_INFO_BACKUP_FILE : DVD_READ_INFO_FILE);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(*size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = DVDReadBytes(file, bytes.data() + done, bytes.size() - done);
    if (got <= 0) break;
    done += size_t(got);
  }
  DVDCloseFile(file);
  if (done != bytes.size()) return std::nullopt;
  return bytes;
}

bool writeWhole(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += size_t(put);
  }
  return true;
}

// A name libdvdread opens a file of a DVD by, in any case:
// VIDEO_TS.{IFO,BUP,VOB} and VTS_nn_p.{IFO,BUP,VOB}.
bool isDVDFileName(const char* name) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (std::strlen(name) != 12 || name[8] != '.') return false;
  const bool manager = strncasecmp(name, "VIDEO_TS", 8) == 0;
  const bool titleSet = strncasecmp(name, "VTS_", 4) == 0 && digit(name[4]) && digit(name[5]) &&
                        name[6] == '_' && digit(name[7]);
  if (!manager && !titleSet) return false;
  const char* suffix = name + 9;
  return strcasecmp(suffix, "IFO") == 0 || strcasecmp(suffix, "BUP") == 0 ||
         strcasecmp(suffix, "VOB") == 0;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isVideoTsName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.find_last_of('/');
  const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  return strcasecmp(base.c_str(), "VIDEO_TS") == 0;
}

}  // namespace

void DVDMirror::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

// libdvdread's tables of a title set's information file. ifoOpen reads the
// IFO and, when that fails, the BUP, each as far as its tables claim: it is
// handed the source only when both files are of a size DVDs have. When just
// one of them is (the other missing, unreadable or oversized), the tables
// come from that one's bytes, read within the bound and given to libdvdread
// alone, as the IFO of a scratch folder in the temporary folder that is
// gone again once the file is read. Null when neither gives the tables.
class DVDMirror::InfoTables {
 public:
  InfoTables(dvd_reader_t* dvd, int titleSet, bool infoUsable, bool backupUsable) {
    if (infoUsable && backupUsable)
      ifo_ = ifoOpen(dvd, titleSet);
    else if (infoUsable || backupUsable)
      openFromBytes(dvd, titleSet, backupUsable);
  }
  ~InfoTables() {
    if (ifo_) ifoClose(ifo_);
    if (scratch_) DVDClose(scratch_);
  }
  InfoTables(const InfoTables&) = delete;
  InfoTables& operator=(const InfoTables&) = delete;

  ifo_handle_t* get() const { return ifo_; }

 private:
  void openFromBytes(dvd_reader_t* dvd, int titleSet, bool backup) {
    const std::optional<std::vector<uint8_t>> bytes = readInfoBytes(dvd, titleSet, backup);
    if (!bytes) return;
    const std::string tmp = temporaryFolder();
    std::string root = tmp + "/harrowfield-XXXXXX";
    if (!::mkdtemp(root.data())) {
      std::fprintf(stderr, "Harrowfield: cannot make a scratch folder in %s: %s\n", tmp.c_str(),
                   std::strerror(errno));
      return;
    }
    const std::string folder = root + "/VIDEO_TS";
    const std::string file = folder + "/" + setFileName(titleSet, "IFO");
    bool written = false;
    if (::mkdir(folder.c_str(), 0700) == 0) {
      const int fd =
          ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        written = writeWhole(fd, *bytes);
        ::close(fd);
      }
    }
    if (written) {
      scratch_ = DVDOpen2(nullptr, &kLogger, folder.c_str());
      if (scratch_) ifo_ = ifoOpen(scratch_, titleSet);
    } else {
      std::fprintf(stderr, "Harrowfield: cannot write a scratch copy of %s into %s\n",
                   setFileName(titleSet, backup ? "BUP" : "IFO").c_str(), root.c_str());
    }
    // ifoOpen has read the tables it keeps: the scratch copy goes at once.
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
    ::rmdir(root.c_str());
  }

  ifo_handle_t* ifo_ = nullptr;
  dvd_reader_t* scratch_ = nullptr;
};

bool DVDMirror::isReadableDVD(const std::string& source) {
  if (source.empty()) return false;
  dvd_reader_t* dvd = openDVD(source);
  if (!dvd) return false;
  bool ok = false;
  {
    const bool info = infoSizeOf(dvd, 0, false).has_value();
    const bool backup = infoSizeOf(dvd, 0, true).has_value();
    const InfoTables vmg(dvd, 0, info, backup);
    ok = vmg.get() != nullptr;
  }
  DVDClose(dvd);
  return ok;
}

std::string DVDMirror::irregularDVDFile(const std::string& source) {
  if (source.empty() || !isFolder(source)) return {};
  // libdvdread looks a file up by name, in any case, in the folder itself,
  // then in its VIDEO_TS, then in its video_ts: whichever entry it finds
  // there it opens.
  for (const char* under : {"", "/VIDEO_TS", "/video_ts"}) {
    const std::string folder = source + under;
    if (*under && !isFolder(folder)) continue;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
      if (!isDVDFileName(entry->d_name)) continue;
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
        found = folder + "/" + entry->d_name;
        break;
      }
    }
    ::closedir(dir);
    if (!found.empty()) return found;
  }
  return {};
}

bool DVDMirror::destinationIsSourceFolder(const std::string& source, const std::string& destination) {
  struct stat src {};
  struct stat dst {};
  if (::stat(source.c_str(), &src) != 0 || !S_ISDIR(src.st_mode)) return false;
  if (::stat(destination.c_str(), &dst) != 0) return false;  // made by the copy: a new folder
  if (sameFile(src, dst)) return true;
  // A VIDEO_TS source copied into the folder that holds it.
  const std::string output = destination + "/VIDEO_TS";
  struct stat out {};
  return isVideoTsName(source) && ::stat(output.c_str(), &out) == 0 && sameFile(out, src);
}

DVDMirror::DVDMirror(std::string source, std::string destination, Control& control)
    : source_(std::move(source)), destination_(std::move(destination)), control_(control) {}

DVDMirror::~DVDMirror() {
  for (int fd : unsynced_) ::close(fd);
  if (outputFolder_ >= 0) ::close(outputFolder_);
  if (dvd_) DVDClose(dvd_);
}

void DVDMirror::run() {
  try {
    void* memory = nullptr;
    if (posix_memalign(&memory, 4096, kChunkBlocks * kBlock) != 0) {
      std::fprintf(stderr, "Harrowfield: out of memory\n");
      fail(SourceUnreadable);
      return;
    }
    buffer_.reset(static_cast<uint8_t*>(memory));
    if (!readStructure()) return;
    control_.send(Starting, 0, 0);
    if (!prepareOutput()) return;
    control_.send(Progress, 0, 0);
    for (const TitleSet& set : sets_)
      if (!copyTitleSet(set)) return;
    if (!syncFolders()) return;
    control_.send(Progress, 100, 0);
    control_.send(Finished, 0, 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Harrowfield: copy failed: %s\n", e.what());
    fail(SourceUnreadable);
  }
}

bool DVDMirror::readStructure() {
  dvd_ = openDVD(source_);
  if (!dvd_) {
    std::fprintf(stderr, "Harrowfield: %s does not open as a DVD\n", source_.c_str());
    return fail(NotDVD);
  }
  control_.send(ReadingInfo, 0, 0);
  std::optional<uint64_t> vmgInfoBytes;
  auto vmgTables = infoTables(0, &vmgInfoBytes);
  if (!vmgTables) return fail(InfoUnreadable, 0);
  const ifo_handle_t* vmg = vmgTables->get();
  const int count = vmg->vmgi_mat->vmg_nr_of_title_sets;
  if (count < 1 || count > 99) {
    std::fprintf(stderr, "Harrowfield: the video manager names %d title sets\n", count);
    return fail(NotDVD);
  }
  std::vector<uint32_t> firstTitle(size_t(count) + 1, 0);
  if (vmg->tt_srpt) {
    for (int i = 0; i < vmg->tt_srpt->nr_of_srpts; ++i) {
      const int set = vmg->tt_srpt->title[i].title_set_nr;
      if (set >= 1 && set <= count && firstTitle[size_t(set)] == 0) firstTitle[size_t(set)] = uint32_t(i + 1);
    }
  }

  for (int n = 0; n <= count; ++n) {
    std::unique_ptr<InfoTables> tables = n == 0 ? std::move(vmgTables) : nullptr;
    std::optional<uint64_t> infoBytes = vmgInfoBytes;
    if (n > 0) {
      if (!control_.proceed()) return stopped();
      control_.send(ReadingInfo, uint32_t(n), 0);
      tables = infoTables(n, &infoBytes);
      if (!tables) return fail(InfoUnreadable, uint32_t(n));
    }
    // The blocks the cells of the menus and titles lie in.
    const ifo_handle_t* ifo = tables->get();
    const uint64_t menuBlocksNeeded = blocksOfCells(ifo->menu_c_adt);
    const uint64_t titleBlocksNeeded = n > 0 ? blocksOfCells(ifo->vts_c_adt) : 0;
    tables.reset();

    TitleSet set;
    set.number = n;
    set.firstTitle = firstTitle[size_t(n)];
    set.infoBytes = *infoBytes;
    dvd_stat_t st{};
    if (DVDFileStat(dvd_, n, DVD_READ_MENU_VOBS, &st) == 0) {
      set.hasMenu = true;
      set.menuBytes = uint64_t(st.size);
    }
    uint64_t titleBytes = 0;
    if (n > 0 && DVDFileStat(dvd_, n, DVD_READ_TITLE_VOBS, &st) == 0) {
      for (int part = 0; part < st.nr_parts && part < 9; ++part) {
        set.titleParts.push_back(uint64_t(st.parts_size[part]));
        titleBytes += uint64_t(st.parts_size[part]);
      }
    }
    // A VOB file missing or cut short on the source: the copy would lack
    // what the IFO points at.
    if (set.menuBytes / kBlock < menuBlocksNeeded || titleBytes / kBlock < titleBlocksNeeded) {
      std::fprintf(stderr, "Harrowfield: the VOB files of %s are missing or cut short on the source\n",
                   setFileName(n, "IFO").c_str());
      return fail(SourceUnreadable);
    }
    totalBytes_ += 2 * set.infoBytes + set.menuBytes + titleBytes;
    sets_.push_back(std::move(set));
  }
  return true;
}

bool DVDMirror::prepareOutput() {
  if (destination_.empty()) return failCreate(ENOENT);
  // The destination folder and the folders above it, as far as they are missing.
  for (size_t pos = destination_.find('/', 1);; pos = destination_.find('/', pos + 1)) {
    const std::string prefix = destination_.substr(0, pos);
    if (!prefix.empty() && prefix.back() != '/') {
      if (::mkdir(prefix.c_str(), 0777) == 0) {
        syncDirs_.push_back(parentFolder(prefix));
      } else if (errno == EEXIST) {
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return failCreate(ENOTDIR);
      } else {
        const int error = errno;
        std::fprintf(stderr, "Harrowfield: cannot make the folder %s: %s\n", prefix.c_str(), std::strerror(error));
        return failCreate(error);
      }
    }
    if (pos == std::string::npos) break;
  }
  const int folder = ::open(destination_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return failCreate(errno);
  if (::mkdirat(folder, "VIDEO_TS", 0777) == 0) {
    syncDirs_.push_back(destination_);
  } else if (errno != EEXIST) {
    const int error = errno;
    ::close(folder);
    std::fprintf(stderr, "Harrowfield: cannot make %s/VIDEO_TS: %s\n", destination_.c_str(), std::strerror(error));
    return failCreate(error);
  }
  // Never through a link: the files go into this very folder.
  outputFolder_ = ::openat(folder, "VIDEO_TS", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int error = errno;
  ::close(folder);
  if (outputFolder_ < 0) {
    std::fprintf(stderr, "Harrowfield: cannot open %s/VIDEO_TS: %s\n", destination_.c_str(), std::strerror(error));
    return failCreate(error);
  }
  return true;
}

std::unique_ptr<DVDMirror::InfoTables> DVDMirror::infoTables(int titleSet,
                                                             std::optional<uint64_t>* bytes) {
  // The sizes are asked before libdvdread opens a file: it may read one
  // whole, and a damaged one may claim any size.
  const std::optional<uint64_t> info = infoSizeOf(dvd_, titleSet, false);
  const std::optional<uint64_t> backup = infoSizeOf(dvd_, titleSet, true);
  if (!info && !backup) {
    std::fprintf(stderr, "Harrowfield: %s and its backup are both missing or of no DVD's size\n",
                 setFileName(titleSet, "IFO").c_str());
    return nullptr;
  }
  auto tables = std::make_unique<InfoTables>(dvd_, titleSet, info.has_value(), backup.has_value());
  if (!tables->get()) {
    std::fprintf(stderr, "Harrowfield: %s reads as no information file, nor does its backup\n",
                 setFileName(titleSet, "IFO").c_str());
    return nullptr;
  }
  // What the copy's IFO will take: the IFO's size, else the BUP's.
  *bytes = info ? info : backup;
  return tables;
}

std::optional<std::vector<uint8_t>> DVDMirror::readInfoFile(int titleSet, bool backup) {
  return readInfoBytes(dvd_, titleSet, backup);
}

bool DVDMirror::copyTitleSet(const TitleSet& set) {
  const int n = set.number;
  const std::string infoName = setFileName(n, "IFO");
  if (!control_.proceed()) return stopped();
  control_.send(CopyingInfo, uint32_t(n), 0);
  std::optional<std::vector<uint8_t>> info = readInfoFile(n, false);
  std::optional<std::vector<uint8_t>> backup = readInfoFile(n, true);
  if (!info && !backup) {
    std::fprintf(stderr, "Harrowfield: %s and its backup are both unreadable\n", infoName.c_str());
    return fail(InfoUnreadable, uint32_t(n));
  }
  if (!info)
    std::fprintf(stderr, "Harrowfield: %s is unreadable, written from its backup\n", infoName.c_str());
  else if (!backup)
    std::fprintf(stderr, "Harrowfield: %s is unreadable, written from its IFO\n", setFileName(n, "BUP").c_str());
  const bool twins = info && backup;
  const int fd = createFile(infoName);
  if (fd < 0) return false;
  if (!twins) {
    // One of the two is all there is: it is written only when it reads as
    // an information file, as the players' library reads it.
    if (!info) info = backup;
    if (!rewrite(fd, *info)) return closeAfterFailure(fd);
    if (!readsAsInfoFile(n)) {
      std::fprintf(stderr, "Harrowfield: %s and its backup are both unreadable or damaged\n",
                   infoName.c_str());
      ::close(fd);
      return fail(InfoUnreadable, uint32_t(n));
    }
    backup = info;
  } else if (*info != *backup) {
    // The two copies differ: each in turn becomes the copy's IFO and is read
    // back as the players' library reads it; a damaged one is replaced by
    // the sound one.
    if (!rewrite(fd, *info)) return closeAfterFailure(fd);
    const bool infoSound = readsAsInfoFile(n);
    if (!rewrite(fd, *backup)) return closeAfterFailure(fd);
    const bool backupSound = readsAsInfoFile(n);
    if (!infoSound && !backupSound) {
      std::fprintf(stderr, "Harrowfield: %s and its backup are both damaged\n", infoName.c_str());
      ::close(fd);
      return fail(InfoUnreadable, uint32_t(n));
    }
    if (!infoSound) {
      std::fprintf(stderr, "Harrowfield: %s is damaged, written from its backup\n", infoName.c_str());
      info = backup;
    } else if (!backupSound) {
      std::fprintf(stderr, "Harrowfield: %s is damaged, written from its IFO\n", setFileName(n, "BUP").c_str());
      backup = info;
    }
  }
  if (!rewrite(fd, *info)) return closeAfterFailure(fd);
  if (!finishFile(fd)) return false;
  addProgress(info->size());
  if (set.hasMenu) {
    control_.send(CopyingMenu, uint32_t(n), 0);
    if (!copyVobs(n, true, {set.menuBytes}, setFileName(n, "VOB"))) return false;
  }
  if (!set.titleParts.empty()) {
    control_.send(CopyingTitle, uint32_t(n), set.firstTitle);
    if (!copyVobs(n, false, set.titleParts, titleVobName(n, 1))) return false;
  }
  return writeFile(setFileName(n, "BUP"), backup->data(), backup->size()) && syncFiles();
}

bool DVDMirror::copyVobs(int titleSet, bool menu, const std::vector<uint64_t>& parts, const std::string& firstName) {
  uint64_t total = 0;
  for (uint64_t part : parts) total += part;
  dvd_file_t* file = nullptr;
  if (total > 0) {
    file = DVDOpenFile(dvd_, titleSet, menu ? DVD_READ_MENU_VOBS : DVD_READ_TITLE_VOBS);
    if (!file) {
      std::fprintf(stderr, "Harrowfield: cannot open %s on the source\n", firstName.c_str());
      return fail(SourceUnreadable);
    }
  }
  bool ok = true;
  uint64_t block = 0;
  for (size_t i = 0; i < parts.size() && ok; ++i) {
    if (parts[i] % kBlock != 0)
      std::fprintf(stderr, "Harrowfield: part %zu of title set %d is not made of whole blocks\n", i + 1, titleSet);
    const uint64_t blocks = parts[i] / kBlock;
    ok = copyBlocksTo(file, block, blocks, menu ? firstName : titleVobName(titleSet, int(i) + 1));
    block += blocks;
  }
  if (file) DVDCloseFile(file);
  return ok;
}

bool DVDMirror::copyBlocksTo(dvd_file_s* file, uint64_t firstBlock, uint64_t blocks, const std::string& name) {
  const int fd = createFile(name);
  if (fd < 0) return false;
  uint64_t done = 0;
  uint64_t handedOver = 0;  // bytes already handed to the disk
  while (done < blocks) {
    if (!control_.proceed()) {
      ::close(fd);
      return stopped();
    }
    const size_t count = size_t(std::min<uint64_t>(kChunkBlocks, blocks - done));
    const ssize_t got = DVDReadBlocks(file, int(firstBlock + done), count, buffer_.get());
    if (got != ssize_t(count)) {
      ::close(fd);
      std::fprintf(stderr, "Harrowfield: reading %s failed at block %llu\n", name.c_str(),
                   static_cast<unsigned long long>(done));
      return fail(SourceUnreadable);
    }
    if (!writeAll(fd, buffer_.get(), count * kBlock)) {
      ::close(fd);
      return false;
    }
    done += count;
    addProgress(count * kBlock);
    const uint64_t written = done * kBlock;
    if (written - handedOver >= kWritebackBytes) {
      ::sync_file_range(fd, off64_t(handedOver), off64_t(written - handedOver), SYNC_FILE_RANGE_WRITE);
      handedOver = written;
    }
  }
  return finishFile(fd);
}

bool DVDMirror::writeFile(const std::string& name, const uint8_t* data, size_t size) {
  const int fd = createFile(name);
  if (fd < 0) return false;
  if (!writeAll(fd, data, size)) {
    ::close(fd);
    return false;
  }
  if (!finishFile(fd)) return false;
  addProgress(size);
  return true;
}

int DVDMirror::createFile(const std::string& name) {
  const int fd = ::openat(outputFolder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "Harrowfield: cannot create %s/VIDEO_TS/%s: %s\n", destination_.c_str(), name.c_str(),
                 std::strerror(error));
    failCreate(error);
  }
  return fd;
}

bool DVDMirror::writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      std::fprintf(stderr, "Harrowfield: writing into %s failed: %s\n", destination_.c_str(), std::strerror(error));
      return failWrite(error);
    }
    data += put;
    size -= size_t(put);
  }
  return true;
}

bool DVDMirror::rewrite(int fd, const std::vector<uint8_t>& bytes) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = errno;
    std::fprintf(stderr, "Harrowfield: writing into %s failed: %s\n", destination_.c_str(), std::strerror(error));
    return failWrite(error);
  }
  return writeAll(fd, bytes.data(), bytes.size());
}

bool DVDMirror::closeAfterFailure(int fd) {
  ::close(fd);
  return false;
}

bool DVDMirror::readsAsInfoFile(int titleSet) {
  // Only the IFO is there yet (the BUP comes last), so the library cannot
  // fall back on the backup: its answer is about this very file.
  static const dvd_logger_cb quiet = {[](void*, dvd_logger_level_t, const char*, va_list) {}};
  const std::string folder = destination_ + "/VIDEO_TS";
  dvd_reader_t* copy = DVDOpen2(nullptr, &quiet, folder.c_str());
  if (!copy) return false;
  ifo_handle_t* ifo = ifoOpen(copy, titleSet);
  const bool sound = ifo != nullptr;
  if (ifo) ifoClose(ifo);
  DVDClose(copy);
  return sound;
}

bool DVDMirror::finishFile(int fd) {
  // Its data goes to the disk now; the wait for it comes with the others'
  // at the end of the title set, where one journal commit serves them all.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  unsynced_.push_back(fd);
  return true;
}

bool DVDMirror::syncFiles() {
  int error = 0;
  for (int fd : unsynced_) {
    if (::fsync(fd) != 0 && error == 0) error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  }
  unsynced_.clear();
  if (error == 0) return true;
  std::fprintf(stderr, "Harrowfield: writing into %s failed: %s\n", destination_.c_str(), std::strerror(error));
  return failWrite(error);
}

bool DVDMirror::syncFolders() {
  if (::fsync(outputFolder_) != 0) return failWrite(errno);
  std::set<std::string> done;
  for (const std::string& path : syncDirs_) {
    if (!done.insert(path).second) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;  // a folder above that we may not open: its entry is there all the same
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL && error != EBADF) return failWrite(error);
  }
  return true;
}

void DVDMirror::addProgress(uint64_t bytes) {
  doneBytes_ += bytes;
  if (totalBytes_ == 0) return;
  // 100 is kept for the end, once everything is on the disk.
  const uint32_t percent = uint32_t(std::min<uint64_t>(99, doneBytes_ * 100 / totalBytes_));
  if (percent > lastPercent_) {
    lastPercent_ = percent;
    control_.send(Progress, percent, 0);
  }
}

bool DVDMirror::fail(ErrorCode code, uint32_t second) {
  // One error ends the run: nothing is sent after it.
  if (!failed_) control_.send(Error, code, second);
  failed_ = true;
  return false;
}

bool DVDMirror::failCreate(int error) {
  return fail(error == ENOSPC || error == EDQUOT ? DiskFull : NoPermission);
}

bool DVDMirror::failWrite(int error) {
  return fail(error == EACCES || error == EPERM || error == EROFS ? NoPermission : DiskFull);
}

bool DVDMirror::stopped() {
  std::fprintf(stderr, "Harrowfield: copy stopped\n");
  return fail(Stopped);
}
