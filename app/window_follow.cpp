#include "app/window_follow.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "app/result_model.h"
#include "app/status_texts.h"
#include "common/paths.h"

namespace kav {
namespace {

int64_t size_now(const std::string& folder, const std::string& name) {
  struct stat st;
  const std::string path = path_join(folder, name);
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

// The request whose search the catalogue lists.
ScanRequest request_of(const ScanState& scan) {
  ScanRequest request;
  request.folder = scan.root;
  request.subfolders = scan.subfolders;
  request.only_mp3 = scan.only_mp3;
  request.folder_mode = scan.folder_mode;
  return request;
}

void add_scope(std::vector<FolderScope>& scopes, const FolderScope& scope) {
  for (const FolderScope& had : scopes)
    if (had.folder == scope.folder && had.tree == scope.tree) return;
  scopes.push_back(scope);
}

// An update is background work: its threads (the pipeline's workers are
// made by this one and inherit its niceness) give way to the window's, so
// that a storm's updates, which read every touched file again on both
// cores, do not keep the window from painting.
void give_way_to_the_window() {
  constexpr int kBackgroundNiceness = 10;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackgroundNiceness);
}

// An update's share of a storm: the rows one update looks at in the
// table, so that each is put in quickly enough for the window to paint
// between them.
constexpr size_t kRowsPerUpdate = 2000;
// The sizes of the files of quiet folders looked at in one go.
constexpr size_t kSizeChecksAtOnce = 2000;

// The next update's scopes, taken from those waiting: a tree goes alone.
std::vector<FolderScope> next_batch(std::map<std::string, bool>& waiting, const ListedPlaces& listed) {
  std::vector<FolderScope> batch;
  size_t rows = 0;
  auto it = waiting.begin();
  while (it != waiting.end() && rows < kRowsPerUpdate) {
    if (it->second && !batch.empty()) {
      ++it;
      continue;
    }
    batch.push_back({it->first, it->second});
    rows += it->second ? kRowsPerUpdate : std::max<size_t>(1, listed.in_folder(it->first));
    it = waiting.erase(it);
  }
  return batch;
}

}  // namespace

DiskFollower::DiskFollower(ResultModel& model, FollowSetup setup,
                           std::function<void(const std::string&, bool)> tell)
    : model_(model), setup_(std::move(setup)), tell_(std::move(tell)) {
  quiet_ = QuietTime(setup_.quiet);
  quiet_timer_.setSingleShot(true);
  connect(&quiet_timer_, &QTimer::timeout, this, &DiskFollower::take_due);
  connect(&recheck_timer_, &QTimer::timeout, this, &DiskFollower::recheck);
}

DiskFollower::~DiskFollower() { stop(); }

void DiskFollower::start(int64_t since_ns, std::optional<ListedPlaces> listed_now) {
  stop();
  const Catalogue& listed = model_.catalogue();
  request_ = request_of(listed.scan);
  listed_ = listed_now ? std::move(*listed_now) : listed_places(listed);
  root_gone_told_ = false;
  unreadable_told_.clear();
  WatchOptions options = watch_options();
  options.changed_since_ns = since_ns;
  setup_thread_ = std::thread([this, options, folder = request_.folder] {
    new_watch_ = std::make_unique<FolderWatch>();
    if (new_watch_->fd() >= 0) new_report_ = new_watch_->add_tree(folder, options);
    QMetaObject::invokeMethod(this, [this] { finish_setup(); }, Qt::QueuedConnection);
  });
}

void DiskFollower::finish_setup() {
  if (!setup_thread_.joinable()) return;
  setup_thread_.join();
  watch_ = std::move(new_watch_);
  if (watch_->fd() < 0) {
    tell_(follow_unavailable_status(watch_->error()), false);
    watch_.reset();
    return;
  }
  const WatchReport& report = new_report_;
  polled_.clear();
  for (const std::string& top : report.remote) polled_.push_back({top, true});
  for (const std::string& folder : report.over) polled_.push_back({folder, false});
  if (!polled_.empty()) {
    tell_(follow_limits_status(report, setup_.recheck_seconds), false);
    recheck_timer_.start(std::max(1, setup_.recheck_seconds) * 1000);
  }
  notifier_ = std::make_unique<QSocketNotifier>(watch_->fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &DiskFollower::take_events);
  // What changed while the watch was set up is waiting already; what
  // changed before, since the search began, is told by the folders' times.
  take_events();
  for (const std::string& folder : report.changed) add_waiting({folder, false});
  start_rescan();
}

void DiskFollower::stop() {
  if (setup_thread_.joinable()) setup_thread_.join();
  new_watch_.reset();
  quiet_timer_.stop();
  recheck_timer_.stop();
  // The update's thread may be watching a tree that came: it ends first.
  if (rescan_.joinable()) {
    stop_ = true;
    rescan_.join();
  }
  notifier_.reset();
  watch_.reset();
  stop_ = false;
  tree_reports_.clear();
  fresh_places_ = FreshPlaces();
  fresh_.reset();
  quiet_ = QuietTime(setup_.quiet);
  waiting_.clear();
  polled_.clear();
}

void DiskFollower::take_events() {
  if (!watch_) return;
  const auto now = FollowClock::now();
  for (const FolderEvent& event : watch_->read_events()) {
    switch (event.kind) {
      case FolderEvent::Kind::file: quiet_.note(event.folder, event.name, event.size, now); break;
      case FolderEvent::Kind::tree: quiet_.note_tree(event.folder, now); break;
      // Lost events, or the root itself gone: all of it is searched again.
      case FolderEvent::Kind::overflow:
      case FolderEvent::Kind::root_gone: quiet_.note_tree(request_.folder, now); break;
      // Watched again and listed once it has been quiet (a copy or a
      // mount may still be under way).
      case FolderEvent::Kind::root_back:
        root_gone_told_ = false;
        quiet_.note_tree(request_.folder, now);
        break;
    }
  }
  arm_quiet_timer();
}

void DiskFollower::arm_quiet_timer() {
  const auto now = FollowClock::now();
  const std::optional<FollowClock::time_point> due = quiet_.next_due(now);
  if (!due) {
    quiet_timer_.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
  quiet_timer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, wait.count())));
}

