#pragma once
// Every value of each display option, for tests that go through them all.

#include <array>

#include "common/types.h"

namespace kav::test {

inline constexpr std::array kDurationFormats = {
    DurationFormat::Letters, DurationFormat::LettersWithHours, DurationFormat::Colons,
    DurationFormat::ColonsWithHours, DurationFormat::Seconds};
inline constexpr std::array kBytesFormats = {BytesFormat::Grouped, BytesFormat::Plain};
inline constexpr std::array kDirectoryFormats = {DirectoryFormat::FullPath, DirectoryFormat::BelowRoot};

}  // namespace kav::test
