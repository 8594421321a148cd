#pragma once
// What the core asks of Qt Core: the sort's collation keys, text found and
// folded as Qt reads it, and volume labels. It lives in a library of its
// own, libkavelmund-qt.so (platform/qt_functions.cpp), which the window
// links and kavelmund-list loads only once a step of its run asks for one
// of these: Qt Core, with ICU and the libraries under it, takes longer to
// load than the rest of a short run of the tool.
//
// Without the library every answer is neutral: keys all equal, nothing
// found, folded to nothing, no label. A program that can run without it
// (kavelmund-list) asks qt_library_problem() after each step that may have
// needed it, and stops.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kav {

struct QtKeySet;  // collation keys, kept in the library
struct QtNeedle;  // a text to find, prepared in the library

// The library's functions. Texts are UTF-8; a byte that is not UTF-8
// counts as U+FFFD, as Qt shows it.
struct QtFunctions {
  // Collation keys of the user's locale, ignoring case: the sort's order.
  // A key's number is its place in the order added.
  QtKeySet* (*new_key_set)(size_t expected);
  void (*delete_key_set)(QtKeySet* set);
  void (*add_key)(QtKeySet* set, std::string_view text);
  // Adds `count` keys at once, made on several threads for a large count:
  // text(i, scratch) gives the i-th text, in scratch or elsewhere, and is
  // called from those threads.
  void (*add_keys)(QtKeySet* set, size_t count,
                   const std::function<std::string_view(size_t i, std::string& scratch)>& text);
  int (*compare_keys)(const QtKeySet* set, uint32_t a, uint32_t b);
  // Whether a text contains the needle, ignoring case.
  QtNeedle* (*new_needle)(std::string_view text);
  void (*delete_needle)(QtNeedle* needle);
  bool (*needle_in)(const QtNeedle* needle, std::string_view text);
  // See folded_words in list_actions/duplicates.h.
  std::string (*folded_words)(std::string_view text);
  // See volume_label in platform/volume_label.h.
  std::string (*volume_label)(const std::string& path);
};

// The one symbol the library exports: a function returning its table. The
// number is the table's version; a library whose table differs is refused,
// never called.
inline constexpr char kQtFunctionsSymbol[] = "kav_qt_functions_2";
inline constexpr char kQtLibraryName[] = "libkavelmund-qt.so";

// The table, the library loaded on the first call (found through the
// program's run path); null when it cannot be loaded.
const QtFunctions* qt_functions();

// Why the library could not be loaded; "" while nothing asked for it or it
// loaded.
std::string qt_library_problem();

// Collation keys for one sort (see QtFunctions).
class CollationKeys {
 public:
  explicit CollationKeys(size_t expected = 0);
  ~CollationKeys();
  CollationKeys(const CollationKeys&) = delete;
  CollationKeys& operator=(const CollationKeys&) = delete;

  // The key's number.
  uint32_t add(std::string_view text);
  // `count` keys at once (see QtFunctions::add_keys); the first's number.
  uint32_t add_many(size_t count, const std::function<std::string_view(size_t i, std::string& scratch)>& text);
  int compare(uint32_t a, uint32_t b) const { return set_ ? qt_->compare_keys(set_, a, b) : 0; }

 private:
  const QtFunctions* qt_;
  QtKeySet* set_ = nullptr;
  uint32_t count_ = 0;
};

// A text to find in others, ignoring case (see QtFunctions).
class CaseBlindNeedle {
 public:
  explicit CaseBlindNeedle(std::string_view text);
  ~CaseBlindNeedle();
  CaseBlindNeedle(const CaseBlindNeedle&) = delete;
  CaseBlindNeedle& operator=(const CaseBlindNeedle&) = delete;

  bool in(std::string_view text) const { return needle_ && qt_->needle_in(needle_, text); }

 private:
  const QtFunctions* qt_;
  QtNeedle* needle_ = nullptr;
};

}  // namespace kav
