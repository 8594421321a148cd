// The window following the disk after a search, offscreen, with the real
// quiet time: what it costs while nothing changes, how long the watch takes
// to set up and whether the window waits for it, and how soon copied files
// appear as rows.
//
//   QT_QPA_PLATFORM=offscreen window-follow-bench FOLDER [--cache FILE]
//       [--idle SECONDS] [--burst N] [--storm N]
//
// 1. Searches FOLDER (through the cache FILE when given) and waits for the
//    watch, timing its setup and the longest the window's event loop went
//    without turning meanwhile (a 10 ms timer ticks during the setup alone).
// 2. Idle for SECONDS (default 60): the context switches of every thread of
//    the process (/proc/self/task/*/status, voluntary and not) and the CPU
//    time over that span. Nothing changes on the disk meanwhile.
// 3. One file copied (in four writes 50 ms apart) into a folder of the
//    tree, five times over: the time from the copy's last write to its row
//    in the table.
// 4. N files (default 1000) copied at once into one folder: the time from
//    the last one's last write to the last of their rows, and whether each
//    came once.
// 5. With --storm N: N of the tree's files touched (their times set to now,
//    their bytes as they were) as fast as one thread can: the longest the
//    window's event loop went without turning (a 10 ms timer) from the
//    first touch until the table has settled, and the most CPU time its
//    thread spent in such a span (on a loaded machine the first also
//    counts the time the thread waited for a core), that time after the
//    last touch, and whether every row is still there once and only once.
//    Touching changes the times of the files the tree's links share.
// The copies are taken away again at the end. Prints name=value pairs to
// standard error.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "list_actions/follow_update.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Context switches of each thread of this process so far, by thread id
// and name.
std::map<std::string, long long> context_switches() {
  std::map<std::string, long long> by_thread;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string line;
    std::string name;
    long long total = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stoll(line.substr(line.find(':') + 1));
    }
    by_thread[task.path().filename().string() + ":" + name] = total;
  }
  return by_thread;
}

// The switches between two counts, in all, and by thread where any.
long long switches_between(const std::map<std::string, long long>& before,
                           const std::map<std::string, long long>& after, std::string& by_thread) {
  long long total = 0;
  for (const auto& [thread, count] : after) {
    const auto was = before.find(thread);
    const long long n = count - (was == before.end() ? 0 : was->second);
    if (n == 0) continue;
    total += n;
    if (!by_thread.empty()) by_thread += ',';
    by_thread += thread;
    by_thread += '=';
    by_thread += std::to_string(n);
  }
  return total;
}

// The CPU time of the calling thread alone, in nanoseconds.
qint64 thread_cpu_ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The first .mp3 file below folder, and the folder it lies in.
fs::path first_mp3(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".mp3") return entry.path();
  return {};
}

