#pragma once
// Filling TagFields from several tags: a field is only filled while it is
// still empty, and strings come from the spare storage so as not to allocate.

#include <optional>
#include <string>

#include "xanalyze/tags/genre.h"
#include "xanalyze/tags/tags.h"

namespace xan {

enum FieldIndex { kTitle, kArtist, kAlbum, kYear, kComment, kGenreText, kFieldCount };
// The spare string that is no field's: room to decode a text before judging it.
inline constexpr int kScratch = kFieldCount;

std::optional<std::string>& field(TagFields& f, int i);

// The field's string, engaged and empty, to decode into.
std::string& begin_text(TagFields& f, int i);
// Takes an empty text back: an empty text counts as no text.
void end_text(TagFields& f, int i);

bool has_genre(const TagFields& f);
void set_genre(TagFields& f, const Genre& g);

}  // namespace xan
