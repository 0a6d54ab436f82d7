#include "VorellCore/Diagnostics/DiagnosticReport.h"

namespace Vorell {

std::string DiagnosticReport::maskHome(const std::string& text, const std::string& home) {
  // "/" alone would turn every path into tildes.
  if (home.size() < 2) return text;
  std::string masked;
  masked.reserve(text.size());
  std::string::size_type start = 0;
  for (auto found = text.find(home); found != std::string::npos; found = text.find(home, start)) {
    masked.append(text, start, found - start);
    masked.push_back('~');
    start = found + home.size();
  }
  masked.append(text, start, std::string::npos);
  return masked;
}

}  // namespace Vorell
