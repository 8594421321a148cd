/*
 * Finds where the tag regions of a file lie and fills the catalogue fields from them, each call
 * wrapping the file in its own read budget. locate_tags needs the head tags' end first, as the
 * floor below which the tail search never reaches.
 */
#include "xanalyze/tags/tags.h"

#include "xanalyze/tags/id3v2.h"
#include "xanalyze/tags/read_budget.h"
#include "xanalyze/tags/tail_tags.h"

namespace xan {

TagLayout locate_tags(ByteSource& file) {
  BudgetedSource src(file);
  TagLayout layout;
  layout.audio_begin = head_tags_end(src);
  TailTags tail = locate_tail(src, layout.audio_begin);
  layout.audio_end = tail.begin;
  layout.id3v1_at = tail.id3v1_at;
  layout.ape_footer_at = tail.ape_footer_at;
  layout.id3v2_tail_at = tail.id3v2_at;
  return layout;
}

void read_tags(ByteSource& file, const TagLayout& layout, TagFields& out) {
  BudgetedSource src(file);
  out.clear();
  // audio_begin above zero means head ID3v2 tags exist; with neither location the walk is skipped.
  if (layout.audio_begin > 0 || layout.id3v2_tail_at != kNoTag)
    read_id3v2(src, layout.audio_begin, layout.id3v2_tail_at, out);
  if (layout.ape_footer_at != kNoTag) read_ape(src, layout.ape_footer_at, out);
  if (layout.id3v1_at != kNoTag) read_id3v1(src, layout.id3v1_at, out);
}

}  // namespace xan
