#pragma once

namespace Vorell::HistoryLayout {

// The grid of capture tiles, in points.
inline constexpr double tileWidth = 124;
inline constexpr double spacing = 10;

// How many columns of tiles fit `width`, at most `largest`, at least one.
int columns(int largest, double width);

struct Tiles {
  int columns = 1;
  double tileWidth = 1;
  friend bool operator==(const Tiles&, const Tiles&) = default;
};
// The width of each of `columns` tiles across `width`, never below one point.
Tiles tileWidthFor(int columns, double width);

}  // namespace Vorell::HistoryLayout
