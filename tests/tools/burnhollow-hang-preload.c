/* Loaded with LD_PRELOAD into the programs a DVD copy job starts: the one
 * named by BURNHOLLOW_TEST_HANG (e.g. "genisoimage", "xorriso") writes its
 * process id as a line to the file BURNHOLLOW_TEST_HANG_MARK and then waits
 * for ever, so that a test finds it running at a known moment. With
 * BURNHOLLOW_TEST_HANG_ARG set, only a run that has an argument containing
 * that text hangs. Every other program runs as usual. */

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
  const char* arg = getenv("BURNHOLLOW_TEST_HANG_ARG");
  if (!name || !mark || strcmp(name, program_invocation_short_name) != 0) return;
  if (arg && *arg) {
    char cmdline[8192];
    int matched = 0;
    int cfd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (cfd < 0) return;
    ssize_t len = read(cfd, cmdline, sizeof cmdline - 1);
    close(cfd);
    for (ssize_t at = 0; len > 0 && at < len; at += (ssize_t)strlen(cmdline + at) + 1) {
      cmdline[len] = 0;
      if (strstr(cmdline + at, arg)) matched = 1;
    }
    if (!matched) return;
  }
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
