/*
 * Maps each FieldIndex to its TagFields member through kMembers. Strings move between a field and
 * its spare slot, so filling, emptying and clearing a field reuse the same buffers.
 */
#include "xanalyze/tags/field_fill.h"

#include "xanalyze/tags/text.h"

namespace xan {
namespace {

constexpr std::optional<std::string> TagFields::*kMembers[kFieldCount] = {
    &TagFields::title, &TagFields::artist,  &TagFields::album,
    &TagFields::year,  &TagFields::comment, &TagFields::genre_text};

void release(TagFields& f, int i) {
  auto& slot = f.*kMembers[i];
  if (!slot) return;
  // Moving the string into spare hands its buffer on to the next begin_text for this field.
  f.spare[i] = std::move(*slot);
  slot.reset();
}

}  // namespace

std::optional<std::string>& field(TagFields& f, int i) { return f.*kMembers[i]; }

std::string& begin_text(TagFields& f, int i) {
  auto& slot = f.*kMembers[i];
  if (!slot) slot.emplace(std::move(f.spare[i]));
  slot->clear();
  return *slot;
}

void end_text(TagFields& f, int i) {
  if (field(f, i) && field(f, i)->empty()) release(f, i);
}

bool has_genre(const TagFields& f) { return f.genre != 0 || f.genre_text.has_value(); }

void set_genre(TagFields& f, const Genre& g) {
  if (!g.present) return;
  f.genre = g.number;
  // Only number 0 carries a text, as for Blues or a name outside the list.
  if (g.number == 0 && !g.text.empty()) {
    std::string& s = begin_text(f, kGenreText);
    s.assign(g.text.substr(0, kMaxTextBytes + 4));
    cut_utf8(s, kMaxTextBytes);
    end_text(f, kGenreText);
  }
}

void TagFields::clear() {
  for (int i = 0; i < kFieldCount; ++i) release(*this, i);
  genre = 0;
}

}  // namespace xan
