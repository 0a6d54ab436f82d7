#pragma once

#include "tests/Support/ProgramRun.h"

#include <QImage>

#include <sched.h>
#include <sys/resource.h>

#include <ctime>
#include <map>
#include <string>
#include <random>
#include <utility>
#include <vector>

// What the movie benchmarks share: screen-like frames, two cores, and processor time.
namespace VorellTest {

// Screen-like frames of a size, made once: lines of word-like marks on white scrolling by six
// pixels a frame, and a coloured box crossing the screen.
inline const std::vector<QImage>& screenFrames(int width, int height) {
  static std::map<std::pair<int, int>, std::vector<QImage>> made;
  auto& frames = made[{width, height}];
  if (!frames.empty()) return frames;
  constexpr int count = 20, step = 6;
  QImage page(width, height + count * step, QImage::Format_RGB32);
  page.fill(qRgb(250, 250, 248));
  std::mt19937 random(11);
  for (int line = 8; line + 12 < page.height(); line += 20) {
    for (int x = 16 + static_cast<int>(random() % 40); x < width - 100;) {
      const int word = 12 + static_cast<int>(random() % 70);
      for (int y = line; y < line + 11; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int at = x; at < x + word; ++at) pixels[at] = (random() % 5) ? qRgb(40, 40, 48) : qRgb(120, 120, 130);
      }
      x += word + 6 + static_cast<int>(random() % 6);
    }
  }
  for (int index = 0; index < count; ++index) {
    QImage frame = page.copy(0, index * step, width, height);
    for (int y = 300; y < 500 && y < height; ++y) {
      auto* pixels = reinterpret_cast<QRgb*>(frame.scanLine(y));
      for (int x = index * 40; x < index * 40 + 300 && x < width; ++x) pixels[x] = qRgb(30, 110, 220);
    }
    frames.push_back(frame);
  }
  return frames;
}

// The benchmark, the threads it starts and the tools it runs share two cores, as on a small
// machine; the cores it had come back afterwards.
class OnTwoCores {
public:
  OnTwoCores() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core) {
      if (CPU_ISSET(core, &before_)) {
        CPU_SET(core, &two);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof two, &two);
  }
  ~OnTwoCores() { sched_setaffinity(0, sizeof before_, &before_); }
  OnTwoCores(const OnTwoCores&) = delete;
  OnTwoCores& operator=(const OnTwoCores&) = delete;

private:
  cpu_set_t before_;
};

// The processor time this process has used, all its threads together.
inline double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What one preset of the video encoder cost and which profile it gave.
struct PresetCost {
  std::string preset;
  double processorSeconds = 0;
  std::string profile;
};

// Why `chosen` is not the cheapest preset that keeps High profile; empty when it is.
inline std::string presetChoiceProblem(const std::vector<PresetCost>& measured, const std::string& chosen) {
  const PresetCost* cheapestHigh = nullptr;
  for (const auto& one : measured) {
    if (one.profile == "High" && (!cheapestHigh || one.processorSeconds < cheapestHigh->processorSeconds)) {
      cheapestHigh = &one;
    }
  }
  if (!cheapestHigh) return "no preset gives High profile";
  if (cheapestHigh->preset != chosen) return cheapestHigh->preset + " is cheaper than " + chosen + " and still High";
  return {};
}

}  // namespace VorellTest
