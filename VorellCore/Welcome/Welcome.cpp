/*
 * Converts between the stored progress number and the welcome page to open, and clears the flag of
 * a trial capture.
 */
#include "VorellCore/Welcome/Welcome.h"

#include <utility>

namespace Vorell::Welcome {

int rawValue(Page page) {
  return static_cast<int>(page);
}

std::optional<Page> pageFromRaw(std::int64_t raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<Page>(raw);
}

std::optional<Page> pageToShow(std::optional<std::int64_t> reached) {
  // An empty optional never equals a number, so missing progress goes on to the next test.
  if (reached == finished) return std::nullopt;
  if (!reached) return Page::hello;
  return pageFromRaw(*reached).value_or(Page::hello);
}

std::int64_t reachedOnClose(Page page, bool quitting) {
  return quitting ? rawValue(page) : finished;
}

bool Trial::end() {
  return std::exchange(underWay, false);
}

void Trial::drop() {
  underWay = false;
}

}  // namespace Vorell::Welcome
