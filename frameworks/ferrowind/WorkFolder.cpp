/*
 * Makes a uniquely named scratch folder, writes files into it and deletes the whole tree
 * afterwards. An empty path_ means there is no folder: create() sets it and remove() clears it.
 * write() needs a successful create() first, since with an empty path_ a name would land in the
 * root folder.
 */
#include "WorkFolder.h"

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdtemp fills in the X's in place, hence the writable, terminated copy; *made stays untouched on
// failure.
bool makeTemporary(const std::string& pattern, std::string* made) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return false;
  *made = name.data();
  return true;
}

}  // namespace

bool WorkFolder::create(const std::string& target, std::string* error) {
  remove();
  // Without its trailing slashes "/out/" has the parent "/"; with them parentOf would give "/out"
  // again.
  std::string base = target;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A short name of its own: the target's name may be long or hostile.
  // Inside the target first: the caller owns that folder and removes it
  // with everything in it when a killed build left it behind; beside it
  // only when the target cannot hold it.
  const std::string inside = base + "/.ferrowind-XXXXXX";
  if (makeTemporary(inside, &path_)) return true;
  // Kept because the second attempt overwrites errno; the message reports the first failure.
  const int e = errno;
  const std::string beside = parentOf(base) + "/.ferrowind-XXXXXX";
  if (makeTemporary(beside, &path_)) return true;
  if (error)
    *error = "cannot make a work folder in \"" + base + "\" (" + nameOf(inside) +
             "): " + std::strerror(e);
  return false;
}

void WorkFolder::remove() {
  if (path_.empty()) return;
  removeTree(path_);
  path_.clear();
}

bool WorkFolder::write(const std::string& name, const std::string& bytes,
                       std::string* error) const {
  const std::string path = file(name);
  auto fail = [&](int e) {
    if (error) *error = "cannot write \"" + path + "\": " + std::strerror(e);
    return false;
  };
  // O_EXCL makes a name already in the folder fail with EEXIST.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(errno);
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so a full disk is reported.
      const int e = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return fail(e);
    }
    at += size_t(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return fail(errno);
  return true;
}

void WorkFolder::removeTree(const std::string& path) {
  ::nftw(
      path.c_str(),
      [](const char* file, const struct stat*, int type, struct FTW*) {
        // FTW_DEPTH visits a folder after its contents, so rmdir finds it empty.
        if (type == FTW_DP)
          ::rmdir(file);
        else
          ::unlink(file);
        // Zero continues the walk even when an entry could not be removed.
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}
