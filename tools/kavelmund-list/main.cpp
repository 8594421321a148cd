// kavelmund-list: the catalogue without a window, for scripts and for
// cataloguing many discs in a row.

#include <clocale>
#include <iostream>

#include "tools/kavelmund-list/list_request.h"
#include "tools/kavelmund-list/run_list.h"

int main(int argc, char** argv) {
  // The user's locale, as Qt's application object took it when the tool
  // had one: the system's messages (strerror) in the user's language.
  std::setlocale(LC_ALL, "");
  std::ios::sync_with_stdio(false);

  const kav::ParsedArguments parsed = kav::parse_arguments(argc, argv);
  if (!parsed.error.empty()) {
    std::cerr << "kavelmund-list: " << parsed.error << "\nTry 'kavelmund-list --help'.\n";
    return kav::kExitUsage;
  }
  return kav::run_list(parsed.request);
}
