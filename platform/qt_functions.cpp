// libkavelmund-qt.so: the calls of platform/qt_library.h, made with Qt Core.

#include <QChar>
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <thread>
#include <vector>

#include "platform/qt_library.h"
#include "platform/volume_label.h"

namespace kav {

// Qt's collator for the C locale honours case-insensitivity in compare() but
// not in sortKey(); folding the case first gives the keys what compare() does.
struct QtKeySet {
  QCollator collator;
  bool fold = false;
  std::vector<QCollatorSortKey> keys;
};

struct QtNeedle {
  QString text;
};

namespace {

QString text_of(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QCollator key_collator() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

QtKeySet* new_key_set(size_t expected) {
  auto* set = new QtKeySet{key_collator(), false, {}};
  set->fold = set->collator.locale().language() == QLocale::C;
  set->keys.reserve(expected);
  return set;
}

void delete_key_set(QtKeySet* set) { delete set; }

void add_key(QtKeySet* set, std::string_view text) {
  const QString s = text_of(text);
  set->keys.push_back(set->collator.sortKey(set->fold ? s.toCaseFolded() : s));
}

// Making the keys is most of a sort of distinct texts (a million titles),
// so a large count is made in parts, one thread and one collator each (a
// collator is not to be shared between threads; keys of collators alike
// compare alike), and the parts' keys joined in order. The parts are split
// here rather than by the core's for_each_part over sets of its own, which
// this library does not link: joining such sets measured slower (a million
// titles sorted in 725 ms against 588 ms).
void add_keys(QtKeySet* set, size_t count, const std::function<std::string_view(size_t, std::string&)>& text) {
  constexpr size_t kKeysPerPart = 32768;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(count / kKeysPerPart, 1, std::min<size_t>(cores, 8));
  std::vector<std::vector<QCollatorSortKey>> made(parts);
  const auto make = [&](size_t part) {
    QCollator collator = part == 0 ? set->collator : key_collator();
    const size_t from = count * part / parts;
    const size_t to = count * (part + 1) / parts;
    made[part].reserve(to - from);
    std::string scratch;
    for (size_t i = from; i < to; ++i) {
      const QString s = text_of(text(i, scratch));
      made[part].push_back(collator.sortKey(set->fold ? s.toCaseFolded() : s));
    }
  };
  std::vector<std::thread> threads;
  for (size_t part = 1; part < parts; ++part) threads.emplace_back(make, part);
  make(0);
  for (std::thread& thread : threads) thread.join();
  set->keys.reserve(set->keys.size() + count);
  for (std::vector<QCollatorSortKey>& part : made)
    for (QCollatorSortKey& key : part) set->keys.push_back(std::move(key));
}

int compare_keys(const QtKeySet* set, uint32_t a, uint32_t b) { return set->keys[a].compare(set->keys[b]); }

QtNeedle* new_needle(std::string_view text) { return new QtNeedle{text_of(text)}; }

void delete_needle(QtNeedle* needle) { delete needle; }

bool needle_in(const QtNeedle* needle, std::string_view text) {
  return text_of(text).contains(needle->text, Qt::CaseInsensitive);
}

std::string folded_words(std::string_view text) {
  const QString decomposed = text_of(text).normalized(QString::NormalizationForm_KD);
  QString out;
  bool space = false;
  for (const QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing) continue;  // the accents NFKD split off
    if (c.isLetterOrNumber()) {
      if (space && !out.isEmpty()) out += QLatin1Char(' ');
      space = false;
      out += c;
    } else {
      space = true;
    }
  }
  return out.toCaseFolded().toStdString();
}

std::string label_of(const std::string& path) { return volume_label(path, storage_label); }

constexpr QtFunctions kFunctions = {new_key_set, delete_key_set, add_key, add_keys, compare_keys, new_needle,
                                    delete_needle, needle_in, folded_words, label_of};

}  // namespace
}  // namespace kav

// The one symbol exported: kQtFunctionsSymbol.
extern "C" __attribute__((visibility("default"))) const kav::QtFunctions* kav_qt_functions_2() {
  return &kav::kFunctions;
}
