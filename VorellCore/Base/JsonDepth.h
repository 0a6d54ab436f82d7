#pragma once

#include <cstddef>
#include <string_view>

namespace Vorell {

// A quick scan for how deep JSON text nests, so that a hostile file of brackets is refused
// before a parser or printer recurses through it.
namespace JsonDepth {

inline constexpr std::size_t limit = 512;

// True when no array or object in the text (strings skipped) nests deeper than `most`.
bool within(std::string_view text, std::size_t most);

// True when the text may go to the JSON parser whole: no NUL, which the parser takes for the
// end of its input (so that bytes after a document would go unseen), and no nesting deeper
// than `most`.
bool parsable(std::string_view text, std::size_t most);

}  // namespace JsonDepth
}  // namespace Vorell
