#include "platform/qt_library.h"

#include <dlfcn.h>

#include <atomic>

#include "platform/volume_label.h"

namespace kav {
namespace {

struct Loaded {
  const QtFunctions* functions = nullptr;
  std::string problem;
};

// Never unloaded: its functions may be called until the program ends.
Loaded load() {
  Loaded loaded;
  void* library = ::dlopen(kQtLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    loaded.problem = why ? why : kQtLibraryName;
    return loaded;
  }
  using Entry = const QtFunctions* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(library, kQtFunctionsSymbol));
  if (!entry) {
    loaded.problem = std::string(kQtLibraryName) + " is not this version's: it lacks " + kQtFunctionsSymbol;
    return loaded;
  }
  loaded.functions = entry();
  return loaded;
}

// Loaded once, by whichever thread asks first.
const Loaded& loaded() {
  static const Loaded once = load();
  return once;
}

// Whether anything asked yet: the problem is news only then.
std::atomic<bool> g_asked{false};

}  // namespace

const QtFunctions* qt_functions() {
  g_asked.store(true, std::memory_order_relaxed);
  return loaded().functions;
}

std::string qt_library_problem() {
  if (!g_asked.load(std::memory_order_relaxed)) return {};
  return loaded().problem;
}

CollationKeys::CollationKeys(size_t expected) : qt_(qt_functions()) {
  if (qt_) set_ = qt_->new_key_set(expected);
}

CollationKeys::~CollationKeys() {
  if (set_) qt_->delete_key_set(set_);
}

uint32_t CollationKeys::add(std::string_view text) {
  if (set_) qt_->add_key(set_, text);
  return count_++;
}

CaseBlindNeedle::CaseBlindNeedle(std::string_view text) : qt_(qt_functions()) {
  if (qt_) needle_ = qt_->new_needle(text);
}

CaseBlindNeedle::~CaseBlindNeedle() {
  if (needle_) qt_->delete_needle(needle_);
}

std::string volume_label(const std::string& path) {
  const QtFunctions* qt = qt_functions();
  return qt ? qt->volume_label(path) : std::string();
}

}  // namespace kav
