#pragma once

#include <cstdint>
#include <string>

namespace Vorell {

// One thing a check asked for and counted, as its report line shows it.
struct JudgedThing {
  std::string name;
  // The fewest askings before a verdict may count the thing as shown.
  std::int64_t least = 0;
  // False: the thing is only reported; the verdict does not go by it.
  bool isJudged = true;
  std::int64_t asked = 0;
  std::int64_t happened = 0;
  std::int64_t wrong = 0;

  // "name: asked A, happened H, wrong W", marked when it is only reported.
  std::string line() const;
};

}  // namespace Vorell
