/*
 * Collects the report as separate lines, sections first, then this run's log, then the earlier one
 * if it has lines, and joins them at the end. Masking runs once over the joined text, so titles
 * and headings pass through it too.
 */
#include "VorellCore/Diagnostics/DiagnosticReport.h"

namespace Vorell {

namespace {

std::string heading(const std::string& title) {
  return "== " + title + " ==";
}

}  // namespace

std::string DiagnosticReport::reportText(const std::string& logHeading, const std::string& earlierLogHeading,
                                         const std::string& emptyLogText) const {
  std::vector<std::string> lines;
  for (const Section& section : sections) {
    lines.push_back(heading(section.title));
    for (const Fact& fact : section.facts) lines.push_back(fact.name + ": " + fact.value);
    // The blank line sets off the next heading, the log's included.
    lines.emplace_back();
  }
  lines.push_back(heading(logHeading));
  // An empty log keeps its heading and gets a line saying so.
  if (log.empty()) {
    lines.push_back(emptyLogText);
  } else {
    lines.insert(lines.end(), log.begin(), log.end());
  }
  if (!earlierLog.empty()) {
    lines.emplace_back();
    lines.push_back(heading(earlierLogHeading));
    lines.insert(lines.end(), earlierLog.begin(), earlierLog.end());
  }
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text.push_back('\n');
    text += lines[index];
  }
  return maskHome(text, home);
}

std::string DiagnosticReport::maskHome(const std::string& text, const std::string& home) {
  // "/" alone would turn every path into tildes.
  if (home.size() < 2) return text;
  std::string masked;
  // Enough for the whole result: home has at least 2 characters and shrinks to one.
  masked.reserve(text.size());
  std::string::size_type start = 0;
  for (auto found = text.find(home); found != std::string::npos; found = text.find(home, start)) {
    masked.append(text, start, found - start);
    masked.push_back('~');
    start = found + home.size();
  }
  // Adds what follows the last match, or the whole text when there was none.
  masked.append(text, start, std::string::npos);
  return masked;
}

}  // namespace Vorell
