/* Put in front of the analyzer library with LD_PRELOAD: no instance can be
   made, as when the machine is out of memory. */
#include "xanalyze/xanalyze.h"

int32_t xanalyzer_new(xanalyzer_handle *handle) {
  if (handle) *handle = 0;
  return XANALYZE_ERR_NO_MEMORY;
}
