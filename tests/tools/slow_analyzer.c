/* Put in front of the analyzer library with LD_PRELOAD: every file takes a
   fifth of a second and is refused, so that a search lasts long enough to be
   stopped from outside. */
#include <time.h>

#include "xanalyze/xanalyze.h"

int32_t xanalyzer_process_file_at(xanalyzer_handle handle, int dirfd, const char *name,
                                  xanalyze_record *record) {
  (void)handle;
  (void)dirfd;
  (void)name;
  (void)record;
  const struct timespec fifth = {0, 200000000};
  nanosleep(&fifth, 0);
  return XANALYZE_ERR_NOT_MPEG;
}
