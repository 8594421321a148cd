#include "catalogue/check_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cache/cache_session.h"
#include "catalogue/check_call.h"
#include "catalogue/scan_pipeline.h"
#include "common/paths.h"

namespace kav {
namespace {

// A folder held open while a worker checks its files one after another.
class HeldFolder {
 public:
  ~HeldFolder() { close_fd(); }
  int fd_of(const std::string& folder) {
    if (fd_ >= 0 && folder == path_) return fd_;
    close_fd();
    fd_ = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    path_ = folder;
    return fd_;
  }

 private:
  void close_fd() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  std::string path_;
};

// A check to keep with its file's entry.
struct Lasting {
  size_t target;
  struct stat st;  // as the file was when it was checked
  CheckRef report;
};

// The cache keeps entries under the root's real path and the path below it
// as walked; a target's folder is the root as given and that same path.
std::string cache_folder(const std::string& folder, const std::string& root,
                         const std::string& real_root) {
  std::string_view below = folder;
  if (!root.empty()) {
    if (!below.starts_with(root)) return {};
    below.remove_prefix(root.size());
  }
  while (below.starts_with('/')) below.remove_prefix(1);
  return below.empty() ? real_root : path_join(real_root, below);
}

// Puts each lasting check beside the analysis its file's entry holds, when
// that entry still describes the file as it was checked.
void keep_checks(const CheckFilesControl& control, const AnalyzerApi& analyzer,
                 std::span<const CheckTarget> targets, std::vector<Lasting>& lasting,
                 std::unique_ptr<CacheSession>& cache) {
  if (!cache) return;
  std::sort(lasting.begin(), lasting.end(), [&](const Lasting& a, const Lasting& b) {
    return targets[a.target].folder < targets[b.target].folder;
  });
  std::shared_ptr<const CachedFolder> folder;
  std::string folder_of;
  for (const Lasting& l : lasting) {
    const CheckTarget& t = targets[l.target];
    const std::string key = cache_folder(t.folder, control.root, cache->root());
    if (key.empty()) continue;
    if (!folder || folder_of != key) {
      folder.reset();
      folder = cache->enter(key);
      folder_of = key;
    }
    const CacheEntry* entry = folder->meet(t.name);
    const FileCheck file = check_of(l.st, folder->medium_of(l.st.st_dev));
    if (entry && entry->analysis && believed(*entry, file, analyzer.result_version()))
      cache->store(key, t.name, file, entry->analysis, l.report);
  }
  folder.reset();
  cache->finish(false, {});
}

}  // namespace

CheckFilesResult check_files(std::span<const CheckTarget> targets, const AnalyzerApi& analyzer,
                             int workers, const CheckFilesControl& control) {
  CheckFilesResult result;
  if (!analyzer.check_file_at) return result;
  const int count = std::max(1, workers > 0 ? workers : default_worker_count());
  std::vector<xanalyzer_handle> handles;
  for (int i = 0; i < count; ++i) {
    xanalyzer_handle h = 0;
    const int32_t status = analyzer.create(&h);
    if (status != XANALYZE_OK) {
      analyzer.destroy(h);
      if (handles.empty()) {
        result.analyzer_error = status;
        return result;
      }
      break;
    }
    handles.push_back(h);
  }
  result.ran = true;

  // The cache's session starts before any file is looked at, so that what
  // it keeps is dated no later than the files were.
  std::unique_ptr<CacheSession> cache;
  if (!control.cache_file.empty() && analyzer.result_version) {
    char* real = realpath(control.root.empty() ? "." : control.root.c_str(), nullptr);
    if (real) {
      std::string problem;
      cache = CacheSession::start(control.cache_file, real, analyzer.result_version(), problem);
      std::free(real);
    }
  }

  CheckFilesProgress progress;
  progress.files = targets.size();
  for (const CheckTarget& t : targets) {
    struct stat st;
    const std::string path = path_join(t.folder, t.name);
    if (stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      progress.bytes += static_cast<uint64_t>(st.st_size);
  }

  std::mutex lock;
  std::atomic<size_t> next{0};
  std::vector<Lasting> lasting;
  const auto stop_asked = [&] { return control.stop && control.stop->load(); };
  const auto work = [&](xanalyzer_handle handle) {
    HeldFolder folder;
    for (size_t i; !stop_asked() && (i = next.fetch_add(1)) < targets.size();) {
      const CheckTarget& t = targets[i];
      const int dirfd = folder.fd_of(t.folder);
      struct stat st;
      CheckAnswer answer;
      // Only regular files: a pipe or a device put in a file's place could block.
      if (dirfd >= 0 && fstatat(dirfd, t.name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
        answer = check_file(analyzer, handle, dirfd, t.name.c_str());
      if (answer.report && control.checked) control.checked(i, answer.report);
      std::lock_guard<std::mutex> guard(lock);
      if (answer.report) {
        ++result.checked;
        if (answer.lasting) lasting.push_back({i, st, answer.report});
      }
      progress.files_done += 1;
      if (answer.report) progress.bytes_done += static_cast<uint64_t>(st.st_size);
      if (control.progress) control.progress(progress);
    }
  };
  std::vector<std::thread> threads;
  for (xanalyzer_handle h : handles) threads.emplace_back(work, h);
  for (std::thread& t : threads) t.join();
  for (xanalyzer_handle h : handles) analyzer.destroy(h);
  result.stopped = stop_asked() && progress.files_done < progress.files;
  keep_checks(control, analyzer, targets, lasting, cache);
  return result;
}

}  // namespace kav