// Copies in four writes, a pause between them; returns when the last ended.
Clock::time_point copy_slowly(const std::string& bytes, const fs::path& to) {
  std::ofstream out(to, std::ios::binary);
  const size_t part = bytes.size() / 4 + 1;
  for (size_t at = 0; at < bytes.size(); at += part) {
    out.write(bytes.data() + at, static_cast<std::streamsize>(std::min(part, bytes.size() - at)));
    out.flush();
    if (at + part < bytes.size()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  out.close();
  return Clock::now();
}

int rows_named(const kav::Catalogue& catalogue, const std::string& prefix) {
  int n = 0;
  for (int row = 0; row < catalogue.table.row_count(); ++row)
    if (catalogue.table.cell(row, kav::Column::FileName).substr(0, prefix.size()) == prefix) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() < 2 || args[1].startsWith("-")) {
    std::fprintf(stderr, "usage: window-follow-bench FOLDER [--cache FILE] [--idle SECONDS] [--burst N]\n");
    return 2;
  }
  const auto option = [&](const char* name, const QString& otherwise) {
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args[at + 1] : otherwise;
  };
  const int idle_seconds = option("--idle", "60").toInt();
  const int burst = option("--burst", "1000").toInt();
  const int storm = option("--storm", "0").toInt();
  kav::WindowServices services;
  const std::string cache = option("--cache", "").toStdString();
  if (!cache.empty()) services.cache_file = [cache] { return cache; };
  kav::Settings settings = kav::default_settings();
  settings.follow_changes = true;
  kav::MainWindow window(settings, services);
  window.controls().folder->setText(args[1]);
  window.show();
  QApplication::processEvents();

  // 1. The search, then the watch.
  QElapsedTimer clock;
  clock.start();
  window.search();
  while (window.searching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const qint64 search_end = clock.nsecsElapsed();
  qint64 last_tick = search_end;
  qint64 longest_stall = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest_stall = std::max(longest_stall, now - last_tick);
    last_tick = now;
  });
  ticks.start(10);
  while (!window.follower().watching()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const qint64 watching = clock.nsecsElapsed();
  ticks.stop();
  longest_stall = std::max(longest_stall, watching - last_tick);
  // What the setup found changed since the search is searched again first.
  while (window.follower().busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const int rows = window.catalogue().table.row_count();

  // 2. Idle.
  QApplication::processEvents();
  const auto switches_before = context_switches();
  const double cpu_before = cpu_seconds();
  const auto idle_start = Clock::now();
  QTimer::singleShot(idle_seconds * 1000, &application, [] { QApplication::exit(0); });
  // The timer that ends the span wakes the program once.
  application.exec();
  const double idle_wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
  std::string switches_by_thread;
  const long long switches = switches_between(switches_before, context_switches(), switches_by_thread);
  const double idle_cpu = cpu_seconds() - cpu_before;

  // 3. One file at a time.
  const fs::path sample = first_mp3(args[1].toStdString());
  if (sample.empty()) {
    std::fprintf(stderr, "window-follow-bench: no .mp3 file below %s\n", qPrintable(args[1]));
    return 1;
  }
  std::string bytes;
  {
    std::ifstream in(sample, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path into = sample.parent_path();
  std::vector<double> single_ms;
  const double cpu_single = cpu_seconds();
  for (int i = 0; i < 5; ++i) {
    std::string name("zz-follow-bench-one-");
    name += std::to_string(i);
    name += ".mp3";
    std::atomic<bool> written{false};
    Clock::time_point last_write;
    std::thread writer([&] {
      last_write = copy_slowly(bytes, into / name);
      written = true;
    });
    Clock::time_point shown;
    while (true) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (written && rows_named(window.catalogue(), name) == 1) {
        shown = Clock::now();
        break;
      }
    }
    writer.join();
    single_ms.push_back(std::chrono::duration<double, std::milli>(shown - last_write).count());
  }
  const double single_cpu = cpu_seconds() - cpu_single;

  // 4. A burst into one folder.
  const double cpu_burst = cpu_seconds();
  std::atomic<bool> burst_written{false};
  Clock::time_point burst_last;
  std::thread writer([&] {
    for (int i = 0; i < burst; ++i) {
      std::string name("zz-follow-bench-burst-");
      name += std::to_string(i);
      name += ".mp3";
      std::ofstream out(into / name, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    burst_last = Clock::now();
    burst_written = true;
  });
  Clock::time_point burst_shown;
  int updates = 0;
  QObject::connect(&window.follower(), &kav::DiskFollower::updated, [&] { ++updates; });
  while (true) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (burst_written && rows_named(window.catalogue(), "zz-follow-bench-burst-") >= burst) {
      burst_shown = Clock::now();
      break;
    }
  }
  writer.join();
  // Each once: wait for anything still due, then count.
  while (window.follower().busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::set<std::string> names;
  int burst_rows = 0;
  for (int row = 0; row < window.catalogue().table.row_count(); ++row) {
    const std::string_view name = window.catalogue().table.cell(row, kav::Column::FileName);
    if (name.substr(0, 22) != "zz-follow-bench-burst-") continue;
    ++burst_rows;
    names.emplace(name);
  }
  const double burst_cpu = cpu_seconds() - cpu_burst;

  for (const auto& entry : fs::directory_iterator(into))
    if (entry.path().filename().string().rfind("zz-follow-bench-", 0) == 0) fs::remove(entry.path());

  // 5. A storm of touches.
  qint64 storm_stall = 0;
  int storm_spans_over_100ms = 0;
  qint64 storm_busy = 0;  // the window's thread's own CPU time between two ticks
  double storm_settled_ms = -1;
  int storm_rows = -1;
  size_t storm_distinct = 0;
  int storm_touched = 0;
  double storm_cpu = 0;
  if (storm > 0) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(args[1].toStdString()))
      if (entry.is_regular_file() && entry.path().extension() == ".mp3" && static_cast<int>(files.size()) < storm)
        files.push_back(entry.path());
    const double cpu_storm = cpu_seconds();
    std::atomic<bool> touched{false};
    Clock::time_point last_touch;
    qint64 tick = clock.nsecsElapsed();
    qint64 tick_cpu = thread_cpu_ns();
    QTimer storm_ticks;
    QObject::connect(&storm_ticks, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      const qint64 now_cpu = thread_cpu_ns();
      storm_spans_over_100ms += now - tick > 100000000;
      storm_stall = std::max(storm_stall, now - tick);
      storm_busy = std::max(storm_busy, now_cpu - tick_cpu);
      tick = now;
      tick_cpu = now_cpu;
    });
    storm_ticks.start(10);
    std::thread toucher([&] {
      for (const fs::path& file : files) storm_touched += utimensat(AT_FDCWD, file.c_str(), nullptr, 0) == 0;
      last_touch = Clock::now();
      touched = true;
    });
    // Settled: the touches are over and no update came for three seconds.
    Clock::time_point last_update = Clock::now();
    QObject::connect(&window.follower(), &kav::DiskFollower::updated, [&] { last_update = Clock::now(); });
    while (!touched || window.follower().busy() || Clock::now() - std::max(last_update, last_touch) < std::chrono::seconds(3))
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    toucher.join();
    storm_ticks.stop();
    storm_settled_ms = std::chrono::duration<double, std::milli>(last_update - last_touch).count();
    storm_cpu = cpu_seconds() - cpu_storm;
    const kav::Catalogue& listed = window.catalogue();
    storm_rows = listed.table.row_count();
    std::set<std::string> paths;
    for (int row = 0; row < storm_rows; ++row) {
      std::string path(listed.table.cell(row, kav::Column::Path));
      path += '/';
      path += listed.table.cell(row, kav::Column::FileName);
      paths.insert(std::move(path));
    }
    storm_distinct = paths.size();
  }

  std::sort(single_ms.begin(), single_ms.end());
  std::string singles;
  for (const double ms : single_ms) {
    if (!singles.empty()) singles += ',';
    singles += std::to_string(static_cast<int>(ms));
  }
  std::fprintf(stderr,
               "window-follow-bench: rows=%d search_ms=%.0f watch_setup_ms=%.0f longest_stall_during_setup_ms=%.1f "
               "watches=%s idle_s=%.1f idle_context_switches=%lld idle_switches_per_s=%.3f idle_by_thread=%s idle_cpu_s=%.3f "
               "one_file_ms=%s one_file_cpu_s=%.3f burst=%d burst_ms_after_last=%.0f burst_rows=%d "
               "burst_distinct=%zu burst_updates=%d burst_cpu_s=%.3f storm=%d storm_touched=%d "
               "storm_longest_stall_ms=%.1f storm_longest_busy_ms=%.1f storm_spans_over_100ms=%d storm_last_update_after_last_touch_ms=%.0f storm_rows=%d "
               "storm_distinct=%zu storm_cpu_s=%.3f\n",
               rows, search_end / 1e6, (watching - search_end) / 1e6, longest_stall / 1e6,
               window.follower().watching() ? "on" : "off", idle_wall, switches, switches / idle_wall,
               switches_by_thread.empty() ? "-" : switches_by_thread.c_str(), idle_cpu,
               singles.c_str(), single_cpu, burst,
               std::chrono::duration<double, std::milli>(burst_shown - burst_last).count(), burst_rows, names.size(),
               updates, burst_cpu, storm, storm_touched, storm_stall / 1e6, storm_busy / 1e6, storm_spans_over_100ms, storm_settled_ms, storm_rows,
               storm_distinct, storm_cpu);
  return 0;
}
