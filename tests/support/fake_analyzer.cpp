#include "tests/support/fake_analyzer.h"

#include <fstream>
#include <map>
#include <sstream>

namespace kav::test {
namespace {

struct Texts {
  std::map<std::string, std::string> values;
};

Texts& texts() {
  static Texts t;
  return t;
}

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

int32_t fake_new(xanalyzer_handle* handle) {
  fake_log().creates += 1;
  if (fake_log().create_status != XANALYZE_OK) return fake_log().create_status;
  *handle = fake_log().next_handle;
  return XANALYZE_OK;
}

int32_t fake_process(xanalyzer_handle, const char* path, xanalyze_record* record, int32_t a,
                     int32_t b, int32_t c) {
  if (a != 0 || b != 0 || c != 4) return XANALYZE_ERR_ARGUMENT;
  fake_log().offered.emplace_back(path);
  if (fake_log().before_open) fake_log().before_open(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return XANALYZE_ERR_OPEN;
  auto& v = texts().values;
  v.clear();
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = unescaped(line.substr(eq + 1));
  }
  auto number = [&](const char* key, uint32_t otherwise) {
    const auto it = v.find(key);
    return it == v.end() ? otherwise : static_cast<uint32_t>(std::stoul(it->second));
  };
  auto text = [&](const char* key) -> const char* {
    const auto it = v.find(key);
    return it == v.end() ? nullptr : it->second.c_str();
  };
  *record = {};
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
  return static_cast<int32_t>(number("status", XANALYZE_OK));
}

int32_t fake_delete(xanalyzer_handle handle) {
  fake_log().destroyed.push_back(handle);
  return XANALYZE_OK;
}

}  // namespace

FakeLog& fake_log() {
  static FakeLog log;
  return log;
}

const AnalyzerApi& fake_analyzer() {
  static constexpr AnalyzerApi api{fake_new, fake_process, fake_delete};
  fake_log() = FakeLog{};
  return api;
}

}  // namespace kav::test
