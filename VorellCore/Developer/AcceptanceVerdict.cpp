/*
 * Words a verdict as one text, failures before unproven points, with entries parted by "; ". Wrong
 * {"a", "b"} and unproven {"c"} give "failed: a; b; also not proven: c".
 */
#include "VorellCore/Developer/AcceptanceVerdict.h"

namespace Vorell {
namespace {

std::string joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += "; ";
    text += entry;
  }
  return text;
}

}  // namespace

std::string AcceptanceVerdict::text() const {
  if (!wrong.empty() && !unproven.empty()) return "failed: " + joined(wrong) + "; also not proven: " + joined(unproven);
  if (!wrong.empty()) return "failed: " + joined(wrong);
  if (!unproven.empty()) return "not proven: " + joined(unproven);
  return "passed";
}

}  // namespace Vorell
