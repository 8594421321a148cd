/*
 * Gives each check status the word lists and scripts read.
 */
#include "common/check_report.h"

namespace kav {

const char* check_status_name(CheckStatus status) {
  switch (status) {
    case CheckStatus::sound: return "sound";
    case CheckStatus::note: return "note";
    case CheckStatus::damaged: return "damaged";
    case CheckStatus::unreadable: return "unreadable";
  }
  // A value outside the enum reads as unreadable.
  return "unreadable";
}

}  // namespace kav
