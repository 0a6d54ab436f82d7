#pragma once

#include <string>
#include <vector>

namespace Vorell {

// A problem report for the maker: titled groups of facts, this run's log and the end of the
// previous run's, rendered as one English text with the user's home folder masked.
class DiagnosticReport {
public:
  struct Fact {
    std::string name;
    std::string value;
    bool operator==(const Fact&) const = default;
  };

  struct Section {
    std::string title;
    std::vector<Fact> facts;
    bool operator==(const Section&) const = default;
  };

  std::vector<Section> sections;
  // This run's lines, oldest first.
  std::vector<std::string> log;
  // The last lines of the run before, oldest first; empty when there is none.
  std::vector<std::string> earlierLog;
  std::string home;

  bool operator==(const DiagnosticReport&) const = default;

  // The whole report, lines joined by "\n" without one after the last, home masked last so
  // that facts and log lines alike lose it.
  std::string reportText(const std::string& logHeading, const std::string& earlierLogHeading,
                         const std::string& emptyLogText) const;

  // Every occurrence of home becomes "~". A plain substring replacement: what follows
  // the path is not looked at. A home of fewer than 2 characters changes nothing.
  static std::string maskHome(const std::string& text, const std::string& home);
};

}  // namespace Vorell
