#include "cache/cache_session.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <sys/stat.h>

#include "cache/cache_location.h"
#include "common/paths.h"

namespace kav {
namespace {

// Entries written in one transaction at most, and the longest a finished
// entry waits for its batch.
constexpr size_t kBatchEntries = 2000;
constexpr auto kBatchWait = std::chrono::milliseconds(200);
// Entries waiting for the writer beyond which new ones are dropped (they are
// analysed again next time) rather than held: a cache on a slow disk must not
// grow the search's memory.
constexpr size_t kMostPending = 50'000;

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

bool by_name(const CacheEntry& e, std::string_view name) { return e.name < name; }

}  // namespace

CachedFolder::CachedFolder(CacheSession& session, std::string path, std::vector<CacheEntry> entries,
                           dev_t device, uint64_t medium)
    : session_(session),
      path_(std::move(path)),
      entries_(std::move(entries)),
      met_(std::make_unique<std::atomic<bool>[]>(entries_.size())),
      device_(device),
      medium_(medium) {}

CachedFolder::~CachedFolder() {
  std::vector<std::string> names;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!met_[i].load(std::memory_order_relaxed)) names.push_back(entries_[i].name);
  if (!names.empty()) session_.unmet(path_, std::move(names));
}

const CacheEntry* CachedFolder::meet(std::string_view name) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name, by_name);
  if (it == entries_.end() || it->name != name) return nullptr;
  met_[static_cast<size_t>(it - entries_.begin())].store(true, std::memory_order_relaxed);
  return &*it;
}

std::unique_ptr<CacheSession> CacheSession::start(const std::string& file, const std::string& root,
                                                  uint32_t result_version, std::string& problem,
                                                  MediumOf medium_of) {
  problem.clear();
  CacheFault fault = CacheFault::none;
  std::string why;
  // The writing thread's connection is opened once there is something to
  // write or prune: a search that changes nothing (of an empty folder, of
  // files the cache knows) spends no time on it.
  std::unique_ptr<CacheDb> reader = CacheDb::open(file, fault, why);
  if (!reader) {
    if (fault == CacheFault::busy) return nullptr;
    problem = file + ": " + why;
    if (fault == CacheFault::broken && is_default_cache_file(file)) {
      const std::string aside = set_aside(file);
      if (!aside.empty()) problem += " (set aside as " + aside + ")";
    }
    return nullptr;
  }
  return std::unique_ptr<CacheSession>(
      new CacheSession(file, root, result_version, medium_of, std::move(reader)));
}

CacheSession::CacheSession(std::string file, std::string root, uint32_t version, MediumOf medium_of,
                           std::unique_ptr<CacheDb> reader)
    : file_(std::move(file)),
      root_(std::move(root)),
      result_version_(version),
      started_ns_(now_ns()),
      medium_of_(medium_of),
      reader_(std::move(reader)) {
  // A library searched for the first time has nothing stored under its
  // root: the walk then asks for no folder at all, rather than once per
  // folder while the writing thread's commits keep changing the file.
  std::vector<std::string> stored;
  if (!reader_->folders_under(root_, stored, 1))
    note(*reader_);
  else if (stored.empty())
    reading_ = false;
  // Nor is there anything to prune then: all it will hold under the root is
  // what this search met.
  stored_before_ = !stored.empty();
  writer_thread_ = std::thread([this] { write_thread(); });
}

CacheSession::~CacheSession() {
  stop_counting();
  if (writer_thread_.joinable()) finish(false, {});
}

void CacheSession::count_known_after(std::chrono::milliseconds after, bool subfolders, bool only_mp3) {
  if (!reading_.load(std::memory_order_relaxed) || counter_thread_.joinable()) return;
  counter_thread_ = std::thread([this, after, subfolders, only_mp3] {
    {
      std::unique_lock<std::mutex> guard(lock_);
      if (counter_wake_.wait_for(guard, after, [&] { return counting_stopped_; })) return;
    }
    // A connection of its own: the walk's reads its folders meanwhile. A
    // count that fails only leaves the estimate out.
    CacheFault fault = CacheFault::none;
    std::string why;
    const std::unique_ptr<CacheDb> db = CacheDb::open(file_, fault, why);
    uint64_t count = 0;
    if (db && db->count_under(root_, subfolders, only_mp3, count)) known_.store(count, std::memory_order_relaxed);
  });
}

void CacheSession::stop_counting() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    counting_stopped_ = true;
  }
  counter_wake_.notify_all();
  if (counter_thread_.joinable()) counter_thread_.join();
}

std::shared_ptr<const CachedFolder> CacheSession::enter(const std::string& folder) {
  std::vector<CacheEntry> entries;
  if (reading_.load(std::memory_order_relaxed) && !reader_->read_folder(folder, entries)) {
    note(*reader_);
    entries.clear();
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    entered_.push_back(folder);
  }
  // The medium is found once per device and search: a search meets few. A
  // folder the system cannot stat by its path (longer than PATH_MAX) has
  // none, and its files are read each time rather than believed blindly.
  struct stat st;
  dev_t device = 0;
  uint64_t medium = 0;
  if (stat(folder.c_str(), &st) == 0) {
    device = st.st_dev;
    const auto known = std::find_if(media_.begin(), media_.end(),
                                    [&](const auto& m) { return m.first == device; });
    if (known != media_.end()) {
      medium = known->second;
    } else {
      medium = medium_of_(folder, device);
      media_.emplace_back(device, medium);
    }
  }
  return std::make_shared<const CachedFolder>(*this, folder, std::move(entries), device, medium);
}

