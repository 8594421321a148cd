/*
 * read-floor: the least any MP3 reader must do per file: open it, read its
 * first 64 KiB and its last 128 bytes, close it. Reads a list of paths
 * (one per line) on standard input, or walks nothing itself, so that a
 * benchmark can time it over the same files as the real programs.
 * Prints the number of files and bytes read to standard error.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(void) {
  static char head[65536];
  char tail[128];
  char *line = NULL;
  size_t cap = 0;
  ssize_t len;
  unsigned long files = 0;
  unsigned long long bytes = 0;
  while ((len = getline(&line, &cap, stdin)) > 0) {
    if (line[len - 1] == '\n') line[--len] = '\0';
    int fd = open(line, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0) {
      ssize_t n = pread(fd, head, sizeof head, 0);
      if (n > 0) bytes += (unsigned long long)n;
      if (st.st_size > (off_t)sizeof tail) {
        n = pread(fd, tail, sizeof tail, st.st_size - (off_t)sizeof tail);
        if (n > 0) bytes += (unsigned long long)n;
      }
    }
    close(fd);
    ++files;
  }
  fprintf(stderr, "read-floor: %lu files, %llu bytes\n", files, bytes);
  return 0;
}