void DiskFollower::take_due() {
  for (const FolderScope& scope : quiet_.take_due(FollowClock::now(), size_now, kSizeChecksAtOnce))
    add_waiting(scope);
  start_rescan();
  arm_quiet_timer();
}

WatchOptions DiskFollower::watch_options(const std::atomic<bool>* stop) const {
  WatchOptions options;
  options.stop = stop;
  options.walk = {request_.subfolders, request_.only_mp3};
  options.max_watches = setup_.max_watches;
  options.remote = setup_.remote;
  return options;
}

void DiskFollower::note_unwatched(const WatchReport& report) {
  for (const std::string& folder : report.over) add_scope(polled_, {folder, false});
  for (const std::string& top : report.remote) add_scope(polled_, {top, true});
  if (!polled_.empty() && !recheck_timer_.isActive()) {
    tell_(follow_limits_status(report, setup_.recheck_seconds), false);
    recheck_timer_.start(std::max(1, setup_.recheck_seconds) * 1000);
  }
}

void DiskFollower::recheck() {
  for (const FolderScope& scope : polled_) add_waiting(scope);
  start_rescan();
}

void DiskFollower::add_waiting(const FolderScope& scope) {
  const auto [at, added] = waiting_.emplace(scope.folder, scope.tree);
  if (!added) at->second = at->second || scope.tree;
}

void DiskFollower::start_rescan() {
  if (rescan_.joinable() || waiting_.empty() || !watch_) return;
  scopes_ = next_batch(waiting_, listed_);
  const Catalogue& listed = model_.catalogue();
  fresh_ = std::make_unique<Catalogue>(kDefaultWidths, listed.options);
  fresh_->scan = listed.scan;
  fresh_->table.set_folder_mode(listed.scan.folder_mode);
  SearchOptions options;
  options.workers = setup_.workers;
  options.control.stop = &stop_;
  if (setup_.cache_file) options.control.cache_file = setup_.cache_file();
  // A tree that came (or all of it, after lost events) is watched before
  // it is searched, so that nothing written to it meanwhile goes unseen.
  // Watching 10 000 folders takes half a second, so it is done here, on
  // the update's thread, while the window leaves the watch alone: its
  // events wait in the kernel until the trees are watched.
  std::vector<std::string> trees;
  for (const FolderScope& scope : scopes_)
    if (scope.tree) trees.push_back(scope.folder);
  if (!trees.empty()) notifier_->setEnabled(false);
  rescan_ = std::thread([this, options, request = request_, analyzer = setup_.analyzer,
                         trees = std::move(trees), watching = watch_options(&stop_)] {
    give_way_to_the_window();
    for (const std::string& tree : trees) tree_reports_.push_back(watch_->add_tree(tree, watching));
    if (!trees.empty())
      QMetaObject::invokeMethod(this, [this] { if (notifier_) notifier_->setEnabled(true); }, Qt::QueuedConnection);
    result_ = run_rescan(*fresh_, request, scopes_, *analyzer, options);
    fresh_places_ = FreshPlaces(*fresh_, scopes_);
    QMetaObject::invokeMethod(this, [this] { finish_rescan(); }, Qt::QueuedConnection);
  });
}

void DiskFollower::finish_rescan() {
  if (!rescan_.joinable()) return;
  rescan_.join();
  for (const WatchReport& report : tree_reports_) note_unwatched(report);
  tree_reports_.clear();
  std::unique_ptr<Catalogue> fresh = std::move(fresh_);
  FreshPlaces fresh_places = std::exchange(fresh_places_, FreshPlaces());
  const std::vector<FolderScope> scopes = std::move(scopes_);
  scopes_.clear();
  if (!fresh || result_.end == ScanEnd::stopped || result_.analyzer_error != XANALYZE_OK) {
    start_rescan();
    return;
  }
  // An unmounted root leaves the empty folder it was mounted on.
  const bool root_gone = root_failed(result_.end) || watch_->root_waited_for();
  // A root that went takes all its rows with it.
  const std::vector<FolderScope> gone{{request_.folder, true}};
  const FollowCounts counts = root_gone ? model_.apply_rescan(*fresh, gone, listed_)
                                         : model_.apply_rescan(*fresh, scopes, listed_, std::move(fresh_places));
  if (root_gone) {
    if (!root_gone_told_) tell_(followed_root_gone_status(request_.folder), false);
    root_gone_told_ = true;
  } else if (counts.any()) {
    tell_(follow_update_status(counts.added, counts.removed, counts.changed), true);
  }
  if (!root_gone) {
    std::vector<std::string> closed;
    const std::vector<PassedOver> unreadable = newly_unreadable(*fresh, scopes, unreadable_told_);
    for (const PassedOver& entry : unreadable) closed.push_back(entry.path);
    if (!closed.empty()) tell_(follow_unreadable_status(closed, unreadable.front().error), false);
  }
  if (counts.any()) emit updated();
  start_rescan();
}

}  // namespace kav
