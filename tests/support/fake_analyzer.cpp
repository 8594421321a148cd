/*
 * Stands in for the analyzer library behind an AnalyzerApi table. fake_process reads the offered
 * file's own text as key=value lines and fills the record from them, and the create, process and
 * delete calls log what they saw to one FakeLog under g_lock. A separate lock guards the gate,
 * which can hold files after they are offered and before they are opened, so a test can stop a
 * multi-threaded search partway. Each test calls fake_analyzer() first: it opens the gate, clears
 * the timeout flag and resets the log.
 */
#include "tests/support/fake_analyzer.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>

namespace kav::test {
namespace {

// Each instance's texts, kept until its next call as the real ones are;
// instances run on several threads at once.
std::mutex g_lock;
// Each value here belongs to one handle. The record's text pointers point into it, so they stay
// valid until that handle's next fake_process clears the map.
std::map<xanalyzer_handle, std::map<std::string, std::string>> g_texts;

// The path a test would have passed: the open folder's path and the name.
std::string path_of(int dirfd, const char* name) {
  // The folder path is read from the /proc link of the open descriptor. If that fails, or fills
  // the whole buffer and may be cut short, the bare name is returned.
  char folder[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
  const ssize_t n = readlink(link.c_str(), folder, sizeof folder);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof folder)) return name;
  return std::string(folder, static_cast<size_t>(n)) + "/" + name;
}

// The gate, apart from g_lock: a file waits there without holding the lock
// the test takes to read the log.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  int passing = -1;  // files still let through; -1: open
  int held = 0;
  bool timed_out = false;
};
Gate g_gate;

constexpr auto kGateLimit = std::chrono::seconds(60);

void pass_gate() {
  std::unique_lock<std::mutex> guard(g_gate.lock);
  // The gate has three states. Below zero it is open. Above zero it lets that many more files
  // through; for example close_gate(2) passes two files and holds the third. At zero every file
  // waits.
  if (g_gate.passing < 0) return;
  if (g_gate.passing > 0) {
    g_gate.passing -= 1;
    return;
  }
  // Held files are counted and announced so that wait_until_held wakes up as each one arrives.
  g_gate.held += 1;
  g_gate.changed.notify_all();
  // wait_for with a predicate returns false only when the gate is still closed after the 60-second
  // limit. The file then goes on anyway and the hang is recorded.
  if (!g_gate.changed.wait_for(guard, kGateLimit, [] { return g_gate.passing < 0; }))
    g_gate.timed_out = true;
  g_gate.held -= 1;
  g_gate.changed.notify_all();
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  // Reads until end of file; a read error ends the loop and keeps the text read so far.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Only "\n" and "\t" escapes are turned into characters; any other backslash stays as it is.
std::string unescaped(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == 't')) {
      out.push_back(value[i + 1] == 'n' ? '\n' : '\t');
      ++i;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

// create_status makes every creation fail. Otherwise create_limit counts successful creations
// down, and handles are numbered from next_handle up.
int32_t fake_new(xanalyzer_handle* handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  fake_log().creates += 1;
  if (fake_log().create_status != XANALYZE_OK) return fake_log().create_status;
  if (fake_log().create_limit == 0) return XANALYZE_ERR_TOO_MANY;
  fake_log().create_limit -= 1;
  *handle = fake_log().next_handle++;
  return XANALYZE_OK;
}

int32_t fake_process(xanalyzer_handle handle, int dirfd, const char* name,
                     xanalyze_facts* facts) {
  // The path is worked out before taking g_lock, so the readlink call does not hold up other
  // workers.
  const std::string path = path_of(dirfd, name);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    fake_log().offered.push_back(path);
    fake_log().used.insert(handle);
    // before_open runs under g_lock, so no two calls overlap and the tree change is done before
    // the file is opened.
    if (fake_log().before_open) fake_log().before_open(path);
  }
  // The gate comes after the file is logged as offered and before it is read, and it does not hold
  // g_lock. A held file is therefore counted in offered_count() but is never opened.
  pass_gate();
  // O_NONBLOCK keeps the open from blocking when the name is a FIFO.
  const int fd = openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return XANALYZE_ERR_OPEN;
  const std::string content = read_all(fd);
  close(fd);
  std::unique_lock<std::mutex> guard(g_lock);
  auto& v = g_texts[handle];
  guard.unlock();  // std::map nodes stay put; only this instance's thread uses them
  v.clear();
  // Lines split at "\n" only, so a "\r" before it stays in the value. Lines without "=" are
  // skipped, and a repeated key keeps its last value.
  for (size_t at = 0; at < content.size();) {
    size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = unescaped(line.substr(eq + 1));
  }
  auto number = [&](const char* key, uint32_t otherwise) {
    const auto it = v.find(key);
    // std::stoul throws on a value that does not start with a number.
    return it == v.end() ? otherwise : static_cast<uint32_t>(std::stoul(it->second));
  };
  auto text = [&](const char* key) -> const char* {
    const auto it = v.find(key);
    return it == v.end() ? nullptr : it->second.c_str();
  };
  xanalyze_record* record = &facts->record;
  *record = {};
  // The fallbacks below describe a plain valid stream, so an empty file still analyses as one.
  record->mpeg_version = number("version", 1);
  record->layer = number("layer", 3);
  record->bitrate = number("bitrate", 128000);
  record->sample_rate = number("rate", 44100);
  record->channel_mode = number("mode", XANALYZE_JOINT_STEREO);
  record->mono = number("mono", 0);
  record->title = text("title");
  record->artist = text("artist");
  record->album = text("album");
  record->year = text("year");
  record->comment = text("comment");
  record->genre = number("genre", 0);
  record->valid = number("valid", 1);
  record->duration_ms = number("ms", 0);
  record->genre_text = text("gtext");
  // The return status comes from the file's "status" line, so a test can make any single file
  // fail.
  return static_cast<int32_t>(number("status", XANALYZE_OK));
}

