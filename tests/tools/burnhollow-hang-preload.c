/* Loaded with LD_PRELOAD into the programs a DVD copy job starts: the one
 * named by BURNHOLLOW_TEST_HANG (e.g. "genisoimage", "xorriso") writes its
 * process id and its start time (field 22 of /proc/<pid>/stat, which tells
 * it from a later process given the same number) as a line "pid start" to
 * the file BURNHOLLOW_TEST_HANG_MARK and then waits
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
  /* The start time: the 20th field after the name, which ends at the last ')'. */
  char stat[1024];
  const char* start = "0";
  int sfd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  ssize_t slen = sfd >= 0 ? read(sfd, stat, sizeof stat - 1) : -1;
  if (sfd >= 0) close(sfd);
  if (slen > 0) {
    stat[slen] = 0;
    char* at = strrchr(stat, ')');
    for (int field = 2; at && field < 22; ++field) at = strchr(at + 1, ' ');
    if (at) {
      char* end = strchr(at + 1, ' ');
      if (end) *end = 0;
      start = at + 1;
    }
  }
  int fd = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    char line[64];
    int n = snprintf(line, sizeof line, "%ld %s\n", (long)getpid(), start);
    if (n > 0 && write(fd, line, (size_t)n) < 0) {
      /* nothing to do: the test then times out waiting for the mark */
    }
    close(fd);
  }
  for (;;) pause();
}
