#pragma once

#include <cstdint>
#include <string>

namespace Vorell::VideoClock {

// Whole seconds as "m:ss", or "h:mm:ss" when the reference length is an hour or more, so that
// every label of one video has the same shape. Minutes are not reduced without hours.
std::string text(std::int64_t seconds, double reference);
// The same with tenths of a second ("m:ss.t", "h:mm:ss.t"), both numbers rounded to tenths.
std::string textWithTenths(double time, double reference);

}  // namespace Vorell::VideoClock
