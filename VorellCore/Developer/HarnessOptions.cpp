/*
 * Finds which tool mode or checks the arguments ask for by walking the option tables and returning
 * row numbers into them.
 */
#include "VorellCore/Developer/HarnessOptions.h"

#include "VorellCore/Settings/DeveloperOptions.h"

namespace Vorell {

std::optional<std::size_t> toolModeRow(const std::vector<std::string>& arguments) {
  for (std::size_t row = 0; row < toolModeOptions.size(); ++row) {
    // Table order wins over argument order: "--make-icon a --record-test b" gives row 2, not 4.
    if (valueForOption(toolModeOptions[row], arguments)) return row;
  }
  return std::nullopt;
}

std::vector<std::size_t> checkRows(const std::vector<std::string>& arguments) {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < checkOptions.size(); ++row) {
    if (valueForOption(checkOptions[row], arguments)) rows.push_back(row);
  }
  return rows;
}

bool startsHarnessRun(const std::vector<std::string>& arguments) {
  // Tests whether a row exists, so row 0 counts.
  return toolModeRow(arguments) || !checkRows(arguments).empty();
}

}  // namespace Vorell