void CacheSession::store(const std::string& folder, std::string name, const FileCheck& check,
                         std::optional<Analysis> analysis, CheckRef checked) {
  if (!writing_.load(std::memory_order_relaxed)) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (pending_.size() >= kMostPending) return;
    pending_.push_back({folder, {std::move(name), check, result_version_, started_ns_, std::move(analysis),
                                 std::move(checked)}});
    wake = pending_.size() == kBatchEntries;
  }
  if (wake) wake_.notify_one();
}

void CacheSession::unmet(const std::string& folder, std::vector<std::string> names) {
  std::lock_guard<std::mutex> guard(lock_);
  unmet_.emplace_back(folder, std::move(names));
}

void CacheSession::note(const CacheDb& db) { note(db.fault(), db.problem()); }

void CacheSession::note(CacheFault fault, const std::string& why) {
  std::lock_guard<std::mutex> guard(lock_);
  writing_ = false;
  if (fault == CacheFault::busy) return;  // another program writes; nothing is wrong
  reading_ = false;
  if (problem_.empty()) problem_ = file_ + ": " + why;
  if (fault == CacheFault::broken) broken_ = true;
}

bool CacheSession::writer_open() {
  if (writer_) return true;
  CacheFault fault = CacheFault::none;
  std::string why;
  writer_ = CacheDb::open(file_, fault, why);
  if (!writer_) note(fault, why);
  return writer_ != nullptr;
}

std::string CacheSession::problem() const {
  std::lock_guard<std::mutex> guard(lock_);
  return problem_;
}

bool CacheSession::write_batch(std::vector<Pending>& batch) {
  if (batch.empty() || !writing_.load()) return writing_.load();
  if (!writer_open()) {
    batch.clear();
    return false;
  }
  bool ok = writer_->begin();
  for (size_t i = 0; ok && i < batch.size(); ++i) ok = writer_->put(batch[i].folder, batch[i].entry);
  if (ok) ok = writer_->commit();
  if (!ok) {
    writer_->rollback();
    note(*writer_);
  }
  batch.clear();
  return ok;
}

void CacheSession::write_thread() {
  std::vector<Pending> batch;
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    wake_.wait_for(guard, kBatchWait,
                   [&] { return finishing_ || pending_.size() >= kBatchEntries; });
    batch.swap(pending_);
    const bool last = finishing_;
    guard.unlock();
    write_batch(batch);
    if (last) break;
    guard.lock();
  }
  if (complete_ && stored_before_ && writing_.load()) prune();
}

// Removes, in one transaction, the entries below the root that a complete
// search would have met and did not: files gone, and folders gone or
// no longer walked.
void CacheSession::prune() {
  const SearchReach& reach = *reach_;
  auto relative = [&](const std::string& folder) -> std::string_view {
    if (folder.size() <= root_.size()) return {};
    std::string_view rest = std::string_view(folder).substr(root_.size());
    if (rest.front() == '/') rest.remove_prefix(1);
    return rest;
  };
  std::vector<std::string> stored;
  if (!writer_open()) return;
  const std::vector<std::string> trees = reach.trees.value_or(std::vector<std::string>{std::string()});
  for (const std::string& tree : trees) {
    std::vector<std::string> in_tree;
    if (!writer_->folders_under(tree.empty() ? root_ : path_join(root_, tree), in_tree)) {
      note(*writer_);
      return;
    }
    stored.insert(stored.end(), in_tree.begin(), in_tree.end());
  }
  std::sort(entered_.begin(), entered_.end());
  bool ok = writer_->begin();
  for (const std::string& folder : stored) {
    if (!ok) break;
    if (std::binary_search(entered_.begin(), entered_.end(), folder)) continue;
    if (reach.folder(relative(folder))) ok = writer_->remove_folder(folder);
  }
  for (const auto& [folder, names] : unmet_) {
    for (const std::string& name : names) {
      if (!ok) break;
      if (reach.file(name)) ok = writer_->remove(folder, name);
    }
  }
  if (ok) ok = writer_->commit();
  if (!ok) {
    writer_->rollback();
    note(*writer_);
  }
}

void CacheSession::finish(bool complete, const SearchReach& reach) {
  stop_counting();
  if (!writer_thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    finishing_ = true;
    complete_ = complete && reach.folder && reach.file;
    reach_ = &reach;
  }
  wake_.notify_one();
  writer_thread_.join();
  reader_.reset();
  writer_.reset();
  if (broken_ && is_default_cache_file(file_)) {
    const std::string aside = set_aside(file_);
    if (!aside.empty()) problem_ += " (set aside as " + aside + ")";
  }
}

}  // namespace kav
