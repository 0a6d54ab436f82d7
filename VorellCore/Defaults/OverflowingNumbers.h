#pragma once

#include <string>
#include <vector>

namespace Vorell {

// A number too large for any real value (`1e999`) makes the JSON reader refuse the whole text.
// A settings file with one such value keeps its other settings: the number is written over
// with `null`, which holds no setting, so only that value is dropped.
namespace OverflowingNumbers {

// Blanks out every number outside strings that no real value can hold, in place and keeping
// every other byte where it was; gives the numbers blanked out, in order.
std::vector<std::string> blankOut(std::string& json);

}  // namespace OverflowingNumbers
}  // namespace Vorell
