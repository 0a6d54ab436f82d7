#pragma once

#include <QImage>

#include <vector>

namespace Vorell::TextBands {

// A run of picture rows, [top, bottom).
struct Band {
  int top = 0;
  int bottom = 0;
  friend bool operator==(const Band&, const Band&) = default;
};

// Bands are never cut thinner than this, so that each still holds a few lines of text.
inline constexpr int minimumRows = 64;

// True for each row that holds no text: along it the brightness changes sharply at
// only a few places (a border or two may cross it; letters make many).
std::vector<bool> blankRows(const QImage& picture);

// The lines of text in the band: runs of rows that are not blank, apart from each other
// by more than the thin gaps inside a line.
int lineCount(const std::vector<bool>& blank, Band band);

// Splits the rows into up to `wanted` bands holding about as many rows of text each, to be
// read one by one. Each cut lies in the middle of a run of blank rows near its even share,
// so no line of text is cut; where no such run lies near, that cut is left out and the
// neighbouring bands are taller. The bands cover every row, in order.
std::vector<Band> split(const std::vector<bool>& blank, int wanted);

}  // namespace Vorell::TextBands
