#include "platform/qt_library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/volume_label.h"

namespace kav {
namespace {

struct Loaded {
  const QtFunctions* functions = nullptr;
  std::string problem;
};

// The folders the dynamic loader searches for the program's own libraries,
// in its order: LD_LIBRARY_PATH, the program's run path, the system's.
std::vector<std::string> library_folders() {
  std::vector<std::string> folders;
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  if (!program) return folders;
  Dl_serinfo size{};
  if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
    const std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(
        static_cast<Dl_serinfo*>(std::malloc(size.dls_size)), &std::free);
    if (info) {
      *info = size;  // the size and count, as the second call wants them
      if (::dlinfo(program, RTLD_DI_SERINFO, info.get()) == 0)
        for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
    }
  }
  ::dlclose(program);
  return folders;
}

// Never unloaded: its functions may be called until the program ends. It is
// looked for by its full path in the program's folders rather than handed
// to dlopen by name, which searches from its caller's run path: under the
// sanitizers the caller is their runtime, which has none.
Loaded load() {
  Loaded loaded;
  std::string path;
  std::string looked_in;
  for (const std::string& folder : library_folders()) {
    std::string candidate = (folder.empty() ? std::string(".") : folder) + '/' + kQtLibraryName;
    if (::access(candidate.c_str(), F_OK) == 0) {
      path = std::move(candidate);
      break;
    }
    looked_in += looked_in.empty() ? "" : ":";
    looked_in += folder;
  }
  if (path.empty()) {
    loaded.problem = std::string(kQtLibraryName) + " is in none of the program's library folders (" +
                     looked_in + ")";
    return loaded;
  }
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

uint32_t CollationKeys::add_many(size_t count,
                                 const std::function<std::string_view(size_t i, std::string& scratch)>& text) {
  if (set_) qt_->add_keys(set_, count, text);
  const uint32_t first = count_;
  count_ += static_cast<uint32_t>(count);
  return first;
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
