// kavelmund-list: the catalogue without a window, for scripts and for
// cataloguing many discs in a row.

#include <clocale>
#include <cstdio>
#include <string>

#include "tools/kavelmund-list/list_request.h"
#include "tools/kavelmund-list/run_list.h"

int main(int argc, char** argv) {
  // The user's locale, as Qt's application object took it when the tool
  // had one: the system's messages (strerror) in the user's language.
  // Standard error is written with stdio alone: the C++ streams' set-up
  // would cost a short run a fifth of its time.
  std::setlocale(LC_ALL, "");

  const kav::ParsedArguments parsed = kav::parse_arguments(argc, argv);
  if (!parsed.error.empty()) {
    const std::string told = "kavelmund-list: " + parsed.error + "\nTry 'kavelmund-list --help'.\n";
    std::fwrite(told.data(), 1, told.size(), stderr);
    return kav::kExitUsage;
  }
  return kav::run_list(parsed.request);
}
