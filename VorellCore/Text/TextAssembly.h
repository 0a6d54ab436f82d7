#pragma once

#include "VorellCore/Text/TextFragment.h"

#include <QString>

#include <vector>

namespace Vorell::TextAssembly {

// Share of the smaller height two vertical extents must have in common to be on one line.
inline constexpr double lineOverlapShare = 0.5;
// Horizontal gap, as a share of the picture's width, above which neighbours on a line
// are separated by a tab instead of a blank.
inline constexpr double columnGap = 0.03;

// Joins recognised pieces into a text that reads like the picture: pieces on one
// visual line left to right, lines from the top down. Deterministic for a given input
// order; nothing in the texts is changed.
QString assemble(const std::vector<TextFragment>& fragments);

// The number of Unicode scalars in text that are neither white space nor line breaks.
int characterCount(const QString& text);

}  // namespace Vorell::TextAssembly
