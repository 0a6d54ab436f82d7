/*
 * Turns recognised pieces with their boxes into plain text. Pieces are sorted by height in the
 * picture, gathered into lines by how far their vertical extents overlap, then each line is sorted
 * from left to right and joined with blanks or tabs. The counting of characters stands apart and
 * skips white space, so the separators added here do not change it.
 */
#include "VorellCore/Text/TextAssembly.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace Vorell::TextAssembly {

namespace {

// With y growing upward, box.y() is the lower edge, and QRectF's own top() would return that one.
double top(const QRectF& box) {
  return box.y() + box.height();
}

// QRectF::united skips empty rectangles, and a piece may well have no width.
QRectF unionOf(const std::vector<TextFragment>& line) {
  double left = line.front().box.x();
  double right = line.front().box.x() + line.front().box.width();
  double bottom = line.front().box.y();
  double upper = top(line.front().box);
  for (const auto& fragment : line) {
    left = std::min(left, fragment.box.x());
    right = std::max(right, fragment.box.x() + fragment.box.width());
    bottom = std::min(bottom, fragment.box.y());
    upper = std::max(upper, top(fragment.box));
  }
  return {left, bottom, right - left, upper - bottom};
}

bool sharesLine(const QRectF& line, const QRectF& box) {
  const double overlap = std::min(top(line), top(box)) - std::max(line.y(), box.y());
  // Measured against the smaller height, so a small piece can join a tall line: heights 0.04 and
  // 0.02 need an overlap of 0.01. Extents that lie apart give a negative overlap and never pass.
  const double needed = lineOverlapShare * std::min(line.height(), box.height());
  return overlap >= needed;
}

QString layOut(std::vector<TextFragment> line) {
  std::stable_sort(line.begin(), line.end(),
                   [](const TextFragment& a, const TextFragment& b) { return a.box.x() < b.box.x(); });
  QString text = line.front().text;
  for (std::size_t index = 1; index < line.size(); ++index) {
    const QRectF& previous = line[index - 1].box;
    // Negative when neighbours overlap, which gives a blank.
    const double gap = line[index].box.x() - (previous.x() + previous.width());
    text += gap > columnGap ? QChar(u'\t') : QChar(u' ');
    text += line[index].text;
  }
  return text;
}

bool isSpaceOrBreak(char32_t scalar) {
  // These are control characters to Unicode, so the separator categories below would miss them.
  if (scalar == U'\t' || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85) return true;
  const auto category = QChar::category(scalar);
  return category == QChar::Separator_Space || category == QChar::Separator_Line ||
         category == QChar::Separator_Paragraph;
}

}  // namespace

QString assemble(const std::vector<TextFragment>& fragments) {
  std::vector<TextFragment> ordered = fragments;
  std::stable_sort(ordered.begin(), ordered.end(), [](const TextFragment& a, const TextFragment& b) {
    // Compares the middles of the boxes, the greater and so higher one first; equal middles keep
    // the order given.
    return a.box.y() + a.box.height() / 2 > b.box.y() + b.box.height() / 2;
  });

  std::vector<std::vector<TextFragment>> lines;
  for (auto& fragment : ordered) {
    // The first line that fits takes the piece. Its extent is worked out afresh from all its
    // pieces, so a line may grow taller as pieces join.
    const auto joined = std::find_if(lines.begin(), lines.end(), [&](const std::vector<TextFragment>& line) {
      return sharesLine(unionOf(line), fragment.box);
    });
    if (joined != lines.end()) {
      joined->push_back(std::move(fragment));
    } else {
      lines.push_back({std::move(fragment)});
    }
  }

  QString text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += QChar(u'\n');
    text += layOut(std::move(lines[index]));
  }
  return text;
}

int characterCount(const QString& text) {
  int count = 0;
  // Goes by code points, so a character stored as a surrogate pair counts once.
  for (const auto scalar : QStringView(text).toUcs4()) {
    if (!isSpaceOrBreak(static_cast<char32_t>(scalar))) ++count;
  }
  return count;
}

}  // namespace Vorell::TextAssembly
