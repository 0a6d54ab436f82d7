#pragma once

namespace Vorell {

// The user actions that start work; raw values are stable.
enum class Command : int {
  capture = 0,
  markUp = 1,
  delayed = 2,
  grabText = 3,
  video = 4,
  editor = 5,
  library = 6,
  folder = 7,
  bar = 8,
  settings = 9,
};

}  // namespace Vorell
