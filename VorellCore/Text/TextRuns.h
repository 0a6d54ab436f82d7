#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace Vorell::TextRuns {

// One recognised word or run of words and its place in the picture (pixels, top-left origin).
struct Run {
  QString text;
  QRect box;
  // Whether the reader saw a blank between this word and the one before it on its line.
  // Scripts differ (Chinese and Japanese are written without blanks, Korean with blanks
  // between words but none between the syllables of one), so the reader's own spacing is kept.
  bool blankBefore = true;
  friend bool operator==(const Run&, const Run&) = default;
};

// Joins the words of one recognised line, left to right, into runs. A gap wider than
// the line is high starts a new run, so columns the reader took for one line stay
// apart. Words are joined by a blank where the reader saw one, else written together.
std::vector<Run> fromWords(const std::vector<Run>& words);

}  // namespace Vorell::TextRuns
