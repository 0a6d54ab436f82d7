#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Vorell::Welcome {

// The welcome's pages in their order, which is also the order of the page dots. The raw values
// are what the settings keep between launches.
enum class Page : int { hello = 0, permissions = 1, ready = 2 };
inline constexpr std::array<Page, 3> allPages{Page::hello, Page::permissions, Page::ready};

int rawValue(Page page);
// No page for a raw value outside 0…2.
std::optional<Page> pageFromRaw(std::int64_t raw);

// The progress stored once the welcome is over; it is not shown again at launch.
inline constexpr std::int64_t finished = -1;

// The page to open at launch for the stored progress: none once finished; the page last shown,
// or the first page for no progress or one that names no page.
std::optional<Page> pageToShow(std::optional<std::int64_t> reached);

// What to store when the window closes: quitting keeps the page, so that the next launch resumes
// there (granting screen recording makes the user start the program again); any other close
// finishes the welcome.
std::int64_t reachedOnClose(Page page, bool quitting);

// A capture started from the welcome's "Try a Capture" is under way.
struct Trial {
  bool underWay = false;

  // Whether a trial was under way; it is not afterwards.
  bool end();
  void drop();
};

}  // namespace Vorell::Welcome
