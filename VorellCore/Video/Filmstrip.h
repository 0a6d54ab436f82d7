#pragma once

#include <vector>

namespace Vorell::Filmstrip {

// The most frames a filmstrip shows, however wide the strip.
inline constexpr int maximumFrames = 60;

// How many frames of their natural width (the strip's height times the video's aspect ratio,
// width over height) it takes to cover the strip, at most `maximumFrames`; 0 for a strip or
// aspect that is not above 0.
int frameCount(double width, double height, double aspect);
// The width of each frame: the natural width, or wider when `maximumFrames` of them would not
// fill the strip. The last frame may run past the strip's end.
double tileWidth(double width, double height, double aspect);
// Where the frames are taken: the middle of each frame's share of the video.
std::vector<double> frameTimes(int count, double length);

}  // namespace Vorell::Filmstrip
