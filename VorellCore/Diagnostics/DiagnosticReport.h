#pragma once

#include <string>

namespace Vorell {

// A problem report for the maker. For now it holds only the masking that every log
// line passes through, so that no report or log shows the user's home folder.
class DiagnosticReport {
public:
  // Every occurrence of home becomes "~". A plain substring replacement: what follows
  // the path is not looked at. A home of fewer than 2 characters changes nothing.
  static std::string maskHome(const std::string& text, const std::string& home);
};

}  // namespace Vorell
