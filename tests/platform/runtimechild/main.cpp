// Asks for the runtime folder at the moments the test releases it, so that
// several of these ask at once, round after round. Prints "ready" when it
// waits for the first round. Each round is released by one byte on standard
// input (even rounds) or on descriptor 3 (odd rounds): the test writes one
// byte per process, so that no process takes two of a round. The answer of
// platform::Paths::runtime() follows on one line. Ends when its input ends.
// TMPDIR, XDG_STATE_HOME and the absence of XDG_RUNTIME_DIR come from the
// test.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include "Paths.h"

// This rename() takes the place of the C library's for the runtime-folder
// code linked into the program: it first sleeps, as a process does that
// loses the processor between finding the record stale and replacing it.
// Processes released together then all find it stale before any of them
// has replaced it, however quickly each one runs.
extern "C" int rename(const char* from, const char* to) noexcept {
  ::usleep(20 * 1000);
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {
bool writeAll(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}
}  // namespace

int main() {
  // What the first file look-up sets up is done before the wait, so that
  // every process starts the question from the same point.
  (void)QFileInfo::exists(platform::Paths::state());
  if (!writeAll("ready\n")) return 2;
  for (int round = 0;; ++round) {
    char go;
    if (::read(round % 2 == 0 ? STDIN_FILENO : 3, &go, 1) != 1) return 0;
    if (!writeAll(QFile::encodeName(platform::Paths::runtime()) + '\n')) return 2;
  }
}
