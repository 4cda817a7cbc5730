/* Loaded with LD_PRELOAD into the programs a DVD copy job starts: the one
 * named by BURNHOLLOW_TEST_HANG (e.g. "genisoimage", "xorriso") hands the
 * test a pidfd of itself and then waits for ever, so that a test finds it
 * running at a known moment. With BURNHOLLOW_TEST_HANG_ARG set, only a run
 * that has an argument containing that text hangs. Every other program runs
 * as usual.
 *
 * The pidfd goes as SCM_RIGHTS, with the process id as text, in one datagram
 * to the socket named by BURNHOLLOW_TEST_HANG_SOCKET. A test signals the hung
 * program only through it: the program is not the test's child, so once it
 * has ended it is reaped elsewhere and its number may already belong to
 * another process, which a pidfd never reaches. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

static int hasArgument(const char* arg) {
  char cmdline[8192];
  int matched = 0;
  int cfd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (cfd < 0) return 0;
  ssize_t len = read(cfd, cmdline, sizeof cmdline - 1);
  close(cfd);
  if (len <= 0) return 0;
  cmdline[len] = 0;
  for (ssize_t at = 0; at < len; at += (ssize_t)strlen(cmdline + at) + 1)
    if (strstr(cmdline + at, arg)) matched = 1;
  return matched;
}

static void handOverIdentity(const char* path) {
  struct sockaddr_un addr;
  if (strlen(path) >= sizeof addr.sun_path) return;
  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, path);
  int pidfd = (int)syscall(SYS_pidfd_open, getpid(), 0);
  if (pidfd < 0) return;
  int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s >= 0) {
    char text[32];
    int n = snprintf(text, sizeof text, "%ld", (long)getpid());
    struct iovec iov = {text, (size_t)(n > 0 ? n : 0)};
    union {
      char buf[CMSG_SPACE(sizeof(int))];
      struct cmsghdr align;
    } control;
    memset(&control, 0, sizeof control);
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_name = &addr;
    msg.msg_namelen = sizeof addr;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.buf;
    msg.msg_controllen = sizeof control.buf;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &pidfd, sizeof(int));
    while (sendmsg(s, &msg, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    /* On failure the test never hears of this program and times out
     * waiting for it, naming what it waited for. */
    close(s);
  }
  close(pidfd);
}

__attribute__((constructor)) static void burnhollowHang(void) {
  const char* name = getenv("BURNHOLLOW_TEST_HANG");
  const char* socketPath = getenv("BURNHOLLOW_TEST_HANG_SOCKET");
  const char* arg = getenv("BURNHOLLOW_TEST_HANG_ARG");
  if (!name || !socketPath || strcmp(name, program_invocation_short_name) != 0) return;
  if (arg && *arg && !hasArgument(arg)) return;
  handOverIdentity(socketPath);
  for (;;) pause();
}
