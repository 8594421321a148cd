#include "tests/support/recording_player.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_tree.h"

namespace fs = std::filesystem;

namespace kav::test {

RecordingPlayer::RecordingPlayer(const std::string& folder, const std::string& name)
    : folder_(folder + "/calls"), program_(folder + "/" + name) {
  fs::create_directories(folder_);
  const std::string fifo = folder + "/said";
  mkfifo(fifo.c_str(), 0600);
  said_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  keeper_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // The call's file appears whole (a rename) before the FIFO hears of it.
  // Its own PATH for mv: a test may run it with PATH emptied.
  std::ofstream(program_) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                          << "printf '%s\\0' \"$@\" > '" << folder_ << "'/.call.$$\n"
                          << "mv '" << folder_ << "'/.call.$$ '" << folder_ << "'/call.$$\n"
                          // Opened for reading and writing: never waits for
                          // a test that has already seen the file and gone.
                          << "exec 3<>'" << fifo << "' && echo x >&3\n";
  chmod(program_.c_str(), 0755);
}

RecordingPlayer::~RecordingPlayer() {
  if (said_ >= 0) close(said_);
  if (keeper_ >= 0) close(keeper_);
}

std::vector<Call> RecordingPlayer::recorded() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("call.", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<Call> calls;
  for (const std::string& name : names) {
    const std::string bytes = read_file(folder_ + "/" + name);
    Call call;
    for (size_t at = 0; at < bytes.size();) {
      const size_t end = bytes.find('\0', at);
      call.push_back(bytes.substr(at, end - at));
      at = end + 1;
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<Call> RecordingPlayer::calls(size_t arguments, const std::vector<std::string>& order) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<Call> calls = recorded();
  for (;;) {
    size_t count = 0;
    for (const Call& call : calls) count += call.size();
    if (count >= arguments || std::chrono::steady_clock::now() > limit) break;
    pollfd said{said_, POLLIN, 0};
    if (poll(&said, 1, 1000) == 1) {
      char buffer[64];
      while (read(said_, buffer, sizeof buffer) > 0) {
      }
    }
    calls = recorded();
  }
  if (!order.empty()) {
    // A call's place is that of its first argument found in `order`.
    auto place = [&](const Call& call) {
      for (const std::string& argument : call) {
        const auto at = std::find(order.begin(), order.end(), argument);
        if (at != order.end()) return static_cast<size_t>(at - order.begin());
      }
      return order.size();
    };
    std::sort(calls.begin(), calls.end(),
              [&](const Call& a, const Call& b) { return place(a) < place(b); });
  }
  return calls;
}

}  // namespace kav::test
