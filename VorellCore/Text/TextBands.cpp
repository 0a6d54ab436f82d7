#include "VorellCore/Text/TextBands.h"

#include <cstdlib>
#include <optional>

namespace Vorell::TextBands {

namespace {

// Brightness steps smaller than this are shading, not the edge of a letter.
constexpr int edgeStep = 48;
// Table rules and panel borders cross text-free rows; letters cross far more often.
constexpr int edgesAllowed = 4;
// A run of blank rows this short may be the space inside a line (between a letter's
// body and an accent), so cuts keep to wider runs.
constexpr int minimumBlankRun = 3;

struct Run {
  int top;
  int bottom;
  int middle() const { return (top + bottom) / 2; }
};

std::vector<Run> blankRuns(const std::vector<bool>& blank) {
  std::vector<Run> runs;
  const int rows = static_cast<int>(blank.size());
  for (int row = 0; row < rows;) {
    if (!blank[static_cast<std::size_t>(row)]) {
      ++row;
      continue;
    }
    const int top = row;
    while (row < rows && blank[static_cast<std::size_t>(row)]) ++row;
    if (row - top >= minimumBlankRun) runs.push_back(Run{top, row});
  }
  return runs;
}

}  // namespace

std::vector<bool> blankRows(const QImage& picture) {
  const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
  std::vector<bool> blank(static_cast<std::size_t>(gray.height()), true);
  for (int row = 0; row < gray.height(); ++row) {
    const uchar* line = gray.constScanLine(row);
    int edges = 0;
    for (int column = 1; column < gray.width() && edges <= edgesAllowed; ++column) {
      if (std::abs(int(line[column]) - int(line[column - 1])) >= edgeStep) ++edges;
    }
    blank[static_cast<std::size_t>(row)] = edges <= edgesAllowed;
  }
  return blank;
}

int lineCount(const std::vector<bool>& blank, Band band) {
  int lines = 0;
  int blankAbove = minimumBlankRun;
  const int bottom = std::min(band.bottom, static_cast<int>(blank.size()));
  for (int row = std::max(0, band.top); row < bottom; ++row) {
    if (blank[static_cast<std::size_t>(row)]) {
      ++blankAbove;
      continue;
    }
    if (blankAbove >= minimumBlankRun) ++lines;
    blankAbove = 0;
  }
  return lines;
}

std::vector<Band> split(const std::vector<bool>& blank, int wanted) {
  const int rows = static_cast<int>(blank.size());
  if (rows == 0) return {};
  const int count = std::max(1, std::min(wanted, rows / minimumRows));
  const std::vector<Run> runs = blankRuns(blank);

  // The reading's work goes with the rows that hold text, not with the height: shares are
  // counted in them, so a screen with text only at its top still keeps every engine busy.
  std::vector<int> textAbove(static_cast<std::size_t>(rows) + 1, 0);
  for (int row = 0; row < rows; ++row) {
    textAbove[static_cast<std::size_t>(row) + 1] =
        textAbove[static_cast<std::size_t>(row)] + (blank[static_cast<std::size_t>(row)] ? 0 : 1);
  }
  const int text = textAbove.back();
  // Without text the rows themselves are the measure.
  const auto share = [&](int row) { return text > 0 ? textAbove[static_cast<std::size_t>(row)] : row; };
  const int whole = text > 0 ? text : rows;

  std::vector<Band> bands;
  int top = 0;
  for (int index = 1; index < count; ++index) {
    const int even = whole * index / count;
    // The nearest cut within half a share of the even place that leaves both sides
    // their minimum height.
    const int reach = whole / count / 2;
    std::optional<int> cut;
    for (const auto& run : runs) {
      const int middle = run.middle();
      if (middle - top < minimumRows || rows - middle < minimumRows) continue;
      const int off = std::abs(share(middle) - even);
      if (off > reach) continue;
      if (!cut || off < std::abs(share(*cut) - even)) cut = middle;
    }
    if (!cut) continue;
    bands.push_back(Band{top, *cut});
    top = *cut;
  }
  bands.push_back(Band{top, rows});
  return bands;
}

}  // namespace Vorell::TextBands
