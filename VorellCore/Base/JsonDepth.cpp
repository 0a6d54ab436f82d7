/*
 * Walks JSON text once, character by character and without recursion, to tell whether its nesting
 * stays within a limit.
 */
#include "VorellCore/Base/JsonDepth.h"

namespace Vorell::JsonDepth {

bool within(std::string_view text, std::size_t most) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With `most` at 1, "[[" is refused at the second bracket, while "[][]" passes since depth
      // returns to 0.
      if (++depth > most) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

bool parsable(std::string_view text, std::size_t most) {
  return text.find('\0') == std::string_view::npos && within(text, most);
}

}  // namespace Vorell::JsonDepth