int32_t fake_delete(xanalyzer_handle handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Deletion is only logged; the handle's texts stay in g_texts.
  fake_log().destroyed.push_back(handle);
  return XANALYZE_OK;
}

uint32_t fake_result_version() { return fake_log().result_version; }

}  // namespace

FakeLog& fake_log() {
  static FakeLog log;
  return log;
}

const AnalyzerApi& fake_analyzer() {
  static constexpr AnalyzerApi api{fake_new, fake_process, fake_delete, fake_result_version};
  // The gate is opened first so that no file held by an earlier test is left waiting, and only
  // then is the log reset.
  open_gate();
  {
    std::lock_guard<std::mutex> guard(g_gate.lock);
    g_gate.timed_out = false;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  fake_log() = FakeLog{};
  return api;
}

size_t offered_count() {
  std::lock_guard<std::mutex> guard(g_lock);
  // Takes g_lock, unlike reading fake_log() directly, so it can be called while workers are
  // logging.
  return fake_log().offered.size();
}

void close_gate(int passing) {
  std::lock_guard<std::mutex> guard(g_gate.lock);
  g_gate.passing = passing;
}

void open_gate() {
  std::lock_guard<std::mutex> guard(g_gate.lock);
  g_gate.passing = -1;
  // The notify wakes every held file, and their predicate now holds.
  g_gate.changed.notify_all();
}

int held_count() {
  std::lock_guard<std::mutex> guard(g_gate.lock);
  return g_gate.held;
}

bool wait_until_held(int count, std::chrono::seconds limit) {
  std::unique_lock<std::mutex> guard(g_gate.lock);
  // The gate's single condition variable is notified on each change to held, so this wait rechecks
  // the count each time a file arrives or leaves.
  return g_gate.changed.wait_for(guard, limit, [&] { return g_gate.held >= count; });
}

bool gate_timed_out() {
  std::lock_guard<std::mutex> guard(g_gate.lock);
  return g_gate.timed_out;
}

}  // namespace kav::test
