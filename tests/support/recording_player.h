#pragma once
// A player for the hand-over tests: a script that records the arguments of
// each call in a file of its own and then says so through a FIFO, so a test
// waits for the calls it expects instead of for a time.

#include <string>
#include <vector>

namespace kav::test {

using Call = std::vector<std::string>;

class RecordingPlayer {
 public:
  // Writes the script, named `name`, and the FIFO into folder, which must
  // exist; the script may be moved or renamed afterwards.
  explicit RecordingPlayer(const std::string& folder, const std::string& name = "recording-player");
  ~RecordingPlayer();
  RecordingPlayer(const RecordingPlayer&) = delete;
  RecordingPlayer& operator=(const RecordingPlayer&) = delete;

  const std::string& program() const { return program_; }
  // Waits until the calls so far hand over `arguments` arguments in all
  // (or a minute has passed: a hung test), then gives every call's
  // arguments, ordered by where the first of them found in `order` stands
  // there when it is given, else by the files' names.
  std::vector<Call> calls(size_t arguments, const std::vector<std::string>& order = {});

 private:
  std::vector<Call> recorded() const;
  std::string folder_, program_;
  int said_ = -1;     // the FIFO's reading end
  int keeper_ = -1;   // a writer of our own, so the FIFO never reads as closed
};

}  // namespace kav::test
