#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace Vorell::TextRuns {

// One recognised word or run of words and its place in the picture (pixels, top-left origin).
struct Run {
  QString text;
  QRect box;
  friend bool operator==(const Run&, const Run&) = default;
};

// Joins the words of one recognised line, left to right, into runs. A gap wider than
// the line is high starts a new run, so columns the reader took for one line stay
// apart. Words are joined by a blank, except where both sides are Chinese or Japanese
// characters, which are written without blanks.
std::vector<Run> fromWords(const std::vector<Run>& words);

}  // namespace Vorell::TextRuns
