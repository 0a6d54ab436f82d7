#pragma once

#include "VorellCore/Defaults/DefaultsValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

// The text of one domain's settings file: a JSON object whose values are the defaults' kinds;
// data and dates, which JSON lacks, are one-key objects.
namespace DefaultsFileFormat {

// No settings file has a reason to be larger.
inline constexpr std::size_t largestFile = 1'048'576;

// The domain's contents, or none when the bytes are not a settings file: larger than
// `largestFile`, not JSON, not an object, or nested deeper than any setting is (a hostile file
// must not exhaust the stack), or holding a number beyond a float's range (1e999).
std::optional<DefaultsDictionary> decode(std::string_view bytes);

// Two-space indented, keys sorted, ending in a line break.
std::string encode(const DefaultsDictionary& contents);

}  // namespace DefaultsFileFormat
}  // namespace Vorell
