/*
 * Holds the toolbar's decisions as functions of their arguments, with no state between calls.
 * Typed text passes through parseSide for each side before typedSize accepts the pair. For the
 * position, placeToolbarAside starts from placeToolbar's answer and looks at other screens only
 * when that answer overlaps the recorded area.
 */
#include "VorellCore/Recording/RecordingToolbarRules.h"

#include "VorellCore/Placement/PlaneRect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Vorell::RecordingToolbarRules {

namespace {

constexpr double gap = 4;
constexpr double sideMargin = 8;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::int64_t> parseSide(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Once this passes, text has at least one character, so text.front() below is valid.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  // from_chars takes a "-" but not a "+".
  const std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Digits alone are not enough: a number beyond 64 bits comes back from from_chars as an error
  // and gives none.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<PixelSize> typedSize(std::string_view width, std::string_view height) {
  const auto across = parseSide(width);
  if (!across) return std::nullopt;
  const auto down = parseSide(height);
  if (!down || *across <= 0 || *down <= 0) return std::nullopt;
  return PixelSize{*across, *down};
}

std::string timeText(double elapsedSeconds) {
  const double whole = std::isfinite(elapsedSeconds) ? std::max(0.0, std::floor(elapsedSeconds)) : 0.0;
  // The cap keeps the cast within range for huge times.
  const auto seconds = static_cast<long long>(std::min(whole, 9.0e15));
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

double indicatorAlpha(bool paused, double elapsedSeconds) {
  if (paused) return 1.0;
  // Counts half seconds: even ones are bright, odd ones dimmed. 1.7 s gives floor(3.4) = 3, so the
  // light is dimmed.
  const double half = std::floor(2 * elapsedSeconds);
  if (!std::isfinite(half)) return 1.0;
  return std::fmod(half, 2.0) == 0 ? 1.0 : dimmedIndicatorAlpha;
}

QPointF placeToolbar(const QSizeF& size, const QRectF& visible, const QRectF& region) {
  using namespace PlaneRect;
  const double width = size.width();
  const double height = size.height();
  double x = midX(region) - width / 2;
  double y = minY(region) - height - gap;
  // With y upwards, an area bottom at 10 and a panel 40 high, y is 10 - 40 - 4 = -34; under a
  // usable bottom of 0, the panel moves above the area.
  if (minY(visible) > y) y = maxY(region) + gap;
  if (y + height > maxY(visible)) y = minY(region) + gap;
  x = std::max(x, minX(visible) + sideMargin);
  x = std::min(x, maxX(visible) - width - sideMargin);
  return {x, y};
}

QPointF placeToolbarAside(const QSizeF& size, const QRectF& visible, const QRectF& region,
                          const std::vector<QRectF>& others) {
  using namespace PlaneRect;
  const QPointF origin = placeToolbar(size, visible, region);
  // Positions under or above the area stand 4 points off it, so an overlap means the panel was
  // placed inside.
  if (!QRectF(origin, size).intersects(region)) return origin;
  for (const QRectF& other : others) {
    if (other.intersects(region) || other.width() < size.width() + 2 * sideMargin ||
        other.height() < size.height() + gap) {
      continue;
    }
    return {midX(other) - size.width() / 2, minY(other) + gap};
  }
  // No other screen qualified, so the panel stays inside the area.
  return origin;
}

}  // namespace Vorell::RecordingToolbarRules
