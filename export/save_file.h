#pragma once
// Saving a file whole or not at all: the bytes go to a temporary file beside
// the target, which takes the target's place only once every byte is
// written. Every list format is saved through here.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace kav {

// Receives the next bytes; returns false to stop the writing.
using ByteSink = std::function<bool(std::string_view)>;
// Hands every byte of the file to the sink, in chunks; false when the sink
// refused one.
using ByteWriter = std::function<bool(const ByteSink&)>;

enum class SaveStatus {
  saved,           // the target holds every byte; an earlier file was replaced at once
  saved_in_place,  // every byte written, but into the earlier file itself (see error)
  failed,          // nothing saved; an earlier file is as it was (error says why)
  stopped,         // the stop flag was seen; nothing saved, no temporary file left
};

// How the writing of one file ended, whatever its bytes (a list, --help's
// text); ListOutcome (export/export.h) tells it of a list.
struct SaveOutcome {
  SaveStatus status = SaveStatus::failed;
  // errno: why it failed; for saved_in_place, why no new file could be made
  // beside the target.
  int error = 0;
};

// Saves to path. A symbolic link is followed to the file it names (made
// when missing), and the link stays. An earlier file keeps its mode and,
// where the process may, its owner; one that the process may not write is
// refused (EACCES), as the shell refuses it. A target that is not a regular
// file (a terminal, a FIFO, a device, /dev/stdout) is written into, in order.
// When the folder refuses a new file but the earlier file may be written,
// that file is written in place (saved_in_place). The stop flag is looked at
// before each chunk.
SaveOutcome save_file(const std::string& path, const ByteWriter& write,
                      const std::atomic<bool>* stop = nullptr);

// Writes to an open descriptor, in order, with the same stop and outcome
// (saved or failed or stopped).
SaveOutcome write_to_descriptor(int fd, const ByteWriter& write,
                                const std::atomic<bool>* stop = nullptr);

// For a signal handler that ends the process: removes the temporary file of
// a save under way, so that no half list is left beside the target.
// Async-signal-safe.
void remove_unfinished_save();

}  // namespace kav
