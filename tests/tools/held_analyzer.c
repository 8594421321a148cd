/* Put in front of the analyzer library with LD_PRELOAD, with KAV_GATE naming
   a folder that holds a FIFO "held": each file offered is added to the file
   "offered" there, and every file is refused. The first one is held: the
   thread that offered it writes its thread id to the FIFO and waits for a
   SIGINT or SIGTERM sent to it. When that wait ends, the program's handler
   has run on this very thread, so whatever the handler set is seen here
   before the next file could be offered. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "xanalyze/xanalyze.h"

static atomic_int g_first_taken;

static void append_line(const char *folder, const char *file, const char *text) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, file);
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[4200];
  const int n = snprintf(line, sizeof line, "%s\n", text);
  if (n > 0) (void)!write(fd, line, (size_t)n);
  close(fd);
}

int32_t xanalyzer_describe_file_at(xanalyzer_handle handle, int dirfd, const char *name,
                                   xanalyze_facts *facts) {
  (void)handle;
  (void)dirfd;
  (void)facts;
  const char *gate = getenv("KAV_GATE");
  if (!gate) return XANALYZE_ERR_NOT_MPEG;
  append_line(gate, "offered", name);
  if (atomic_exchange(&g_first_taken, 1) == 0) {
    /* Blocked until the wait: a signal that comes before it stays pending
       for this thread instead of being handled and then waited for. */
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    char tid[32];
    snprintf(tid, sizeof tid, "%ld", (long)syscall(SYS_gettid));
    append_line(gate, "held", tid);
    sigsuspend(&before);
    pthread_sigmask(SIG_SETMASK, &before, 0);
  }
  return XANALYZE_ERR_NOT_MPEG;
}
