// kavelmund-list: the catalogue without a window, for scripts and for
// cataloguing many discs in a row.

#include <QCoreApplication>
#include <iostream>

#include "common/version.h"
#include "tools/kavelmund-list/list_request.h"
#include "tools/kavelmund-list/run_list.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("kavelmund-list");
  QCoreApplication::setApplicationVersion(kav::kVersion);
  std::ios::sync_with_stdio(false);

  const kav::ParsedArguments parsed = kav::parse_arguments(app);
  if (!parsed.error.empty()) {
    std::cerr << "kavelmund-list: " << parsed.error << "\nTry 'kavelmund-list --help'.\n";
    return kav::kExitUsage;
  }
  return kav::run_list(parsed.request);
}
