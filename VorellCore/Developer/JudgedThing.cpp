/*
 * Words one counted thing as a report line; the counts are printed as they stand, and `least` is
 * not shown.
 */
#include "VorellCore/Developer/JudgedThing.h"

namespace Vorell {

std::string JudgedThing::line() const {
  std::string text = name + ": asked " + std::to_string(asked) + ", happened " + std::to_string(happened) + ", wrong " +
                     std::to_string(wrong);
  if (!isJudged) text += " (reported only, the verdict does not go by it)";
  return text;
}

}  // namespace Vorell
