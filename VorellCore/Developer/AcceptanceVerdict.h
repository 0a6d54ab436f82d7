#pragma once

#include <string>
#include <vector>

namespace Vorell {

// How a part of a long check came out: what went wrong and what it did not manage to show.
struct AcceptanceVerdict {
  std::vector<std::string> wrong;
  std::vector<std::string> unproven;

  bool passes() const { return wrong.empty() && unproven.empty(); }
  // "passed", "failed: …", "not proven: …" or "failed: …; also not proven: …".
  std::string text() const;
};

}  // namespace Vorell
