/*
 * Decides when the wheel zooms and does the arithmetic of zoom scales. Steps, wheel, fitting and
 * slider give scales within the same minimum and maximum, so their results can be fed back into
 * one another.
 */
#include "VorellCore/Interface/ZoomScale.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

// These words differ from the enumerator names for alt and ctrl; wheelZoomFromRaw searches through
// this function, so both directions stay in agreement.
std::string_view rawValue(WheelZoom zoom) {
  switch (zoom) {
    case WheelZoom::alt:
      return "option";
    case WheelZoom::ctrl:
      return "command";
    case WheelZoom::always:
      return "always";
  }
  return "always";
}

std::optional<WheelZoom> wheelZoomFromRaw(std::string_view raw) {
  for (auto zoom : allWheelZooms) {
    if (rawValue(zoom) == raw) return zoom;
  }
  return std::nullopt;
}

bool wheelZooms(WheelZoom mode, bool altHeld, bool ctrlHeld, bool shiftHeld, bool trackpadGesture) {
  switch (mode) {
    case WheelZoom::alt:
      return altHeld;
    case WheelZoom::ctrl:
      return ctrlHeld;
    case WheelZoom::always:
      // Shift or a trackpad gesture leaves the event to scrolling in this mode only; the other two
      // look at nothing but their own modifier.
      return !shiftHeld && !trackpadGesture;
  }
  return false;
}

namespace ZoomScale {

namespace {
// log2(0.05) and log2(160): the slider spans 5 % to 800 % on a log scale.
constexpr double sliderOffset = 4.321928094887363;
constexpr double sliderSpan = 7.321928094887363;
}  // namespace

double clamp(double scale) {
  // The argument order matters for NaN: max returns its first argument then, so the result is the
  // minimum.
  return std::min(maximum, std::max(minimum, scale));
}

double stepUp(double scale) {
  // From 0.995 the threshold is about 1.005, which passes over step 1 and gives 1.25.
  const double threshold = scale * 1.01;
  for (double step : steps) {
    if (step > threshold) return step;
  }
  return maximum;
}

double stepDown(double scale) {
  const double threshold = scale * 0.99;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (*step < threshold) return *step;
  }
  return minimum;
}

double afterWheel(bool precise, int stepPercent, double scale, double delta) {
  // Without this return, a zero delta on a notched wheel would count as one step in.
  if (delta == 0) return scale;
  const double base = 1 + stepPercent / 100.0;
  const double exponent = precise ? -delta / 12 : (delta > 0 ? -1 : 1);
  // At 10 percent, a precise delta of -12 multiplies by 1.1 and -6 by about 1.049. Using powers
  // lets equal movements in and out cancel, except where the clamp cuts in.
  return clamp(scale * std::pow(base, exponent));
}

double fitScale(bool enlarges, double contentWidth, double contentHeight, double viewWidth, double viewHeight,
                double margin) {
  if (!(contentWidth > 0) || !(contentHeight > 0)) return 1;
  // The tighter axis decides. A view smaller than its two margins makes this negative, and the
  // clamp then returns the minimum.
  double scale = std::min((viewHeight - 2 * margin) / contentHeight, (viewWidth - 2 * margin) / contentWidth);
  if (!enlarges) scale = std::min(scale, 1.0);
  return clamp(scale);
}

QRectF fitRect(double aspect, const QRectF& container, double inset) {
  const QRectF inner = container.adjusted(inset, inset, -inset, -inset);
  if (!(aspect > 0) || !(inner.width() > 0) || !(inner.height() > 0)) return QRectF();
  double width = inner.width();
  double height = width / aspect;
  if (height > inner.height()) {
    height = inner.height();
    width = aspect * inner.height();
  }
  // Edges are rounded outwards separately, so the result can reach slightly past the inset: top
  // 25.25 and bottom 75.75 become 25 and 76.
  const double left = std::floor(container.center().x() - width / 2);
  const double top = std::floor(container.center().y() - height / 2);
  const double right = std::ceil(container.center().x() + width / 2);
  const double bottom = std::ceil(container.center().y() + height / 2);
  return QRectF(left, top, right - left, bottom - top);
}

double sliderPosition(double scale) {
  // Also keeps zero and negative scales away from the logarithm.
  if (scale <= minimum) return 0;
  return std::min(1.0, (std::log2(std::min(scale, maximum)) + sliderOffset) / sliderSpan);
}

double scaleAtSliderPosition(double position) {
  if (position <= 0) return minimum;
  // Halfway gives about 0.63, the geometric mean of 0.05 and 8, not their average.
  return clamp(std::exp2(std::min(position, 1.0) * sliderSpan - sliderOffset));
}

}  // namespace ZoomScale

}  // namespace Vorell
