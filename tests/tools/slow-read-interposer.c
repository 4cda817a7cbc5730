/* Linked into a test program: its read(), pread() and pread64() take the
 * place of the C library's for the whole process (the copy engine loaded
 * with dlopen and libdvdread included). While slowReadsStart() is in
 * force, every read of a file whose path begins with the given folder
 * first sleeps the given time, like a damaged disc or a stalled share; all
 * other reads go straight to the system. slowReadsWaiting() tells how many
 * reads are sleeping right now, so a test can act while one is under way;
 * slowReadsStop() lets the sleeping ones come back at once, so a test says
 * when a stalled read returns. */

#define _GNU_SOURCE
#include "slow-read-interposer.h"

#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static char gFolder[4096];
static char gThread[16];  /* "" every thread */
static atomic_int gDelayMs;
static atomic_int gWaiting;
static atomic_long gSlowed;
static atomic_long gStops; /* slowReadsStop() calls so far */

void slowReadsStartOnThreads(const char* folder, int delayMs, const char* threadName) {
  atomic_store(&gDelayMs, 0);
  snprintf(gFolder, sizeof gFolder, "%s/", folder);
  snprintf(gThread, sizeof gThread, "%s", threadName ? threadName : "");
  atomic_store(&gDelayMs, delayMs);
}

void slowReadsStart(const char* folder, int delayMs) {
  slowReadsStartOnThreads(folder, delayMs, "");
}

void slowReadsStop(void) {
  atomic_store(&gDelayMs, 0);
  atomic_fetch_add(&gStops, 1);
}

int slowReadsWaiting(void) { return atomic_load(&gWaiting); }

long slowReadsCount(void) { return atomic_load(&gSlowed); }

static void slowDown(int fd) {
  const int delay = atomic_load(&gDelayMs);
  if (delay <= 0) return;
  if (gThread[0]) {
    char name[16] = {0};
    if (prctl(PR_GET_NAME, name) != 0 || strcmp(name, gThread) != 0) return;
  }
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = 0;
  if (strncmp(path, gFolder, strlen(gFolder)) != 0) return;
  const long stops = atomic_load(&gStops);
  atomic_fetch_add(&gWaiting, 1);
  atomic_fetch_add(&gSlowed, 1);
  /* In short steps, so that a stop ends the sleep. */
  struct timespec end;
  clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_sec += delay / 1000;
  end.tv_nsec += (long)(delay % 1000) * 1000000L;
  if (end.tv_nsec >= 1000000000L) {
    end.tv_sec += 1;
    end.tv_nsec -= 1000000000L;
  }
  while (atomic_load(&gStops) == stops) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec >= end.tv_nsec)) break;
    const struct timespec step = {0, 10 * 1000000L};
    nanosleep(&step, NULL);
  }
  atomic_fetch_sub(&gWaiting, 1);
}

ssize_t read(int fd, void* buffer, size_t count) {
  slowDown(fd);
  return syscall(SYS_read, fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  slowDown(fd);
  return syscall(SYS_pread64, fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  slowDown(fd);
  return syscall(SYS_pread64, fd, buffer, count, offset);
}
