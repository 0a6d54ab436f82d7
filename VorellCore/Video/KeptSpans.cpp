#include "VorellCore/Video/KeptSpans.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

KeptSpans::KeptSpans(const VideoEdit& edit, double durationSeconds) {
  if (!std::isfinite(durationSeconds) || durationSeconds <= 0) return;
  for (const auto& stretch : edit.keptStretches(durationSeconds)) {
    const Span span{ticks(stretch.start), ticks(stretch.end)};
    if (span.end <= span.start) continue;
    // Bounds rounded to the same tick join two stretches that a hair of a cut held apart.
    if (!spans_.empty() && span.start <= spans_.back().end) {
      spans_.back().end = std::max(spans_.back().end, span.end);
      exact_.back().second = std::max(exact_.back().second, stretch.end);
      continue;
    }
    spans_.push_back(span);
    exact_.emplace_back(stretch.start, stretch.end);
  }
  starts_.reserve(spans_.size());
  for (const auto& span : spans_) {
    starts_.push_back(length_);
    length_ += span.length();
  }
}

std::int64_t KeptSpans::ticks(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  // Far beyond any movie; keeps the conversion defined.
  constexpr double limit = 1e15;
  return static_cast<std::int64_t>(std::round(std::clamp(seconds, -limit, limit) * ticksPerSecond));
}

std::int64_t KeptSpans::sampleAt(std::int64_t ticks, int rate) {
  if (rate <= 0) return 0;
  // Exact in 64 bits for any movie shorter than some thousands of years.
  const std::int64_t scaled = ticks * rate;
  const std::int64_t whole = scaled / ticksPerSecond;
  const std::int64_t rest = scaled % ticksPerSecond;
  if (rest * 2 >= ticksPerSecond) return whole + 1;
  if (rest * 2 <= -ticksPerSecond) return whole - 1;
  return whole;
}

bool KeptSpans::isWhole(std::int64_t durationTicks) const {
  return spans_.size() == 1 && spans_.front().start == 0 && spans_.front().end >= durationTicks;
}

KeptSpans::FrameBounds KeptSpans::frameBounds(std::size_t span, std::int64_t unitsPerSecond) const {
  const std::int64_t unitsPerTick = unitsPerSecond / ticksPerSecond;
  const auto [start, end] = exact_[span];
  // A millionth of a unit is far below any frame time and above the error of a time in
  // seconds: a cut on a frame's time leaves that frame to the stretch that begins there.
  constexpr double slack = 1e-6;
  const auto inUnits = [&](double seconds) {
    return std::clamp(seconds, 0.0, 1e12) * static_cast<double>(unitsPerSecond);
  };
  const auto lastHidden = static_cast<std::int64_t>(std::floor(inUnits(start) + slack));
  const auto firstPast = static_cast<std::int64_t>(std::ceil(inUnits(end) - slack));
  return {std::max(spans_[span].start * unitsPerTick, lastHidden),
          std::min(spans_[span].end * unitsPerTick, firstPast)};
}

KeptSpans::Place KeptSpans::locate(double editedSeconds) const {
  if (spans_.empty()) return {};
  const double time = std::isfinite(editedSeconds) ? std::max(editedSeconds, 0.0) : 0.0;
  for (std::size_t index = 0; index < spans_.size(); ++index) {
    const double reach = seconds(starts_[index] + spans_[index].length());
    if (time < reach) return {index, seconds(spans_[index].start) + (time - seconds(starts_[index]))};
  }
  return {spans_.size() - 1, seconds(spans_.back().end)};
}

}  // namespace Vorell
