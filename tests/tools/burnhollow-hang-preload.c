/* Loaded with LD_PRELOAD into the programs a DVD copy job starts: the one
 * named by BURNHOLLOW_TEST_HANG (e.g. "genisoimage", "xorriso") writes its
 * process id as a line to the file BURNHOLLOW_TEST_HANG_MARK and then waits
 * for ever, so that a test finds it running at a known moment. Every other
 * program runs as usual. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void burnhollowHang(void) {
  const char* name = getenv("BURNHOLLOW_TEST_HANG");
  const char* mark = getenv("BURNHOLLOW_TEST_HANG_MARK");
  if (!name || !mark || strcmp(name, program_invocation_short_name) != 0) return;
  int fd = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char line[32];
    int n = snprintf(line, sizeof line, "%ld\n", (long)getpid());
    if (n > 0 && write(fd, line, (size_t)n) < 0) {
      /* nothing to do: the test then times out waiting for the mark */
    }
    close(fd);
  }
  for (;;) pause();
}
